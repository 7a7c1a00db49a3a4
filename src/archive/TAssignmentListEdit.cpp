#include "archive/TAssignmentListEdit.h"

#include "archive/DocDialogs.h"
#include "archive/TSelectFolderForm.h"
#include "common/AppTexts.h"
#include "common/AssignmentFilters.h"
#include "common/DecorateForm.h"
#include "common/FileNames.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "domain/correspondence/CorrespondenceServices.h"
#include "domain/documents/DocStoreServices.h"
#include "domain/documents/FolderServices.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/QueryResult.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/PopupMenu.h"
#include "platform/web/Session.h"
#include "platform/web/StatusBar.h"
#include "platform/web/ToolBar.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <functional>
#include <map>

namespace db = platform::db;
namespace web = platform::web;
using web::Text;

namespace {

namespace txt {
const Text Title{"قائمة المحول لى", "Assignment List"};
const Text Description{"المستندات الموجهة إليك أو إلى مجموعتك ولم تنجز بعد. حدد المستندات ثم "
                       "اختر العملية من الأزرار أو من قائمة المستند.",
                       "The documents assigned to you or your group and not complete yet. Check "
                       "documents, then choose an action from the buttons or the document menu."};
const Text NoWorkflow{"يجب اخيار خريطة التدفق للمستند أولا من خصائص المستند",
                      "You must select workflow from properties"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"};
const Text IsCheckedOut{"المستند خارج الأرشيف.", "The document is checked out."};
const Text NotCheckedOut{"المستند ليس خارج الأرشيف.", "The document is not checked out."};
const Text Gone{"المستند لم يعد في القائمة.", "The document is no longer in the list."};
const Text Skipped{"لم تتم العملية على المستندات التالية:",
                   "The action was not done for these documents:"};
const Text Close{"خروج", "Exit"};
const Text Documents{"المستندات الموجهة إليك", "Documents assigned to you"};

// The screen's messages by number.
const std::map<int, Text> Fx = {
    {4, {"في الأرشيف", "Archived"}},
    {5, {"خارج الأرشيف", "Checked-out"}},
    {6, {"من فضلك اختر الوثيقة أولا", "Please select document first"}},
    {7, {"سيتم حذف هذه الوثيقة", "This document will be deleted"}},
    {8, {"ستقوم بنقل الملف الى مجلد آخر", "You will move this document to another folder"}},
    {9, {"سيقوم البرنامج باعادة الملف الى حلته السابقة والغاء حالة الخروج من الأرشيف",
         "The system will undo check out for this document"}},
    {10, {" عفوا ليس لديك الصلاحية ", "You don't have the permission to access this task"}},
    {11, {"اسم الملف", "File Name"}},
    {12, {"الحجم", "Size"}},
    {13, {"الاصدار", "Version"}},
    {14, {"الحالة", "Status"}},
    {15, {"المستخدم", "User"}},
    {19, {"هذا المستند مغلق بواسطة مستخدم آخر.", "This Document is locked by another user."}},
    {20, {"عدد المستندات :", "Total documents :"}},
    {22, {"مغلق", "Locked"}},
    {24, {"الوضع الحالى", "State"}},
};
} // namespace txt
using txt::Fx;

std::string pick(const Text& t)
{
    return t.pick(web::Session::current().arabic());
}
std::string fx(int item)
{
    return pick(Fx.at(item));
}
int userId()
{
    return CurrentSession().LoginUserInfo.User_id;
}
int intOf(const db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : static_cast<int>(v.toInt());
}
long long moneyOf(const db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : v.toCurrency().roundToInt();
}
std::string textOf(const db::Variant& v)
{
    return v.isNullOrEmpty() ? std::string() : v.toString();
}

enum Right { rNone, rCheck, rDel, rUndo, rMove, rEdit, rLock };
bool holds(Right r)
{
    const auto& d = CurrentSession().LoginUserInfo.secDoc;
    switch (r) {
    case rNone: return true;
    case rCheck: return d.CanCheck;
    case rDel: return d.CanDel;
    case rUndo: return d.CanUndo;
    case rMove: return d.CanMove;
    case rEdit: return d.CanEdit;
    case rLock: return d.CanLock;
    }
    return false;
}

// What a document must be for an action, tested on its row as it is now.
enum State { sAny, sFree, sArchived, sCheckedOut, sLockable, sUnlockable };

struct Action {
    const char* button;   // toolbar button ("" for a menu-only item)
    const char* menuItem; // item of the document menu ("" for none)
    Text caption;         // menu caption
    Text hint;            // button hint
    const char* glyph;
    Right right;
    bool many; // may act on several checked documents
};

const Action kActions[] = {
    {"btnCheckOut", "mCheckOut", {"اخراج", "Check Out"}, {"اخراج مستند", "Document check out"},
     "download", rCheck, true},
    {"btnCheckIn", "mCheckIn", {"اعادة", "Check In"}, {"اعادة مستند", "Document check in"},
     "upload", rCheck, false},
    {"btnUndoCheckOut", "mUndoCheckOut", {"الغاء الاخراج", "Undo Check Out"},
     {"الغاء الاخراج", "Undo Check out"}, "back", rUndo, true},
    {"btnDocMove", "mMoveDoc", {"نقل مستند", "Move document"}, {"نقل وثيقة", "Move Document"},
     "forward", rMove, true},
    {"btnDeleteDoc", "mDeleteDoc", {"حذف مستند", "Delete Document"},
     {"حذف مستند", "Delete document"}, "delete", rDel, true},
    {"btndocProperity", "mDocumentprop", {"خصائص المستند", "Document properities"},
     {"خصائص المستند", "Document properity"}, "info", rEdit, false},
    {"btnHistory", "mDocHost", {"تاريخ المستند", "Document history"},
     {"تاريخ المستند", "Document history"}, "calendar", rNone, false},
    {"btnPview", "mDocPrev", {"عرض المستند", "Document Preview"},
     {"عرض المستند", "Preview document"}, "report", rCheck, false},
    {"btnDocSearch", "", {}, {"بحث عن مستند", "Document search"}, "search", rNone, false},
    {"btnLockDoc", "mLockDoc", {"قفل المستند", "Lock Documnet"}, {"قفل المستند", "Lock Document"},
     "lock", rLock, false},
    {"btnUnlockDoc", "mUnlockdoc", {"الغاء قفل المستند", "Unlock document"},
     {"الغاء قفل المستند", "Unclock document"}, "unlock", rLock, false},
    {"btnRefresh", "", {}, {"تحديث", "Refresh"}, "refresh", rNone, false},
    {"", "mDocumentAssign1", {"توجيه المستند", "Document Assign"}, {}, "", rNone, false},
    {"", "mDocumentchangestate1", {"تغيير حالة المستند", "Document change state"}, {}, "", rNone,
     false},
    {"", "mMarkascomplete1", {"تم الانجاز", "Mark as complete"}, {}, "", rNone, true},
};

const Action* findAction(const std::string& name)
{
    for (const Action& a : kActions)
        if (name == a.button || name == a.menuItem)
            return &a;
    return nullptr;
}

// Whether the dialog an action opens is part of this program.
bool dialogPresent(const std::string& b)
{
    const archive::DocDialogs& d = archive::Dialogs();
    if (b == "btnCheckOut") return d.ShowDocCopy && d.ShowDocCopyList;
    if (b == "btnCheckIn") return bool(d.ShowDocCheckIn);
    if (b == "btndocProperity") return bool(d.ShowDocProp);
    if (b == "btnHistory") return bool(d.ShowDocHistory);
    if (b == "btnPview") return bool(d.ShowDocPreview);
    if (b == "btnDocSearch") return bool(d.ShowDocSearch);
    if (b == "mDocumentAssign1") return bool(d.ShowDocAssignUserEdit);
    if (b == "mDocumentchangestate1") return bool(d.ShowStateChangeEdit);
    return true;
}

// The document as it is in the database now; false when it is gone.
bool readDoc(int docId, TAssignmentListEdit::Doc& d)
{
    const auto r = CurrentSession().Conn.query(
        "Select Doc_id, Folder_id, Status_id, Locked, Flow_ID, Doc_ver, Treatment_id, Emp_id, "
        "Dept_id, Doc_name, Doc_path From Doc_Store Where Doc_id = ?",
        {docId});
    if (r.rowCount() == 0)
        return false;
    d.id = intOf(r.value(0, 0));
    d.folderId = intOf(r.value(0, 1));
    d.status = intOf(r.value(0, 2));
    d.locked = intOf(r.value(0, 3));
    d.flowId = intOf(r.value(0, 4));
    d.ver = intOf(r.value(0, 5));
    d.treatmentId = moneyOf(r.value(0, 6));
    d.empId = moneyOf(r.value(0, 7));
    d.deptId = moneyOf(r.value(0, 8));
    d.name = Trim(textOf(r.value(0, 9)));
    d.path = textOf(r.value(0, 10));
    return true;
}

// Why the document cannot take the action now; "" when it can.
std::string refusal(const TAssignmentListEdit::Doc& d, State s)
{
    if (s == sAny)
        return {};
    if (s == sUnlockable) {
        if (d.status == 1)
            return pick(txt::IsCheckedOut);
        return {};
    }
    if (d.locked != 0)
        return fx(19);
    if ((s == sArchived || s == sLockable) && d.status > 0)
        return pick(txt::IsCheckedOut);
    if (s == sCheckedOut && d.status == 0)
        return pick(txt::NotCheckedOut);
    return {};
}

template <class F> bool store(F&& f)
{
    TModuleStoreContext c(CurrentSession());
    return f(c);
}

const char* const kListSelect =
    "Select Doc_Store.Doc_id, Doc_Store.Doc_name, Doc_Store.Doc_ver, Doc_Store.Status_id, "
    "Doc_Store.Locked, Doc_Store.Folder_id, Doc_Store.Flow_ID, Doc_Store.Treatment_id, "
    "Doc_Store.Emp_id, Doc_Store.Dept_id, Doc_Store.Doc_path, Doc_Store.State, Doc_Ver.Doc_size, "
    "VerUser.User_name, LockUser.User_name "
    "From Doc_Store Inner Join Doc_Assignent On Doc_Assignent.Assignment_Id = "
    "Doc_Store.Current_Assignment_Id "
    "Left Join Doc_Ver On Doc_Ver.Doc_id = Doc_Store.Doc_id And Doc_Ver.Doc_ver = "
    "Doc_Store.Doc_ver "
    "Left Join secUsers VerUser On VerUser.User_id = Doc_Ver.User_id "
    "Left Join secUsers LockUser On LockUser.User_id = Doc_Store.User_id";

} // namespace

db::Criteria AssignedDocuments(int userId, int groupId)
{
    db::Criteria c;
    c.add(AssignedToIds("Doc_Assignent.Assigned_to_IDS", {userId, groupId}));
    c.condition("Doc_Assignent.Completed = 0");
    // A document is listed only in a folder that has a rights row. Tested row by row: as a
    // plain Exists, PostgreSQL joins the few rights rows first and then reads every document.
    c.condition("(Case When Exists (Select 1 From SecFolderDoc Where SecFolderDoc.Folder_Id = "
                "Doc_Store.Folder_id) Then 1 Else 0 End) = 1");
    return c;
}

db::Query AssignedDocumentsQuery(int userId, int groupId)
{
    return AssignedDocuments(userId, groupId).where(kListSelect, "Doc_Store.Doc_id");
}

TAssignmentListEdit::TAssignmentListEdit(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Title);
    setWidth(1080);
    setHeight(620);
    auto* cap = new kit::CaptionFrame(this, "pnlCaption", txt::Title);
    cap->setDescription(txt::Description);
    StatusBar1 = new web::StatusBar(this, "StatusBar1");
    StatusBar1->setAlign(web::Align::Bottom);
    StatusBar1->addPanel(300);
    StatusBar1->addPanel(0);

