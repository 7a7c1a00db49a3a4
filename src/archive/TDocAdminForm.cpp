#include "archive/TDocAdminForm.h"

#include "archive/DocDialogs.h"
#include "archive/DocListQuery.h"
#include "archive/ShownColumns.h"
#include "archive/TCustomizeColumns.h"
#include "archive/TFolderEdit.h"
#include "archive/TSelectFolderForm.h"
#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/FileNames.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/ScreenKit.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionAccess.h"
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

// The browser's texts; Fx keeps the numbers the actions refer to (the folder's own are
// TFolderBrowser's).
namespace txt {
const Text Title{"الأرشيف", "Archive"};
const Text Fx[] = {
    {},
    {"لايمكن إلغاء هذا المجلد لإحتواءه على مستندات.", "Folder not empty. Can't delete."},
    {},
    {},
    {"في الأرشيف", "Archived"},
    {"خارج الأرشيف", "Checked-out"},
    {"من فضلك اختر الوثيقة أولا", "Please select document first"},
    {"سيتم حذف هذه الوثيقة", "This document will be deleted"},
    {"ستقوم بنقل الملف الى مجلد آخر", "You will move this document to another folder"},
    {"سيقوم البرنامج باعادة الملف الى حلته السابقة والغاء حالة الخروج من الأرشيف",
     "The system will undo check out for this document"},
    {},
    {"اسم الملف", "File Name"},
    {"الحجم", "Size"},
    {"الاصدار", "Version"},
    {"الحالة", "Status"},
    {"المستخدم", "User"},
    {},
    {},
    {},
    {"هذا المستند مغلق بواسطة مستخدم آخر.", "This Document is locked by another user."},
    {},
    {},
    {"مغلق", "Locked"},
    {"لا يمكنك عرض محتويات هذا المجلد , هل تريد الاستمرار فى اضافة الملف ؟ ",
     "You can't view this  folder content , do you want to continue adding file(s)?"},
    {"الوضع الحالى", "State"},
};
const Text LockedBy{"هذا المجلد مغلق بواسطة ", "This folder is locked by "};
const Text NoWorkflow{"يجب اخيار خريطة التدفق للمستند أولا من خصائص المستند",
                      "You must select workflow from properties"};
const Text NoOpenRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                       "You do not have permission to do this task"};
const Text ShowAssigned{"اظهار الملفات الموجة لى", "Show Assigned to me"};
const Text Documents{"المستندات", "Documents"};
} // namespace txt

namespace archive {

// The checks an action runs, in the order it lists them: the folder's (a folder the user
// locked himself names him), then the document's.
using enum TFolderBrowser::FolderCheck;
enum Check : int {
    cSelection = TFolderBrowser::kOwnChecks, // no row selected: item 6
    cSingle,         // more than one row: ends silently
    cDocuments,      // the list is empty: ends silently
    cDocLock,        // the document is locked: item 19
    cCheckedOut,     // the document is checked out: ends silently
    cNotCheckedOut,  // the document is in the archive: ends silently
    cDocOut,         // checked out (lock, unlock): ends silently
    cDocIsLocked,    // already locked: ends silently
    cDocIsFree,      // not locked: ends silently
    cWorkflow,       // no workflow: the workflow message
    cDialog,         // the dialog is not part of this program: ends silently
};

using Right = TFolderBrowser::Right;

// Which menu shows the action, and for how many selected rows (document menu).
enum Rows : int { rNone = 1, rOne = 2, rMany = 4, rAny = 7 };

struct BrowserAction {
    const char* name;     // the tool button's name, or the menu item's for menu-only actions
    const char* menuItem; // "" when no menu shows it
    Text caption;         // the menu item's caption
    Text hint;            // the button's hint
    const char* glyph;    // "" for menu-only actions
    bool folderAction;
    Right right;
    std::vector<int> checks;
    std::function<bool()> dialog; // the dialog entry is filled; empty: no dialog needed
    std::function<void(TDocAdminForm&)> run;
    int rows = rAny; // document menu: the selection sizes it shows for
};

} // namespace archive

