#include "correspondence/TTreatmentAttachments.h"

#include "archive/DocDialogs.h"
#include "archive/TDocAddOne.h"
#include "archive/workflow/TDocAssignUserEdit.h"
#include "archive/workflow/WorkflowLists.h"
#include "common/AppTexts.h"
#include "common/LabelOpeners.h"
#include "common/RowCells.h"
#include "common/ScreenKit.h"
#include "domain/documents/DocStoreServices.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Transaction.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Grid.h"
#include "platform/web/Session.h"
#include "platform/web/ToolBar.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

#include <memory>

namespace web = platform::web;
namespace db = platform::db;
using web::Text;

namespace txt {
const Text NoRight{" عفوا ليس لديك الصلاحية ", "You don't have the permission to access this task"};
const Text FolderLocked{"المجلد مغلق بواسطة مستخدم اخر .", "Folder locked by another user."};
const Text DocLocked{"هذا المستند مغلق بواسطة مستخدم آخر.",
                     "This Document is locked by another user."};
const Text AskDelete{"سيتم حذف هذه الوثيقة", "This document will be deleted"};
const Text AskUndo{"سيقوم البرنامج باعادة الملف الى حلته السابقة والغاء حالة الخروج من الأرشيف",
                   "The system will undo check out for this document"};
const Text Archived{"في الأرشيف", "Archived"};
const Text CheckedOut{"خارج الأرشيف", "Checked-out"};
const Text Yes{"نعم", "Yes"};
const Text DocId{"رقم الوثيقة", "Doc Id"};
const Text DocName{"اسم الوثيقة", "Doc name"};
const Text Version{"الاصدار", "Version"};
const Text Locked{"مغلق", "Locked"};
const Text Status{"الحالة", "Status"};
const Text ClassName{"الفئة", "Class name"};
const Text Remarks{"ملاحظات", "Remarks"};
const Text NoDocs{"لا توجد وثائق مرفقة", "No attached documents"};
const Text DocBarcode{"باركود المستند", "Document barcode"};
const Text DocBarcodeHint{"طباعة باركود المستند المختار",
                          "Print the chosen document's barcode label"};
const Text RecordBarcode{"باركود المعاملة", "Treatment barcode"};
const Text RecordBarcodeHint{"طباعة باركود المعاملة", "Print the treatment's barcode label"};
const Text UserAssignment{"توجيه للمستخدمين", "User Assignment"};
const Text NoLabels{"طباعة الباركود غير متاحة في هذا الإصدار",
                    "Barcode labels are not available in this version"};
} // namespace txt

namespace corrdocs {

Verdict Decide(Action a, const State& s)
{
    if (a == Action::Refresh)
        return Verdict::Go;
    if (!s.right)
        return Verdict::NoRight;
    if (a != Action::Preview && s.editorLocked == 1)
        return Verdict::FolderLocked;
    if (a == Action::Add)
        return Verdict::Go;
    // Every other action works on a document: without a current row (preview too) nothing.
    if (!s.row)
        return Verdict::Nothing;
    switch (a) {
    case Action::CheckOut:
    case Action::Delete:
    case Action::Preview:
        if (s.status > 0)
            return Verdict::Nothing;
        break;
    case Action::CheckIn:
    case Action::UndoCheckOut:
        if (s.status == 0)
            return Verdict::Nothing;
        break;
    case Action::Lock:
    case Action::Unlock:
        if (s.status == 1)
            return Verdict::Nothing;
        // Already in the state asked for: nothing.
        if ((a == Action::Lock) == (s.docLocked != 0))
            return Verdict::Nothing;
        return Verdict::Go;
    default:
        break;
    }
    return s.docLocked != 0 ? Verdict::DocLocked : Verdict::Go;
}

} // namespace corrdocs

