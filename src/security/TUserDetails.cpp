/*
 * Edits one account that belongs to a group and saves it. Load reads the group and, when UserId
 * names an existing user, that user into the controls, and it keeps the screen rights in
 * ScreenPerms. The grid shows ScreenPerms through rows_, and every tick or "All" box changes
 * ScreenPerms first, then rebuilds the rows. The department and employee combos each keep a list
 * of ids (deptIds_, empIds_) beside their items, in the same order. Save validates the input, then
 * writes the secUsers row and the whole secUsersList of the account in one immediate transaction,
 * and closes with OK.
 */
#include "security/TUserDetails.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/ScreenRegistry.h"
#include "common/SessionData.h"
#include "common/detail/SessionAccess.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/ErrorText.h"
#include "platform/db/Transaction.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/Grid.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Label.h"
#include "platform/web/PageControl.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/VectorRowSource.h"
#include "security/AccountNames.h"
#include "security/PasswordHash.h"
#include "security/TDepSelect.h"
#include "security/TUserSecurity.h"
#include "session/SessionContext.h"

#include <cstdlib>

namespace web = platform::web;
namespace db = platform::db;
using platform::web::Text;

namespace {

// Must stay within the width of secUsers.User_name. The edit's length limit and Save's NameLength
// check both use it.
constexpr std::size_t kNameLength = 50; // secUsers.User_name
// Used both as the phone edit's length limit and in Save's length check.
constexpr std::size_t kPhoneLength = 15;
constexpr std::size_t kEmailLength = 128;

namespace txt {
const Text Title{"بيانات مستخدم", "User  details"};
const Text Account{"الحساب", "Account"};
const Text Admin{"صلاحيات الادارة", "Administration Permissions"};
const Text Screens{"صلاحيات الشاشات", "Screens Permissions"};
const Text UserName{"اسم المستخدم :", "User name:"};
const Text Password{"كلمة السر :", "Password :"};
const Text Confirm{"تأكيد :", "Confirm :"};
const Text PasswordHint{"اتركها فارغة لإبقاء كلمة السر الحالية",
                        "Leave empty to keep the current password"};
const Text Phone{"رقم التليفون :", "Phone :"};
const Text Email{"الايميل :", "Email :"};
const Text Group{"المجموعة :", "Group :"};
const Text Employee{"الموظف :", "Employee :"};
const Text Department{"الادارة :", "Department :"};
const Text PickDept{"اختيار...", "Choose..."};
const Text PickDeptHint{"اختيار الادارة من شجرة الادارات", "Choose the department from the tree"};
const Text Expires{"ينتهى فى تاريخ :", "Expires at :"};
const Text ExpiresCheck{"الحساب له تاريخ انتهاء", "The account expires"};
const Text OperateAll{"تشغيل الكل", "Operate All"};
const Text AddAll{"أضافة الكل", "Add All"};
const Text EditAll{"تعديل الكل", "Edit All"};
const Text DeleteAll{"حذف الكل", "Delete All"};
const Text ScreenName{"اسم الشاشة", "Screen Name"};
const Text Operate{"تشغيل", "Operate"};
const Text Add{"اضافة", "Add"};
const Text Edit{"تعديل", "Edit"};
const Text Delete{"حذف", "Delete"};
const Text None{"(بدون)", "(none)"};
const Text NoSaveRight{"ليس لديك الصلاحيات لاداء هذه الوظيفة",
                       "You don't have permission to do this task"};
const Text NoEditRight{"ليس لديك الصلاحية لتنفيذ هذا الامر",
                       "You have no premission to do this task"};
const Text GroupGone{"المجموعة لم تعد موجودة.", "The group no longer exists."};
const Text LongField{"النص المكتوب أطول من المسموح: ", "The text typed is too long: "};
const Text SaveFailed{"تعذر حفظ المستخدم: ", "The user could not be saved: "};
} // namespace txt

// The grid's fields; the flags are "true" or "false", as the check cells read them.
const std::vector<std::string> kRowFields{"Sec_name", "FormName", "CanOperate",
                                          "CanAdd",   "CanEdit",  "CanDelete"};

// The grid's check cells read these two strings, so the flags are stored as text in rows_.
const char* flagText(bool b)
{
    return b ? "true" : "false";
}

// Wraps an id as a currency variant, which is how the employee and department ids are bound in the
// queries and written in Save.
db::Variant money(TCurrencyId v)
{
    return db::Variant(db::Currency::fromInt(v));
}

// A null or empty value gives 0, which is the "(none)" id; otherwise the currency is rounded, so
// 12.0 gives 12.
TCurrencyId idOf(const db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : VarAsCurr(v).roundToInt();
}

} // namespace