namespace {

using archive::BrowserAction;
using archive::Right;
using namespace archive;

const bool registered = [] {
    RegisterProc("ShowDocAdminForm", ShowDocAdminForm);
    RegisterMainPageScreen("ShowDocAdminForm", ShowDocAdminForm, TDocAdminForm::kScreenKey);
    return true;
}();

template <class F> bool has(F DocDialogs::*entry)
{
    return static_cast<bool>(Dialogs().*entry);
}

const std::vector<BrowserAction>& Actions()
{
    using F = TDocAdminForm;
    static const std::vector<BrowserAction> table = {
        // Folder actions.
        {"btnFolderAdd", "mnuFolderAdd", {"اضافة مجلد", "Add Folder"}, {"مجلد جديد", "Add new folder"},
         "add", true, Right::FolderAdd, {cFolders, cRight, cFolderLock}, {},
         [](F& f) { f.folderAdd(); }},
        {"btnFolderEdit", "mnuFolderEdit", {"تعديل مجلد", "Edit Folder"},
         {"اعادة تسمية مجلد", "Rename folder"}, "edit", true, Right::FolderAdd,
         {cFolders, cRight, cFolderLock}, {}, [](F& f) { f.folderRename(); }},
        {"btnFolderDel", "mnuFolderDel", {"حذف مجلد", "Delete Folder"}, {"حذف مجلد", "Delete folder"},
         "delete", true, Right::FolderDel,
         {cFolders, cRight, cNotRoot, cFolderEmpty, cNoChildren, cFolderLock}, {},
         [](F& f) { f.folderDelete(); }},
        {"btnFolderMove", "mnuFolderMove", {"نقل مجلد", "Move Folder"}, {"نقل مجلد", "Move Document"},
         "forward", true, Right::FolderMove,
         {cOneFolder, cRight, cFolderChosen, cNotRoot, cFolderLock}, {},
         [](F& f) { f.folderMove(); }},
        {"btnLockFolder", "mnuLockFolder", {"قفل مجلد", "Lock Folder"}, {"قفل مجلد", "Lock Folder"},
         "lock", true, Right::FolderLock, {cFolders, cNotRoot, cRight, cFolderIsLocked}, {},
         [](F& f) { f.folderLock(true); }},
        {"btnUnlockFolder", "mnuUnlockFolder", {"الغاء قفل مجلد", "UnLock Folder"},
         {"الغاء القفل", "Unclock Folder"}, "unlock", true, Right::FolderLock,
         {cFolders, cFolderIsFree, cRight}, {}, [](F& f) { f.folderLock(false); }},
        {"btnCustomize", "mnuCustomize", {"تخصيص الاعمدة", "Customize Columns"},
         {"تخصيص الاعمدة", "Customize Columns"}, "settings", true, Right::None, {cFolders}, {},
         [](F& f) { f.customize(); }},
        {"btnFolderProperities", "mnuFolderProps", {"خصائص", "Properties"},
         {"خصائص مجلد", "Folder properity"}, "info", true, Right::FolderAssign,
         {cFolders, cOneFolder, cRight, cFolderLock, cDialog}, [] {
             return has(&DocDialogs::ShowFolderProp);
         },
         [](F& f) { f.folderProperties(); }},
        // Document actions.
        {"btnRefresh", "", {}, {"تحديث", "Refresh"}, "refresh", false, Right::None, {}, {},
         [](F& f) { f.RefreshList(f.CurrentDocRow() >= 0 ? f.SelectedDocIds().front() : 0); }},
        {"btnDocAdd", "mnuDocAdd", {"اضافة مستند", "Add document"},
         {"اضافة وثيقة جديدة", "Add new document"}, "document", false, Right::DocAdd,
         {cFolders, cRight, cFolderLock, cDialog}, [] {
             return has(&DocDialogs::ShowDocAddOneInFolder);
         },
         [](F& f) { f.docAdd(false); }, rNone},
        {"btnAddMultipleDoc", "mnuAddMany", {"اضافة عدة مستندات", "Add multiple document"},
         {"إضافة عدة مستندات جديد", "Add multiple new document"}, "attach", false, Right::DocAdd,
         {cFolders, cRight, cFolderLock, cDialog}, [] { return has(&DocDialogs::ShowAddManyDocs); },
         [](F& f) { f.docAdd(true); }, rNone},
        {"btnCheckOut", "mnuCheckOut", {"اخراج", "Check Out"}, {"اخراج مستند", "Document check out"},
         "download", false, Right::DocCheck,
         {cRight, cFolderLock, cSelection, cDocuments, cCheckedOut, cDocLock, cDialog},
         [] { return has(&DocDialogs::ShowDocCopy) && has(&DocDialogs::ShowDocCopyList); },
         [](F& f) { f.docCheckOut(); }, rOne | rMany},
        {"btnCheckIn", "mnuCheckIn", {"اعادة", "Check In"}, {"اعادة مستند", "Document check in"},
         "upload", false, Right::DocCheck,
         {cRight, cFolderLock, cSelection, cSingle, cDocuments, cNotCheckedOut, cDocLock, cDialog},
         [] { return has(&DocDialogs::ShowDocCheckIn); }, [](F& f) { f.docCheckIn(); },
         rOne | rMany},
        {"btnUndoCheckOut", "mnuUndoCheckOut", {"الغاء الاخراج", "Undo Check Out"},
         {"اعادة حالة المستند الاصلية", "Undo Check out"}, "back", false, Right::DocUndo,
         {cRight, cFolderLock, cSelection, cFolders, cNotCheckedOut, cDocLock}, {},
         [](F& f) { f.docUndoCheckOut(); }, rOne | rMany},
        {"btnDeleteDoc", "mnuDeleteDoc", {"حذف مستند", "Delete Document"},
         {"حذف مستند", "Delete document"}, "delete", false, Right::DocDel,
         {cRight, cFolderLock, cSelection, cDocuments, cCheckedOut, cDocLock}, {},
         [](F& f) { f.docDelete(); }, rOne | rMany},
        {"btnDocMove", "mnuDocMove", {"نقل مستند", "Move document"}, {"نقل وثيقة", "Move Document"},
         "forward", false, Right::DocMove,
         {cRight, cFolderLock, cSelection, cDocuments, cOneFolder, cDocLock}, {},
         [](F& f) { f.docMove(); }, rOne | rMany},
        {"btnHistory", "mnuHistory", {"تاريخ المستند", "Document history"},
         {"تاريخ مستند", "Document history"}, "calendar", false, Right::None,
         {cFolderLock, cSelection, cSingle, cFolders, cDocuments, cDocLock, cDialog},
         [] { return has(&DocDialogs::ShowDocHistory); }, [](F& f) { f.docHistory(); }, rOne},
        {"btndocProperity", "mnuDocProps", {"خصائص المستند", "Document properities"},
         {"خصائص المستند", "Document properity"}, "info", false, Right::DocEdit,
         {cRight, cFolderLock, cSelection, cSingle, cFolders, cDocuments, cDocLock, cDialog},
         [] { return has(&DocDialogs::ShowDocProp); }, [](F& f) { f.docProperties(); },
         rOne | rMany},
        {"btnPview", "mnuPreview", {"عرض المستند", "Document Preview"},
         {"عرض المستند", "Preview document"}, "report", false, Right::DocCheck,
         {cSelection, cSingle, cRight, cCheckedOut, cDocLock, cDialog},
         [] { return has(&DocDialogs::ShowDocPreview); }, [](F& f) { f.docPreview(); }, rOne},
        {"btnLockDoc", "mnuLockDoc", {"قفل المستند", "Lock Documnet"}, {"قفل ملف", "Lock Document"},
         "lock", false, Right::DocLock,
         {cRight, cFolderLock, cSelection, cSingle, cDocuments, cDocOut, cDocIsLocked}, {},
         [](F& f) { f.docLock(true); }, rOne},
        {"btnUnlockDoc", "mnuUnlockDoc", {"الغاء قفل المستند", "Unlock document"},
         {"الغاء القفل", "Unclock document"}, "unlock", false, Right::DocLock,
         {cRight, cFolderLock, cSelection, cSingle, cDocuments, cDocOut, cDocIsFree}, {},
         [](F& f) { f.docLock(false); }, rOne},
        {"btnDocSearch", "mnuSearch", {"بحث عن مستند", "Search document"},
         {"بحث عن مستند", "Document search"}, "search", false, Right::None, {cDialog},
         [] { return has(&DocDialogs::ShowDocSearch); }, [](F& f) { f.docSearch(); }, rNone},
        // Menu only.
        {"mnuAssign", "mnuAssign", {"توجيه المستند", "Document Assign"}, {}, "", false,
         Right::None, {cSelection, cDocuments, cWorkflow, cDialog},
         [] { return has(&DocDialogs::ShowDocAssignUserEdit); }, [](F& f) { f.docAssign(); }},
        {"mnuChangeState", "mnuChangeState", {"تغيير حالة المستند", "Document change state"}, {},
         "", false, Right::None, {cSelection, cDocuments, cWorkflow, cDialog},
         [] { return has(&DocDialogs::ShowStateChangeEdit); },
         [](F& f) { f.docChangeState(); }},
        {"mnuComplete", "mnuComplete", {"تم الانجاز", "Mark as complete"}, {}, "", false,
         Right::None, {cSelection, cDocuments, cWorkflow}, {}, [](F& f) { f.docComplete(); }},
    };
    return table;
}

std::string pick(const Text& t)
{
    return t.pick(web::Session::current().arabic());
}

std::string fx(int item)
{
    return pick(txt::Fx[item]);
}

} // namespace

