#include "archive/workflow/TDocAssignUserEdit.h"

#include "archive/DocDialogs.h"
#include "archive/workflow/WorkflowDialog.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/TClassSearch.h"
#include "common/TTUniFormCalendar.h"
#include "common/TUniFormSelectUser.h"
#include "common/TextUtils.h"
#include "common/detail/SessionDialog.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/Grid.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

#include <algorithm>

using namespace platform::web;

namespace {

namespace txt {
const Text Caption{"توجيه لمستخدم", "Assign to user"};
const Text Description{"المهمة الحالية للعنصر: من تُسند إليه، وموعدها النهائي، وهل انتهت.",
                       "The item's current assignment: who it goes to, its deadline and whether "
                       "it is done."};
const Text DocName{"اسم الوثيقة :", "Doc Name:"};
const Text Treatment{"المعاملة", "Treatment"};
const Text Code{"الرمز", "Code"};
const Text Name{"الاسم", "Name"};
const Text Remark{"الوصف", "Description"};
const Text InClass{"ضمن التصنيف", "In Class"};
const Text ChooseClass{"اختيار التصنيف", "Choose class"};
const Text Deadline{"الموعد النهائي", "DeadeLine"};
const Text ChooseDate{"اختيار التاريخ", "Choose date"};
const Text Completed{"تم الانتهاء", "Completed"};
const Text Users{"المستخدمون", "Users"};
const Text UserId{"رقم المستخدم", "User_id"};
const Text UserName{"اسم المستخدم", "User Name"};
const Text AddUser{"إضافة ", "Add "};
const Text RemoveUser{"حذف", "Remove"};
const Text NewRow{"جديد", "Add"};
const Text Undo{"تراجع", "Cancel"};
const Text NoUsers{"لا يوجد مستخدمون", "No users"};
const Text ConfirmRemove{"سيتم حذف المستخدم", "User will be deleted"};
} // namespace txt

std::string pick(const Text& t)
{
    return CurrentSession().LangRTL ? t.ar : t.en;
}

std::string dateText(int d)
{
    std::string s;
    if (d > 0)
        FormatIntDate(d, s);
    return s;
}

} // namespace

TDocAssignUserEdit::TDocAssignUserEdit(Session& session) : Form(session, kFormName)
{
    const kit::OkCancel bar = wfdialog::SetUpWithOkCancel(
        *this, txt::Caption, txt::Description, 640, 700, [this] { btnOkClick(); });
    setAutoSize(true);
    btnOk = bar.ok;
    btnCancel = bar.cancel;
    btnCancel->onClick = [this] { btnCancelClick(); };

    auto* content = kit::AddContent(this, "pnlContent");
    auto* rows = new kit::FieldRows(content, "rowsFields");
    rows->setWidth(kit::kWholeLine);
    Panel* docRow = rows->addRow(txt::DocName, "lblDocName");
    lblDocName = dynamic_cast<Label*>(find("lblDocName"));
    xDocName = new Label(docRow, "xDocName");
    xDocName->setAlign(Align::Client);
    xAssignment_Id = rows->addEdit("xAssignment_Id", txt::Code);
    xAssignment_Id->setReadOnly(true);
    xName_title = rows->addEdit("xName_title", txt::Name, EditMode::Text, 1024);
    xDescription = rows->addEdit("xDescription", txt::Remark, EditMode::Memo, 1024);
    xDescription->setHeight(52);
    Panel* classRow = rows->addRow(txt::InClass, "lblClassName");
    xClass_ID__ = new Button(classRow, "xClass_ID__", txt::ChooseClass);
    xClass_ID__->setAlign(Align::Right);
    xClass_ID__->setWidth(kit::TextWidth(txt::ChooseClass) + 24);
    xClassName = new Label(classRow, "xClassName");
    xClassName->setAlign(Align::Client);
    Panel* deadlineRow = rows->addRow(txt::Deadline, "lblDeadeLine_Date");
    xDeadeLine_Date = new Button(deadlineRow, "xDeadeLine_Date", txt::ChooseDate);
    xDeadeLine_Date->setAlign(Align::Right);
    xDeadeLine_Date->setWidth(kit::TextWidth(txt::ChooseDate) + 24);
    x1DeadeLine_Date = new Label(deadlineRow, "x1DeadeLine_Date");
    x1DeadeLine_Date->setAlign(Align::Client);
    xCompleted = rows->addCheck("xCompleted", txt::Completed);

    auto* users = kit::AddGroup(content, "gbUsers", txt::Users);
    users->setWidth(kit::kWholeLine);
    auto* userButtons = new Panel(users, "pnlUserButtons");
    userButtons->setWidth(kit::kWholeLine);
    userButtons->setChildLayout(ChildLayout::Flow, 8);
    userButtons->setHeight(50);
    btnAddUser = new Button(userButtons, "btnAddUser", txt::AddUser);
    btnAddUser->setWidth(kit::TextWidth(txt::AddUser) + 24);
    btnRemoveUser = new Button(userButtons, "btnRemoveUser", txt::RemoveUser);
    btnRemoveUser->setWidth(kit::TextWidth(txt::RemoveUser) + 24);
    G = new Grid(users, "G");
    G->setWidth(kit::kWholeLine);
    G->setHeight(120);
    G->setReadOnly(true);
    G->setEmptyText(txt::NoUsers);
    auto source = std::make_unique<VectorRowSource>(std::vector<std::string>{"User_id", "User_name"});
    usersSource_ = source.get();
    G->setSource(std::move(source));
    G->setColumns({{"User_id", txt::UserId, std::max(110, kit::TextWidth(txt::UserId) + 16)},
                   {"User_name", txt::UserName, 300}});

    // The record's own actions share the bar, ahead of Ok and Cancel.
    btn_add_db2 = bar.bar->add("btn_add_db2", txt::NewRow);
    btn_save_db2 = bar.bar->add("btn_save_db2", kit::texts::Save);
    btn_cancel__db2 = bar.bar->add("btn_cancel__db2", txt::Undo);

    btn_add_db2->onClick = [this] { btn_add_db2Click(); };
    btn_save_db2->onClick = [this] { btn_save_db2Click(); };
    btn_cancel__db2->onClick = [this] { btn_cancel__db2Click(); };
    btnAddUser->onClick = [this] { btnAddUserClick(); };
    btnRemoveUser->onClick = [this] { btnRemoveUserClick(); };
    xClass_ID__->onClick = [this] { xClass_ID_OnButtonClick(); };
    xDeadeLine_Date->onClick = [this] { xDeadeLine_Date_OnButtonClick(); };

    wfdialog::Finish(*this, {});
}

