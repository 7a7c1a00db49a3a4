// The users-and-groups screen driven headless on both engines: which commands each kind of
// account offers, a delete that takes the account's rights rows with it, the refusals of a
// delete and of missing rights (forged clicks on hidden buttons included), and the editors it
// opens.
#include "AdminScreenTest.h"
#include "security/TGroupsUsersSec.h"

#include <gtest/gtest.h>

namespace {

const std::string S = "GroupsUsersSec.";

class GroupsUsersSecTest : public AdminScreenTest {
protected:
    void SetUp() override
    {
        AdminScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        account(1, 0, "Admins");
        account(2, 1, "admin");
        account(3, 0, "Staff", 5);
        account(4, 3, "clerk", 5);
        account(5, 0, "Empty", 0);
        login(2, 63);
    }
    void open()
    {
        h.run([] { ShowGroupsUsersSec(); });
    }
    std::vector<bool> buttons() const
    {
        std::vector<bool> v;
        for (const char* b : {"btnAddGroup", "btnAddUser", "btnDelete", "btnEdit", "btnLog"})
            v.push_back(h.driver->visible(S + b));
        return v;
    }
    void click(const std::string& button) { h.driver->click(S + button); }
    // A click the browser cannot make (the button is hidden): the event sent as it is.
    void forge(const std::string& button) { h.driver->send(h.driver->idOf(S + button), "click"); }
};

TEST_P(GroupsUsersSecTest, CommandsFollowTheChosenAccountAndTheLogRight)
{
    struct Case {
        const char* node;
        int features;
        std::vector<bool> shown; // Add group, Add User, Delete, Edit, History
    };
    const std::vector<Case> cases = {
        {"1:Admins", 63, {true, true, true, true, false}},
        {"4:clerk", 63, {false, false, true, true, true}},
        {"4:clerk", 63 - 32, {false, false, true, true, false}}, // no CanViewUserLog
        {"5:Empty", 0, {true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        login(2, c.features);
        open();
        ASSERT_TRUE(shown("GroupsUsersSec"));
        EXPECT_EQ(h.driver->treeTexts(S + "Tree").size(), 5u);
        h.driver->selectNode(S + "Tree", c.node);
        EXPECT_EQ(buttons(), c.shown);
        click("btn_close");
    }
}

TEST_P(GroupsUsersSecTest, DeletingAUserTakesItsRightsAndOverridesWithIt)
{
    dbc->execute("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values "
                 "(4, 1, 'Emp_List', 1), (4, 2, 'Dep_Tree', 15), (2, 1, 'Emp_List', 15)");
    dbc->execute("Insert Into SecFolderDoc (User_id, Folder_ID, Doc_ID, Treatment_ID, "
                 "Folder_perm, Doc_perm, Treat_Perm) Values (4, 7, 0, 0, 1, 1, 1), "
                 "(4, 7, 9, 0, 0, 1, 0), (2, 7, 0, 0, 31, 255, 255)");
    open();
    h.driver->selectNode(S + "Tree", "4:clerk");
    click("btnDelete");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text, "This record will be deleted : \r\nclerk\r\n");
    h.driver->answer(platform::web::mrNo);
    EXPECT_EQ(count("secUsers", "User_id = 4"), 1);

    click("btnDelete");
    h.driver->answer(platform::web::mrYes);
    EXPECT_EQ(box(), "");
    EXPECT_EQ(count("secUsers", "User_id = 4"), 0);
    EXPECT_EQ(count("secUsersList", "User_id = 4"), 0);
    EXPECT_EQ(count("SecFolderDoc", "User_id = 4"), 0);
    // Nobody else's rows are touched, and the tree no longer shows the account.
    EXPECT_EQ(count("secUsersList", "User_id = 2"), 1);
    EXPECT_EQ(count("SecFolderDoc", "User_id = 2"), 1);
    const auto items = h.driver->treeTexts(S + "Tree");
    EXPECT_EQ(std::count(items.begin(), items.end(), "4:clerk"), 0);

    // The group is empty now and goes the same way.
    h.driver->selectNode(S + "Tree", "3:Staff");
    click("btnDelete");
    h.driver->answer(platform::web::mrYes);
    EXPECT_EQ(count("secUsers", "User_id = 3"), 0);
}

TEST_P(GroupsUsersSecTest, DeleteRefusalsInBothLanguages)
{
    dbc->execute("Insert Into Doc_Store (Doc_id, Folder_id, User_id) Values (1, 1, 4)");
    account(6, 5, "lonely");
    struct Case {
        const char* node;
        std::string english, arabic;
    };
    const std::vector<Case> cases = {
        {"3:Staff", "This Group contain groups or users",
         "هذه المجموعة تحتوى على مجموعات أو مستخدمين"},
        {"4:clerk", "You can't delete this record it has related data", // owns a document
         "لا يمكن حذف هذا السجل لوجود بيانات مرتبطة به"},
    };
    for (bool arabic : {false, true}) {
        login(2, 63, {}, arabic);
        open();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.node) + (arabic ? " ar" : " en"));
            h.driver->selectNode(S + "Tree", c.node);
            click("btnDelete");
            EXPECT_EQ(box(), arabic ? c.arabic : c.english);
        }
        click("btn_close");
    }
    EXPECT_EQ(count("secUsers"), 6);

    // The last user is never deleted.
    dbc->execute("Delete From secUsers Where User_id In (4, 6)");
    login(2, 63);
    open();
    h.driver->selectNode(S + "Tree", "2:admin");
    click("btnDelete");
    EXPECT_EQ(box(), "You can't delete this record it has related data");
    EXPECT_EQ(count("secUsers", "User_id = 2"), 1);
}