// --- building -------------------------------------------------------------------------------

TDocAdminForm::TDocAdminForm(web::Session& session)
    : TFolderBrowser(session, kFormName, txt::Title, txt::Documents, txt::ShowAssigned, 0)
{
    List->setMultiSelect(true);
    List->setCheckColumn(true);
    List->onCheck = [this](int, bool) { UpdateActions(); };
    List->onDblClickRow = [this](int) {
        if (Dialogs().ShowDocPreview && folderId_ > 0 && !SelectedDocIds().empty()) {
            readDoc(SelectedDocIds().front(), doc_);
            Dialogs().ShowDocPreview(folderId_, doc_.docId, doc_.name);
        }
    };
    buildActions();
    addExitButton();

    Docs = std::make_unique<web::QueryRowSource>(CurrentSession().Conn);
    attachSource(*Docs);
    archive::PrepareDocListSource(*Docs);
    List->setSource(Docs.get());
    finishBuilding(session);
}

TDocAdminForm::~TDocAdminForm()
{
    if (List)
        List->setSource(static_cast<web::RowSource*>(nullptr));
}

void TDocAdminForm::buildActions()
{
    for (const BrowserAction& a : Actions())
        addAction(a.name, a.menuItem, a.caption, a.hint, a.glyph, a.folderAction);
}

