#include "correspondence/TDocTreatmentAdmin.h"

#include "archive/DocDialogs.h"
#include "archive/ShownColumns.h"
#include "archive/TFolderEdit.h"
#include "archive/TSelectFolderForm.h"
#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/ScreenKit.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionAccess.h"
#include "correspondence/TDocTreatmentAdminList.h"
#include "correspondence/TTreatmentCustomizeColumns.h"
#include "correspondence/TTreatmentHistory.h"
#include "correspondence/TfrmTreatment_Edit.h"
#include "domain/correspondence/CorrespondenceServices.h"
#include "domain/documents/DocStoreServices.h"
#include "domain/documents/FolderServices.h"
#include "library/LibUtils.h"
#include "library/TFolderTreeNode.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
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
#include <functional>

namespace web = platform::web;
namespace db = platform::db;
using web::Text;

namespace txt {
const Text Title{"معاملات الوثائق", "Document Treatments"};
const Text Fx[] = {
    {},
    {"لايمكن إلغاء هذا المجلد لإحتواءه على مستندات.", "Folder not empty. Can't delete."},
    {"لايمكن إلغاء هذا المجلد لوجود مجلدات فرعية تابعة له.",
     "Folder has childrens. Can't delete."},
    {"سيتم إلغاء المجلد التالي:", "Attempt to delete the following folder:"},
    {},
    {},
    {},
    {"سيتم حذف هذه المعاملة وكل الملفات التابعة لها ",
     "This Treatment will be deleted and all attachement belong to it"},
    {"ستقوم بنقل المعاملة الى مجلد آخر", "You will move this Treatment to another folder"},
    {},
    {" عفوا ليس لديك الصلاحية ", "You don't have the permission to access this task"},
    {},
    {},
    {},
    {},
    {},
    {"ستقوم بتغيير مكان هذا المجلد الى مجلد اخر",
     "You will move this folder to another folder"},
    {"من فضلك اختر المجلد اولا", "Please Select folder first"},
    {"هذا المجلد مغلق بواسطة مستخدم آخر.", "This folder is locked by another user."},
    {"هذا المستند مغلق بواسطة مستخدم آخر.", "This Document is locked by another user."},
    {"عدد المستندات :", "Total documents :"},
    {"حجم الملفات الكلى :", "Total size :"},
    {},
    {},
    {},
    {"هذه المعاملة موجهة لمستخدم", "Treatment has been assigned to user "},
};
const Text NoOpenRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                       "You do not have permission to do this task"};
const Text DocLocked{"هذا المستند مغلق", "This document is locked"};
const Text ShowAssigned{"اظهار الملفات الموجة لى ", "Show Assigned to me"};
const Text FirstColumn{"المعاملة", "Treatment "};
const Text Folders{"المجلدات", "Folders"};
const Text Records{"المعاملات", "Treatments"};
const Text Close{"إغلاق", "Close"};
const Text NotAvailable{"غير متاح في هذا الإصدار", "Not available in this version"};
const Text AreYouSure{"هل أنت متأكد؟", "Are you sure?"};
const Text ChooseRow{"من فضلك اختر المعاملة أولا", "Please select a treatment first"};
} // namespace txt

namespace corrbrowser {

enum Check : int {
    cRight,         // the action's right: item 10
    cFolders,       // no current folder: ends silently
    cFolderChosen,  // no current folder: item 17
    cFolderLock,    // the folder is locked: item 18
    cOneFolder,     // the archive has one folder: ends silently
    cNotRoot,       // the root folder: ends silently
    cFolderEmpty,   // records or documents in the folder: item 1
    cNoChildren,    // sub-folders: item 2
    cFolderIsLocked, // already locked: ends silently
    cFolderIsFree,  // not locked: ends silently
    cRow,           // no current row (or the record is gone): says so
    cRecordLock,    // the record is locked: item 19
    cRecordLocked,  // the record is locked: "This document is locked"
    cRecordOut,     // status 1: ends silently
    cRecordIsLocked, // already locked: ends silently
    cRecordIsFree,  // not locked: ends silently
    cSearch,        // the search screen is not part of the program: ends silently
};

enum class Right { None, FolderAdd, FolderDel, FolderMove, FolderLock, FolderAssign, DocAdd,
                   DocDel, DocMove, DocEdit, DocLock };

struct Action {
    const char* name;     // the tool button
    const char* menuItem; // "" when no menu shows it
    Text caption;         // the menu item's caption
    Text hint;            // the button's hint
    const char* glyph;
    bool folderAction;
    Right right;
    std::vector<int> checks;
    std::function<void(TDocTreatmentAdmin&)> run;
};

} // namespace corrbrowser

