// The state-change dialog and the assignment editor driven headless on both engines: a change
// picked in the dialog, the dialog kept open on a refusal, both languages; an assignment made,
// given a user, saved and made current, dropped on Cancel, and a save refused once the right is
// gone.
#include "archive/DocDialogs.h"
#include "archive/workflow/TDocAssignUserEdit.h"
#include "archive/workflow/TStateChangeEdit.h"
#include "common/Permissions.h"
#include "common/SessionHarness.h"
#include "library/Tx11AdoConnection.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"
#include "support/ScreenTexts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class WorkflowDialogsTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        dbc = std::make_unique<Tx11AdoConnection>(database().params());
        dbc->Open();
        schema::SchemaInstaller::create(*dbc);
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name) Values "
                     "(3, 10, 'sara'), (4, 10, 'omar')");
        dbc->execute("Insert Into workflow (flow_ID, FlowName) Values (1, 'Letters')");
        dbc->execute("Insert Into workflowStates (flow_ID, StateID, StateName) Values "
                     "(1, 10, 'Draft'), (1, 20, 'Sent')");
        dbc->execute("Insert Into Folders (Folder_id, Parent_id, Caption, Doc_count, Map, Locked, "
                     "Owner_USer_ID, User_id, Folder_Code) Values (1, 0, 'Archive', 1, '', 0, 1, "
                     "1, '0 . 1')");
        dbc->execute("Insert Into Doc_Store (Doc_id, Folder_id, Doc_name, State_ID, Flow_ID) "
                     "Values (7, 1, 'letter.pdf', 10, 1)");
        h.connect(database().params());
        login(false);
    }
    void TearDown() override
    {
        dbc.reset();
        DbTest::TearDown();
    }

    void login(bool arabic, TScreenRights rights = {})
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = 1;
            m.ScreenRights = rights;
            m.LangRTL = arabic;
            platform::web::Session::current().setArabic(arabic);
        });
    }
    static TScreenRights refused(const std::string& key)
    {
        TzSecUsersFormPreviliges r;
        r.ScreenKey = key; // every flag off
        return {r};
    }
    bool shown(const std::string& form) const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), form) != f.end();
    }
    int count(const std::string& sql) { return dbc->scalar(sql).toInt(); }

    sessiontest::SessionHarness h;
    std::unique_ptr<Tx11AdoConnection> dbc;
    int result = 0;
};

TEST_P(WorkflowDialogsTest, TheStateChangeDialogRecordsTheChosenStateAndStaysOpenOnARefusal)
{
    for (const bool arabic : {false, true}) {
        login(arabic);
        h.run([&] {
            archive::Dialogs().ShowStateChangeEdit([this](int r) { result = r; }, 7, 1, 1, 0, 0,
                                                   0);
        });
        ASSERT_TRUE(shown("StateChangeEdit"));
        h.run([&] {
            auto* f = platform::web::Session::current().findForm("StateChangeEdit");
            EXPECT_TRUE(testenv::textsInTheWrongLanguage(*f, arabic).empty()) << arabic;
        });
        h.driver->click("StateChangeEdit.btnCancel");
        EXPECT_FALSE(shown("StateChangeEdit"));
    }
    login(false);
    h.run([&] {
        ShowStateChangeEdit([this](TStateChangeEdit&, int r) { result = r; }, 7, 1, 1, 0, 0, 0);
    });
    EXPECT_EQ(h.driver->items("StateChangeEdit.XDestinationStateID"),
              (std::vector<std::string>{"Draft", "Sent"}));
    EXPECT_EQ(h.driver->text("StateChangeEdit.XDestinationStateID"), "Draft") << "the current";
    h.driver->click("StateChangeEdit.btnOk");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text, "No state change");
    h.driver->answer(1);
    EXPECT_TRUE(shown("StateChangeEdit"));

    h.driver->selectText("StateChangeEdit.XDestinationStateID", "Sent");
    h.driver->type("StateChangeEdit.dbmmoDescription", "Posted; 'today'");
    h.driver->click("StateChangeEdit.btnOk");
    EXPECT_FALSE(shown("StateChangeEdit"));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dbc->scalar("Select Description From DocumentTransitionHistory").toString(),
              "Posted; 'today'");
    EXPECT_EQ(dbc->scalar("Select State From Doc_Store Where Doc_id = 7").toString(), "Sent");
}