// The form is built once for each session and filled again by each Load. The Fx items are the four
// messages that Msg(1) to Msg(4) pick from during Save.
TUserDetails::TUserDetails(web::Session& session) : Form(session, kFormName), Fx("Fx", kFormName)
{
    Fx.LoadItems({{1, "يوجد اختلاف فى كلمة السر", "Password not the same"},
                  {2, "لا يوجد كلمة سر", "Password is empty"},
                  {3, "اسم المستخدم غير صحيح", "Invalid user name"},
                  {4, "اسم المستخدم موجود مسبقا", "User name already exist"}});
    // Sets the caption from the language pair in txt::Title.
    setCaption(txt::Title);
    setWidth(760);
    setHeight(700);

    const kit::OkCancel bar =
        kit::AddOkCancel(this, "btnSave", "btnCancel", kit::texts::Save, Text("اهمال", "Cancel"));
    btnSave = bar.ok;
    btnCancel = bar.cancel;
    btnSave->onClick = [this] { btnSaveClick(); };
    btnCancel->onClick = [this] { close(web::mrCancel); };

    Pages = new web::PageControl(this, "Pages");
    Pages->setAlign(web::Align::Client);

    // The account and its administration flags.
    auto* account = Pages->addPage("tsAccount", txt::Account);
    account->setChildLayout(web::ChildLayout::Flow, 12);
    auto* rows = new kit::FieldRows(account, "rowsAccount");
    rows->setWidth(kit::kWholeLine);
    xUser_name = rows->addEdit("xUser_name", txt::UserName, web::EditMode::Text,
                               static_cast<int>(kNameLength), "lbUser_name");
    // Passwords start empty and are never sent back; any length is allowed.
    xUser_pass =
        rows->addEdit("xUser_pass", txt::Password, web::EditMode::Password, 0, "lbUser_pass");
    xUser_pass->setHint(txt::PasswordHint);
    xpass = rows->addEdit("xpass", txt::Confirm, web::EditMode::Password, 0, "lbpass");
    xPhone = rows->addEdit("xPhone", txt::Phone, web::EditMode::Text,
                           static_cast<int>(kPhoneLength), "lbPhone");
    xEmail = rows->addEdit("xEmail", txt::Email, web::EditMode::Text,
                           static_cast<int>(kEmailLength), "lbEmail");
    // The group's name is data (in the language it was typed in): a read-only field.
    lbgroupName = new web::Edit(rows->addRow(txt::Group, "lbGroup"), "lbgroupName");
    lbgroupName->setAlign(web::Align::Client);
    lbgroupName->setReadOnly(true);
    lbgroupName->setHint(txt::Group);
    cmdbEmp = rows->addCombo("cmdbEmp", txt::Employee, {}, web::ComboStyle::List, "lbEmp");
    auto* deptRow = rows->addRow(txt::Department, "lbDept");
    xDept_id = new web::Button(deptRow, "xDept_id", txt::PickDept);
    xDept_id->setAlign(web::Align::Right);
    xDept_id->setWidth(kit::TextWidth(txt::PickDept) + 32);
    xDept_id->setHint(txt::PickDeptHint);
    xDept_id->onClick = [this] { xDept_idClick(); };
    cmdbDept = new web::ComboBox(deptRow, "cmdbDept");
    cmdbDept->setAlign(web::Align::Client);
    cmdbDept->setHint(txt::Department);
    // Reloads the employee list for the new department and passes the current choice. That
    // employee stays listed because the query also matches its own Emp_id.
    cmdbDept->onChange = [this] { LoadEmployees(chosenEmp()); };
    auto* expRow = rows->addRow(txt::Expires, "lbExpires");
    xUserExpires = new web::CheckBox(expRow, "xUserExpires", txt::ExpiresCheck);
    xUserExpires->setAlign(web::Align::Left);
    xUserExpires->setWidth(kit::TextWidth(txt::ExpiresCheck) + 40);
    // The date can only be picked while the account is marked as expiring. Load applies the same
    // rule to the stored state.
    xUserExpires->onChange = [this] { xExpire_date->setEnabled(xUserExpires->checked()); };
    xExpire_date = new web::DatePicker(expRow, "xExpire_date");
    xExpire_date->setAlign(web::Align::Client);
    xExpire_date->setHint(txt::Expires);

    auto* admin = kit::AddGroup(account, "gbAdmin", txt::Admin);
    admin->setWidth(kit::kWholeLine);
    // Each click on an administration flag goes through flagClicked, which undoes it for a user
    // without the edit right.
    AdminFlags.Add(admin, false, [this](web::CheckBox* c) { flagClicked(c); });

    // The rights on every screen.
    auto* screens = Pages->addPage("tsScreens", txt::Screens);
    auto* all = new web::Panel(screens, "pnlAll");
    all->setAlign(web::Align::Top);
    all->setChildLayout(web::ChildLayout::Flow, 16);
    const auto allBox = [this, all](const char* name, Text caption) {
        auto* c = new web::CheckBox(all, name, std::move(caption));
        c->setWidth(kit::TextWidth(c->captionText()) + 40);
        // The four boxes share one handler, which tells them apart by comparing the pointer
        // against the four members.
        c->onChange = [this, c] { cbOperateAllClick(c); };
        return c;
    };
    cbOperateAll = allBox("cbOperateAll", txt::OperateAll);
    cbAddAll = allBox("cbAddAll", txt::AddAll);
    cbEditAll = allBox("cbEditAll", txt::EditAll);
    cbDeleteAll = allBox("cbDeleteAll", txt::DeleteAll);
    G = new web::Grid(screens, "G");
    G->setAlign(web::Align::Client);
    G->addColumn("FormName", txt::ScreenName, 300);
    // Each right column is at least 80 wide, otherwise caption width + 24. A caption 100 wide
    // gives 124.
    for (const auto& [field, title] : {std::pair{"CanOperate", txt::Operate},
                                       {"CanAdd", txt::Add},
                                       {"CanEdit", txt::Edit},
                                       {"CanDelete", txt::Delete}})
        G->addColumn(field, title, std::max(80, kit::TextWidth(title) + 24),
                     web::ColumnKind::Check);
    G->setReadOnly(false);
    G->setEmptyText(kit::texts::NoRecords);
    // The form owns the row source; the grid only holds a pointer to it.
    rows_ = std::make_unique<web::VectorRowSource>(kRowFields);
    G->setSource(rows_.get());
    G->onCellCheck = [this](int row, const std::string& field, bool value) {
        GCellCheck(row, field, value);
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&Fx});
    // Without a logged-in user the editor closes at once. ShowUserDetailsModal checks closed() and
    // shows nothing.
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