TDocAssignUserEdit::~TDocAssignUserEdit() = default;

void TDocAssignUserEdit::SetParams(int assignmentId, int folderId, int docId,
                                   const std::string& displayName, TCurrencyId treatmentId,
                                   TCurrencyId empId, TCurrencyId deptId)
{
    AssignmentId = assignmentId;
    FolderId = folderId;
    DocId = docId;
    TreatmentId = treatmentId;
    EmpId = empId;
    DeptId = deptId;
    AssignedIds.clear();
    lblDocName->setCaption(docId == 0 && treatmentId > 0 ? txt::Treatment : txt::DocName);
    xDocName->setCaption(Text(displayName));
    workflow::TSessionWorkflow w(CurrentSession());
    const workflow::TAssignment a = w.engine().LoadAssignment(assignmentId);
    hasRow_ = a.Assignment_Id > 0;
    display(a);
}

void TDocAssignUserEdit::display(const workflow::TAssignment& a)
{
    row_ = a;
    xAssignment_Id->setText(a.Assignment_Id > 0 ? std::to_string(a.Assignment_Id) : "");
    xName_title->setText(a.Name_title);
    xDescription->setText(a.Description);
    xCompleted->setChecked(a.Completed);
    x1DeadeLine_Date->setCaption(Text(dateText(a.DeadeLine_Date)));
    std::string className;
    if (a.Class_ID != 0) {
        const auto v = CurrentSession().Conn.scalar(
            "SELECT Class_name FROM Classes WHERE Class_id = ?", {a.Class_ID});
        className = v.isNullOrEmpty() ? std::string() : v.toString();
    }
    xClassName->setCaption(Text(className));
    users_.clear();
    auto& conn = CurrentSession().Conn;
    for (int id : workflow::ParseUserIds(a.Assigned_to_IDS)) {
        const auto v = conn.scalar("SELECT User_name FROM secUsers WHERE User_id = ?", {id});
        users_.push_back({id, v.isNullOrEmpty() ? std::string() : Trim(v.toString())});
    }
    showUsers();
    updateButtons();
}

void TDocAssignUserEdit::showUsers()
{
    usersSource_->clear();
    for (const User& u : users_)
        usersSource_->addRow({std::to_string(u.id), u.name});
    G->refresh();
    G->setRowIndex(users_.empty() ? -1 : 0);
}

void TDocAssignUserEdit::updateButtons()
{
    for (Control* c : std::initializer_list<Control*>{
             xName_title, xDescription, xClass_ID__, xDeadeLine_Date, xCompleted, btnAddUser,
             btnRemoveUser, btn_save_db2, btn_cancel__db2})
        c->setEnabled(hasRow_);
}

const workflow::TAssignment& TDocAssignUserEdit::Row()
{
    row_.Name_title = xName_title->text();
    row_.Description = xDescription->text();
    row_.Completed = xCompleted->checked();
    std::string ids, names;
    for (const User& u : users_) {
        ids += (ids.empty() ? "" : ",") + std::to_string(u.id);
        names += (names.empty() ? "" : " - ") + u.name;
    }
    row_.Assigned_to_IDS = ids;
    row_.Assigned_to_UserNames = names;
    return row_;
}