    auto* tb = new web::ToolBar(this, "tbDocs");
    tb->setChildLayout(web::ChildLayout::Flow, 4);
    MOper = new web::PopupMenu(this, "MOper");
    for (const Action& a : kActions) {
        const std::string name = a.button[0] ? a.button : a.menuItem;
        if (a.button[0]) {
            auto* b = new web::Button(tb, a.button);
            b->setGlyph(a.glyph);
            b->setHint(a.hint);
            b->onClick = [this, name] { Run(name); };
            Buttons[a.button] = b;
        }
        if (a.menuItem[0])
            MOper->add(a.menuItem, a.caption)->onClick = [this, name](web::MenuItem&) {
                Run(name);
            };
    }
    auto* exit = new web::Button(tb, "btnExit", txt::Close);
    exit->setGlyph("exit");
    exit->setWidth(kit::TextWidth(txt::Close) + 48);
    exit->onClick = [this] { close(); };

    CapDocs = new web::Label(this, "CapDocs");
    CapDocs->setAlign(web::Align::Top);

    List = new web::Grid(this, "List");
    auto src = std::make_unique<web::VectorRowSource>(std::vector<std::string>{
        "Doc_id", "Doc_name", "Doc_SizeStr", "Doc_ver", "Statusstr", "User_name", "Statestr"});
    rows_ = src.get();
    List->setSource(std::move(src));
    const std::pair<const char*, int> cols[] = {{"Doc_name", 11}, {"Doc_SizeStr", 12},
                                                {"Doc_ver", 13},  {"Statusstr", 14},
                                                {"User_name", 15}, {"Statestr", 24}};
    const int widths[] = {200, 100, 70, 110, 200, 200};
    for (std::size_t i = 0; i < std::size(cols); ++i)
        List->addColumn(cols[i].first, Fx.at(cols[i].second),
                        std::max(widths[i], kit::TextWidth(Fx.at(cols[i].second)) + 16));
    List->setAlign(web::Align::Client);
    List->setReadOnly(true);
    List->setMultiSelect(true);
    List->setCheckColumn(true);
    List->setHint(txt::Documents);
    List->setEmptyText(kit::texts::NoRecords);
    List->setPopupMenu(MOper);
    List->onSelect = [this] { updateActions(); };
    List->onCheck = [this](int, bool) { updateActions(); };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

void TAssignmentListEdit::RefreshList(int keepDoc)
{
    const TzSecUserInfo& u = CurrentSession().LoginUserInfo;
    const db::Query q = AssignedDocumentsQuery(u.User_id, u.Parent_ID);
    const auto r = CurrentSession().Conn.query(q.sql, q.params);
    rows_->clear();
    docs_.clear();
    int keepRow = -1;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        Doc d;
        d.id = intOf(r.value(i, 0));
        d.name = Trim(textOf(r.value(i, 1)));
        d.ver = intOf(r.value(i, 2));
        d.status = intOf(r.value(i, 3));
        d.locked = intOf(r.value(i, 4));
        d.folderId = intOf(r.value(i, 5));
        d.flowId = intOf(r.value(i, 6));
        d.treatmentId = moneyOf(r.value(i, 7));
        d.empId = moneyOf(r.value(i, 8));
        d.deptId = moneyOf(r.value(i, 9));
        d.path = textOf(r.value(i, 10));
        const std::string state = textOf(r.value(i, 11));
        const double size = r.value(i, 12).isNullOrEmpty() ? 0 : r.value(i, 12).toDouble();
        // A locked row names its holder; a free one its status and who stored the version.
        std::string status, user;
        if (d.locked == 1) {
            status = fx(22);
            user = textOf(r.value(i, 14));
        } else if (d.locked == 0) {
            status = d.status == 0 ? fx(4) : d.status == 1 ? fx(5) : "";
            user = textOf(r.value(i, 13));
        }
        rows_->addRow({std::to_string(d.id), d.name, FileSizeText(size), std::to_string(d.ver),
                       status, user, state});
        if (d.id == keepDoc)
            keepRow = static_cast<int>(docs_.size());
        docs_.push_back(std::move(d));
    }
    List->refresh();
    List->clearSelection();
    List->setRowIndex(keepRow >= 0 ? keepRow : docs_.empty() ? -1 : 0);
    StatusBar1->setPanelText(0, fx(20) + " " + std::to_string(docs_.size()));
    updateActions();
}