namespace {

using corrdocs::Action;

struct Button {
    const char* name;
    Action action;
    const char* glyph;
    Text hint;
};

const std::vector<Button>& Buttons()
{
    static const std::vector<Button> b = {
        {"btnDocAdd", Action::Add, "add", {"اضافة وثيقة جديدة", "Add new document"}},
        {"btnCheckOut", Action::CheckOut, "download", {"اخراج مستند", "Document check out"}},
        {"btnCheckIn", Action::CheckIn, "upload", {"اعادة مستند", "Document check in"}},
        {"btnUndoCheckOut",
         Action::UndoCheckOut,
         "back",
         {"اعادة حالة المستند الاصلية", "Undo Check out"}},
        {"btnDeleteDoc", Action::Delete, "delete", {"حذف مستند", "Delete document"}},
        {"btnHistory", Action::History, "calendar", {"تاريخ مستند", "Document history"}},
        {"btndocProperity", Action::Properties, "info", {"خصائص المستند", "Document properity"}},
        {"btnPview", Action::Preview, "report", {"عرض المستند", "Preview document"}},
        {"btnLockDoc", Action::Lock, "lock", {"قفل ملف", "Lock Document"}},
        {"btnUnlockDoc", Action::Unlock, "unlock", {"الغاء القفل", "Unclock document"}},
        {"btnRefresh", Action::Refresh, "refresh", {"تحديث", "Refresh"}},
    };
    return b;
}

bool holds(Action a)
{
    const TzSecDocPreviliges& d = CurrentSession().LoginUserInfo.secDoc;
    switch (a) {
    case Action::Add:
        return d.CanAdd;
    case Action::CheckOut:
    case Action::CheckIn:
    case Action::Preview:
        return d.CanCheck;
    case Action::UndoCheckOut:
        return d.CanUndo;
    case Action::Delete:
        return d.CanDel;
    case Action::Properties:
        return d.CanEdit;
    case Action::Lock:
    case Action::Unlock:
        return d.CanLock;
    default:
        return true;
    }
}

using rowcells::intOf;
using rowcells::pick;

struct Doc {
    int id = 0, folderId = 0, status = 0, locked = 0;
    std::string name, path;
};

// Read afresh: another session may have changed the document since the list.
bool readDoc(int id, TCurrencyId treatment, Doc& d)
{
    const auto r = CurrentSession().Conn.query(
        "Select Doc_id, Folder_id, Status_id, Locked, Doc_name, Doc_path From Doc_Store "
        "Where Doc_id=? And Treatment_id=?",
        {id, db::Currency::fromInt(treatment)});
    if (r.rowCount() == 0)
        return false;
    d = Doc{intOf(r.value(0, 0)), intOf(r.value(0, 1)),           intOf(r.value(0, 2)),
            intOf(r.value(0, 3)), Trim(r.value(0, 4).toString()), r.value(0, 5).toString()};
    return true;
}

// The record's values the labels, the assignment and a new document take, as stored now (the
// editor saved it before).
struct Record {
    bool found = false;
    int date = 0, classId = 0, parentClassId = 0, assignmentId = 0;
    std::string serial, name;
};

Record readRecord(TCurrencyId treatment)
{
    const auto r = CurrentSession().Conn.query(
        "Select Treatment_Date, treatment_Serial, Treatment_Name, Class_id, Parent_Class_ID, "
        "Current_Assignment_Id From Doc_TreatmentStore Where Treatment_id=?",
        {db::Currency::fromInt(treatment)});
    Record out;
    if (r.rowCount() == 0)
        return out;
    out.found = true;
    out.date = intOf(r.value(0, 0));
    out.serial = Trim(r.value(0, 1).toString());
    out.name = Trim(r.value(0, 2).toString());
    out.classId = intOf(r.value(0, 3));
    out.parentClassId = intOf(r.value(0, 4));
    out.assignmentId = intOf(r.value(0, 5));
    return out;
}

template <class F> bool store(F&& f)
{
    TModuleStoreContext c(CurrentSession());
    return f(c);
}

} // namespace