TEST_P(GroupsUsersSecTest, MissingRightsRefuseEveryCommandEvenForgedOnes)
{
    // Without CanAddUser, holding every other flag: no add, no delete.
    login(2, 63 - 4);
    open();
    h.driver->selectNode(S + "Tree", "3:Staff");
    for (const char* b : {"btnAddGroup", "btnAddUser", "btnDelete"}) {
        SCOPED_TRACE(b);
        click(b);
        EXPECT_EQ(box(), "You don't have permission to do this task");
    }
    EXPECT_FALSE(shown("GroupDetails"));
    EXPECT_EQ(count("secUsers"), 5);
    click("btn_close");

    // Without CanEditPerm: no edit.
    login(2, 63 - 16);
    open();
    h.driver->selectNode(S + "Tree", "3:Staff");
    click("btnEdit");
    EXPECT_EQ(box(), "You have no premission to do this task");
    EXPECT_FALSE(shown("GroupDetails"));

    // A page drawn before the right was taken: the server refuses what it still shows.
    login(2, 63);
    h.driver->selectNode(S + "Tree", "4:clerk");
    ASSERT_TRUE(h.driver->visible(S + "btnLog"));
    login(2, 63 - 32);
    click("btnLog");
    EXPECT_EQ(box(), "You don't have permission to do this task");
    EXPECT_FALSE(shown("UserLog"));
    // Clicks on hidden buttons, which a browser cannot send, change nothing.
    forge("btnAddUser"); // on a user's row
    forge("btnAddGroup");
    EXPECT_EQ(box(), "");
    EXPECT_FALSE(shown("UserDetails"));
    EXPECT_FALSE(shown("GroupDetails"));
    click("btn_close");

    // No screen right, or an employee's session: the screen does not open.
    login(2, 63, {{"Group_Sec", "", "", false, true, true, true}});
    open();
    EXPECT_FALSE(shown("GroupsUsersSec"));
    login(0, 63);
    h.run([] { platform::web::Session::current().create<TGroupsUsersSec>(); });
    EXPECT_FALSE(shown("GroupsUsersSec"));
}

TEST_P(GroupsUsersSecTest, EditorsOpenOnTheChosenAccountAndRefreshTheTree)
{
    open();
    h.driver->selectNode(S + "Tree", "3:Staff");
    click("btnEdit");
    ASSERT_TRUE(shown("GroupDetails"));
    EXPECT_EQ(h.driver->text("GroupDetails.xUser_name"), "Staff");
    h.driver->type("GroupDetails.xUser_name", "Clerks");
    h.driver->click("GroupDetails.btnSave");
    EXPECT_EQ(box(), "");
    EXPECT_EQ(h.driver->selectedNode(S + "Tree"), "3:Clerks");

    click("btnAddUser");
    ASSERT_TRUE(shown("UserDetails"));
    EXPECT_EQ(h.driver->text("UserDetails.lbgroupName"), "Clerks");
    h.driver->click("UserDetails.btnCancel");

    h.driver->selectNode(S + "Tree", "4:clerk");
    click("btnEdit");
    ASSERT_TRUE(shown("UserDetails"));
    EXPECT_EQ(h.driver->text("UserDetails.xUser_name"), "clerk");
    h.driver->click("UserDetails.btnCancel");

    click("btnLog");
    EXPECT_TRUE(shown("UserLog"));
}

QM_DB_TEST_SUITE(GroupsUsersSecTest);

} // namespace
