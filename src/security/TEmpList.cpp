#include "security/TEmpList.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/CustomFieldEditors.h"
#include "common/DecorateForm.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/ScreenKit.h"
#include "common/SessionData.h"
#include "common/TUniFormAskFor.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionAccess.h"
#include "library/LibUtils.h"
#include "library/TDepTreeNode.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/ErrorText.h"
#include "platform/db/Transaction.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/Grid.h"
#include "platform/web/Panel.h"
#include "platform/web/PopupMenu.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "platform/web/TreeView.h"
#include "platform/web/VectorRowSource.h"
#include "security/AccountNames.h"
#include "security/PasswordHash.h"
#include "security/TDepSelect.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <charconv>

namespace web = platform::web;
namespace db = platform::db;
using platform::web::Text;

namespace {

const bool registered = [] {
    RegisterProc("ShowEmpList", ShowEmpList);
    RegisterMainPageScreen("ShowEmpList", ShowEmpList, TEmpList::kScreenKey);
    return true;
}();

constexpr std::size_t kNameLength = 50;   // Employees.Name_a
constexpr std::size_t kEmailLength = 200; // Employees.Email

namespace txt {
const Text Title{"قوائم الموظفين", "Employees List"};
const Text Departments{"الأقسام والإدارات", "Departments"};
const Text Number{"رقم الموظف", "Emp. #"};
const Text Name{"اسم الموظف", "Name"};
const Text EmpNo{"رقم الموظف", "Emp. no."};
const Text Email{"الايميل", "Email"};
const Text Class{"الفئة", "Class"};
const Text IsManager{"هل هو مدير ؟", "Is Manager ?"};
const Text ManagedDept{"القسم الذى يديره", "Managed Department"};
const Text AllowLogin{"السماح بالدخول", "Allow Loging"};
const Text Password{"كلمة السر", "Password"};
const Text PasswordHint{"اتركها فارغة لإبقاء كلمة السر الحالية",
                        "Leave empty to keep the current password"};
const Text SaveClass{"حفظ بيانات الفئة", "Save class data"};
const Text Add{"إضافة", "Add"};
const Text Delete{"إلغاء", "Delete"};
const Text Select{"تحديد", "Select"};
const Text Find{"بحث", "Find"};
const Text Save{"تخزين", "Save"};
const Text Cancel{"إهمال", "Cancel"};
const Text Close{"خروج", "Close"};
const Text Move{"نقل الى قسم اخر", "Move to another dept."};
const Text None{"(بدون)", "(none)"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                   "You do not have permission to do this task"};
const Text ConfirmDelete{"سيتم حذف هذا الموظف", "Employee will be deleted"};
const Text InUse{"لا يمكن حذف هذا الموظف أو تغيير رقمه: يرتبط به حساب مستخدم أو معاملات.",
                 "This employee cannot be deleted or renumbered: a user account or "
                 "correspondence refers to it."};
const Text LoginNeedsPassword{"الموظف المسموح له بالدخول يحتاج الى كلمة سر.",
                              "An employee allowed to log in needs a password."};
const Text NoDepartment{"من فضلك اختر قسماً أولاً.", "Please choose a department first."};
const Text LongEmail{"الايميل أطول من المسموح.", "The e-mail address is too long."};
const Text SaveFailed{"تعذر حفظ الموظف: ", "The employee could not be saved: "};
const Text DeleteFailed{"تعذر حذف الموظف: ", "The employee could not be deleted: "};
const Text MoveFailed{"تعذر نقل الموظفين: ", "The employees could not be moved: "};
} // namespace txt

db::Variant money(TCurrencyId v)
{
    return db::Variant(db::Currency::fromInt(v));
}

TCurrencyId idOf(const db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : VarAsCurr(v).roundToInt();
}

bool flagOf(const db::Variant& v)
{
    return !v.isNullOrEmpty() && v.toInt64() != 0;
}

// A whole positive number as typed (digits only); 0 otherwise.
TCurrencyId numberOf(const std::string& typed)
{
    const std::string t = Trim(typed);
    TCurrencyId v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || v < 0 ||
        v > 999'999'999'999'999LL)
        return 0;
    return v;
}