std::vector<int> TAssignmentListEdit::checkedIds() const
{
    std::vector<int> ids;
    for (int row : List->selectedRows())
        if (row >= 0 && row < static_cast<int>(docs_.size()))
            ids.push_back(docs_[row].id);
    return ids;
}

int TAssignmentListEdit::currentId() const
{
    const int row = List->rowIndex();
    return row >= 0 && row < static_cast<int>(docs_.size()) ? docs_[row].id : 0;
}

void TAssignmentListEdit::updateActions()
{
    const int row = List->rowIndex();
    const Doc* d = row >= 0 && row < static_cast<int>(docs_.size()) ? &docs_[row] : nullptr;
    std::string path;
    if (d)
        TModuleStoreContext(CurrentSession()).folders().GetFolderPath(d->folderId, " :: ", path);
    CapDocs->setCaption(Text(path));
    const bool locked = d && d->locked != 0;
    const std::size_t n = List->selectedRows().size();
    for (const Action& a : kActions) {
        const bool usable = holds(a.right) && dialogPresent(a.button[0] ? a.button : a.menuItem);
        if (a.button[0]) {
            web::Button* b = Buttons.at(a.button);
            b->setEnabled(usable);
            if (std::string(a.button) == "btnLockDoc")
                b->setVisible(!locked);
            if (std::string(a.button) == "btnUnlockDoc")
                b->setVisible(locked);
        }
        if (a.menuItem[0]) {
            web::MenuItem* m = MOper->findItem(a.menuItem);
            const bool workflow = !a.button[0];
            m->setVisible(workflow || (n == 1 || (n > 1 && a.many)));
            m->setEnabled(usable);
        }
    }
}

