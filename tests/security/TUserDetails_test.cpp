// The user editor driven headless on both engines: a new user of a group without screen rows
// (every registered screen), stored with a password hash that logs in; an edit saved without
// touching the password keeps the login; long passphrases; refused entries in both languages;
// missing rights; the "All" boxes; and a save the database refuses, which changes nothing.
#include "AdminScreenTest.h"
#include "common/ScreenRegistry.h"
#include "security/PasswordHash.h"
#include "security/TUserDetails.h"
#include "security/TUserSecurity.h"

#include <gtest/gtest.h>

namespace {

const std::string U = "UserDetails.";

class UserDetailsTest : public AdminScreenTest {
protected:
    void SetUp() override
    {
        AdminScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        account(1, 0, "Admins");
        account(2, 1, "admin");
        account(3, 0, "Staff", 5);
        account(4, 3, "clerk", 5, HashPassword("clerk-pass"));
        dbc->execute("Insert Into department (Dept_id, Parent_id, Dept_Code, Name_a, Name_e) "
                     "Values (7, 0, '07', 'المالية', 'Finance')");
        dbc->execute("Insert Into Employees (Emp_id, Dept_ID, Name_a, Name_e) Values "
                     "(11, 7, 'سالم', 'Salem')");
        login(2, 63);
    }
    void open(int userId, int groupId, int features = 0, TCurrencyId dept = 0)
    {
        result = 0;
        savedId = -1;
        h.run([&] {
            ShowUserDetailsModal(
                [this](int r, TUserDetails& f) {
                    result = r;
                    savedId = f.UserId;
                },
                userId, groupId, features, dept, 0);
        });
    }
    void fill(const std::string& name, const std::string& pass, const std::string& confirm)
    {
        h.driver->type(U + "xUser_name", name);
        h.driver->type(U + "xUser_pass", pass);
        h.driver->type(U + "xpass", confirm);
    }
    std::string save()
    {
        h.driver->click(U + "btnSave");
        return box();
    }
    void cell(int row, const char* field, bool value)
    {
        boost::json::object a;
        a["row"] = row;
        a["field"] = field;
        a["value"] = value;
        h.driver->send(h.driver->idOf(U + "G"), "check", a);
    }
    bool logsIn(const std::string& name, const std::string& pass)
    {
        TUserSecurity sec(*dbc);
        return sec.IsAccountValid(*dbc, name, pass);
    }
    int result = 0;
    int savedId = -1;
};

TEST_P(UserDetailsTest, NewUserGetsEveryScreenAndAPasswordHashThatLogsIn)
{
    open(0, 3, 5, 7);
    ASSERT_TRUE(shown("UserDetails"));
    EXPECT_EQ(h.driver->text(U + "lbgroupName"), "Staff");
    EXPECT_EQ(h.driver->text(U + "xUser_pass"), "");
    EXPECT_EQ(h.driver->text(U + "cmdbDept"), "7: Finance");
    EXPECT_EQ(h.driver->items(U + "cmdbEmp"), (std::vector<std::string>{"(none)", "11: Salem"}));
    // The group has no screen rows: every registered screen, every right.
    const int screens = static_cast<int>(ScreenList().size());
    ASSERT_EQ(h.driver->gridTotal(U + "G"), screens);
    EXPECT_EQ(h.driver->gridRows(U + "G", 0, 1)[0][0], ScreenList()[0].ScreenNameE);
    EXPECT_EQ(
        (std::vector<bool>{h.driver->checked(U + "xGGAdd"), h.driver->checked(U + "xGAddUser")}),
        (std::vector<bool>{true, true})); // Features 5 of the group

    h.driver->selectText(U + "cmdbEmp", "11: Salem");
    cell(0, "CanDelete", false);
    const std::string phrase = "a long passphrase | with symbols, well past fifteen characters";
    fill("O'Hara", phrase, phrase);
    h.driver->type(U + "xPhone", "0123");
    EXPECT_EQ(save(), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(savedId, 5);
    const auto r = dbc->query("Select Parent_id, User_name, User_pass, Features, Dept_ID, "
                              "Emp_Id, Phone From secUsers Where User_id = 5");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, 0).toInt(), 3);
    EXPECT_EQ(r.value(0, 1).toString(), "O'Hara");
    EXPECT_TRUE(IsPasswordHash(r.value(0, 2).toString()));
    EXPECT_EQ(r.value(0, 3).toInt(), 5);
    EXPECT_EQ(r.value(0, 4).toInt64(), 7);
    EXPECT_EQ(r.value(0, 5).toInt64(), 11);
    EXPECT_EQ(r.value(0, 6).toString(), "0123");
    EXPECT_EQ(count("secUsersList", "User_id = 5"), screens);
    EXPECT_EQ(text("Select Features From secUsersList Where User_id = 5 And Sec_ID = 1"), "7");
    EXPECT_TRUE(logsIn("O'Hara", phrase));
}