TTreatmentAttachments::TTreatmentAttachments(web::Control* parent, std::string name)
    : Frame(parent, std::move(name))
{
    setAlign(web::Align::Client);
    tbDocs = new web::ToolBar(this, "tbDocs");
    tbDocs->setChildLayout(web::ChildLayout::Flow, 4);
    for (const Button& b : Buttons()) {
        auto* button = new web::Button(tbDocs, b.name);
        button->setGlyph(b.glyph);
        button->setHint(b.hint);
        const std::string n = b.name;
        button->onClick = [this, n] { Run(n); };
        buttons_[n] = button;
    }
    const auto extra = [this](const char* name, const Text& caption, const Text& hint,
                              const char* glyph) {
        auto* b = new web::Button(tbDocs, name, caption);
        b->setGlyph(glyph);
        b->setHint(hint);
        b->setWidth(kit::TextWidth(caption) + 48);
        return b;
    };
    x60SpeedButton1_ = extra("x60SpeedButton1", txt::DocBarcode, txt::DocBarcodeHint, "print");
    x60SpeedButton1_->onClick = [this] { x60SpeedButton1Click(); };
    btnBarcodePrint_ =
        extra("btnBarcodePrint", txt::RecordBarcode, txt::RecordBarcodeHint, "print");
    btnBarcodePrint_->onClick = [this] { btnBarcodePrintClick(); };
    btnUserAssignment_ =
        extra("btnUserAssignment", txt::UserAssignment, txt::UserAssignment, "user");
    btnUserAssignment_->onClick = [this] { btnUserAssignmentClick(); };
    g = wflists::MakeList(this, "g",
                          {{"Doc_id", txt::DocId, 90},
                           {"Doc_name", txt::DocName, 260},
                           {"Doc_ver", txt::Version, 70},
                           {"bLocked", txt::Locked, 70},
                           {"Status", txt::Status, 110},
                           {"Class_name", txt::ClassName, 140},
                           {"Remarks", txt::Remarks, 200}});
    g->setAlign(web::Align::Client);
    g->setEmptyText(txt::NoDocs);
    g->onSelect = [this] { updateButtons(); };
    g->onDblClickRow = [this](int) { Run("btndocProperity"); };
    updateButtons();
}

void TTreatmentAttachments::SetRecord(TCurrencyId treatmentId, int folderId, int editorLocked)
{
    treatmentId_ = treatmentId;
    folderId_ = folderId;
    editorLocked_ = editorLocked;
    Reload();
}

void TTreatmentAttachments::Reload()
{
    const int keep = currentDocId();
    wflists::ClearRows(g);
    if (treatmentId_ != 0) {
        const bool ar = web::Session::current().arabic();
        // A document whose folder has no rights row at all is not listed.
        const auto r = CurrentSession().Conn.query(
            "Select Doc_Store.Doc_id, Doc_Store.Doc_name, Doc_Store.Doc_ver, Doc_Store.Locked, "
            "Doc_Store.Status_id, Classes.Class_name, Doc_Store.Remarks From Doc_Store "
            "Left Outer Join Classes On Doc_Store.Class_id = Classes.Class_id "
            "Where Doc_Store.Treatment_id = ? And Exists (Select 1 From SecFolderDoc Where "
            "SecFolderDoc.Folder_ID = Doc_Store.Folder_id) Order By Doc_Store.Doc_id",
            {db::Currency::fromInt(treatmentId_)});
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            const int status = intOf(r.value(i, 4));
            wflists::Rows(g).addRow(
                {r.value(i, 0).toString(), Trim(r.value(i, 1).toString()), r.value(i, 2).toString(),
                 intOf(r.value(i, 3)) != 0 ? txt::Yes.pick(ar) : std::string(),
                 status == 0   ? txt::Archived.pick(ar)
                 : status == 1 ? txt::CheckedOut.pick(ar)
                               : std::string(),
                 Trim(r.value(i, 5).toString()), Trim(r.value(i, 6).toString())});
        }
    }
    g->refresh();
    if (keep > 0)
        wflists::SelectId(g, "Doc_id", keep);
    if (currentDocId() != keep)
        g->setRowIndex(-1);
    updateButtons();
}