void TAssignmentListEdit::forEach(const std::vector<int>& ids, int right, int state,
                                  const std::function<bool(const Doc&)>& work)
{
    // Each document is tested as it is now; one that cannot take the action is skipped and
    // named afterwards, and the others go on. The list is rebuilt once.
    std::string skipped;
    const int keep = currentId();
    for (int id : ids) {
        Doc d;
        std::string why;
        if (!holds(static_cast<Right>(right)))
            why = fx(10);
        else if (!readDoc(id, d))
            why = pick(txt::Gone);
        else
            why = refusal(d, static_cast<State>(state));
        if (why.empty() && !work(d))
            why = CurrentSession().LastErrorText;
        if (!why.empty())
            skipped += "\n" + (d.name.empty() ? std::to_string(id) : d.name) + ": " + why;
    }
    if (!closed())
        RefreshList(keep);
    if (!skipped.empty())
        ShowMainErrorMsg(pick(txt::Skipped) + skipped);
}

void TAssignmentListEdit::Run(const std::string& name)
{
    const Action* a = findAction(name);
    if (!a)
        return;
    if (name == "btnRefresh") {
        RefreshList(currentId());
        return;
    }
    if (name == "btnDocSearch") {
        if (dialogPresent(name))
            archive::Dialogs().ShowDocSearch();
        return;
    }
    // The server's own tests behind every button, whether it is shown or not.
    if (!holds(a->right))
        RaiseErrorMsg(fx(10), this);
    if (!dialogPresent(name))
        return;
    const std::vector<int> ids = checkedIds();
    if (ids.empty())
        RaiseErrorMsg(fx(6), this);
    const int user = userId();

    if (name == "btnCheckOut" || name == "mCheckOut")
        checkOut();
    else if (name == "btnDeleteDoc" || name == "mDeleteDoc")
        web::confirm(fx(7), [this, ids, user](int answer) {
            if (answer != web::mrYes || closed())
                return;
            forEach(ids, rDel, sArchived, [user](const Doc& d) {
                return store([&](TModuleStoreContext& c) {
                    return c.docs().DeleteDoc(d.id, d.folderId, user);
                });
            });
        });
    else if (name == "btnUndoCheckOut" || name == "mUndoCheckOut")
        web::confirm(fx(9), [this, ids, user](int answer) {
            if (answer != web::mrYes || closed())
                return;
            forEach(ids, rUndo, sCheckedOut, [user](const Doc& d) {
                return store([&](TModuleStoreContext& c) {
                    return c.docs().DocUndoCheckOut(d.folderId, d.id, user);
                });
            });
        });
    else if (name == "btnDocMove" || name == "mMoveDoc")
        web::confirm(fx(8), [this, ids, user](int answer) {
            if (answer != web::mrYes || closed())
                return;
            ShowSelectFolder([this, ids, user](TSelectFolderForm& p, int result) {
                if (result != web::mrOk || p.FolderId <= 0 || closed())
                    return;
                const int target = p.FolderId;
                forEach(ids, rMove, sFree, [user, target](const Doc& d) {
                    return store([&](TModuleStoreContext& c) {
                        return c.docs().MoveDoc(d.id, d.folderId, target, user);
                    });
                });
            });
        });
    else if (name == "mMarkascomplete1")
        forEach(ids, rNone, sAny, [user](const Doc& d) {
            if (d.flowId == 0) {
                CurrentSession().LastErrorText = pick(txt::NoWorkflow);
                return false;
            }
            return store([&](TModuleStoreContext& c) {
                return TCorrStore(c.context()).CompleteDocAssignment(d.id, user);
            });
        });
    else if (name == "mDocumentAssign1" || name == "mDocumentchangestate1")
        workflowItem(name);
    else if (ids.size() == 1)
        single(name); // the one-document actions do nothing for several rows
}

