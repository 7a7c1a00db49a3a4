// The employee screen driven headless on both engines: add, edit and delete with and without
// the rights; the refusals (numbers, names, "|", a delete while accounts or correspondence
// refer to the employee); passwords kept only as hashes with login off by default; found by an
// Arabic name pattern and selected by number with typed text bound, never spliced; and moved
// between departments in one statement.
#include "AdminScreenTest.h"
#include "library/Tx11AdoConnection.h"
#include "security/PasswordHash.h"
#include "security/TEmpList.h"
#include "security/TUserSecurity.h"

#include <gtest/gtest.h>

namespace {

const std::string E = "EmpList.";

class EmpListTest : public AdminScreenTest {
protected:
    void SetUp() override
    {
        AdminScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        account(1, 0, "Admins");
        account(2, 1, "admin");
        dbc->execute("Insert Into department (Dept_id, Parent_id, Dept_Code, Name_a, Name_e) "
                     "Values (7, 0, '07', 'المالية', 'Finance'), (8, 0, '08', 'الموارد', "
                     "'People')");
        dbc->execute("Insert Into Employees (Emp_id, Dept_ID, Name_a, Name_e, AllowLogin) Values "
                     "(10, 7, 'سالم', 'Salem', 0), (11, 7, 'سامي', 'Sami', 0), "
                     "(12, 7, 'خالد', 'Khaled', 0), (20, 8, 'سارة', 'Sara', 0)");
        login(2, 63);
    }
    void open()
    {
        h.run([] { ShowEmpList(); });
    }
    void click(const std::string& b) { h.driver->click(E + b); }
    // Types into the ask-for box that Select or Find opened and presses OK.
    void ask(const std::string& button, const std::string& typed)
    {
        click(button);
        ASSERT_TRUE(shown("UniFormAskFor"));
        h.driver->type("UniFormAskFor.F1", typed);
        h.driver->click("UniFormAskFor.btnOk");
    }
    std::vector<std::string> listed()
    {
        std::vector<std::string> ids;
        for (const auto& r : h.driver->gridRows(E + "G", 0, 100))
            ids.push_back(r[0]);
        return ids;
    }
    std::string shownNumber() const { return h.driver->text(E + "xEmp_id"); }
};

TEST_P(EmpListTest, AddEditAndDeleteAnEmployee)
{
    open();
    ASSERT_TRUE(shown("EmpList"));
    EXPECT_EQ(h.driver->selectedNode(E + "Firms"), "7:Finance");
    EXPECT_EQ(listed(), (std::vector<std::string>{"10", "11", "12"}));
    EXPECT_EQ(h.driver->text(E + "xName_a"), "سالم");

    click("btn_Add_db1");
    EXPECT_EQ(shownNumber(), "21"); // the largest number plus one
    EXPECT_FALSE(h.driver->checked(E + "chkAllowLogin"));
    h.driver->type(E + "xName_a", "منى");
    click("btn_Save_db1");
    EXPECT_EQ(box(), "");
    const auto r = dbc->query("Select Dept_ID, Name_a, Name_e, Badge, AllowLogin, Password, "
                              "IsManager From Employees Where Emp_id = 21");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, 0).toInt64(), 7);
    EXPECT_EQ(r.value(0, 1).toString(), "منى");
    EXPECT_EQ(r.value(0, 2).toString(), "منى"); // the Arabic name stands for the English one
    EXPECT_EQ(r.value(0, 3).toString(), "21");
    EXPECT_EQ(r.value(0, 4).toInt(), 0) << "login stays off until an administrator allows it";
    EXPECT_TRUE(r.value(0, 5).isNullOrEmpty()) << "no default password";
    EXPECT_EQ(shownNumber(), "21");

    h.driver->type(E + "xName_a", "منى علي");
    click("btn_Save_db1");
    EXPECT_EQ(box(), "");
    EXPECT_EQ(text("Select Name_a From Employees Where Emp_id = 21"), "منى علي");

    click("btn_Del_db1");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text, "Employee will be deleted");
    EXPECT_EQ(h.driver->dialog().defaultResult, platform::web::mrNo);
    h.driver->answer(platform::web::mrNo);
    EXPECT_EQ(count("Employees", "Emp_id = 21"), 1);
    click("btn_Del_db1");
    h.driver->answer(platform::web::mrYes);
    EXPECT_EQ(count("Employees", "Emp_id = 21"), 0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"10", "11", "12"}));
}