TEST_P(WorkflowDialogsTest, WithoutTheRightNeitherDialogOpensNorSaves)
{
    login(false, refused("State_Change_Edit"));
    h.run([&] { ShowStateChangeEdit({}, 7, 1, 1, 0, 0, 0); });
    EXPECT_EQ(h.takeDialogs(), (std::vector<std::string>{
                                   "You do not have permission to do this task"}));
    EXPECT_FALSE(shown("StateChangeEdit"));

    // The editor opened while allowed; a save after the right was taken away is refused.
    login(false);
    h.run([&] { ShowDocAssignUserEdit({}, 0, 1, 7, "letter.pdf", 0, 0, 0); });
    h.driver->click("DocAssignUserEdit.btn_add_db2");
    h.driver->type("DocAssignUserEdit.xName_title", "Reply");
    login(false, refused("Doc_Assign_User_Edits"));
    h.driver->click("DocAssignUserEdit.btn_save_db2");
    EXPECT_EQ(h.takeDialogs(), (std::vector<std::string>{
                                   "You do not have permission to do this task"}));
    EXPECT_EQ(count("Select Count(*) From Doc_Assignent"), 0);
}

TEST_P(WorkflowDialogsTest, AnAssignmentIsMadeGivenAUserAndMadeCurrentOnOk)
{
    for (const bool arabic : {true, false}) {
        login(arabic);
        h.run([&] { ShowDocAssignUserEdit({}, 0, 1, 7, "letter.pdf", 0, 0, 0); });
        h.run([&] {
            auto* f = platform::web::Session::current().findForm("DocAssignUserEdit");
            // The document's name is data.
            const auto wrong = testenv::textsInTheWrongLanguage(*f, arabic, {"letter.pdf"});
            EXPECT_TRUE(wrong.empty()) << arabic << ": " << (wrong.empty() ? "" : wrong[0]);
        });
        EXPECT_FALSE(h.driver->enabled("DocAssignUserEdit.btn_save_db2")) << "no row yet";
        // A new row cancelled is never written.
        h.driver->click("DocAssignUserEdit.btn_add_db2");
        h.driver->click("DocAssignUserEdit.btnCancel");
        EXPECT_FALSE(shown("DocAssignUserEdit"));
        EXPECT_EQ(count("Select Count(*) From Doc_Assignent"), 0);
    }

    TDocAssignUserEdit* form = nullptr;
    h.run([&] {
        ShowDocAssignUserEdit(
            [&](TDocAssignUserEdit& f, int r) {
                result = r;
                form = &f;
            },
            0, 1, 7, "letter.pdf", 0, 0, 0);
    });
    h.driver->click("DocAssignUserEdit.btn_add_db2");
    h.driver->type("DocAssignUserEdit.xName_title", "Reply by Sunday");
    h.driver->click("DocAssignUserEdit.btnAddUser");
    ASSERT_TRUE(shown("UniFormSelectUser"));
    const auto users = h.driver->gridRows("UniFormSelectUser.G", 0, 10);
    int row = -1;
    for (std::size_t i = 0; i < users.size(); ++i)
        if (std::find(users[i].begin(), users[i].end(), "omar") != users[i].end())
            row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    h.driver->selectRow("UniFormSelectUser.G", row);
    h.driver->click("UniFormSelectUser.btnOk");
    EXPECT_EQ(h.driver->gridTotal("DocAssignUserEdit.G"), 1);
    h.driver->click("DocAssignUserEdit.btnOk");
    EXPECT_EQ(result, 1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->AssignmentId, 1);
    EXPECT_EQ(form->AssignedIds, "4");
    EXPECT_EQ(dbc->scalar("Select Current_Assignment_Id From Doc_Store Where Doc_id = 7").toInt(),
              1);
    EXPECT_EQ(dbc->scalar("Select Name_title From Doc_Assignent").toString(), "Reply by Sunday");
    EXPECT_EQ(dbc->scalar("Select User_id From Doc_Assignent_Users Where Assignment_Id = 1")
                  .toInt(),
              4);

    // Reopened on it; removing the last user saves the empty list.
    h.run([&] { ShowDocAssignUserEdit({}, 1, 1, 7, "letter.pdf", 0, 0, 0); });
    EXPECT_EQ(h.driver->text("DocAssignUserEdit.xName_title"), "Reply by Sunday");
    h.driver->selectRow("DocAssignUserEdit.G", 0);
    h.driver->click("DocAssignUserEdit.btnRemoveUser");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(6);
    EXPECT_EQ(dbc->scalar("Select Assigned_to_IDS From Doc_Assignent").toString(), "");
    EXPECT_EQ(count("Select Count(*) From Doc_Assignent_Users"), 0);
}

QM_DB_TEST_SUITE(WorkflowDialogsTest);

} // namespace