// Rows elsewhere that name the employee: an account standing for it, and correspondence.
bool employeeInUse(db::Connection& c, TCurrencyId emp)
{
    for (const char* sql : {"Select Count(*) From secUsers Where Emp_Id = ?",
                            "Select Count(*) From Doc_TreatmentStore Where Emp_id = ?",
                            "Select Count(*) From Doc_Assignent Where Emp_id = ?"})
        if (c.scalar(sql, {money(emp)}).toInt64() > 0)
            return true;
    return false;
}

} // namespace

TEmpList::TEmpList(web::Session& session) : Form(session, kFormName), Msg("Msg", kFormName)
{
    Msg.LoadItems({{10, "تحديد", "Jump"},
                   {11, "بحث", "Find"},
                   {12, "رقم الموظف", "Employee no."},
                   {13, "اسم الموظف", "Employee name"},
                   {101, "اسم الموظف غير صحيح.", "Incorrect employee name."},
                   {104, "رقم الموظف غير موجود.", "Employee number doesn't exist."},
                   {105, "اسم الموظف غير موجود.", "Employee name doesn't exist."},
                   {107, "لا يمكن تكرار رقم البطاقة", "Duplicate Badge id not allowed"},
                   {111, "رقم الموظف غير صحيح", "Incorrect employee no."}});
    setCaption(txt::Title);
    setWidth(1100);
    setHeight(680);

    // The bar: the record's commands at the start, Save (primary), Cancel and Close at the end.
    auto* bar = new kit::ButtonBar(this);
    const auto start = [bar](const char* name, const Text& caption) {
        web::Button* b = bar->add(name, caption);
        b->setAlign(web::Align::None);
        return b;
    };
    btn_Add_db1 = start("btn_Add_db1", txt::Add);
    btn_Del_db1 = start("btn_Del_db1", txt::Delete);
    btn_Jump = start("btn_Jump", txt::Select);
    btn_Find = start("btn_Find", txt::Find);
    btn_Close = bar->addCancel("btn_Close", txt::Close);
    btn_Cancel_db1 = bar->add("btn_Cancel_db1", txt::Cancel);
    btn_Save_db1 = bar->addPrimary("btn_Save_db1", txt::Save);
    btn_Add_db1->onClick = [this] { btn_Add_db1Click(); };
    btn_Del_db1->onClick = [this] { btn_Del_db1Click(); };
    btn_Jump->onClick = [this] { Button_Click(btn_Jump); };
    btn_Find->onClick = [this] { Button_Click(btn_Find); };
    btn_Save_db1->onClick = [this] { btn_Save_db1Click(); };
    btn_Cancel_db1->onClick = [this] { btn_Cancel_db1Click(); };
    btn_Close->onClick = [this] { close(); };

    Firms = new web::TreeView(this, "Firms");
    Firms->setAlign(web::Align::Left);
    Firms->setWidth(260);
    Firms->setHint(txt::Departments);
    Firms->onChange = [this](web::TreeNode* n) { FirmsChange(n); };

    auto* side = new web::Panel(this, "pnlSide");
    side->setAlign(web::Align::Client);
    G = new web::Grid(side, "G");
    G->setAlign(web::Align::Top);
    G->setHeight(200);
    G->addColumn("Emp_id", txt::Number, std::max(90, kit::TextWidth(txt::Number) + 24));
    G->addColumn("Name_a", txt::Name, 320);
    G->setMultiSelect(true);
    G->setEmptyText(kit::texts::NoRecords);
    rows_ = std::make_unique<web::VectorRowSource>(std::vector<std::string>{"Emp_id", "Name_a"});
    G->setSource(rows_.get());
    G->onSelect = [this] { ShowEmployee(G->rowIndex()); };
    Menu = new web::PopupMenu(this, "Menu");
    M100 = Menu->add("M100", txt::Move);
    M100->setEnabled(false);
    M100->onClick = [this](web::MenuItem&) { Menu_Click(); };
    G->setPopupMenu(Menu);

    // Below the list: the employee's fields, and beside them its class's own fields (built at
    // run time, so placed by their editor) with their own Save.
    auto* lower = new web::Panel(side, "pnlLower");
    lower->setAlign(web::Align::Client);
    auto* classPanel = new web::Panel(lower, "pnlClass");
    classPanel->setAlign(web::Align::Right);
    classPanel->setWidth(340);
    auto* detail = new web::ScrollBox(lower, "pnlDetail");
    detail->setAlign(web::Align::Client);
    detail->setChildLayout(web::ChildLayout::Flow, 8);
    auto* rows = new kit::FieldRows(detail, "rowsDetail");
    rows->setWidth(kit::kWholeLine);
    xName_a = rows->addEdit("xName_a", txt::Name, web::EditMode::Text,
                            static_cast<int>(kNameLength), "lbName_a");
    xEmp_id = rows->addEdit("xEmp_id", txt::EmpNo, web::EditMode::Digits, 15, "lbEmp_id");
    xEmail = rows->addEdit("xEmail", txt::Email, web::EditMode::Text,
                           static_cast<int>(kEmailLength), "lbEmail");
    cmbClass = rows->addCombo("cmbClass", txt::Class, {}, web::ComboStyle::List, "lbClass");
    cmbClass->onChange = [this] { classChanged(); };
    cmdbManagedDept = rows->addCombo("cmdbManagedDept", txt::ManagedDept, {}, web::ComboStyle::List,
                                     "lbManagedDept");
    xPassword = rows->addEdit("xPassword", txt::Password, web::EditMode::Password, 0, "lbPassword");
    xPassword->setHint(txt::PasswordHint);
    chkIsManager = rows->addCheck("chkIsManager", txt::IsManager);
    chkAllowLogin = rows->addCheck("chkAllowLogin", txt::AllowLogin);
    auto* classBar = new web::Panel(classPanel, "pnlClassBar");
    classBar->setAlign(web::Align::Top);
    classBar->setChildLayout(web::ChildLayout::Flow, 8);
    btnSave = new web::Button(classBar, "btnSave", txt::SaveClass);
    btnSave->setWidth(kit::TextWidth(txt::SaveClass) + 32);
    btnSave->setAlign(web::Align::Right);
    btnSave->onClick = [this] { btnSaveClick(); };
    ScrollBox1 = new web::ScrollBox(classPanel, "ScrollBox1");
    ScrollBox1->setAlign(web::Align::Client);

    setKeyPreview(true);
    onKeyDown = [this](web::Key& k) {
        if (k.key == "Escape" && !k.shift && !k.ctrl && !k.alt && !adding_) {
            k.handled = true;
            close();
        }
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&Msg});
    if (common::detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    // The class and managed-department lists.
    const bool ar = IsArabicSession();
    SessionContext& m = CurrentSession();
    std::vector<std::string> classes{txt::None.pick(ar)}, depts{txt::None.pick(ar)};
    classIds_ = {0};
    managedDeptIds_ = {0};
    try {
        const auto c = m.Conn.query("Select Class_id, Class_name From Classes Order By Class_name");
        for (std::size_t i = 0; i < c.rowCount(); ++i) {
            classIds_.push_back(c.value(i, 0).toInt());
            classes.push_back(c.value(i, 1).toString());
        }
        const auto d = m.Conn.query(
            "Select Dept_id, Name_a, Name_e From department Order By Dept_Code, Dept_id");
        for (std::size_t i = 0; i < d.rowCount(); ++i) {
            managedDeptIds_.push_back(idOf(d.value(i, 0)));
            std::string n = d.value(i, ar ? 1 : 2).toString();
            if (Trim(n).empty())
                n = d.value(i, ar ? 2 : 1).toString();
            depts.push_back(std::to_string(managedDeptIds_.back()) + ": " + n);
        }
    } catch (const std::exception& e) {
        web::showException(e); // the lists stay short; the screen goes on
    }
    cmbClass->setItems(classes);
    cmdbManagedDept->setItems(depts);
    LoadDeptList();
}