// --- the tree and the list ------------------------------------------------------------------

void TDocAdminForm::BeforeOpen()
{
    try {
        restorePanelWidth();
        LoadFolders();
        SelectFolder(folders_.empty() ? 0 : folders_.front().id);
    } catch (const std::exception& e) {
        ShowErrorMsg(this, e.what());
    }
}

void TDocAdminForm::folderChanged()
{
    RefreshList();
}

void TDocAdminForm::docListQuery()
{
    SessionContext& m = CurrentSession();
    const FolderRow* f = CurrentFolder();
    archive::DocListFilter filter;
    filter.folderId = f ? f->id : 0;
    filter.userId = m.LoginUserInfo.User_id;
    filter.groupId = m.LoginUserInfo.Parent_ID;
    filter.seeAll = GetScreenPermission(kScreenKey, "Open");
    filter.onlyAssigned = xShowAssigned->checked();
    if (f)
        for (const auto& c : shown::CustomColumnsOf(
                 m.Conn, shown::ReadCustomColumns(f->id, f->parentId)))
            filter.customFieldIds.push_back(c.fieldId);
    archive::SetDocListQuery(*Docs, m.Conn, filter);
}

void TDocAdminForm::RefreshList(int keepDocId)
{
    const int oldRow = List->rowIndex();
    const FolderRow* f = CurrentFolder();
    showFolderPath();
    docListQuery();

    const std::string system =
        "|" + (f ? shown::ReadSystemColumns(f->id, f->parentId) : std::string()) + "|";
    const auto shownCol = [&](const char* stored) {
        return system.find(std::string("|") + stored + "|") != std::string::npos;
    };
    std::vector<web::GridColumn> cols;
    const auto add = [&](const char* field, const Text& title, int width, bool visible) {
        web::GridColumn c;
        c.field = field;
        c.title = title;
        c.width = std::max(width, kit::TextWidth(title) + 24);
        c.visible = visible;
        cols.push_back(std::move(c));
    };
    add("Doc_name", txt::Fx[11], 300, true);
    add("Doc_SizeStr", txt::Fx[12], 100, shownCol("Doc_size"));
    add("Doc_ver", txt::Fx[13], 60, shownCol("Doc_ver"));
    add("Statusstr", txt::Fx[14], 100, shownCol("Status_id"));
    add("UserStr", txt::Fx[15], 200, shownCol("User_id"));
    add("Statestr", txt::Fx[24], 200, shownCol("State"));
    if (f)
        for (const auto& c : shown::CustomColumnsOf(CurrentSession().Conn,
                                                    shown::ReadCustomColumns(f->id, f->parentId))) {
            const bool taken = std::any_of(cols.begin(), cols.end(), [&](const auto& g) {
                return g.title.pick(false) == c.name || g.title.pick(true) == c.name;
            });
            if (taken)
                continue;
            web::GridColumn g;
            g.field = "cf" + std::to_string(c.fieldId);
            g.title = Text(c.name);
            g.width = std::max<int>(50, 10 * static_cast<int>(c.name.size()));
            cols.push_back(std::move(g));
        }
    List->setColumns(std::move(cols));

    int row = -1;
    // A document kept beyond the first page is looked for among all the rows.
    if (keepDocId > 0 && oldRow >= web::QueryRowSource::kPage)
        Docs->countRows();
    const int total = List->rowCount();
    if (keepDocId > 0 && total > 0) {
        // Where the document was, then the windows either side of it.
        for (int probe : {oldRow, oldRow - web::QueryRowSource::kPage,
                          oldRow + web::QueryRowSource::kPage, 0})
            if (probe >= 0 && probe < total)
                Docs->value(probe, "Doc_id");
        row = Docs->findLoaded("Doc_id", db::Variant(keepDocId));
    }
    List->setRowIndex(row);
    List->setSelectedRows(row >= 0 ? std::set<int>{row} : std::set<int>{});

    showFolderTotals();
    UpdateActions();
}