namespace {

using namespace corrbrowser;

const bool registered = [] {
    RegisterProc("ShowDocTreatmentAdmin", ShowDocTreatmentAdmin);
    RegisterMainPageScreen("ShowDocTreatmentAdmin", ShowDocTreatmentAdmin,
                           TDocTreatmentAdmin::kScreenKey);
    return true;
}();

bool searchPresent()
{
    for (const ProcListItemRec& p : ProcList())
        if (p.Proc_Name == "ShowTreatmentSearch" && p.Proc_Ptr)
            return true;
    return false;
}

const std::vector<Action>& Actions()
{
    using F = TDocTreatmentAdmin;
    static const std::vector<Action> table = {
        {"btnFolderAdd", "mnuFolderAdd", {"اضافة مجلد", "Add Folder"},
         {"مجلد جديد", "Add new folder"}, "add", true, Right::FolderAdd,
         {cFolders, cRight, cFolderLock}, [](F& f) { f.folderAdd(); }},
        {"btnFolderEdit", "mnuFolderEdit", {"تعديل مجلد", "Edit Folder"},
         {"اعادة تسمية مجلد", "Rename folder"}, "edit", true, Right::FolderAdd,
         {cFolders, cRight, cFolderLock}, [](F& f) { f.folderRename(); }},
        {"btnFolderDel", "mnuFolderDel", {"حذف مجلد", "Delete Folder"},
         {"حذف مجلد", "Delete folder"}, "delete", true, Right::FolderDel,
         {cFolders, cRight, cNotRoot, cFolderEmpty, cNoChildren, cFolderLock},
         [](F& f) { f.folderDelete(); }},
        {"btnFolderMove", "mnuFolderMove", {"نقل مجلد", "Move Folder"},
         {"نقل مجلد", "Move Document"}, "forward", true, Right::FolderMove,
         {cOneFolder, cRight, cFolderChosen, cNotRoot, cFolderLock},
         [](F& f) { f.folderMove(); }},
        {"btnLockFolder", "mnuLockFolder", {"قفل مجلد", "Lock Folder"},
         {"قفل مجلد", "Lock Folder"}, "lock", true, Right::FolderLock,
         {cFolders, cNotRoot, cRight, cFolderIsLocked}, [](F& f) { f.folderLock(true); }},
        {"btnUnlockFolder", "mnuUnlockFolder", {"الغاء قفل مجلد", "UnLock Folder"},
         {"الغاء القفل", "Unclock Folder"}, "unlock", true, Right::FolderLock,
         {cFolders, cFolderIsFree, cRight}, [](F& f) { f.folderLock(false); }},
        {"btnCustomize", "", {}, {"تخصيص الاعمدة", "Customize Columns"}, "settings", true,
         Right::None, {cFolders}, [](F& f) { f.customize(); }},
        {"btnFolderProperities", "mnuFolderProps", {"خصائص", "Properties"},
         {"خصائص مجلد", "Folder properity"}, "info", true, Right::FolderAssign,
         {cOneFolder, cRight, cFolderChosen, cFolderLock}, [](F& f) { f.folderProperties(); }},
        // Record actions.
        {"btnRefresh", "", {}, {"تحديث", "Refresh"}, "refresh", false, Right::None, {},
         [](F& f) { f.RefreshList(f.CurrentTreatmentId()); }},
        {"btnDocAdd", "", {}, {"معاملة جديدة", "New Treatment"}, "document", false,
         Right::DocAdd, {cFolders, cRight, cFolderLock}, [](F& f) { f.recordNew(); }},
        {"btnEdit", "", {}, {"تعديل المعاملة", "Edit Treatment"}, "edit", false, Right::None,
         {cFolders, cRow, cRecordLocked}, [](F& f) { f.recordEdit(); }},
        {"btnDeleteDoc", "mnuDeleteDoc", {"حذف المعاملة", "Delete Treatment"},
         {"حذف المعاملة", "Delete Treatment"}, "delete", false, Right::DocDel,
         {cRight, cFolderLock, cRow, cRecordOut, cRecordLock}, [](F& f) { f.recordDelete(); }},
        {"btnDocMove", "", {}, {"نقل المعاملة", "Move Treatment"}, "forward", false,
         Right::DocMove, {cRight, cFolderLock, cRow, cOneFolder, cRecordLock},
         [](F& f) { f.recordMove(); }},
        {"btnLockDoc", "mnuLockDoc", {"قفل المعاملة", "Lock Treatment"},
         {"قفل المعاملة", "Lock Treatment"}, "lock", false, Right::DocLock,
         {cRight, cFolderLock, cRow, cRecordOut, cRecordIsLocked},
         [](F& f) { f.recordLock(true); }},
        {"btnUnlockDoc", "mnuUnlockDoc", {"الغاء قفل المعاملة", "Unlock Treatment"},
         {"الغاء قفل المعاملة", "Unlock Treatment"}, "unlock", false, Right::DocLock,
         {cRight, cFolderLock, cRow, cRecordOut, cRecordIsFree},
         [](F& f) { f.recordLock(false); }},
        {"btnHistory", "", {}, {"تاريخ المعاملة", "Document history"}, "calendar", false,
         Right::None, {cRow, cRecordLocked}, [](F& f) { f.recordHistory(); }},
        {"btnDocSearch", "", {}, {"بحث عن معاملة", "Document search"}, "search", false,
         Right::None, {cSearch}, [](F& f) { f.recordSearch(); }},
    };
    return table;
}

const Action* findAction(const std::string& name)
{
    for (const Action& a : Actions())
        if (name == a.name || (a.menuItem[0] && name == a.menuItem))
            return &a;
    return nullptr;
}

bool holds(Right r)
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
    case Right::DocMove: return u.secDoc.CanMove;
    case Right::DocEdit: return u.secDoc.CanEdit;
    case Right::DocLock: return u.secDoc.CanLock;
    }
    return false;
}