// Detaches the grid from rows_, because rows_, a member, is freed right after this body runs.
TUserDetails::~TUserDetails()
{
    if (G)
        G->setSource(static_cast<web::RowSource*>(nullptr));
}

// Picks the Arabic or English text of item from Fx; ChooseText chooses the one that fits the
// session.
std::string TUserDetails::Msg(int item) const
{
    return ChooseText(Fx.GetStrA(item), Fx.GetStrE(item));
}

// Shows the refusal when the logged-in user lacks CanEditPerm. Callers first undo the change the
// user made.
void TUserDetails::requireEditPerm()
{
    if (!CurrentSession().LoginUserInfo.secUser.CanEditPerm)
        RaiseErrorMsg(txt::NoEditRight.pick(IsArabicSession()), this);
}

// The group's screen rights are loaded first, so a new user starts with them. An existing user's
// own rights replace them further down.
void TUserDetails::Load()
{
    SessionContext& m = CurrentSession();
    TUserSecurity sec(m.Conn);
    std::string accountText, screenText;

    // The group: its name for the label, its screen rights for a new member.
    sec.GetUserInfo(m.Conn, GroupId, accountText, screenText);
    TzSecUserInfo group;
    StrToUserAccount(accountText, group);
    lbgroupName->setText(group.User_name);
    ScreenPerms = StrToScreenRights(screenText, true);

    isNew_ = true;
    int features = Features;
    TCurrencyId dept = DeptId, emp = 0;
    std::string name, phone, email;
    bool expires = false;
    int expireDate = 0;
    // Parent_id > 0 limits the query to users. Rows with Parent_id = 0 are groups, as the group
    // check in Save shows.
    if (UserId != 0) {
        const auto r = m.Conn.query("Select User_name, Phone, Email, Emp_Id, Dept_ID, Features, "
                                    "Expires, Expire_date From secUsers Where User_id = ? And "
                                    "Parent_id > 0",
                                    {UserId});
        if (r.rowCount() > 0) {
            isNew_ = false;
            name = r.value(0, 0).toString();
            phone = r.value(0, 1).toString();
            email = r.value(0, 2).toString();
            emp = idOf(r.value(0, 3));
            dept = idOf(r.value(0, 4));
            // Null columns fall back to 0 or not expiring. Expires counts as set only when it is
            // stored as 1.
            features = r.value(0, 5).isNullOrEmpty() ? 0 : r.value(0, 5).toInt();
            expires = !r.value(0, 6).isNullOrEmpty() && r.value(0, 6).toInt() == 1;
            expireDate = r.value(0, 7).isNullOrEmpty() ? 0 : r.value(0, 7).toInt();
            sec.GetUserInfo(m.Conn, UserId, accountText, screenText);
            ScreenPerms = StrToScreenRights(screenText, true);
        } else {
            // The user was not found, so Save inserts a new user of the group instead of updating.
            UserId = 0; // gone meanwhile: the editor makes a new user of the group
        }
    }
    AccountInfo = {};
    AccountInfo.User_id = UserId;
    AccountInfo.User_name = name;
    AccountInfo.Parent_ID = GroupId;
    AccountInfo.Group_Name = group.User_name;

    xUser_name->setText(name);
    xUser_pass->setText("");
    xpass->setText("");
    xPhone->setText(phone);
    xEmail->setText(email);
    xUserExpires->setChecked(expires);
    // A date that validDate rejects becomes 0. setDate throwing invalid_argument clears the picker
    // instead.
    try {
        xExpire_date->setDate(web::DatePicker::validDate(expireDate) ? expireDate : 0);
    } catch (const std::invalid_argument&) {
        xExpire_date->clear(); // a stored value that is no date
    }
    xExpire_date->setEnabled(expires);
    LoadDepartments(dept);
    // A new user starts with "(none)" as employee. An existing one gets its stored employee, even
    // if it is outside the chosen department.
    LoadEmployees(isNew_ ? 0 : emp);
    AdminFlags.Show(features);
    FillScreenRights();
    // The "All" boxes start unticked each time, whatever the rights are.
    for (web::CheckBox* c : {cbOperateAll, cbAddAll, cbEditAll, cbDeleteAll})
        c->setChecked(false);
    Pages->setActivePageIndex(0);
    xUser_name->setFocus();
}