void TDocAssignUserEdit::save(int makeCurrentForDoc)
{
    workflow::TSessionWorkflow w(CurrentSession());
    const workflow::TAssignment stored = w.engine().SaveAssignment(Row(), makeCurrentForDoc);
    AssignmentId = stored.Assignment_Id;
    display(stored);
}

void TDocAssignUserEdit::btn_add_db2Click()
{
    const SessionContext& m = CurrentSession();
    workflow::TAssignment a;
    a.Doc_ID = DocId;
    a.Folder_id = FolderId;
    a.Treatment_id = TreatmentId;
    a.Dept_id = DeptId;
    a.Emp_id = EmpId;
    a.User_id = m.LoginUserInfo.User_id;
    hasRow_ = true;
    display(a);
}

void TDocAssignUserEdit::btn_save_db2Click()
{
    if (hasRow_)
        save(0);
}

void TDocAssignUserEdit::btn_cancel__db2Click()
{
    // Back to the stored row; a new row never saved is dropped.
    workflow::TSessionWorkflow w(CurrentSession());
    const workflow::TAssignment a = w.engine().LoadAssignment(row_.Assignment_Id);
    hasRow_ = a.Assignment_Id > 0;
    display(a);
}

void TDocAssignUserEdit::btnAddUserClick()
{
    static thread_local int pickedId = 0;
    static thread_local std::string pickedName;
    Row();
    ShowUniFormSelectUser(
        [this](TUniFormSelectUser& f, int result) {
            if (result != mrOk || f.SelectedUserId == 0)
                return;
            if (std::none_of(users_.begin(), users_.end(),
                             [&](const User& u) { return u.id == f.SelectedUserId; }))
                users_.push_back({f.SelectedUserId, Trim(f.SelectedUserName)});
            showUsers();
        },
        pickedId, pickedName);
}

void TDocAssignUserEdit::btnRemoveUserClick()
{
    const int i = G->rowIndex();
    if (i < 0 || i >= static_cast<int>(users_.size()))
        return;
    const int id = users_[i].id;
    confirm(pick(txt::ConfirmRemove), [this, id](int result) {
        if (result != mrYes)
            return;
        Row();
        std::erase_if(users_, [id](const User& u) { return u.id == id; });
        save(0);
    });
}

void TDocAssignUserEdit::xClass_ID_OnButtonClick()
{
    Row();
    ShowClassSearch([this](TClassSearch& f, int result) {
        if (result != mrOk || f.ClassId == 0)
            return;
        row_.Class_ID = f.ClassId;
        xClassName->setCaption(Text(f.ClassName));
    });
}

void TDocAssignUserEdit::xDeadeLine_Date_OnButtonClick()
{
    Row();
    ShowFormCalendar(
        [this](TTUniFormCalendar& f, int result) {
            if (result != mrOk || f.SelectedDate == 0)
                return;
            row_.DeadeLine_Date = f.SelectedDate;
            x1DeadeLine_Date->setCaption(Text(dateText(f.SelectedDate)));
        },
        false, 0);
}

void TDocAssignUserEdit::btnOkClick()
{
    if (hasRow_) {
        // The row and, for a document, its being current: one transaction.
        save(DocId);
    } else if (DocId > 0) {
        workflow::TSessionWorkflow w(CurrentSession());
        w.engine().SetDocCurrentAssignment(DocId, 0);
    }
    AssignmentId = hasRow_ ? row_.Assignment_Id : 0;
    AssignedIds = hasRow_ ? row_.Assigned_to_IDS : std::string();
    setModalResult(mrOk);
}

void TDocAssignUserEdit::btnCancelClick()
{
    setModalResult(mrCancel);
}

void ShowDocAssignUserEdit(TDocAssignUserEditCallback callBack, int assignmentId, int folderId,
                           int docId, const std::string& displayName, TCurrencyId treatmentId,
                           TCurrencyId empId, TCurrencyId deptId)
{
    auto* f = wfdialog::OpenSessionDialog<TDocAssignUserEdit>(workflow::kAssignEditKey);
    if (!f)
        return;
    f->SetParams(assignmentId, folderId, docId, displayName, treatmentId, empId, deptId);
    wfdialog::ShowModal(f, std::move(callBack));
}

namespace {

const bool registered = [] {
    archive::Dialogs().ShowDocAssignUserEdit =
        [](archive::ResultCallback cb, int assignmentId, int folderId, int docId,
           const std::string& displayName, TCurrencyId treatmentId, int empId, int deptId) {
            ShowDocAssignUserEdit(
                [cb = std::move(cb)](TDocAssignUserEdit&, int result) {
                    if (cb)
                        cb(result);
                },
                assignmentId, folderId, docId, displayName, treatmentId, empId, deptId);
        };
    return true;
}();

} // namespace