TEST_P(EmpListTest, RefusalsInBothLanguages)
{
    struct Case {
        bool add;
        std::string number, name, english, arabic;
    };
    const std::vector<Case> cases = {
        {true, "10", "x", "Duplicate Badge id not allowed", "لا يمكن تكرار رقم البطاقة"},
        {false, "11", "سالم", "Duplicate Badge id not allowed", "لا يمكن تكرار رقم البطاقة"},
        {true, "0", "x", "Incorrect employee no.", "رقم الموظف غير صحيح"},
        {true, "", "x", "Incorrect employee no.", "رقم الموظف غير صحيح"},
        {true, "30", "  ", "Incorrect employee name.", "اسم الموظف غير صحيح."},
        {false, "10", "a|b", "A name may not contain the character \"|\".",
         "لا يمكن أن يحتوي الاسم على الرمز \"|\"."},
    };
    for (bool arabic : {false, true}) {
        login(2, 63, {}, arabic);
        open();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.number + "/" + c.name + (arabic ? " ar" : " en"));
            if (c.add)
                click("btn_Add_db1");
            h.driver->type(E + "xEmp_id", c.number);
            h.driver->type(E + "xName_a", c.name);
            click("btn_Save_db1");
            EXPECT_EQ(box(), arabic ? c.arabic : c.english);
            click("btn_Cancel_db1");
        }
        click("btn_Close");
    }
    EXPECT_EQ(count("Employees"), 4);
    EXPECT_EQ(text("Select Name_a From Employees Where Emp_id = 10"), "سالم");
}

TEST_P(EmpListTest, DeleteIsRefusedWhileAnAccountOrCorrespondenceRefersToTheEmployee)
{
    dbc->execute("Update secUsers Set Emp_Id = 10 Where User_id = 2");
    dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Emp_id) Values (5, 11)");
    for (bool arabic : {false, true}) {
        login(2, 63, {}, arabic);
        open();
        for (const char* number : {"10", "11"}) {
            SCOPED_TRACE(number);
            ask("btn_Jump", number);
            ASSERT_EQ(shownNumber(), number);
            click("btn_Del_db1");
            EXPECT_EQ(box(), arabic ? "لا يمكن حذف هذا الموظف أو تغيير رقمه: يرتبط به حساب "
                                      "مستخدم أو معاملات."
                                    : "This employee cannot be deleted or renumbered: a user "
                                      "account or correspondence refers to it.");
        }
        click("btn_Close");
    }
    EXPECT_EQ(count("Employees"), 4);
}

TEST_P(EmpListTest, ClassValuesFollowARenumberAndGoWithADelete)
{
    dbc->execute("Insert Into QuarrimelInfo (Emp_ID, Field_id, Field_data) Values (10, 1, 'a'), "
                 "(11, 1, 'b')");
    open();
    h.driver->type(E + "xEmp_id", "15");
    click("btn_Save_db1");
    EXPECT_EQ(box(), "");
    EXPECT_EQ(text("Select Field_data From QuarrimelInfo Where Emp_ID = 15"), "a");
    EXPECT_EQ(count("QuarrimelInfo", "Emp_ID = 10"), 0);

    click("btn_Del_db1");
    h.driver->answer(platform::web::mrYes);
    EXPECT_EQ(count("Employees", "Emp_id = 15"), 0);
    // A later employee given the number starts without the old one's values.
    EXPECT_EQ(count("QuarrimelInfo", "Emp_ID = 15"), 0);
    EXPECT_EQ(count("QuarrimelInfo", "Emp_ID = 11"), 1);

    // A number an account refers to is not changed under it.
    dbc->execute("Update secUsers Set Emp_Id = 11 Where User_id = 2");
    ask("btn_Jump", "11");
    h.driver->type(E + "xEmp_id", "16");
    click("btn_Save_db1");
    EXPECT_EQ(box(), "This employee cannot be deleted or renumbered: a user account or "
                     "correspondence refers to it.");
    EXPECT_EQ(count("Employees", "Emp_id = 11"), 1);
}