std::string pick(const Text& t)
{
    return t.pick(web::Session::current().arabic());
}

std::string fx(int item)
{
    return pick(txt::Fx[item]);
}

int userId()
{
    return CurrentSession().LoginUserInfo.User_id;
}

std::string lastError()
{
    return CurrentSession().LastErrorText;
}

int intOf(const db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : static_cast<int>(v.toInt());
}

TCurrencyId moneyOf(const db::Variant& v)
{
    return v.isNullOrEmpty() ? TCurrencyId(0) : v.toCurrency().roundToInt();
}

template <class F> auto store(F&& f)
{
    TModuleStoreContext c(CurrentSession());
    return f(c);
}

} // namespace

// --- building -------------------------------------------------------------------------------

TDocTreatmentAdmin::TDocTreatmentAdmin(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Title);
    setWidth(1180);
    setHeight(660);
    new kit::CaptionFrame(this, "FormCap", txt::Title);
    StatusBar1 = new web::StatusBar(this, "StatusBar1");
    StatusBar1->setAlign(web::Align::Bottom);
    StatusBar1->addPanel(408);
    StatusBar1->addPanel(259);

    PanelFolders = new web::Panel(this, "PanelFolders");
    PanelFolders->setAlign(web::Align::Left);
    tbFolders = new web::ToolBar(PanelFolders, "tbFolders");
    tbFolders->setChildLayout(web::ChildLayout::Flow, 4);
    Folders = new web::TreeView(PanelFolders, "Folders");
    Folders->setAlign(web::Align::Client);
    Folders->setHint(txt::Folders);
    Folders->onChange = [this](web::TreeNode* n) { FoldersChange(n); };

    auto* right = new web::Panel(this, "PanelDocs");
    right->setAlign(web::Align::Client);
    tbDocs = new web::ToolBar(right, "tbDocs");
    tbDocs->setChildLayout(web::ChildLayout::Flow, 4);
    auto* head = new web::Panel(right, "pnlListHead");
    head->setAlign(web::Align::Top);
    head->setChildLayout(web::ChildLayout::Flow, 8);
    CapDocs = new web::Label(head, "CapDocs");
    CapDocs->setAlign(web::Align::Client);
    xShowAssigned = new web::CheckBox(head, "xShowAssigned", txt::ShowAssigned);
    xShowAssigned->setWidth(kit::TextWidth(txt::ShowAssigned) + 40);
    xShowAssigned->setAlign(web::Align::Right);
    xShowAssigned->onChange = [this] { RefreshList(); };
    List = new web::Grid(right, "List");
    List->setAlign(web::Align::Client);
    List->setHint(txt::Records);
    List->setEmptyText(kit::texts::NoRecords);
    List->onSelect = [this] { UpdateActions(); };
    List->onSort = [this](const std::string&) { UpdateActions(); };
    List->onDblClickRow = [this](int) { Run("btnEdit"); };

    MOper = new web::PopupMenu(this, "MOper");
    mFolder = new web::PopupMenu(this, "mFolder");
    List->setPopupMenu(MOper);
    Folders->setPopupMenu(mFolder);
    buildActions();

    auto* close = new web::Button(tbDocs, "btnExit", txt::Close);
    close->setGlyph("exit");
    close->setWidth(kit::TextWidth(txt::Close) + 48);
    close->onClick = [this] { this->close(); };

    Rows = std::make_unique<web::QueryRowSource>(CurrentSession().Conn);
    // The first rows go out before the folder is counted; the total follows.
    Rows->deferCount(true);
    List->onCounted = [this] { ShowTotal(); };
    corrlist::PrepareListSource(*Rows);
    List->setSource(Rows.get());

    onClose = [this] {
        try {
            WriteIniValue(kFormName, "Panel folders", PanelWidth());
        } catch (const std::exception& e) {
            // The width is a convenience; a file that cannot be written loses only it.
            AppendLogLine(std::string("Panel folders: ") + e.what());
        }
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (common::detail::loggedInUserId(session) == 0)
        this->close();
}

