#include "archive/TFolderBrowser.h"

#include "archive/DocDialogs.h"
#include "archive/TFolderEdit.h"
#include "archive/TSelectFolderForm.h"
#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/RowCells.h"
#include "common/ScreenKit.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionAccess.h"
#include "domain/documents/DocStoreServices.h"
#include "domain/documents/FolderServices.h"
#include "library/LibUtils.h"
#include "library/TFolderTreeNode.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/PopupMenu.h"
#include "platform/web/QueryRowSource.h"
#include "platform/web/Session.h"
#include "platform/web/StatusBar.h"
#include "platform/web/ToolBar.h"
#include "platform/web/TreeView.h"
#include "session/SessionContext.h"

#include <algorithm>

namespace web = platform::web;
namespace db = platform::db;
using web::Text;

namespace {

namespace txt {
const Text FolderNotEmpty{"لايمكن إلغاء هذا المجلد لإحتواءه على مستندات.",
                          "Folder not empty. Can't delete."};
const Text FolderHasChildren{"لايمكن إلغاء هذا المجلد لوجود مجلدات فرعية تابعة له.",
                             "Folder has childrens. Can't delete."};
const Text DeleteFolder{"سيتم إلغاء المجلد التالي:", "Attempt to delete the following folder:"};
const Text NoRight{" عفوا ليس لديك الصلاحية ",
                   "You don't have the permission to access this task"};
const Text MoveFolder{"ستقوم بتغيير مكان هذا المجلد الى مجلد اخر",
                      "You will move this folder to another folder"};
const Text ChooseFolder{"من فضلك اختر المجلد اولا", "Please Select folder first"};
const Text FolderLocked{"هذا المجلد مغلق بواسطة مستخدم آخر.",
                        "This folder is locked by another user."};
const Text TotalRows{"عدد المستندات :", "Total documents :"};
const Text TotalSize{"حجم الملفات الكلى :", "Total size :"};
const Text Folders{"المجلدات", "Folders"};
const Text NotAvailable{"غير متاح في هذا الإصدار", "Not available in this version"};
} // namespace txt

using rowcells::pick;

// Runs a store service on the session's store context.
template <class F> auto store(F&& f)
{
    TModuleStoreContext c(CurrentSession());
    return f(c);
}

} // namespace

int TFolderBrowser::userId()
{
    return CurrentSession().LoginUserInfo.User_id;
}

std::string TFolderBrowser::lastError()
{
    return CurrentSession().LastErrorText;
}

bool TFolderBrowser::Holds(Right r)
{
    const TzSecUserInfo& u = CurrentSession().LoginUserInfo;
    switch (r) {
    case Right::None: return true;
    case Right::FolderAdd: return u.secFolder.CanAdd;
    case Right::FolderDel: return u.secFolder.CanDel;
    case Right::FolderMove: return u.secFolder.CanMove;
    case Right::FolderLock: return u.secFolder.CanLock;
    case Right::FolderAssign: return u.secFolder.CanAssign;
    case Right::DocAdd: return u.secDoc.CanAdd;
    case Right::DocDel: return u.secDoc.CanDel;
    case Right::DocCheck: return u.secDoc.CanCheck;
    case Right::DocUndo: return u.secDoc.CanUndo;
    case Right::DocMove: return u.secDoc.CanMove;
    case Right::DocEdit: return u.secDoc.CanEdit;
    case Right::DocLock: return u.secDoc.CanLock;
    }
    return false;
}

// --- building -------------------------------------------------------------------------------

