// The account service on both engines: logins against hashed and older passwords, groups and
// empty passwords refused, names and passwords with SQL characters taken as typed, the account
// texts read back, and the screen rights saved in one transaction.
#include "RightsFixture.h"
#include "common/Permissions.h"
#include "library/LibUtils.h"
#include "security/PasswordHash.h"
#include "security/TUserSecurity.h"

#include <gtest/gtest.h>

namespace {

class UserSecurityTest : public rightstest::RightsTest {
protected:
    void SetUp() override
    {
        RightsTest::SetUp();
        if (HasFatalFailure())
            return;
        sec = std::make_unique<TUserSecurity>(*db);
        addAccount(1, 0, "Admins", 63, {});
        addAccount(2, 1, "Admin", 5, {}, HashPassword("right-pw"));
    }
    std::string storedPass(int id)
    {
        return db->query("Select User_pass From secUsers Where User_id = ?", {id})
            .value(0, 0)
            .toString();
    }
    std::unique_ptr<TUserSecurity> sec;
};

TEST_P(UserSecurityTest, LoginCases)
{
    addAccount(3, 1, "legend O'Neil", 0, {}, HashPassword("p;--@end'x"));
    addAccount(4, 1, "Empty", 0, {}, "");
    addAccount(5, 0, "Group", 0, {}, HashPassword("group-pw"));
    struct Case {
        const char *name, *password;
        bool ok;
    } cases[] = {
        {"Admin", "right-pw", true},
        {"Admin", "Right-pw", false}, // case counts
        {"Admin", "wrong", false},
        {"admin2", "right-pw", false},
        {"legend O'Neil", "p;--@end'x", true}, // SQL characters are data
        {"Admin' or '1'='1", "x' or '1'='1", false},
        {"Empty", "", false}, // an empty stored password never logs in
        {"Empty", "anything", false},
        {"Group", "group-pw", false}, // groups never log in
    };
    for (const auto& c : cases)
        EXPECT_EQ(sec->Login_User(*db, c.name, c.password), c.ok) << c.name << " / " << c.password;
}

TEST_P(UserSecurityTest, OlderPasswordIsRehashedAtLogin)
{
    addAccount(3, 1, "Old", 0, {}, LetterPairEncode("old-pw"));
    EXPECT_FALSE(sec->IsAccountValid(*db, "Old", "old-PW"));
    EXPECT_FALSE(IsPasswordHash(storedPass(3))); // a failed attempt changes nothing
    EXPECT_TRUE(sec->IsAccountValid(*db, "Old", "old-pw"));
    const std::string now = storedPass(3);
    EXPECT_TRUE(IsPasswordHash(now));
    EXPECT_EQ(CheckPassword(now, "old-pw"), TPasswordMatch::Match);
    EXPECT_TRUE(sec->IsAccountValid(*db, "Old", "old-pw"));
}

TEST_P(UserSecurityTest, AccountTextsAndScreenRights)
{
    db->execute("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values "
                "(2, 1, 'Dep_Tree', 3)");
    std::string grp, scr;
    sec->GetAccountInfo(*db, "Admin", grp, scr);
    TzSecUserInfo info;
    TScreenRights rights;
    SetLoginAccount(grp, scr, info, rights);
    EXPECT_EQ(info.User_id, 2);
    EXPECT_EQ(info.User_name, "Admin");
    EXPECT_EQ(info.Parent_ID, 1);
    EXPECT_EQ(info.Group_Name, "Admins");
    EXPECT_EQ(info.Emp_Name, "0"); // no employee record
    EXPECT_TRUE(info.secUser.CanAddGroup);
    EXPECT_TRUE(info.secUser.CanAddUser);
    ASSERT_EQ(rights.size(), 1u);
    EXPECT_TRUE(ScreenListPermission(rights, "Dep_Tree", "Add"));
    EXPECT_FALSE(ScreenListPermission(rights, "Dep_Tree", "Edit"));

    sec->GetAccountInfo(*db, "Nobody", grp, scr);
    EXPECT_EQ(grp, "");
    EXPECT_EQ(scr, "");
}

TEST_P(UserSecurityTest, UpdateAccountInfoIsOneTransaction)
{
    std::string grp, scr;
    sec->GetUserInfo(*db, 2, grp, scr);
    TzSecUserInfo info;
    StrToUserAccount(grp, info);
    info.User_name = "Admin2";
    TScreenRights rights(2);
    rights[0].ScreenKey = "Dep_Tree";
    rights[0].CanOperate = true;
    rights[1].ScreenKey = "Emp_List";
    rights[1].CanDel = true;
    std::string g2, s2;
    UserAccountToStr(info, rights, g2, s2);
    ASSERT_TRUE(sec->UpdateAccountInfo(*db, 2, g2, s2)) << sec->ErrorMsg;
    EXPECT_EQ(count("secUsersList", "User_id = 2"), 2);
    EXPECT_EQ(count("secUsers", "User_name = 'Admin2'"), 1);

    // Blank screen text keeps the rights; "|" removes them all.
    ASSERT_TRUE(sec->UpdateAccountInfo(*db, 2, g2, "  "));
    EXPECT_EQ(count("secUsersList", "User_id = 2"), 2);
    ASSERT_TRUE(sec->UpdateAccountInfo(*db, 2, g2, "|"));
    EXPECT_EQ(count("secUsersList", "User_id = 2"), 0);

    // A failure part-way leaves everything as it was and says why.
    ASSERT_TRUE(sec->UpdateAccountInfo(*db, 2, g2, s2));
    info.User_name = std::string(80, 'x'); // too long for the column on a strict engine
    UserAccountToStr(info, rights, g2, s2);
    db->execute("Drop Table secUsersList");
    EXPECT_FALSE(sec->UpdateAccountInfo(*db, 2, g2, s2));
    EXPECT_NE(sec->ErrorMsg.find("could not be saved"), std::string::npos);
    EXPECT_EQ(count("secUsers", "User_name = 'Admin2'"), 1);
}

TEST_P(UserSecurityTest, UpdateAccountInfoFailingAfterTheDeleteKeepsTheOldRights)
{
    // A rights table that refuses one screen key, so that the delete and the first insert
    // succeed and the second insert fails.
    db->execute("Drop Table secUsersList");
    db->execute("Create Table secUsersList (User_id integer not null, Sec_ID smallint not null, "
                "Sec_name varchar(50) not null check (Sec_name <> 'Refused'), Features integer "
                "default 0, primary key (User_id, Sec_ID))");
    std::string grp, scr;
    sec->GetUserInfo(*db, 2, grp, scr);
    TzSecUserInfo info;
    StrToUserAccount(grp, info);
    TScreenRights rights(1);
    rights[0].ScreenKey = "Dep_Tree";
    rights[0].CanOperate = true;
    std::string g, s;
    UserAccountToStr(info, rights, g, s);
    ASSERT_TRUE(sec->UpdateAccountInfo(*db, 2, g, s)) << sec->ErrorMsg;
    const std::string before = snapshot();

    info.User_name = "Renamed";
    rights.resize(2);
    rights[0].ScreenKey = "Emp_List";
    rights[1].ScreenKey = "Refused";
    UserAccountToStr(info, rights, g, s);
    EXPECT_FALSE(sec->UpdateAccountInfo(*db, 2, g, s));
    EXPECT_NE(sec->ErrorMsg.find("could not be saved"), std::string::npos) << sec->ErrorMsg;
    EXPECT_EQ(snapshot(), before) << "neither the name nor the rights changed";
    EXPECT_EQ(count("secUsersList", "User_id = 2 And Sec_name = 'Dep_Tree'"), 1)
        << "the user is not left without rows, which would open every screen";
}

TEST_P(UserSecurityTest, AccountChecks)
{
    EXPECT_FALSE(sec->IsUserNameValid(*db, 3, "Admin"));
    EXPECT_TRUE(sec->IsUserNameValid(*db, 2, "Admin"));
    EXPECT_FALSE(sec->CanDeleteUser(*db, 2, false)); // the last user
    EXPECT_FALSE(sec->CanDeleteUser(*db, 1, true));  // a group with members
    addAccount(3, 1, "Clerk", 0, {}, HashPassword("c"));
    EXPECT_TRUE(sec->CanDeleteUser(*db, 3, false));
    EXPECT_TRUE(sec->OverrideChildrenPremissions(*db, 1, 5));
    EXPECT_EQ(count("secUsers", "Parent_id = 1 And Features = 5"), 2);
    int f = 0;
    sec->GetUserMainPerm(*db, 1, f);
    EXPECT_EQ(f, 63);
}

TEST_P(UserSecurityTest, EmployeeLoginComparesHashesOnly)
{
    const auto employee = [&](int id, const std::string& pass, int allow) {
        db->execute("Insert Into Employees (Emp_id, Dept_ID, Password, AllowLogin, IsManager, "
                    "Manage_Dept_ID) Values (?, 0, ?, ?, 1, 0)",
                    {id, pass, allow});
    };
    employee(10, HashPassword("emp-pw"), 1);
    employee(11, "plain-pw", 1); // a value the upgrade chain has not hashed yet
    employee(12, HashPassword("emp-pw"), 0);
    employee(13, "", 1);
    struct Case {
        const char *id, *password;
        bool ok;
    } cases[] = {
        {"10", "emp-pw", true},
        {"10", "Emp-pw", false},
        {"10", "", false},
        {"11", "plain-pw", false}, // plain text is never compared
        {"12", "emp-pw", false},   // not allowed to log in
        {"13", "", false},
        {"99", "emp-pw", false},
        {"10 or 1=1", "emp-pw", false},
    };
    for (const auto& c : cases) {
        bool manager = false;
        int group = 0;
        TCurrencyId dept = 0;
        std::string cri;
        EXPECT_EQ(sec->Login_Employee(*db, c.id, c.password, manager, group, dept, cri), c.ok)
            << c.id << " / " << c.password;
        if (c.ok)
            EXPECT_TRUE(manager);
    }
}

QM_DB_TEST_SUITE(UserSecurityTest);

} // namespace