// Fills the combo with "(none)" at index 0 (id 0) and then one "id: name" item per department. A
// blank name in the session's language falls back to the other one. deptIds_ holds the ids in the
// same order as the items.
void TUserDetails::LoadDepartments(TCurrencyId selected)
{
    const bool ar = IsArabicSession();
    std::vector<std::string> items{txt::None.pick(ar)};
    deptIds_ = {0};
    try {
        const auto r = CurrentSession().Conn.query(
            "Select Dept_id, Name_a, Name_e From department Order By Dept_Code, Dept_id");
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            deptIds_.push_back(idOf(r.value(i, 0)));
            std::string n = r.value(i, ar ? 1 : 2).toString();
            if (Trim(n).empty())
                n = r.value(i, ar ? 2 : 1).toString();
            items.push_back(std::to_string(deptIds_.back()) + ": " + n);
        }
    } catch (const std::exception& e) {
        // On a query failure only "(none)" and the rows read before the error stay in the list.
        web::showException(e); // the list stays short; the editor goes on
    }
    cmdbDept->setItems(items);
    // Chooses the item whose id matches. With deptIds_ = {0, 5, 9} and selected 9 the index is 2;
    // an id that is not listed gives 0, "(none)".
    int index = 0;
    for (std::size_t i = 0; i < deptIds_.size(); ++i)
        if (deptIds_[i] == selected)
            index = static_cast<int>(i);
    cmdbDept->setItemIndex(index);
}