TFolderBrowser::TFolderBrowser(web::Session& session, const char* formName, const Text& title,
                               const Text& listHint, const Text& showAssigned,
                               int sizePanelWidth)
    : Form(session, formName), formName_(formName)
{
    setCaption(title);
    setWidth(1180);
    setHeight(660);
    new kit::CaptionFrame(this, "FormCap", title);
    StatusBar1 = new web::StatusBar(this, "StatusBar1");
    StatusBar1->setAlign(web::Align::Bottom);
    StatusBar1->addPanel(408);
    StatusBar1->addPanel(sizePanelWidth);

    PanelFolders = new web::Panel(this, "PanelFolders");
    PanelFolders->setAlign(web::Align::Left);
    tbFolders = new web::ToolBar(PanelFolders, "tbFolders");
    tbFolders->setChildLayout(web::ChildLayout::Flow, 4);
    Folders = new web::TreeView(PanelFolders, "Folders");
    Folders->setAlign(web::Align::Client);
    Folders->setHint(txt::Folders);
    Folders->onChange = [this](web::TreeNode* n) { FoldersChange(n); };

    auto* docs = new web::Panel(this, "PanelDocs");
    docs->setAlign(web::Align::Client);
    tbDocs = new web::ToolBar(docs, "tbDocs");
    tbDocs->setChildLayout(web::ChildLayout::Flow, 4);
    auto* head = new web::Panel(docs, "pnlListHead");
    head->setAlign(web::Align::Top);
    head->setChildLayout(web::ChildLayout::Flow, 8);
    CapDocs = new web::Label(head, "CapDocs");
    CapDocs->setAlign(web::Align::Client);
    xShowAssigned = new web::CheckBox(head, "xShowAssigned", showAssigned);
    xShowAssigned->setWidth(kit::TextWidth(showAssigned) + 40);
    xShowAssigned->setAlign(web::Align::Right);
    xShowAssigned->onChange = [this] { folderChanged(); };
    List = new web::Grid(docs, "List");
    List->setAlign(web::Align::Client);
    List->setHint(listHint);
    List->setEmptyText(kit::texts::NoRecords);
    List->onSelect = [this] { UpdateActions(); };
    List->onSort = [this](const std::string&) { UpdateActions(); };

    MOper = new web::PopupMenu(this, "MOper");
    mFolder = new web::PopupMenu(this, "mFolder");
    List->setPopupMenu(MOper);
    Folders->setPopupMenu(mFolder);
}

void TFolderBrowser::addAction(const char* name, const char* menuItem, const Text& caption,
                               const Text& hint, const char* glyph, bool folderAction)
{
    const std::string action = name;
    if (glyph[0]) {
        auto* b = new web::Button(folderAction ? tbFolders : tbDocs, action);
        b->setGlyph(glyph);
        b->setHint(hint);
        b->onClick = [this, action] { Run(action); };
        buttons_[action] = b;
    }
    if (menuItem[0]) {
        web::MenuItem* item = (folderAction ? mFolder : MOper)->add(menuItem, caption);
        item->onClick = [this, action](web::MenuItem&) { Run(action); };
        items_[menuItem] = item;
    }
}

void TFolderBrowser::addExitButton()
{
    auto* close = new web::Button(tbDocs, "btnExit", kit::texts::Close);
    close->setGlyph("exit");
    close->setWidth(kit::TextWidth(kit::texts::Close) + 48);
    close->onClick = [this] { this->close(); };
}

void TFolderBrowser::attachSource(web::QueryRowSource& source)
{
    source_ = &source;
    source.deferCount(true);
    List->onCounted = [this] { ShowTotal(); };
}