TDocTreatmentAdmin::~TDocTreatmentAdmin()
{
    if (List)
        List->setSource(static_cast<web::RowSource*>(nullptr));
}

void TDocTreatmentAdmin::buildActions()
{
    for (const Action& a : Actions()) {
        const std::string name = a.name;
        auto* b = new web::Button(a.folderAction ? tbFolders : tbDocs, name);
        b->setGlyph(a.glyph);
        b->setHint(a.hint);
        b->onClick = [this, name] { Run(name); };
        buttons_[name] = b;
        if (a.menuItem[0]) {
            web::MenuItem* item = (a.folderAction ? mFolder : MOper)->add(a.menuItem, a.caption);
            item->onClick = [this, name](web::MenuItem&) { Run(name); };
            items_[a.menuItem] = item;
        }
    }
}

int TDocTreatmentAdmin::PanelWidth() const
{
    return PanelFolders->width();
}

// --- the tree and the list ------------------------------------------------------------------

void TDocTreatmentAdmin::BeforeOpen()
{
    try {
        int w = 160;
        try {
            w = std::stoi(ReadIniValue(kFormName, "Panel folders", 160));
        } catch (const std::exception&) {
            // A width that is not a number is the default.
        }
        PanelFolders->setWidth(std::max(w, 220));
        LoadFolders();
        SelectFolder(0);
    } catch (const std::exception& e) {
        ShowMainErrorMsg(e.what());
    }
}