// Works like LoadDepartments, but for employees.
void TUserDetails::LoadEmployees(TCurrencyId selected)
{
    // The employees of the chosen department, and the account's own employee wherever it is.
    const bool ar = IsArabicSession();
    std::vector<std::string> items{txt::None.pick(ar)};
    empIds_ = {0};
    try {
        const auto r = CurrentSession().Conn.query(
            "Select Emp_id, Name_a, Name_e From Employees Where Dept_ID = ? Or Emp_id = ? "
            "Order By Emp_id",
            {money(chosenDept()), money(selected)});
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            empIds_.push_back(idOf(r.value(i, 0)));
            std::string n = r.value(i, ar ? 1 : 2).toString();
            if (Trim(n).empty())
                n = r.value(i, ar ? 2 : 1).toString();
            items.push_back(std::to_string(empIds_.back()) + ": " + n);
        }
    } catch (const std::exception& e) {
        web::showException(e);
    }
    cmdbEmp->setItems(items);
    int index = 0;
    for (std::size_t i = 0; i < empIds_.size(); ++i)
        if (empIds_[i] == selected)
            index = static_cast<int>(i);
    cmdbEmp->setItemIndex(index);
}

// A missing or out-of-range index, such as -1 with nothing chosen, gives 0.
TCurrencyId TUserDetails::chosenDept() const
{
    const int i = cmdbDept->itemIndex();
    return i >= 0 && i < static_cast<int>(deptIds_.size()) ? deptIds_[i] : 0;
}

TCurrencyId TUserDetails::chosenEmp() const
{
    const int i = cmdbEmp->itemIndex();
    return i >= 0 && i < static_cast<int>(empIds_.size()) ? empIds_[i] : 0;
}

void TUserDetails::xDept_idClick()
{
    // The picker answers later through this callback. Nothing happens if it was not closed with OK
    // or if the editor has closed meanwhile.
    ShowDepSelect([this](int result, TDepSelect& picker) {
        if (result != web::mrOk || closed())
            return;
        // A text that is not a number gives 0 from atoll, and so does "(none)"; both leave the
        // department as it was.
        const TCurrencyId id = std::atoll(picker.SelectedDeptId.c_str());
        if (id == 0)
            return;
        LoadDepartments(id);
        // The department list is rebuilt first, so the employee query filters by the newly chosen
        // department.
        LoadEmployees(chosenEmp());
    });
}

// The check box has already changed in the browser, so a user without the right gets it flipped
// back before the refusal.
void TUserDetails::flagClicked(web::CheckBox* box)
{
    if (CurrentSession().LoginUserInfo.secUser.CanEditPerm)
        return;
    box->setChecked(!box->checked());
    requireEditPerm();
}

void TUserDetails::FillScreenRights()
{
    // No stored rights: every registered screen with all four, as the login gives them.
    if (ScreenPerms.empty())
        for (const TScreen_List& s : ScreenList()) {
            TzSecUsersFormPreviliges p;
            p.ScreenKey = s.Key;
            p.ScreenNameA = s.ScreenNameA;
            p.ScreenNameE = s.ScreenNameE;
            p.CanOperate = p.CanAdd = p.CanEdit = p.CanDel = true;
            ScreenPerms.push_back(std::move(p));
        }
    showScreenRows();
    G->refresh();
}

// Rebuilds every row from ScreenPerms in its order, so grid row i is always ScreenPerms[i].
// GCellCheck relies on this.
void TUserDetails::showScreenRows()
{
    const bool ar = IsArabicSession();
    rows_->clear();
    for (const auto& p : ScreenPerms) {
        std::string name = ar ? p.ScreenNameA : p.ScreenNameE;
        if (Trim(name).empty())
            name = p.ScreenKey; // a key no longer registered keeps its key as its name
        rows_->addRow({p.ScreenKey, name, flagText(p.CanOperate), flagText(p.CanAdd),
                       flagText(p.CanEdit), flagText(p.CanDel)});
    }
}