std::vector<int> TDocAdminForm::SelectedDocIds()
{
    std::vector<int> ids;
    for (int r : List->selectedRows())
        if (const int id = intOf(Docs->value(r, "Doc_id")); id > 0)
            ids.push_back(id);
    return ids;
}

int TDocAdminForm::CurrentDocRow()
{
    const auto& sel = List->selectedRows();
    if (sel.empty())
        return -1;
    return sel.count(List->rowIndex()) ? List->rowIndex() : *sel.begin();
}

bool TDocAdminForm::readDoc(int docId, DocRow& d)
{
    const auto r = CurrentSession().Conn.query(
        "Select Doc_id, Folder_id, Status_id, Locked, Flow_ID, User_id, Current_Assignment_Id, "
        "Treatment_id, Emp_id, Dept_id, Doc_name, Doc_path From Doc_Store Where Doc_id=?",
        {docId});
    if (r.rowCount() == 0)
        return false;
    const auto money = [&](int c) {
        const db::Variant v = r.value(0, c);
        return v.isNullOrEmpty() ? TCurrencyId(0) : v.toCurrency().roundToInt();
    };
    d = DocRow{intOf(r.value(0, 0)), intOf(r.value(0, 1)), intOf(r.value(0, 2)),
               intOf(r.value(0, 3)), intOf(r.value(0, 4)), intOf(r.value(0, 5)),
               intOf(r.value(0, 6)), money(7), money(8), money(9),
               Trim(r.value(0, 10).toString()), r.value(0, 11).toString()};
    return true;
}