void TDocTreatmentAdmin::LoadFolders()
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

const TDocTreatmentAdmin::FolderRow* TDocTreatmentAdmin::CurrentFolder() const
{
    for (const FolderRow& f : folders_)
        if (f.id == folderId_)
            return &f;
    return nullptr;
}

void TDocTreatmentAdmin::SelectFolder(int folderId)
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

void TDocTreatmentAdmin::FoldersChange(web::TreeNode* node)
{
    if (building_)
        return;
    const TFolderTreeNode* d = FolderTreeNodeOf(node);
    folderId_ = 0;
    if (d)
        for (const FolderRow& f : folders_)
            if (f.id == d->Folder_id)
                folderId_ = f.id;
    RefreshList();
}

void TDocTreatmentAdmin::RefreshList(TCurrencyId keep)
{
    SessionContext& m = CurrentSession();
    const FolderRow* f = CurrentFolder();
    std::string path;
    for (const FolderRow* p = f; p;) {
        path = path.empty() ? p->caption : p->caption + " :: " + path;
        const int parent = p->parentId;
        p = nullptr;
        if (parent != 0 && path.size() < 100000)
            for (const FolderRow& r : folders_)
                if (r.id == parent)
                    p = &r;
    }
    CapDocs->setCaption(Text(path));

    // Shown columns: the folder's, its parent's, the bare key's, else every column.
    std::string system;
    std::vector<shown::CustomColumn> custom;
    if (f) {
        system = shown::ReadSystemColumnsIn(corrlist::kShownSection, f->id, f->parentId);
        custom = shown::CustomColumnsOf(
            m.Conn, shown::ReadCustomColumnsIn(corrlist::kShownSection, f->id, f->parentId));
    }
    if (system.empty())
        system = corrlist::DefaultSystemColumns();

    corrlist::Filter filter;
    filter.folderId = f ? f->id : 0;
    filter.userId = m.LoginUserInfo.User_id;
    filter.groupId = m.LoginUserInfo.Parent_ID;
    filter.seeAll = GetScreenPermission(kScreenKey, "Open");
    filter.onlyAssigned = xShowAssigned->checked();
    for (const auto& c : custom)
        filter.customFieldIds.push_back(c.fieldId);
    corrlist::SetListQuery(*Rows, filter);

    std::vector<web::GridColumn> cols;
    const auto add = [&](const std::string& field, const Text& title, int width) {
        web::GridColumn c;
        c.field = field;
        c.title = title;
        c.width = std::max(width, kit::TextWidth(title) + 24);
        cols.push_back(std::move(c));
    };
    add("Treatment_Name", txt::FirstColumn, 200);
    for (const std::string& name : shown::ListItems(system)) {
        // Only the catalog's columns: a stored name the list does not carry is passed over.
        for (const corrlist::SystemColumn& c : corrlist::SystemColumns())
            if (name == c.field &&
                std::none_of(cols.begin(), cols.end(), [&](const auto& g) { return g.field == name; }))
                add(c.field, c.title, 100);
    }
    for (const auto& c : custom) {
        const bool taken = std::any_of(cols.begin(), cols.end(), [&](const auto& g) {
            return g.title.pick(false) == c.name || g.title.pick(true) == c.name;
        });
        if (!taken)
            add("cf" + std::to_string(c.fieldId), Text(c.name),
                std::max<int>(50, 10 * static_cast<int>(c.name.size())));
    }
    List->setColumns(std::move(cols));

    // After an action the row shown is the record acted on, or none: never a neighbour.
    if (!LocateTreatment(keep))
        List->setRowIndex(-1);

    std::string size;
    if (f)
        TModuleStoreContext(m).folders().GetFolderSize(f->id, userId(), size);
    ShowTotal();
    StatusBar1->setPanelText(1, fx(21) + " " + size);
    UpdateActions();
}