TEmpList::~TEmpList()
{
    if (G)
        G->setSource(static_cast<web::RowSource*>(nullptr));
}

std::string TEmpList::MsgText(int item) const
{
    return ChooseText(Msg.GetStrA(item), Msg.GetStrE(item));
}

void TEmpList::guard(const char* action)
{
    if (!GetScreenPermission(kScreenKey, action))
        RaiseErrorMsg(txt::NoRight.pick(IsArabicSession()), this);
}

void TEmpList::LoadDeptList()
{
    LoadDepartmentTree(this, Firms);
    web::TreeNode* first = nullptr;
    for (web::TreeNode* n : Firms->items())
        if (DepTreeNodeOf(n)) {
            first = n;
            break;
        }
    Firms->setSelected(first);
    FirmsChange(first);
}

bool TEmpList::selectDept(TCurrencyId dept)
{
    for (web::TreeNode* n : Firms->items())
        if (const TDepTreeNode* d = DepTreeNodeOf(n); d && d->Firm_ID == dept) {
            Firms->setSelected(n);
            deptId_ = dept;
            return true;
        }
    return false;
}

void TEmpList::FirmsChange(web::TreeNode* node)
{
    const TDepTreeNode* d = DepTreeNodeOf(node);
    deptId_ = d ? static_cast<TCurrencyId>(d->Firm_ID) : 0;
    deptClass_ = 0;
    if (deptId_ != 0) {
        const db::Variant c =
            SessionDLookup("department", "Class_id", "Dept_id=?", {money(deptId_)});
        deptClass_ = c.isNullOrEmpty() ? 0 : VarAsInt(c);
    }
    LoadEmployees();
}