void TAssignmentListEdit::checkOut()
{
    // Only documents in the archive and free go to the dialog; the others are named.
    std::vector<Doc> ok;
    std::string skipped;
    for (int id : checkedIds()) {
        Doc d;
        const std::string why = readDoc(id, d) ? refusal(d, sArchived) : pick(txt::Gone);
        if (why.empty())
            ok.push_back(d);
        else
            skipped += "\n" + (d.name.empty() ? std::to_string(id) : d.name) + ": " + why;
    }
    if (ok.size() == 1)
        archive::Dialogs().ShowDocCopy({}, ok[0].folderId, ok[0].id, ok[0].name, ok[0].path);
    else if (ok.size() > 1) {
        std::string ids, entries, names;
        for (const Doc& d : ok) {
            ids += (ids.empty() ? "" : "|") + std::to_string(d.id);
            entries += (entries.empty() ? "" : "|") + std::to_string(d.id) + ":" + d.name;
            names += (names.empty() ? "" : " | ") + d.name;
        }
        archive::Dialogs().ShowDocCopyList({}, ok[0].folderId, ids, entries, "", names);
    }
    RefreshList(currentId());
    if (!skipped.empty())
        ShowMainErrorMsg(pick(txt::Skipped) + skipped);
}

void TAssignmentListEdit::single(const std::string& name)
{
    Doc d;
    if (!readDoc(checkedIds().front(), d))
        RaiseErrorMsg(pick(txt::Gone), this);
    const auto need = [&](State s) {
        const std::string why = refusal(d, s);
        if (!why.empty())
            RaiseErrorMsg(why, this);
    };
    const archive::DocDialogs& dlg = archive::Dialogs();
    const int keep = d.id;
    if (name == "btnCheckIn" || name == "mCheckIn") {
        need(sCheckedOut);
        dlg.ShowDocCheckIn(
            [this, keep](int result) {
                if (result == web::mrOk && !closed())
                    RefreshList(keep);
            },
            d.id, d.folderId, d.treatmentId, d.path + d.name);
    } else if (name == "btnHistory" || name == "mDocHost") {
        dlg.ShowDocHistory(d.id);
    } else if (name == "btndocProperity" || name == "mDocumentprop") {
        need(sFree);
        dlg.ShowDocProp(nullptr, d.id, d.folderId, d.treatmentId, d.path, d.name);
    } else if (name == "btnPview" || name == "mDocPrev") {
        need(sArchived);
        dlg.ShowDocPreview(d.folderId, d.id, d.name);
    } else if (name == "btnLockDoc" || name == "mLockDoc" || name == "btnUnlockDoc" ||
               name == "mUnlockdoc") {
        const bool lock = name == "btnLockDoc" || name == "mLockDoc";
        need(lock ? sLockable : sUnlockable);
        if (!lock && d.locked == 0)
            return;
        const int user = userId();
        const bool ok = store([&](TModuleStoreContext& c) {
            return lock ? c.docs().LockDoc(d.folderId, d.id, user)
                        : c.docs().UnlockDoc(d.folderId, d.id, user);
        });
        if (!ok)
            ShowMainErrorMsg(CurrentSession().LastErrorText);
        else
            RefreshList(keep);
    }
}