void TDocTreatmentAdmin::ShowTotal()
{
    // Until the folder is counted the number is left out rather than shown too small.
    StatusBar1->setPanelText(0, fx(20) + (Rows->countPending()
                                              ? std::string()
                                              : " " + std::to_string(List->rowCount())));
}

bool TDocTreatmentAdmin::LocateTreatment(TCurrencyId id)
{
    // A record beyond the first rows is looked for among all of them.
    if (id > 0)
        Rows->countRows();
    const int total = List->rowCount();
    int row = -1;
    if (id > 0)
        for (int probe = 0; probe < total && row < 0; probe += web::QueryRowSource::kPage) {
            Rows->value(probe, "Treatment_id");
            row = Rows->findLoaded("Treatment_id", db::Variant(db::Currency::fromInt(id)));
            if (row < 0)
                for (int r = probe; r < std::min(total, probe + web::QueryRowSource::kPage); ++r)
                    if (moneyOf(Rows->value(r, "Treatment_id")) == id) {
                        row = r;
                        break;
                    }
        }
    List->setRowIndex(row);
    return row >= 0;
}

TCurrencyId TDocTreatmentAdmin::CurrentTreatmentId()
{
    const int row = List->rowIndex();
    if (row < 0 || row >= List->rowCount())
        return 0;
    return moneyOf(Rows->value(row, "Treatment_id"));
}

bool TDocTreatmentAdmin::readRecord(TCurrencyId id, RecordRow& r)
{
    const auto q = CurrentSession().Conn.query(
        "Select Treatment_id, Folder_id, Locked, Status_id, Current_Assignment_Id From "
        "Doc_TreatmentStore Where Treatment_id=?",
        {db::Currency::fromInt(id)});
    if (q.rowCount() == 0)
        return false;
    r = RecordRow{moneyOf(q.value(0, 0)), intOf(q.value(0, 1)), intOf(q.value(0, 2)),
                  intOf(q.value(0, 3)), intOf(q.value(0, 4))};
    return true;
}

// --- enabling -------------------------------------------------------------------------------

void TDocTreatmentAdmin::UpdateActions()
{
    const FolderRow* f = CurrentFolder();
    const bool root = f && f->parentId == 0;
    const bool row = CurrentTreatmentId() > 0;
    const int locked = row ? intOf(Rows->value(List->rowIndex(), "Locked")) : 0;
    for (const Action& a : Actions()) {
        const std::string name = a.name;
        const bool right = holds(a.right);
        bool present = true;
        if (name == "btnDocSearch")
            present = searchPresent();
        if (auto it = buttons_.find(name); it != buttons_.end()) {
            web::Button* b = it->second;
            bool enabled = right && present && (f || !a.folderAction);
            if (name == "btnFolderDel" || name == "btnFolderMove")
                enabled = enabled && f && !root;
            b->setEnabled(enabled);
            b->setHint(present ? a.hint : txt::NotAvailable);
            if (name == "btnLockFolder")
                b->setVisible(!f || f->locked == 0);
            else if (name == "btnUnlockFolder")
                b->setVisible(f && f->locked != 0);
            else if (name == "btnLockDoc")
                b->setVisible(locked == 0);
            else if (name == "btnUnlockDoc")
                b->setVisible(locked != 0);
        }
        if (auto it = items_.find(a.menuItem); it != items_.end()) {
            bool visible = right;
            const std::string mi = a.menuItem;
            if (mi == "mnuFolderDel" || mi == "mnuFolderMove")
                visible = visible && f && !root;
            else if (mi == "mnuLockFolder")
                visible = visible && f && !root && f->locked == 0;
            else if (mi == "mnuUnlockFolder")
                visible = visible && f && !root && f->locked == 1;
            else if (mi == "mnuFolderAdd" || mi == "mnuFolderEdit")
                visible = visible && f;
            it->second->setVisible(visible);
        }
    }
}