void TEmpList::LoadEmployees(TCurrencyId select)
{
    adding_ = false;
    rows_->clear();
    rowIds_.clear();
    if (deptId_ != 0) {
        try {
            const auto r = CurrentSession().Conn.query(
                "Select Emp_id, Name_a From Employees Where Dept_ID = ? Order By Emp_id",
                {money(deptId_)});
            for (std::size_t i = 0; i < r.rowCount(); ++i) {
                rowIds_.push_back(idOf(r.value(i, 0)));
                rows_->addRow({std::to_string(rowIds_.back()), r.value(i, 1).toString()});
            }
        } catch (const std::exception& e) {
            web::showException(e);
        }
    }
    G->refresh();
    G->clearSelection();
    int row = rowIds_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < rowIds_.size(); ++i)
        if (rowIds_[i] == select)
            row = static_cast<int>(i);
    G->setRowIndex(row);
    ShowEmployee(row);
}

void TEmpList::clearDetail()
{
    for (web::Edit* e : {xName_a, xEmp_id, xEmail, xPassword})
        e->setText("");
    cmbClass->setItemIndex(0);
    cmdbManagedDept->setItemIndex(0);
    chkIsManager->setChecked(false);
    chkAllowLogin->setChecked(false);
    hasPassword_ = false;
}

void TEmpList::ShowEmployee(int row)
{
    adding_ = false;
    empId_ = row >= 0 && row < static_cast<int>(rowIds_.size()) ? rowIds_[row] : 0;
    M100->setEnabled(empId_ != 0);
    clearDetail();
    shownClass_ = 0;
    if (empId_ != 0) {
        const auto r = CurrentSession().Conn.query(
            "Select Name_a, Name_e, Email, Class_id, IsManager, Manage_Dept_ID, AllowLogin, "
            "Password From Employees Where Emp_id = ?",
            {money(empId_)});
        if (r.rowCount() > 0) {
            std::string name = r.value(0, 0).toString();
            xName_a->setText(Trim(name).empty() ? r.value(0, 1).toString() : name);
            xEmp_id->setText(std::to_string(empId_));
            xEmail->setText(r.value(0, 2).toString());
            shownClass_ = r.value(0, 3).isNullOrEmpty() ? 0 : r.value(0, 3).toInt();
            const auto c = std::find(classIds_.begin(), classIds_.end(), shownClass_);
            cmbClass->setItemIndex(c == classIds_.end() ? 0
                                                        : static_cast<int>(c - classIds_.begin()));
            chkIsManager->setChecked(flagOf(r.value(0, 4)));
            const auto d =
                std::find(managedDeptIds_.begin(), managedDeptIds_.end(), idOf(r.value(0, 5)));
            cmdbManagedDept->setItemIndex(
                d == managedDeptIds_.end() ? 0 : static_cast<int>(d - managedDeptIds_.begin()));
            chkAllowLogin->setChecked(flagOf(r.value(0, 6)));
            // Only whether a password is stored: its hash never leaves the server.
            hasPassword_ = IsPasswordHash(r.value(0, 7).toString());
        }
    }
    ShowOrgClassData(this, ScrollBox1, shownClass_, empId_, 0);
}