void TUserDetails::GCellCheck(int row, const std::string& field, bool value)
{
    // Ticks on rows that are not in ScreenPerms are ignored.
    if (row < 0 || row >= static_cast<int>(ScreenPerms.size()))
        return;
    if (!CurrentSession().LoginUserInfo.secUser.CanEditPerm) {
        G->refresh(); // the box the user ticked shows its stored state again
        requireEditPerm();
    }
    // Maps the grid's field name to the matching flag. An unknown field returns before the rows
    // are rebuilt.
    TzSecUsersFormPreviliges& p = ScreenPerms[row];
    if (field == "CanOperate")
        p.CanOperate = value;
    else if (field == "CanAdd")
        p.CanAdd = value;
    else if (field == "CanEdit")
        p.CanEdit = value;
    else if (field == "CanDelete")
        p.CanDel = value;
    else
        return;
    // No refresh is needed here, unlike after an "All" box, because the browser already shows the
    // tick.
    showScreenRows(); // the browser already shows the tick
}

// Sets one right on every screen to the box's new state and then redraws the grid. Without the
// edit right the box is flipped back first.
void TUserDetails::cbOperateAllClick(web::CheckBox* box)
{
    if (!CurrentSession().LoginUserInfo.secUser.CanEditPerm) {
        box->setChecked(!box->checked());
        requireEditPerm();
    }
    const bool v = box->checked();
    for (auto& p : ScreenPerms) {
        if (box == cbOperateAll)
            p.CanOperate = v;
        else if (box == cbAddAll)
            p.CanAdd = v;
        else if (box == cbEditAll)
            p.CanEdit = v;
        else if (box == cbDeleteAll)
            p.CanDel = v;
    }
    showScreenRows();
    G->refresh();
}