TEST_P(EmpListTest, MissingRightsRefuseEachCommand)
{
    struct Case {
        TzSecUsersFormPreviliges right;
        const char* button;
    };
    const std::vector<Case> cases = {
        {{"Emp_List", "", "", true, false, true, true}, "btn_Add_db1"},
        {{"Emp_List", "", "", true, true, false, true}, "btn_Save_db1"},
        {{"Emp_List", "", "", true, true, true, false}, "btn_Del_db1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        login(2, 63, {c.right});
        open();
        h.driver->type(E + "xName_a", "changed");
        click(c.button);
        EXPECT_EQ(box(), "You do not have permission to do this task");
        click("btn_Close");
    }
    EXPECT_EQ(count("Employees"), 4);
    EXPECT_EQ(text("Select Name_a From Employees Where Emp_id = 10"), "سالم");

    login(2, 63, {{"Emp_List", "", "", false, true, true, true}});
    open();
    EXPECT_FALSE(shown("EmpList"));
}

TEST_P(EmpListTest, PasswordsAreHashedAndLoginNeedsOne)
{
    open();
    h.driver->setChecked(E + "chkAllowLogin", true);
    click("btn_Save_db1");
    EXPECT_EQ(box(), "An employee allowed to log in needs a password.");
    h.driver->type(E + "xPassword", "emp-pass-10");
    click("btn_Save_db1");
    EXPECT_EQ(box(), "");
    const std::string stored = text("Select Password From Employees Where Emp_id = 10");
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_EQ(h.driver->text(E + "xPassword"), "");

    // A save without a typed password keeps the stored one.
    h.driver->type(E + "xEmail", "salem@example.test");
    click("btn_Save_db1");
    EXPECT_EQ(box(), "");
    EXPECT_EQ(text("Select Password From Employees Where Emp_id = 10"), stored);

    TUserSecurity sec(*dbc);
    bool manager = false;
    int group = 0;
    TCurrencyId dept = 0;
    std::string cri;
    EXPECT_TRUE(sec.Login_Employee(*dbc, "10", "emp-pass-10", manager, group, dept, cri));
    EXPECT_FALSE(sec.Login_Employee(*dbc, "11", "11000", manager, group, dept, cri));
}

TEST_P(EmpListTest, FindByArabicPatternAndSelectByNumberBindWhatWasTyped)
{
    open();
    ask("btn_Find", "سار*");
    EXPECT_EQ(h.driver->selectedNode(E + "Firms"), "8:People");
    EXPECT_EQ(shownNumber(), "20");
    ask("btn_Find", "*مي");
    EXPECT_EQ(h.driver->selectedNode(E + "Firms"), "7:Finance");
    EXPECT_EQ(shownNumber(), "11");

    for (const char* typed : {"x' Or '1'='1", "%' --", "لا أحد"}) {
        SCOPED_TRACE(typed);
        ask("btn_Find", typed);
        EXPECT_EQ(box(), "Employee name doesn't exist.");
        EXPECT_EQ(shownNumber(), "11");
    }

    ask("btn_Jump", "12");
    EXPECT_EQ(shownNumber(), "12");
    for (const char* typed : {"999", "10 Or 1=1", "20)"}) {
        SCOPED_TRACE(typed);
        ask("btn_Jump", typed);
        EXPECT_EQ(box(), "");
        EXPECT_EQ(shownNumber(), "12"); // nothing happens
    }
    EXPECT_EQ(count("Employees"), 4);
}

TEST_P(EmpListTest, MovingSelectedEmployeesIsOneStatement)
{
    open();
    h.driver->selectRows(E + "G", 0, {0, 2});
    h.driver->menu(E + "Menu", "M100");
    ASSERT_TRUE(shown("DepSelect"));
    h.driver->selectNode("DepSelect.Firms", "8:People");
    h.driver->click("DepSelect.btn_Ok");
    EXPECT_EQ(box(), "");
    EXPECT_EQ(listed(), std::vector<std::string>{"11"});
    EXPECT_EQ(count("Employees", "Dept_ID = 8"), 3);
    EXPECT_EQ(count("Employees", "Dept_ID = 8 And Emp_id In (10, 12, 20)"), 3);

    // Without the edit right nobody moves.
    login(2, 63, {{"Emp_List", "", "", true, true, false, true}});
    h.driver->menu(E + "Menu", "M100");
    EXPECT_EQ(box(), "You do not have permission to do this task");
    EXPECT_EQ(count("Employees", "Dept_ID = 7"), 1);
}

QM_DB_TEST_SUITE(EmpListTest);

} // namespace