void TFolderBrowser::finishBuilding(web::Session& session)
{
    onClose = [this] {
        try {
            WriteIniValue(formName_, "Panel folders", PanelWidth());
        } catch (const std::exception& e) {
            // The width is a convenience; a file that cannot be written loses only it.
            AppendLogLine(std::string("Panel folders: ") + e.what());
        }
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (common::detail::loggedInUserId(session) == 0)
        this->close();
}

int TFolderBrowser::PanelWidth() const
{
    return PanelFolders->width();
}

// --- the tree -------------------------------------------------------------------------------

void TFolderBrowser::restorePanelWidth()
{
    int w = 160;
    try {
        w = std::stoi(ReadIniValue(formName_, "Panel folders", 160));
    } catch (const std::exception&) {
        // A width that is not a number is the default.
    }
    PanelFolders->setWidth(std::max(w, 220));
}

void TFolderBrowser::LoadFolders()
{
    folders_.clear();
    const auto r = CurrentSession().Conn.query(
        "Select Folder_id, Parent_id, Caption, Doc_count, Locked, User_Id From Folders "
        "ORDER BY Parent_id, Folder_id");
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        folders_.push_back({intOf(r.value(i, 0)), intOf(r.value(i, 1)), intOf(r.value(i, 3)),
                            intOf(r.value(i, 4)), intOf(r.value(i, 5)),
                            Trim(r.value(i, 2).toString())});
    building_ = true;
    LoadFolderTree(this, Folders);
    Folders->fullExpand();
    building_ = false;
}

const TFolderBrowser::FolderRow* TFolderBrowser::CurrentFolder() const
{
    for (const FolderRow& f : folders_)
        if (f.id == folderId_)
            return &f;
    return nullptr;
}

void TFolderBrowser::SelectFolder(int folderId)
{
    web::TreeNode* node = nullptr;
    for (web::TreeNode* n : Folders->items())
        if (const TFolderTreeNode* d = FolderTreeNodeOf(n); d && d->Folder_id == folderId)
            node = n;
    building_ = true;
    Folders->setSelected(node);
    building_ = false;
    FoldersChange(node);
}

void TFolderBrowser::FoldersChange(web::TreeNode* node)
{
    if (building_)
        return;
    const TFolderTreeNode* d = FolderTreeNodeOf(node);
    folderId_ = 0;
    if (d)
        for (const FolderRow& f : folders_)
            if (f.id == d->Folder_id)
                folderId_ = f.id;
    folderChanged();
}

void TFolderBrowser::afterFolderChange(int folderId)
{
    LoadFolders();
    SelectFolder(folderId);
    Folders->setFocus();
}

// --- the list's heading and totals ----------------------------------------------------------

void TFolderBrowser::showFolderPath()
{
    std::string path;
    for (const FolderRow* p = CurrentFolder(); p;) {
        path = path.empty() ? p->caption : p->caption + " :: " + path;
        const int parent = p->parentId;
        p = nullptr;
        if (parent != 0 && path.size() < 100000)
            for (const FolderRow& r : folders_)
                if (r.id == parent)
                    p = &r;
    }
    CapDocs->setCaption(Text(path));
}

void TFolderBrowser::ShowTotal()
{
    // Until the folder is counted the number is left out rather than shown too small.
    StatusBar1->setPanelText(0, pick(txt::TotalRows) +
                                    (source_->countPending()
                                         ? std::string()
                                         : " " + std::to_string(List->rowCount())));
}

void TFolderBrowser::showFolderTotals()
{
    std::string size;
    if (const FolderRow* f = CurrentFolder())
        TModuleStoreContext(CurrentSession()).folders().GetFolderSize(f->id, userId(), size);
    ShowTotal();
    StatusBar1->setPanelText(1, pick(txt::TotalSize) + " " + size);
}

// --- enabling -------------------------------------------------------------------------------

void TFolderBrowser::updateButton(web::Button* b, const std::string& name, bool right,
                                  bool present, bool folderAction, const Text& hint,
                                  int rowLocked)
{
    const FolderRow* f = CurrentFolder();
    const bool root = f && f->parentId == 0;
    bool enabled = right && present && (f || !folderAction);
    if (name == "btnFolderDel" || name == "btnFolderMove")
        enabled = enabled && f && !root;
    b->setEnabled(enabled);
    b->setHint(present ? hint : txt::NotAvailable);
    if (name == "btnLockFolder")
        b->setVisible(!f || f->locked == 0);
    else if (name == "btnUnlockFolder")
        b->setVisible(f && f->locked != 0);
    else if (name == "btnLockDoc")
        b->setVisible(rowLocked == 0);
    else if (name == "btnUnlockDoc")
        b->setVisible(rowLocked != 0);
}

bool TFolderBrowser::folderItemVisible(const std::string& m, bool right) const
{
    const FolderRow* f = CurrentFolder();
    const bool root = f && f->parentId == 0;
    bool visible = right;
    if (m == "mnuFolderDel" || m == "mnuFolderMove")
        visible = visible && f && !root;
    else if (m == "mnuLockFolder")
        visible = visible && f && !root && f->locked == 0;
    else if (m == "mnuUnlockFolder")
        visible = visible && f && !root && f->locked == 1;
    else if (m == "mnuFolderAdd" || m == "mnuFolderEdit")
        visible = visible && f;
    return visible;
}

// --- checks ---------------------------------------------------------------------------------

void TFolderBrowser::refuseLockedFolder()
{
    ShowMainErrorMsg(pick(txt::FolderLocked));
    web::silentAbort();
}

bool TFolderBrowser::checkFolder(int c, Right right)
{
    FolderRow* f = nullptr;
    for (FolderRow& r : folders_)
        if (r.id == folderId_)
            f = &r;
    switch (c) {
    case cRight:
        if (!Holds(right))
            RaiseErrorMsg(pick(txt::NoRight), this);
        return true;
    case cFolders: return f != nullptr;
    case cFolderChosen:
        if (!f)
            RaiseErrorMsg(pick(txt::ChooseFolder), this);
        return true;
    case cFolderLock:
        if (f) {
            // As it is now: another session may have locked or unlocked it since the tree.
            const auto r = CurrentSession().Conn.query(
                "Select Locked, User_Id From Folders Where Folder_id=?", {f->id});
            if (r.rowCount() == 1) {
                f->locked = intOf(r.value(0, 0));
                f->userId = intOf(r.value(0, 1));
            }
            if (f->locked == 1)
                refuseLockedFolder();
        }
        return true;
    case cOneFolder: return folders_.size() > 1;
    case cNotRoot: return f && f->parentId != 0;
    case cFolderEmpty: {
        // Counted without the user's filters: nothing may stay behind in a deleted folder.
        SessionContext& m = CurrentSession();
        const int n =
            intOf(m.Conn.scalar("Select Count(*) From Doc_Store Where Folder_id=?", {f->id})) +
            intOf(m.Conn.scalar("Select Count(*) From Doc_TreatmentStore Where Folder_id=?",
                                {f->id}));
        if (f->docCount > 0 || n > 0)
            RaiseErrorMsg(pick(txt::FolderNotEmpty), this);
        return true;
    }
    case cNoChildren:
        for (const FolderRow& r : folders_)
            if (r.parentId == f->id && r.id != f->id)
                RaiseErrorMsg(pick(txt::FolderHasChildren), this);
        return true;
    case cFolderIsLocked: return f && f->locked != 1;
    case cFolderIsFree: return f && f->locked != 0;
    }
    return false;
}

// --- folder actions -------------------------------------------------------------------------

void TFolderBrowser::folderAdd()
{
    const FolderRow f = *CurrentFolder();
    ShowFolderEdit(
        [this, parent = f.id](TFolderEdit& e, int result) {
            if (result != web::mrOk || closed() || IsBlank(e.FolderName->text()))
                return;
            const int id = store([&](TModuleStoreContext& c) {
                return c.folders().NewFolder(parent, Trim(e.FolderName->text()), e.Members,
                                             userId());
            });
            if (id < 1)
                RaiseInfoMsg(lastError(), this);
            afterFolderChange(id);
        },
        0, "", f.caption, f.id);
}

void TFolderBrowser::folderRename()
{
    const FolderRow f = *CurrentFolder();
    ShowFolderEdit(
        [this, id = f.id](TFolderEdit& e, int result) {
            if (result != web::mrOk || closed() || IsBlank(e.FolderName->text()))
                return;
            if (!store([&](TModuleStoreContext& c) {
                    return c.folders().EditFolder(id, Trim(e.FolderName->text()), e.Members,
                                                  userId());
                }))
                RaiseInfoMsg(lastError(), this);
            afterFolderChange(id);
        },
        f.id, f.caption, f.caption, f.parentId);
}

void TFolderBrowser::folderDelete()
{
    const FolderRow f = *CurrentFolder();
    web::confirm(pick(txt::DeleteFolder) + "\n" + f.caption + "\n", [this, f](int answer) {
        if (answer != web::mrYes || closed())
            return;
        // The folder service refuses a folder that still holds records or documents.
        if (!store([&](TModuleStoreContext& c) { return c.folders().DeleteFolder(f.id, userId()); }))
            RaiseInfoMsg(lastError(), this);
        afterFolderChange(f.parentId);
    });
}

void TFolderBrowser::folderMove()
{
    const FolderRow f = *CurrentFolder();
    web::confirm(pick(txt::MoveFolder), [this, f](int answer) {
        if (answer != web::mrYes || closed())
            return;
        ShowSelectFolder([this, f](TSelectFolderForm& p, int result) {
            if (result != web::mrOk || p.FolderId <= 0 || closed())
                return;
            if (!store([&](TModuleStoreContext& c) {
                    return c.folders().MoveFolder(f.id, p.FolderId, f.parentId, userId());
                }))
                RaiseInfoMsg(lastError(), this);
            afterFolderChange(f.id);
        });
    });
}

void TFolderBrowser::folderLock(bool lock)
{
    const int id = folderId_;
    const bool ok = store([&](TModuleStoreContext& c) {
        return lock ? c.folders().LockFolder(id, userId()) : c.folders().UnlockFolder(id, userId());
    });
    if (!ok)
        RaiseInfoMsg(lastError(), this);
    afterFolderChange(id);
}

void TFolderBrowser::folderProperties()
{
    const FolderRow f = *CurrentFolder();
    if (archive::Dialogs().ShowFolderProp)
        archive::Dialogs().ShowFolderProp(nullptr, f.id, f.caption);
}