void TAssignmentListEdit::workflowItem(const std::string& name)
{
    const std::vector<int> ids = checkedIds();
    Doc d;
    if (!readDoc(ids.back(), d))
        RaiseErrorMsg(pick(txt::Gone), this);
    if (d.flowId == 0)
        RaiseErrorMsg(pick(txt::NoWorkflow), this);
    const archive::DocDialogs& dlg = archive::Dialogs();
    const int keep = d.id;
    const auto refresh = [this, keep](int result) {
        if (result == web::mrOk && !closed())
            RefreshList(keep);
    };
    if (name == "mDocumentAssign1") {
        const int assignment = intOf(CurrentSession().Conn.scalar(
            "Select Current_Assignment_Id From Doc_Store Where Doc_id = ?", {d.id}));
        dlg.ShowDocAssignUserEdit(refresh, assignment, d.folderId, d.id, d.name, d.treatmentId,
                                  static_cast<int>(d.empId), static_cast<int>(d.deptId));
    } else {
        const TzSecUserInfo& u = CurrentSession().LoginUserInfo;
        dlg.ShowStateChangeEdit(refresh, d.id, d.folderId, d.flowId, d.treatmentId,
                                static_cast<int>(u.Emp_Id), static_cast<int>(u.Dept_ID));
    }
}

void ShowAssignmentListEdit()
{
    web::Session& s = web::Session::current();
    if (auto* open =
            dynamic_cast<TAssignmentListEdit*>(s.findForm(TAssignmentListEdit::kFormName));
        open && open->showing()) {
        open->bringToFront();
        return;
    }
    if (!GetScreenPermission(TAssignmentListEdit::kScreenKey, "Open"))
        RaiseErrorMsg(ChooseText(txt::NoRight.ar, txt::NoRight.en));
    auto* f = dynamic_cast<TAssignmentListEdit*>(s.findForm(TAssignmentListEdit::kFormName));
    if (!f || f->closed())
        f = s.create<TAssignmentListEdit>();
    if (f->closed())
        return;
    f->RefreshList();
    f->show();
}

namespace {
const bool registered = [] {
    RegisterMainPageScreen("ShowAssignmentListEdit", ShowAssignmentListEdit,
                           TAssignmentListEdit::kScreenKey);
    return true;
}();
} // namespace