// --- enabling -------------------------------------------------------------------------------

void TDocAdminForm::UpdateActions()
{
    const int n = static_cast<int>(List->selectedRows().size());
    const int rows = n == 0 ? rNone : n == 1 ? rOne : rMany;
    const int cur = CurrentDocRow();
    const int status = cur >= 0 ? intOf(Docs->value(cur, "Status_id")) : 0;
    const int locked = cur >= 0 ? intOf(Docs->value(cur, "Locked")) : 0;
    for (const BrowserAction& a : Actions()) {
        const bool right = Holds(a.right);
        const bool present = !a.dialog || a.dialog();
        const std::string name = a.name;
        if (auto it = buttons_.find(name); it != buttons_.end())
            updateButton(it->second, name, right, present, a.folderAction, a.hint, locked);
        if (auto it = items_.find(a.menuItem); it != items_.end()) {
            bool visible = right;
            if (a.folderAction)
                visible = folderItemVisible(a.menuItem, right);
            else {
                visible = visible && (a.rows & rows);
                if (rows == rOne) {
                    const std::string m = a.menuItem;
                    if (m == "mnuCheckOut")
                        visible = visible && status == 0;
                    else if (m == "mnuCheckIn" || m == "mnuUndoCheckOut")
                        visible = visible && status == 1;
                    else if (m == "mnuLockDoc")
                        visible = visible && locked == 0;
                    else if (m == "mnuUnlockDoc")
                        visible = visible && locked == 1;
                }
            }
            it->second->setVisible(visible);
            it->second->setEnabled(present);
        }
    }
}

// --- running an action ----------------------------------------------------------------------

void TDocAdminForm::refuse(const std::string& text)
{
    RaiseErrorMsg(text, this);
}

void TDocAdminForm::refuseLockedFolder()
{
    const FolderRow* f = CurrentFolder();
    SessionContext& m = CurrentSession();
    // The holder is named when it is the user himself: "another user" would mislead him.
    if (!f || f->userId != m.LoginUserInfo.User_id || Trim(m.LoginUserInfo.User_name).empty())
        TFolderBrowser::refuseLockedFolder();
    ShowMainErrorMsg(pick(txt::LockedBy) + Trim(m.LoginUserInfo.User_name) + ".");
    web::silentAbort();
}

bool TDocAdminForm::check(const BrowserAction& a, int c)
{
    // What the list shows counts as well: a folder is emptied before it is deleted.
    if (c == cFolderEmpty && List->rowCount() > 0)
        refuse(fx(1));
    if (c < kOwnChecks)
        return checkFolder(c, a.right);
    switch (c) {
    case cSelection: {
        const int row = CurrentDocRow();
        const int id = row >= 0 ? intOf(Docs->value(row, "Doc_id")) : 0;
        if (id <= 0)
            refuse(fx(6));
        if (!readDoc(id, doc_)) {
            // Gone since the list was shown: show the list as it is now.
            RefreshList();
            refuse(fx(6));
        }
        return true;
    }
    case cSingle: return List->selectedRows().size() <= 1;
    case cDocuments: return List->rowCount() > 0;
    case cDocLock:
        if (doc_.locked != 0) {
            ShowMainErrorMsg(fx(19));
            web::silentAbort();
        }
        return true;
    case cCheckedOut: return doc_.statusId <= 0;
    case cNotCheckedOut: return doc_.statusId != 0;
    case cDocOut: return doc_.statusId != 1;
    case cDocIsLocked: return doc_.locked == 0;
    case cDocIsFree: return doc_.locked != 0;
    case cWorkflow:
        if (doc_.flowId == 0)
            refuse(pick(txt::NoWorkflow));
        return true;
    case cDialog: return !a.dialog || a.dialog();
    }
    return false;
}