void TEmpList::classChanged()
{
    const int i = cmbClass->itemIndex();
    const int classId = i >= 0 && i < static_cast<int>(classIds_.size()) ? classIds_[i] : 0;
    if (classId == shownClass_)
        return;
    shownClass_ = classId;
    ShowNewClassData(this, ScrollBox1, classId);
}

void TEmpList::btn_Add_db1Click()
{
    guard("Add");
    if (deptId_ == 0)
        RaiseErrorMsg(txt::NoDepartment.pick(IsArabicSession()), this);
    G->setRowIndex(-1);
    G->clearSelection();
    ShowEmployee(-1);
    adding_ = true;
    M100->setEnabled(false);
    // A proposal: the number is checked again when the row is written.
    xEmp_id->setText(
        std::to_string(VarAsCurr(SessionGetNextID("Employees", "Emp_id", "")).roundToInt()));
    const auto c = std::find(classIds_.begin(), classIds_.end(), deptClass_);
    cmbClass->setItemIndex(c == classIds_.end() ? 0 : static_cast<int>(c - classIds_.begin()));
    classChanged();
    xName_a->setFocus();
}

void TEmpList::btn_Cancel_db1Click()
{
    LoadEmployees(empId_);
}

void TEmpList::btn_Save_db1Click()
{
    const bool ar = IsArabicSession();
    if (!adding_ && empId_ == 0)
        return; // nothing shown, nothing to save
    guard(adding_ ? "Add" : "Edit");
    const TCurrencyId number = numberOf(xEmp_id->text());
    if (number < 1)
        RaiseErrorMsg(MsgText(111), this);
    const std::string name = Trim(xName_a->text());
    if (name.empty() || NameLength(name) > kNameLength)
        RaiseErrorMsg(MsgText(101), this);
    if (NameHasBar(name))
        RaiseErrorMsg(NameHasBarText.pick(ar), this);
    const std::string email = xEmail->text();
    if (NameLength(email) > kEmailLength)
        RaiseErrorMsg(txt::LongEmail.pick(ar), this);
    const std::string pass = xPassword->text();
    const bool allowLogin = chkAllowLogin->checked();
    if (allowLogin && pass.empty() && (adding_ || !hasPassword_))
        RaiseErrorMsg(txt::LoginNeedsPassword.pick(ar), this);
    const int ci = cmbClass->itemIndex();
    const int classId = ci >= 0 && ci < static_cast<int>(classIds_.size()) ? classIds_[ci] : 0;
    const int mi = cmdbManagedDept->itemIndex();
    const TCurrencyId managed =
        mi >= 0 && mi < static_cast<int>(managedDeptIds_.size()) ? managedDeptIds_[mi] : 0;

    SessionContext& m = CurrentSession();
    try {
        // Hashing takes a while: done before the write lock is taken.
        const std::string hash = pass.empty() ? std::string() : HashPassword(pass);
        db::Transaction tx(m.Conn, db::TransactionMode::Immediate);
        const bool renumbered = !adding_ && number != empId_;
        if ((adding_ || renumbered) &&
            m.Conn.scalar("Select Count(*) From Employees Where Emp_id = ?", {money(number)})
                    .toInt64() > 0)
            RaiseErrorMsg(MsgText(107), this);
        if (renumbered && employeeInUse(m.Conn, empId_))
            RaiseErrorMsg(txt::InUse.pick(ar), this);
        const db::Variant isManager = chkIsManager->checked() ? 1 : 0;
        const db::Variant allow = allowLogin ? 1 : 0;
        const std::string badge = std::to_string(number);
        if (adding_) {
            // An Arabic name only is the English name as well.
            m.Conn.execute("Insert Into Employees (Emp_id, Dept_ID, Parent_Class_ID, Name_a, "
                           "Name_e, Email, Class_id, IsManager, Manage_Dept_ID, Manage_Group_ID, "
                           "AllowLogin, Badge, Password) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, "
                           "?, ?, ?)",
                           {money(number), money(deptId_), deptClass_, name, name, email, classId,
                            isManager, money(managed), allow, badge,
                            hash.empty() ? db::Variant::null() : db::Variant(hash)});
        } else {
            m.Conn.execute("Update Employees Set Emp_id = ?, Name_a = ?, Email = ?, Class_id = ?, "
                           "IsManager = ?, Manage_Dept_ID = ?, AllowLogin = ?, Badge = ? "
                           "Where Emp_id = ?",
                           {money(number), name, email, classId, isManager, money(managed), allow,
                            badge, money(empId_)});
            m.Conn.execute("Update Employees Set Name_e = Name_a Where Emp_id = ? And "
                           "(Name_e Is Null Or Trim(Name_e) = '')",
                           {money(number)});
            // A managed department and a managed group exclude each other.
            if (managed > 0)
                m.Conn.execute("Update Employees Set Manage_Group_ID = 0 Where Emp_id = ?",
                               {money(number)});
            if (!hash.empty())
                m.Conn.execute("Update Employees Set Password = ? Where Emp_id = ?",
                               {hash, money(number)});
            if (renumbered)
                m.Conn.execute("Update QuarrimelInfo Set Emp_ID = ? Where Emp_ID = ? And "
                               "Doc_id = 0 And Folder_ID = 0 And Treatment_id = 0",
                               {money(number), money(empId_)});
        }
        tx.commit();
    } catch (const web::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        AppendLogLine("TEmpList: " + platform::db::logText(e));
        RaiseErrorMsg(txt::SaveFailed.pick(ar) + platform::db::userText(e, ar), this);
    }
    adding_ = false;
    empId_ = number;
    SaveOrgClassData(ScrollBox1, classId, 0, number, 0);
    LoadEmployees(number);
}