TEST_P(UserDetailsTest, SavingWithoutChangesKeepsThePasswordAndTheLogin)
{
    dbc->execute("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values "
                 "(4, 1, 'Emp_List', 3), (4, 2, 'Dep_Tree', 15)");
    const std::string stored = text("Select User_pass From secUsers Where User_id = 4");
    open(4, 3);
    ASSERT_TRUE(shown("UserDetails"));
    // Nothing of the stored password reaches the browser.
    EXPECT_EQ(h.driver->text(U + "xUser_pass"), "");
    EXPECT_EQ(h.driver->text(U + "xpass"), "");
    EXPECT_EQ(h.driver->text(U + "xUser_name"), "clerk");
    ASSERT_EQ(h.driver->gridTotal(U + "G"), 2); // the user's own rows
    EXPECT_EQ(save(), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(text("Select User_pass From secUsers Where User_id = 4"), stored);
    EXPECT_TRUE(logsIn("clerk", "clerk-pass"));
    EXPECT_EQ(text("Select Features From secUsersList Where User_id = 4 And Sec_ID = 1"), "3");

    // A new password replaces it; the old one no longer logs in.
    open(4, 3);
    fill("clerk", "new-pass-1", "new-pass-1");
    EXPECT_EQ(save(), "");
    EXPECT_TRUE(logsIn("clerk", "new-pass-1"));
    EXPECT_FALSE(logsIn("clerk", "clerk-pass"));
}

TEST_P(UserDetailsTest, RefusedEntriesInBothLanguagesKeepTheEditorOpen)
{
    struct Case {
        int user;
        std::string name, pass, confirm, english, arabic;
    };
    const std::vector<Case> cases = {
        {0, "new", "", "", "Password is empty", "لا يوجد كلمة سر"},
        {0, "new", "Secret", "secret", "Password not the same", "يوجد اختلاف فى كلمة السر"},
        {4, "clerk", "x", "", "Password not the same", "يوجد اختلاف فى كلمة السر"},
        {0, "Staff", "p", "p", "User name already exist", "اسم المستخدم موجود مسبقا"},
        {4, "admin", "", "", "User name already exist", "اسم المستخدم موجود مسبقا"},
        {0, "  ", "p", "p", "Invalid user name", "اسم المستخدم غير صحيح"},
        {4, "a|b", "", "", "A name may not contain the character \"|\".",
         "لا يمكن أن يحتوي الاسم على الرمز \"|\"."},
    };
    for (bool arabic : {false, true}) {
        login(2, 63, {}, arabic);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + "/" + c.pass + (arabic ? " ar" : " en"));
            open(c.user, 3);
            fill(c.name, c.pass, c.confirm);
            EXPECT_EQ(save(), arabic ? c.arabic : c.english);
            EXPECT_TRUE(shown("UserDetails"));
            EXPECT_EQ(result, 0);
            h.driver->click(U + "btnCancel");
        }
    }
    EXPECT_EQ(count("secUsers"), 4);
    EXPECT_EQ(text("Select User_name From secUsers Where User_id = 4"), "clerk");
}

TEST_P(UserDetailsTest, MissingRightsRefuseAndStoreNothing)
{
    login(2, 63, {{"User_Details", "", "", false, true, true, true}});
    open(4, 3);
    EXPECT_FALSE(shown("UserDetails"));

    login(2, 63 - 16); // no "Edit permissions"
    open(4, 3);
    ASSERT_TRUE(shown("UserDetails"));
    h.driver->setChecked(U + "xGGAdd", false);
    EXPECT_EQ(box(), "You have no premission to do this task");
    EXPECT_TRUE(h.driver->checked(U + "xGGAdd"));
    cell(0, "CanOperate", false);
    EXPECT_EQ(box(), "You have no premission to do this task");
    h.driver->setChecked(U + "cbAddAll", true);
    EXPECT_EQ(box(), "You have no premission to do this task");
    EXPECT_FALSE(h.driver->checked(U + "cbAddAll"));
    fill("renamed", "", "");
    EXPECT_EQ(save(), "You don't have permission to do this task");
    EXPECT_EQ(text("Select User_name From secUsers Where User_id = 4"), "clerk");
    EXPECT_EQ(count("secUsersList"), 0);
}

TEST_P(UserDetailsTest, AllBoxesSetOneRightOfEveryScreen)
{
    dbc->execute("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values "
                 "(4, 1, 'Emp_List', 15), (4, 2, 'Dep_Tree', 1), (4, 3, 'Gone_Screen', 15)");
    open(4, 3);
    EXPECT_EQ(h.driver->gridRows(U + "G", 2, 1)[0][0], "Gone_Screen"); // no longer registered
    h.driver->setChecked(U + "cbAddAll", true);
    h.driver->setChecked(U + "cbDeleteAll", true);
    h.driver->setChecked(U + "cbDeleteAll", false);
    EXPECT_EQ(save(), "");
    const auto r =
        dbc->query("Select Features From secUsersList Where User_id = 4 Order By Sec_ID");
    ASSERT_EQ(r.rowCount(), 3u);
    EXPECT_EQ(r.value(0, 0).toInt(), 1 + 2 + 4);
    EXPECT_EQ(r.value(1, 0).toInt(), 1 + 2);
    EXPECT_EQ(r.value(2, 0).toInt(), 1 + 2 + 4);
}

TEST_P(UserDetailsTest, AFailingSaveChangesNothingAndSaysWhy)
{
    dbc->execute("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values "
                 "(4, 1, 'Emp_List', 15)");
    refuseInserts("secUsersList");
    open(4, 3);
    fill("renamed", "other-pass", "other-pass");
    const std::string b = save();
    EXPECT_NE(b.find("The user could not be saved"), std::string::npos) << b;
    EXPECT_TRUE(shown("UserDetails"));
    EXPECT_EQ(text("Select User_name From secUsers Where User_id = 4"), "clerk");
    EXPECT_EQ(count("secUsersList", "User_id = 4"), 1);
    EXPECT_TRUE(logsIn("clerk", "clerk-pass"));

    // A new user is not half made either: no row without its rights.
    open(0, 3, 5);
    fill("fresh", "p", "p");
    EXPECT_NE(save().find("could not be saved"), std::string::npos);
    EXPECT_EQ(count("secUsers", "User_name = 'fresh'"), 0);
}

QM_DB_TEST_SUITE(UserDetailsTest);

} // namespace