int TTreatmentAttachments::currentDocId()
{
    return wflists::CurrentId(g, "Doc_id");
}

void TTreatmentAttachments::updateButtons()
{
    for (const Button& b : Buttons())
        if (auto it = buttons_.find(b.name); it != buttons_.end())
            it->second->setEnabled(treatmentId_ != 0 && holds(b.action));
    const bool record = treatmentId_ != 0;
    const TLabelOpeners& labels = LabelOpeners();
    x60SpeedButton1_->setEnabled(record && currentDocId() > 0 &&
                                 static_cast<bool>(labels.ShowDocBarcodePrintFor));
    btnBarcodePrint_->setEnabled(record && static_cast<bool>(labels.ShowTreatmentBarcodePrintFor));
    if (!labels.ShowDocBarcodePrintFor)
        x60SpeedButton1_->setHint(txt::NoLabels);
    if (!labels.ShowTreatmentBarcodePrintFor)
        btnBarcodePrint_->setHint(txt::NoLabels);
    btnUserAssignment_->setEnabled(record);
}

void TTreatmentAttachments::x60SpeedButton1Click()
{
    const auto& open = LabelOpeners().ShowDocBarcodePrintFor;
    Doc d;
    const int id = currentDocId();
    if (treatmentId_ == 0 || !open || id <= 0)
        return;
    if (!readDoc(id, treatmentId_, d)) {
        Reload(); // gone since the list
        return;
    }
    // The document's own id is its serial; the record's date; no attachments.
    open(readRecord(treatmentId_).date, 0, static_cast<double>(d.id));
}

void TTreatmentAttachments::btnBarcodePrintClick()
{
    const auto& open = LabelOpeners().ShowTreatmentBarcodePrintFor;
    if (treatmentId_ == 0 || !open)
        return;
    const Record r = readRecord(treatmentId_);
    if (!r.found)
        return;
    open(r.date, g->rowCount(), r.serial, static_cast<double>(treatmentId_));
}

void TTreatmentAttachments::btnUserAssignmentClick()
{
    if (treatmentId_ == 0)
        return;
    if (BeforeAction && !BeforeAction())
        return;
    const Record r = readRecord(treatmentId_);
    if (!r.found)
        return;
    const SessionContext& m = CurrentSession();
    ShowDocAssignUserEdit(
        [this](TDocAssignUserEdit& f, int result) {
            if (result == web::mrOk)
                Assigned(f.AssignmentId, f.AssignedIds);
        },
        r.assignmentId, folderId_, 0, r.name, treatmentId_, m.LoginUserInfo.Emp_Id,
        m.LoginUserInfo.Dept_ID);
}

void TTreatmentAttachments::Assigned(int assignmentId, const std::string& userIds)
{
    if (treatmentId_ == 0 || IsBlank(userIds))
        return;
    db::Connection& c = CurrentSession().Conn;
    const db::Currency treatment = db::Currency::fromInt(treatmentId_);
    {
        // The record and its documents never disagree on the current assignment.
        db::Transaction tx(c, db::TransactionMode::Immediate);
        c.execute("Update Doc_TreatmentStore Set Current_Assignment_Id=? Where Treatment_id=?",
                  {assignmentId, treatment});
        c.execute("Update Doc_Store Set Current_Assignment_Id=? Where Treatment_id=?",
                  {assignmentId, treatment});
        tx.commit();
    }
    Reload();
    if (AfterAdd)
        AfterAdd();
}

void TTreatmentAttachments::documentAdded(int docId)
{
    if (docId <= 0 || treatmentId_ == 0)
        return;
    // The new document takes the record's class and current assignment (0 where it has none).
    const Record r = readRecord(treatmentId_);
    CurrentSession().Conn.execute(
        "Update Doc_Store Set Treatment_id=?, Class_id=?, Parent_Class_ID=?, "
        "Current_Assignment_Id=? Where Doc_id=?",
        {db::Currency::fromInt(treatmentId_), r.classId, r.parentClassId, r.assignmentId, docId});
}