void TEmpList::btnSaveClick()
{
    if (empId_ == 0 || adding_)
        return;
    guard("Edit");
    SaveOrgClassData(ScrollBox1, shownClass_, 0, empId_, 0);
}

void TEmpList::btn_Del_db1Click()
{
    if (adding_ || empId_ == 0)
        return;
    guard("Delete");
    SessionContext& m = CurrentSession();
    const bool ar = IsArabicSession();
    if (employeeInUse(m.Conn, empId_))
        RaiseErrorMsg(txt::InUse.pick(ar), this);
    const TCurrencyId emp = empId_;
    web::confirm(
        txt::ConfirmDelete.pick(ar),
        [this, emp, ar](int answer) {
            if (answer != web::mrYes || closed())
                return;
            SessionContext& m = CurrentSession();
            try {
                // Checked again under the write lock; the employee's own custom-field values
                // go with it, so that a later employee with its number starts empty.
                db::Transaction tx(m.Conn, db::TransactionMode::Immediate);
                if (employeeInUse(m.Conn, emp))
                    RaiseErrorMsg(txt::InUse.pick(ar), this);
                m.Conn.execute("Delete From QuarrimelInfo Where Emp_ID = ? And Doc_id = 0 And "
                               "Folder_ID = 0 And Treatment_id = 0",
                               {money(emp)});
                m.Conn.execute("Delete From Employees Where Emp_id = ?", {money(emp)});
                tx.commit();
            } catch (const web::SilentAbort&) {
                throw;
            } catch (const std::exception& e) {
                AppendLogLine("TEmpList: " + platform::db::logText(e));
                RaiseErrorMsg(txt::DeleteFailed.pick(ar) + platform::db::userText(e, ar), this);
            }
            LoadEmployees();
        },
        web::Buttons::YesNo, web::mrNo);
}