// Checks run in this order: edit right, name, bar character, password, confirmation, field
// lengths, name uniqueness. Then everything is written in one transaction.
void TUserDetails::btnSaveClick()
{
    SessionContext& m = CurrentSession();
    const bool ar = IsArabicSession();
    if (!m.LoginUserInfo.secUser.CanEditPerm)
        RaiseErrorMsg(txt::NoSaveRight.pick(ar), this);
    const std::string name = xUser_name->text();
    // The name must not be blank and must fit the column. NameLength, not byte size, is compared
    // against 50.
    if (Trim(name).empty() || NameLength(name) > kNameLength)
        RaiseErrorMsg(Msg(3), this);
    if (NameHasBar(name))
        RaiseErrorMsg(NameHasBarText.pick(ar), this);
    const std::string pass = xUser_pass->text();
    // An empty password on an existing user keeps the stored one; a new user needs one.
    if (isNew_ && pass.empty())
        RaiseErrorMsg(Msg(2), this);
    // This catches a password typed without confirmation: "abc" against "" gives Msg(1). Both
    // fields empty on an existing user pass.
    if (pass != xpass->text())
        RaiseErrorMsg(Msg(1), this);
    const std::string phone = xPhone->text(), email = xEmail->text();
    if (NameLength(phone) > kPhoneLength)
        RaiseErrorMsg(txt::LongField.pick(ar) + txt::Phone.pick(ar), this);
    if (NameLength(email) > kEmailLength)
        RaiseErrorMsg(txt::LongField.pick(ar) + txt::Email.pick(ar), this);
    TUserSecurity sec(m.Conn);
    // The user's own id is passed so an existing user can keep its own name. A new user passes 0.
    if (!sec.IsUserNameValid(m.Conn, isNew_ ? 0 : UserId, name))
        RaiseErrorMsg(Msg(4), this);

    TzSecUserInfo flags;
    // Packs the six administration flags into the feature mask stored in secUsers.Features.
    flags.secUser = AdminFlags.Flags();
    int features = 0;
    GetUserFeatureBits(flags, features);
    const bool expires = xUserExpires->checked();
    const int expireDate = expires ? xExpire_date->date() : 0;
    const TCurrencyId dept = chosenDept(), emp = chosenEmp();

    int id = UserId;
    try {
        // Hashing takes a while: done before the write lock is taken.
        const std::string hash = pass.empty() ? std::string() : HashPassword(pass);
        // Immediate mode takes the write lock at once. The group check, the key and all writes
        // then see one state of the database.
        db::Transaction tx(m.Conn, db::TransactionMode::Immediate);
        // The group may have been deleted since Load; the save is then refused before anything is
        // written.
        if (m.Conn
                .scalar("Select Count(*) From secUsers Where User_id = ? And Parent_id = 0",
                        {GroupId})
                .toInt64() == 0)
            RaiseErrorMsg(txt::GroupGone.pick(ar), this);
        // The eight values in the order of the columns after User_pass in the insert, and of the
        // Set list in the update.
        const db::Params values{name,        phone,    email,           money(emp),
                                money(dept), features, expires ? 1 : 0, expireDate};
        if (isNew_) {
            // The key is taken inside this write transaction.
            id = m.Conn
                     .InsertWithNextID("secUsers", "User_ID",
                                       [&](const db::Variant& key) {
                                           // Key, group and hash come first, then the eight
                                           // values: 11 placeholders in all. Expired is always
                                           // written as 0 for a new account.
                                           db::Params p{key, GroupId, hash};
                                           p.insert(p.end(), values.begin(), values.end());
                                           m.Conn.execute(
                                               "Insert Into secUsers (User_id, Parent_id, "
                                               "User_pass, User_name, Phone, Email, Emp_Id, "
                                               "Dept_ID, Features, Expires, Expire_date, "
                                               "Expired) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                               "?, 0)",
                                               p);
                                       })
                     .toInt();
        } else {
            // Appends the id for the Where clause: 9 parameters. The password column is written
            // only when a new one was typed.
            db::Params p = values;
            p.push_back(id);
            m.Conn.execute("Update secUsers Set User_name = ?, Phone = ?, Email = ?, Emp_Id = ?, "
                           "Dept_ID = ?, Features = ?, Expires = ?, Expire_date = ? "
                           "Where User_id = ?",
                           p);
            if (!hash.empty())
                m.Conn.execute("Update secUsers Set User_pass = ? Where User_id = ?", {hash, id});
        }
        // The rights are replaced as a whole: the old rows are deleted, then one row per
        // ScreenPerms entry is written with Sec_ID 1, 2, 3… in grid order.
        m.Conn.execute("Delete From secUsersList Where User_id = ?", {id});
        int secId = 0;
        for (const auto& r : ScreenPerms)
            m.Conn.execute("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) "
                           "Values (?, ?, ?, ?)",
                           {id, ++secId, r.ScreenKey, ScreenRightBits(r)});
        tx.commit();
    } catch (const web::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The full error goes to the log; the user sees a message in the session's language.
        AppendLogLine("TUserDetails: " + platform::db::logText(e));
        RaiseErrorMsg(txt::SaveFailed.pick(ar) + platform::db::userText(e, ar), this);
    }
    // After the commit, UserId holds the saved id, including a new one, so the callback can read
    // it. The password fields are cleared.
    UserId = id;
    isNew_ = false;
    xUser_pass->setText("");
    xpass->setText("");
    close(web::mrOk);
}

namespace {

// Returns the session's open editor, or creates one when there is none or the one found has
// closed.
TUserDetails& UserDetails()
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TUserDetails*>(s.findForm(TUserDetails::kFormName));
        f && !f->closed())
        return *f;
    return *s.create<TUserDetails>();
}

} // namespace

void ShowUserDetailsModal(std::function<void(int, TUserDetails&)> Callback, int UserId, int GroupId,
                          int Features, TCurrencyId DeptId, TCurrencyId EmpId)
{
    // Without the screen's "Open" right nothing is shown and the callback is never called.
    if (!GetScreenPermission(TUserDetails::kScreenKey, "Open"))
        return;
    TUserDetails& f = UserDetails();
    if (f.closed())
        return; // nobody logged in: the editor closed itself
    // These values must be set before Load, which reads them.
    f.UserId = UserId;
    f.GroupId = GroupId;
    f.Features = Features;
    f.DeptId = DeptId;
    f.EmpId = EmpId;
    f.Load();
    TUserDetails* fp = &f;
    // The callback gets the editor by pointer, so it sees the saved UserId after OK.
    f.showModal([fp, cb = std::move(Callback)](int result) {
        if (cb)
            cb(result, *fp);
    });
}

// Shows the editor without a callback; the modal result is ignored.
void ShowUserDetails(int UserId, int GroupId, int Features, TCurrencyId DeptId, TCurrencyId EmpId)
{
    ShowUserDetailsModal({}, UserId, GroupId, Features, DeptId, EmpId);
}