void TTreatmentAttachments::Run(const std::string& button)
{
    const Button* b = nullptr;
    for (const Button& x : Buttons())
        if (button == x.name)
            b = &x;
    if (!b || treatmentId_ == 0)
        return;
    if (BeforeAction && !BeforeAction())
        return;
    Doc d;
    const int id = currentDocId();
    const bool row = id > 0 && readDoc(id, treatmentId_, d);
    corrdocs::State s{holds(b->action), editorLocked_, row, d.status, d.locked};
    switch (corrdocs::Decide(b->action, s)) {
    case corrdocs::Verdict::NoRight:
        RaiseErrorMsg(pick(txt::NoRight));
    case corrdocs::Verdict::FolderLocked:
        ShowMainErrorMsg(pick(txt::FolderLocked));
        return;
    case corrdocs::Verdict::DocLocked:
        ShowMainErrorMsg(pick(txt::DocLocked));
        return;
    case corrdocs::Verdict::Nothing:
        if (id > 0 && !row)
            Reload(); // gone since the list: show the list as it is now
        return;
    case corrdocs::Verdict::Go:
        break;
    }
    const int user = CurrentSession().LoginUserInfo.User_id;
    const TCurrencyId treatment = treatmentId_;
    auto& dialogs = archive::Dialogs();
    const auto reloadOnOk = [this](int result) {
        if (result == web::mrOk)
            Reload();
    };
    switch (b->action) {
    case Action::Add: {
        // The dialog is the session's own and outlives its closing: its new document is read
        // from it when it answers.
        auto added = std::make_shared<TDocAddOne*>(nullptr);
        ShowDocAddOne(
            [this, added](int result) {
                if (result != web::mrOk || !*added)
                    return;
                documentAdded((*added)->DocId);
                Reload();
                if (AfterAdd)
                    AfterAdd();
            },
            folderId_, "", treatment);
        *added = dynamic_cast<TDocAddOne*>(web::Session::current().findForm(TDocAddOne::kFormName));
        return;
    }
    case Action::CheckOut:
        if (dialogs.ShowDocCopy)
            dialogs.ShowDocCopy(reloadOnOk, d.folderId, d.id, d.name, d.path);
        return;
    case Action::CheckIn:
        if (dialogs.ShowDocCheckIn)
            dialogs.ShowDocCheckIn(reloadOnOk, d.id, folderId_, treatment, d.path + d.name);
        return;
    case Action::UndoCheckOut:
    case Action::Delete: {
        const bool undo = b->action == Action::UndoCheckOut;
        web::confirm(pick(undo ? txt::AskUndo : txt::AskDelete), [this, d, user, undo](int answer) {
            if (answer != web::mrYes)
                return;
            const bool ok = store([&](TModuleStoreContext& c) {
                return undo ? c.docs().DocUndoCheckOut(d.folderId, d.id, user)
                            : c.docs().DeleteDoc(d.id, d.folderId, user);
            });
            if (!ok)
                RaiseInfoMsg(CurrentSession().LastErrorText);
            Reload();
        });
        return;
    }
    case Action::History:
        if (dialogs.ShowDocHistory)
            dialogs.ShowDocHistory(d.id);
        return;
    case Action::Properties:
        if (dialogs.ShowDocProp)
            dialogs.ShowDocProp(nullptr, d.id, folderId_, treatment, d.path, d.name);
        return;
    case Action::Preview:
        if (dialogs.ShowDocPreview)
            dialogs.ShowDocPreview(d.folderId, d.id, d.name);
        return;
    case Action::Lock:
    case Action::Unlock: {
        const bool lock = b->action == Action::Lock;
        const bool ok = store([&](TModuleStoreContext& c) {
            return lock ? c.docs().LockDoc(folderId_, d.id, user)
                        : c.docs().UnlockDoc(folderId_, d.id, user);
        });
        if (!ok)
            ShowMainErrorMsg(CurrentSession().LastErrorText);
        Reload();
        return;
    }
    case Action::Refresh:
        Reload();
        return;
    }
}