void TEmpList::Button_Click(web::Button* sender)
{
    const bool jump = sender == btn_Jump;
    ShowAskFor(
        [this, jump](TUniFormAskFor& f, int result) {
            if (result != web::mrOk || closed())
                return;
            const std::string typed = f.F1->text();
            if (jump) {
                JumpToEmployee(typed);
                return;
            }
            // "*" stands for any text, as "%" does; the pattern is bound, never spliced.
            std::string pattern = typed;
            std::replace(pattern.begin(), pattern.end(), '*', '%');
            TCurrencyId emp = 0;
            const auto r = CurrentSession().Conn.query(
                "Select Emp_id From Employees Where Name_a Like ? Order By Emp_id", {pattern});
            if (r.rowCount() > 0)
                emp = idOf(r.value(0, 0));
            if (emp == 0) {
                ShowErrorMsg(this, MsgText(105));
                return;
            }
            JumpToEmployee(std::to_string(emp));
        },
        MsgText(jump ? 10 : 11), MsgText(jump ? 12 : 13), "", false);
}

void TEmpList::JumpToEmployee(const std::string& number)
{
    const TCurrencyId emp = numberOf(number);
    if (emp == 0)
        return;
    const db::Variant d = SessionDLookup("Employees", "Dept_ID", "Emp_id=?", {money(emp)});
    const TCurrencyId dept = idOf(d);
    if (dept == 0)
        return;
    if (!selectDept(dept)) {
        ShowErrorMsg(this, MsgText(104));
        return;
    }
    FirmsChange(Firms->selected());
    LoadEmployees(emp);
}

std::vector<TCurrencyId> TEmpList::selectedEmpIds() const
{
    std::vector<TCurrencyId> ids;
    for (int r : G->selectedRows())
        if (r >= 0 && r < static_cast<int>(rowIds_.size()))
            ids.push_back(rowIds_[r]);
    if (ids.empty() && empId_ != 0 && !adding_)
        ids.push_back(empId_);
    return ids;
}

void TEmpList::Menu_Click()
{
    if (empId_ == 0 || adding_)
        return;
    guard("Edit");
    ShowDepSelect([this](int result, TDepSelect& picker) {
        if (result != web::mrOk || closed())
            return;
        const TCurrencyId dept = numberOf(picker.SelectedDeptId);
        if (dept != 0)
            MoveToDept(dept);
    });
}

void TEmpList::MoveToDept(TCurrencyId dept)
{
    guard("Edit");
    const std::vector<TCurrencyId> ids = selectedEmpIds();
    if (ids.empty())
        return;
    const bool ar = IsArabicSession();
    SessionContext& m = CurrentSession();
    try {
        // One statement for all of them: every employee moves, or none does.
        std::string sql = "Update Employees Set Dept_ID = ? Where Emp_id In (";
        db::Params p{money(dept)};
        for (std::size_t i = 0; i < ids.size(); ++i) {
            sql += i == 0 ? "?" : ", ?";
            p.push_back(money(ids[i]));
        }
        sql += ")";
        db::Transaction tx(m.Conn, db::TransactionMode::Immediate);
        m.Conn.execute(sql, p);
        tx.commit();
    } catch (const std::exception& e) {
        AppendLogLine("TEmpList: " + platform::db::logText(e));
        web::showError(txt::MoveFailed.pick(ar) + platform::db::userText(e, ar));
    }
    LoadEmployees();
}

void ShowEmpList()
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TEmpList*>(s.findForm(TEmpList::kFormName)); f && !f->closed()) {
        f->bringToFront();
        return;
    }
    if (!GetScreenPermission(TEmpList::kScreenKey, "Open"))
        return;
    auto* f = s.create<TEmpList>();
    if (!f->closed())
        f->show();
}