// --- running an action ----------------------------------------------------------------------

bool TDocTreatmentAdmin::check(const Action& a, int c)
{
    FolderRow* f = nullptr;
    for (FolderRow& r : folders_)
        if (r.id == folderId_)
            f = &r;
    switch (c) {
    case cRight:
        if (!holds(a.right))
            RaiseErrorMsg(fx(10), this);
        return true;
    case cFolders: return f != nullptr;
    case cFolderChosen:
        if (!f)
            RaiseErrorMsg(fx(17), this);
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
            if (f->locked == 1) {
                ShowMainErrorMsg(fx(18));
                web::silentAbort();
            }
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
            RaiseErrorMsg(fx(1), this);
        return true;
    }
    case cNoChildren:
        for (const FolderRow& r : folders_)
            if (r.parentId == f->id && r.id != f->id)
                RaiseErrorMsg(fx(2), this);
        return true;
    case cFolderIsLocked: return f && f->locked != 1;
    case cFolderIsFree: return f && f->locked != 0;
    case cRow: {
        const TCurrencyId id = CurrentTreatmentId();
        if (id <= 0)
            RaiseErrorMsg(pick(txt::ChooseRow), this);
        if (!readRecord(id, rec_)) {
            // Gone since the list was shown: show the list as it is now.
            RefreshList();
            RaiseErrorMsg(pick(txt::ChooseRow), this);
        }
        return true;
    }
    case cRecordLock:
        if (rec_.locked != 0) {
            ShowMainErrorMsg(fx(19));
            web::silentAbort();
        }
        return true;
    case cRecordLocked:
        if (rec_.locked != 0) {
            ShowMainErrorMsg(pick(txt::DocLocked));
            web::silentAbort();
        }
        return true;
    case cRecordOut: return rec_.statusId != 1;
    case cRecordIsLocked: return rec_.locked == 0;
    case cRecordIsFree: return rec_.locked != 0;
    case cSearch: return searchPresent();
    }
    return false;
}

void TDocTreatmentAdmin::Run(const std::string& name)
{
    const Action* a = findAction(name);
    if (!a)
        return;
    rec_ = RecordRow{};
    for (int c : a->checks)
        if (!check(*a, c))
            return;
    a->run(*this);
}

// --- folder actions -------------------------------------------------------------------------

void TDocTreatmentAdmin::afterFolderChange(int folderId)
{
    LoadFolders();
    SelectFolder(folderId);
    Folders->setFocus();
}

void TDocTreatmentAdmin::folderAdd()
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

void TDocTreatmentAdmin::folderRename()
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

void TDocTreatmentAdmin::folderDelete()
{
    const FolderRow f = *CurrentFolder();
    web::confirm(fx(3) + "\n" + f.caption + "\n", [this, f](int answer) {
        if (answer != web::mrYes || closed())
            return;
        // The folder service refuses a folder that still holds records or documents.
        if (!store([&](TModuleStoreContext& c) { return c.folders().DeleteFolder(f.id, userId()); }))
            RaiseInfoMsg(lastError(), this);
        afterFolderChange(f.parentId);
    });
}

