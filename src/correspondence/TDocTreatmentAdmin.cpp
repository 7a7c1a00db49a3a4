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

// The browser's texts; Fx keeps the numbers the actions refer to (the folder's own are
// TFolderBrowser's).
namespace txt {
const Text Title{"معاملات الوثائق", "Document Treatments"};
const Text Fx[] = {
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {"سيتم حذف هذه المعاملة وكل الملفات التابعة لها ",
     "This Treatment will be deleted and all attachement belong to it"},
    {"ستقوم بنقل المعاملة الى مجلد آخر", "You will move this Treatment to another folder"},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {"هذا المستند مغلق بواسطة مستخدم آخر.", "This Document is locked by another user."},
    {},
    {},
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
const Text Records{"المعاملات", "Treatments"};
const Text AreYouSure{"هل أنت متأكد؟", "Are you sure?"};
const Text ChooseRow{"من فضلك اختر المعاملة أولا", "Please select a treatment first"};
} // namespace txt

namespace corrbrowser {

// The checks an action runs, in the order it lists them: the folder's, then the record's.
using enum TFolderBrowser::FolderCheck;
enum Check : int {
    cRow = TFolderBrowser::kOwnChecks, // no current row (or the record is gone): says so
    cRecordLock,    // the record is locked: item 19
    cRecordLocked,  // the record is locked: "This document is locked"
    cRecordOut,     // status 1: ends silently
    cRecordIsLocked, // already locked: ends silently
    cRecordIsFree,  // not locked: ends silently
    cSearch,        // the search screen is not part of the program: ends silently
};

using Right = TFolderBrowser::Right;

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

std::string pick(const Text& t)
{
    return t.pick(web::Session::current().arabic());
}

std::string fx(int item)
{
    return pick(txt::Fx[item]);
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

TDocTreatmentAdmin::TDocTreatmentAdmin(web::Session& session)
    : TFolderBrowser(session, kFormName, txt::Title, txt::Records, txt::ShowAssigned, 259)
{
    List->onDblClickRow = [this](int) { Run("btnEdit"); };
    buildActions();
    addExitButton();

    Rows = std::make_unique<web::QueryRowSource>(CurrentSession().Conn);
    attachSource(*Rows);
    corrlist::PrepareListSource(*Rows);
    List->setSource(Rows.get());
    finishBuilding(session);
}

TDocTreatmentAdmin::~TDocTreatmentAdmin()
{
    if (List)
        List->setSource(static_cast<web::RowSource*>(nullptr));
}

void TDocTreatmentAdmin::buildActions()
{
    for (const Action& a : Actions())
        addAction(a.name, a.menuItem, a.caption, a.hint, a.glyph, a.folderAction);
}

// --- the tree and the list ------------------------------------------------------------------

void TDocTreatmentAdmin::BeforeOpen()
{
    try {
        restorePanelWidth();
        LoadFolders();
        SelectFolder(0);
    } catch (const std::exception& e) {
        ShowMainErrorMsg(e.what());
    }
}

void TDocTreatmentAdmin::folderChanged()
{
    RefreshList();
}

void TDocTreatmentAdmin::RefreshList(TCurrencyId keep)
{
    SessionContext& m = CurrentSession();
    const FolderRow* f = CurrentFolder();
    showFolderPath();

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

    showFolderTotals();
    UpdateActions();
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
    const bool row = CurrentTreatmentId() > 0;
    const int locked = row ? intOf(Rows->value(List->rowIndex(), "Locked")) : 0;
    for (const Action& a : Actions()) {
        const std::string name = a.name;
        const bool right = Holds(a.right);
        bool present = true;
        if (name == "btnDocSearch")
            present = searchPresent();
        if (auto it = buttons_.find(name); it != buttons_.end())
            updateButton(it->second, name, right, present, a.folderAction, a.hint, locked);
        if (auto it = items_.find(a.menuItem); it != items_.end())
            it->second->setVisible(folderItemVisible(a.menuItem, right));
    }
}

// --- running an action ----------------------------------------------------------------------

bool TDocTreatmentAdmin::check(const Action& a, int c)
{
    if (c < kOwnChecks)
        return checkFolder(c, a.right);
    switch (c) {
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
    const Action* a = FindBrowserAction(Actions(), name);
    if (!a)
        return;
    rec_ = RecordRow{};
    for (int c : a->checks)
        if (!check(*a, c))
            return;
    a->run(*this);
}

// --- the folder's columns -------------------------------------------------------------------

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