void TDocAdminForm::Run(const std::string& name)
{
    const BrowserAction* a = FindBrowserAction(Actions(), name);
    if (!a)
        return;
    doc_ = DocRow{};
    for (int c : a->checks)
        if (!check(*a, c))
            return;
    a->run(*this);
}

// --- the folder's columns -------------------------------------------------------------------

namespace {

// Runs a store service on the session's store context.
template <class F> auto store(F&& f)
{
    TModuleStoreContext c(CurrentSession());
    return f(c);
}

} // namespace

void TDocAdminForm::customize()
{
    const FolderRow f = *CurrentFolder();
    const int keep = CurrentDocRow() >= 0 ? SelectedDocIds().front() : 0;
    ShowCustomizeColumns(
        [this, keep](TCustomizeColumns&, int result) {
            if (result == web::mrOk && !closed())
                RefreshList(keep);
        },
        f.id, f.parentId);
}

// --- document actions -----------------------------------------------------------------------

void TDocAdminForm::confirmForSelected(
    const std::string& question, int keep,
    const std::function<bool(TModuleStoreContext&, int folderId, int docId)>& op)
{
    web::confirm(question, [this, keep, op](int answer) {
        if (answer != web::mrYes || closed())
            return;
        const int folder = folderId_;
        std::string failure;
        for (int id : SelectedDocIds())
            if (!store([&](TModuleStoreContext& c) { return op(c, folder, id); })) {
                failure = lastError();
                break;
            }
        RefreshList(keep);
        if (!failure.empty())
            RaiseInfoMsg(failure, this);
    });
}

void TDocAdminForm::docAdd(bool many)
{
    const auto done = [this](int result) {
        if (result == web::mrOk && !closed())
            RefreshList();
    };
    if (many) {
        const int row = CurrentDocRow();
        TCurrencyId treatment = 0;
        if (row >= 0) {
            const db::Variant v = Docs->value(row, "Treatment_id");
            treatment = v.isNullOrEmpty() ? 0 : v.toCurrency().roundToInt();
        }
        Dialogs().ShowAddManyDocs(done, folderId_, treatment);
    } else
        Dialogs().ShowDocAddOneInFolder(done, folderId_);
}

void TDocAdminForm::docCheckOut()
{
    const std::vector<int> ids = SelectedDocIds();
    // The list shows the new state once the user has confirmed (a cancel changes nothing).
    auto refresh = [this, docId = doc_.docId](int result) {
        if (result == web::mrOk)
            RefreshList(docId);
    };
    if (ids.size() == 1)
        Dialogs().ShowDocCopy(refresh, doc_.folderId, doc_.docId, doc_.name, doc_.path);
    else {
        std::string docIds, names, forView;
        for (int id : ids) {
            DocRow d;
            if (!readDoc(id, d))
                continue;
            docIds += (docIds.empty() ? "" : "|") + std::to_string(id);
            names += (names.empty() ? "" : "|") + std::to_string(id) + ":" + d.name;
            forView += (forView.empty() ? "" : " | ") + d.name;
        }
        Dialogs().ShowDocCopyList(refresh, folderId_, docIds, names, "", forView);
    }
}

void TDocAdminForm::docDelete()
{
    confirmForSelected(fx(7), 0, [](TModuleStoreContext& c, int folder, int id) {
        return c.docs().DeleteDoc(id, folder, userId());
    });
}

void TDocAdminForm::docUndoCheckOut()
{
    confirmForSelected(fx(9), doc_.docId, [](TModuleStoreContext& c, int folder, int id) {
        return c.docs().DocUndoCheckOut(folder, id, userId());
    });
}