void TDocTreatmentAdmin::folderMove()
{
    const FolderRow f = *CurrentFolder();
    web::confirm(fx(16), [this, f](int answer) {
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

void TDocTreatmentAdmin::folderLock(bool lock)
{
    const int id = folderId_;
    const bool ok = store([&](TModuleStoreContext& c) {
        return lock ? c.folders().LockFolder(id, userId()) : c.folders().UnlockFolder(id, userId());
    });
    if (!ok)
        RaiseInfoMsg(lastError(), this);
    afterFolderChange(id);
}

void TDocTreatmentAdmin::folderProperties()
{
    const FolderRow f = *CurrentFolder();
    if (archive::Dialogs().ShowFolderProp)
        archive::Dialogs().ShowFolderProp(nullptr, f.id, f.caption);
}

void TDocTreatmentAdmin::customize()
{
    const FolderRow f = *CurrentFolder();
    const TCurrencyId keep = CurrentTreatmentId();
    ShowTreatmentCustomizeColumns(
        [this, keep](int result) {
            if (result == web::mrOk && !closed())
                RefreshList(keep);
        },
        f.id, f.parentId);
}

// --- record actions -------------------------------------------------------------------------

void TDocTreatmentAdmin::recordNew()
{
    ShowTreatmentEdit(
        [this](int) {
            if (!closed())
                RefreshList(CurrentTreatmentId());
        },
        CurrentFolder()->locked, folderId_, 0);
}

void TDocTreatmentAdmin::recordEdit()
{
    const TCurrencyId id = rec_.treatmentId;
    const FolderRow* f = CurrentFolder();
    ShowTreatmentEdit(
        [this, id](int) {
            if (!closed())
                RefreshList(id);
        },
        f ? f->locked : 0, rec_.folderId, id);
}

void TDocTreatmentAdmin::recordDelete()
{
    const RecordRow r = rec_;
    const auto remove = [this, r] {
        if (closed())
            return;
        const bool ok = store([&](TModuleStoreContext& c) {
            return TCorrStore(c.context()).DeleteTreatment(userId(), r.treatmentId);
        });
        RefreshList();
        if (!ok)
            RaiseInfoMsg(lastError(), this);
    };
    web::confirm(fx(7), [this, r, remove](int answer) {
        if (answer != web::mrYes || closed())
            return;
        if (r.currentAssignmentId == 0)
            return remove();
        // Assigned work goes with the record: the user is asked once more, No being the default.
        web::confirm(
            fx(25) + " " + pick(txt::AreYouSure),
            [remove](int again) {
                if (again == web::mrYes)
                    remove();
            },
            web::Buttons::YesNo, web::mrNo);
    });
}

void TDocTreatmentAdmin::recordMove()
{
    const RecordRow r = rec_;
    web::confirm(fx(8), [this, r](int answer) {
        if (answer != web::mrYes || closed())
            return;
        ShowSelectFolder([this, r](TSelectFolderForm& p, int result) {
            if (result != web::mrOk || p.FolderId <= 0 || closed())
                return;
            const bool ok = store([&](TModuleStoreContext& c) {
                return TCorrStore(c.context())
                    .MoveTreatment(r.folderId, p.FolderId, r.treatmentId, userId());
            });
            RefreshList();
            if (!ok)
                ShowMainErrorMsg(lastError());
        });
    });
}

void TDocTreatmentAdmin::recordLock(bool lock)
{
    const TCurrencyId id = rec_.treatmentId;
    const bool ok = store([&](TModuleStoreContext& c) {
        TCorrStore s(c.context());
        return lock ? s.LockTreatment(userId(), id) : s.UnlockTreatment(userId(), id);
    });
    RefreshList(id);
    if (!ok)
        ShowMainErrorMsg(lastError());
}

void TDocTreatmentAdmin::recordHistory()
{
    ShowTreatmentHistory(rec_.treatmentId);
}

void TDocTreatmentAdmin::recordSearch()
{
    CallProc("ShowTreatmentSearch");
}

// --- opening --------------------------------------------------------------------------------

TDocTreatmentAdmin* GetDocTreatmentAdmin()
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TDocTreatmentAdmin*>(s.findForm(TDocTreatmentAdmin::kFormName));
        f && !f->closed())
        return f;
    return s.create<TDocTreatmentAdmin>();
}

void ShowDocTreatmentAdmin()
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TDocTreatmentAdmin*>(s.findForm(TDocTreatmentAdmin::kFormName));
        f && !f->closed()) {
        f->bringToFront();
        return;
    }
    if (!GetScreenPermission(TDocTreatmentAdmin::kScreenKey, "Open"))
        RaiseErrorMsg(pick(txt::NoOpenRight));
    auto* f = s.create<TDocTreatmentAdmin>();
    if (f->closed())
        return;
    f->BeforeOpen();
    f->show();
}