void TDocAdminForm::docMove()
{
    const std::vector<int> ids = SelectedDocIds();
    const int fromFolder = doc_.folderId;
    web::confirm(fx(8), [this, ids, fromFolder](int answer) {
        if (answer != web::mrYes || closed())
            return;
        ShowSelectFolder([this, ids, fromFolder](TSelectFolderForm& p, int result) {
            if (result != web::mrOk || p.FolderId <= 0 || closed())
                return;
            std::string failures;
            // A refused document does not stop the others.
            for (int id : ids)
                if (!store([&](TModuleStoreContext& c) {
                        return c.docs().MoveDoc(id, fromFolder, p.FolderId, userId());
                    }))
                    failures += (failures.empty() ? "" : "\n") + lastError();
            RefreshList();
            if (!failures.empty())
                ShowMainErrorMsg(failures);
        });
    });
}

void TDocAdminForm::docCheckIn()
{
    const int keep = doc_.docId;
    Dialogs().ShowDocCheckIn(
        [this, keep](int result) {
            if (result == web::mrOk && !closed())
                RefreshList(keep);
        },
        doc_.docId, folderId_, doc_.treatmentId, doc_.path + doc_.name);
}

void TDocAdminForm::docHistory()
{
    Dialogs().ShowDocHistory(doc_.docId);
}

void TDocAdminForm::docProperties()
{
    Dialogs().ShowDocProp(nullptr, doc_.docId, folderId_, doc_.treatmentId, doc_.path,
                          doc_.name);
}

void TDocAdminForm::docSearch()
{
    Dialogs().ShowDocSearch();
}

void TDocAdminForm::docPreview()
{
    Dialogs().ShowDocPreview(doc_.folderId, doc_.docId, doc_.name);
}

void TDocAdminForm::docLock(bool lock)
{
    const int folder = folderId_, id = doc_.docId;
    const bool ok = store([&](TModuleStoreContext& c) {
        return lock ? c.docs().LockDoc(folder, id, userId())
                    : c.docs().UnlockDoc(folder, id, userId());
    });
    if (!ok)
        ShowMainErrorMsg(lastError());
    else
        RefreshList(id);
}

void TDocAdminForm::docAssign()
{
    const int assignment = intOf(CurrentSession().Conn.scalar(
        "Select Current_Assignment_Id From Doc_Store Where Doc_id=?", {doc_.docId}));
    Dialogs().ShowDocAssignUserEdit(nullptr, assignment, doc_.folderId, doc_.docId, doc_.name,
                                    doc_.treatmentId, static_cast<int>(doc_.empId),
                                    static_cast<int>(doc_.deptId));
}

void TDocAdminForm::docChangeState()
{
    const TzSecUserInfo& u = CurrentSession().LoginUserInfo;
    Dialogs().ShowStateChangeEdit(nullptr, doc_.docId, doc_.folderId, doc_.flowId,
                                  doc_.treatmentId, static_cast<int>(u.Emp_Id),
                                  static_cast<int>(u.Dept_ID));
}

void TDocAdminForm::docComplete()
{
    const int id = doc_.docId;
    // A refusal is said, not passed over as if the assignment were complete.
    if (!store([&](TModuleStoreContext& c) {
            return TCorrStore(c.context()).CompleteDocAssignment(id, userId());
        }))
        ShowMainErrorMsg(lastError());
}

// --- opening --------------------------------------------------------------------------------

void ShowDocAdminForm()
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TDocAdminForm*>(s.findForm(TDocAdminForm::kFormName));
        f && !f->closed()) {
        f->bringToFront();
        f->BeforeOpen();
        return;
    }
    if (!GetScreenPermission(TDocAdminForm::kScreenKey, "Open"))
        RaiseErrorMsg(pick(txt::NoOpenRight));
    auto* f = s.create<TDocAdminForm>();
    if (f->closed())
        return;
    f->BeforeOpen();
    f->show();
}
