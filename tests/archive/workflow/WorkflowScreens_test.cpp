// The workflow definition screens driven headless on both engines: a workflow with three
// states, a condition, users and a notification made through the screens; deletes refused
// while in use and keys never handed out twice; flags that clear what they enabled; the
// condition editor following the condition it shows; names with quotes and ";" stored as typed;
// and saves refused on the server when the right is gone although the button was shown.
#include "archive/workflow/TFilterEdit.h"
#include "archive/workflow/TFlowStateList.h"
#include "archive/workflow/TStateAssignUserEdit.h"
#include "archive/workflow/TStateEdit.h"
#include "archive/workflow/TStatePropertyEdit.h"
#include "archive/workflow/TWorkFlowEdit.h"
#include "support/ScreenSessionTest.h"
#include "support/ScreenTexts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Prefixes joined to a control name to address it through the driver; W and SL both sit under
// ClassGenForm, so the workflow screen and the state list screen each open as a form of that name
// and are closed by that name.
const std::string W = "ClassGenForm.WorkFlowEdit.";
const std::string SL = "ClassGenForm.StateEdit.";
const std::string S = "FlowStateList.";
const std::string F = "FilterEdit.";
const std::string U = "StateAssignUserEdit.";
const std::string N = "NotificationEdit.";
const std::string P = "StatePropertyEdit.";
// The refusal every write is expected to show when the user lacks the right, whether the button
// was shown or the click was sent directly.
const std::string NoRight = "You do not have permission to do this task";
// One text with a quote, a semicolon and two dashes, used as a user name, a workflow name and a
// state name to check that each screen stores and shows it exactly as typed.
const std::string Tricky = "O'Brien; drop table workflow --";

class WorkflowScreensTest : public ScreenSessionTest {
protected:
    void SetUp() override
    {
        // The schema is installed before any row is seeded; after a fatal failure there are no
        // tables, so the seeding is skipped.
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        // User ids matter later: 1 is Staff, the notification's user list "1", and 2 and 3 are
        // Clerk and the tricky name, the assign list "2,3".
        for (const auto& [id, parent, name] : std::vector<std::tuple<int, int, std::string>>{
                 {1, 0, "Staff"}, {2, 1, "Clerk"}, {3, 1, Tricky}})
            dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name) Values (?, ?, ?)",
                         {id, parent, name});
        // Three states fill keys 1 to 3, so a state added through the screen later is expected to
        // get key 4.
        for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{
                 {1, "Draft"}, {2, "Review"}, {3, "Done"}})
            dbc->execute("Insert Into States (state_ID, State_name) Values (?, ?)", {id, name});
        // The properties the condition and property pickers offer; Amount is 7 and Kind is 8, the
        // numbers the stored rows are checked against.
        dbc->execute("Insert Into CustomFields (Field_id, Field_name) Values (7, 'Amount')");
        dbc->execute("Insert Into CustomFields (Field_id, Field_name) Values (8, 'Kind')");
        // Class 4 is what the workflow's Use_In_Class_Id must hold after Letters is picked.
        dbc->execute("Insert Into Classes (Class_id, Class_name) Values (4, 'Letters')");
        // The harness connects and logs in only after the rows exist, so screens opened later read
        // the seeded data.
        h.connect(database().params());
        login();
    }

    // Builds a rights list with a single entry for one screen key that may be opened, with add,
    // edit and delete set as given; the caller can reach the entry through front() to change it
    // further.
    static TScreenRights only(const std::string& key, bool add, bool edit, bool del)
    {
        TzSecUsersFormPreviliges r;
        r.ScreenKey = key;
        r.CanOperate = true;
        r.CanAdd = add;
        r.CanEdit = edit;
        r.CanDel = del;
        return {r};
    }
    // Chooses the row of a picker's grid that shows text, then Ok.
    void pick(const std::string& form, const std::string& grid, const std::string& text)
    {
        // ASSERT and FAIL inside this helper return from pick only, not from the test, so a test
        // that must stop on a missing row has to check HasFatalFailure itself.
        ASSERT_TRUE(shown(form));
        const std::string g = form + "." + grid;
        // Reads every row of the grid, from 0 to its total, so a row beyond the visible page can
        // still be found.
        const auto rows = h.driver->gridRows(g, 0, h.driver->gridTotal(g));
        // The first row holding text in any column is chosen; if two rows hold the same text, the
        // later one is never reached.
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (std::find(rows[r].begin(), rows[r].end(), text) != rows[r].end()) {
                h.driver->selectRow(g, static_cast<int>(r));
                h.driver->click(form + ".btnOk");
                return;
            }
        FAIL() << text << " is not listed in " << g;
    }
    void pickUser(const std::string& name) { pick("UniFormSelectUser", "G", name); }
    int count(const std::string& table, const std::string& where = "1 = 1")
    {
        // The where clause is joined into the SQL as text; the default "1 = 1" counts every row of
        // the table.
        return static_cast<int>(value("Select Count(*) From " + table + " Where " + where).toInt64());
    }
    void openWorkflows() { h.run([] { ShowWorkFlowEdit(); }); }
    void openStates() { h.run([] { ShowStateEdit(); }); }
    // A state of 0 opens the state dialog for a new state; any other value opens the stored state
    // row with that key.
    void openState(int flow, int state)
    {
        h.run([&] { ShowFlowStateList({}, flow, state); });
    }
    // A workflow row with one state row (and a property row) put in place directly.
    void seedWorkflow(int flow, int state)
    {
        // Inserted straight into the tables, so the tests that use it start from a workflow the
        // screens did not create.
        dbc->execute("Insert Into workflow (flow_ID, FlowName) Values (?, 'Seeded')", {flow});
        // Every flag is on, with condition 5, users "2,3" and notification 6, so a test can check
        // that unticking a flag clears its value.
        dbc->execute("Insert Into workflowStates (flow_ID, StateID, State_ID, StateName, "
                     "AllowPrecondition, Percondition_ID, Action_AssignToUser, "
                     "Action_AssignToUserIDs, Action_SendNotify, Action_Notify_ID) Values "
                     "(?, ?, 1, 'Review', 1, 5, 1, '2,3', 1, 6)",
                     {flow, state});
        // Gives the seeded state the property Amount (7).
        dbc->execute("Insert Into workflowStates_Properties (flow_ID, StateID, Property_ID) "
                     "Values (?, ?, 7)",
                     {flow, state});
    }
};

TEST_P(WorkflowScreensTest, AWorkflowWithThreeStatesIsDefinedThroughTheScreens)
{
    openWorkflows();
    ASSERT_TRUE(shown("ClassGenForm"));
    // The workflow grid starts empty: the setup seeds no workflow.
    EXPECT_EQ(h.driver->gridTotal(W + "GFlows"), 0);
    h.driver->click(W + "btnAdd_db");
    h.driver->type(W + "xFlowName", Tricky);
    h.driver->type(W + "dbmmoDescription", "Incoming; 'letters'");
    // Clicking the class field opens the ClassSearch picker; the chosen class's name then shows in
    // xClassName.
    h.driver->click(W + "xUse_In_Class_Id__");
    pick("ClassSearch", "GValueList", "Letters");
    EXPECT_EQ(h.driver->caption(W + "xClassName"), "Letters");
    // A save that succeeds shows no message box.
    EXPECT_EQ(clickForBoxes(W + "btnSave_db"), std::vector<std::string>{});
    // The new key is shown on the screen right after the save.
    EXPECT_EQ(h.driver->text(W + "xflow_ID"), "1") << "the first workflow is number 1";
    auto w = dbc->query("Select FlowName, Description, Use_In_Class_Id From workflow");
    ASSERT_EQ(w.rowCount(), 1u);
    EXPECT_EQ(w.value(0, 0).toString(), Tricky);
    EXPECT_EQ(w.value(0, 1).toString(), "Incoming; 'letters'");
    EXPECT_EQ(w.value(0, 2).toInt(), 4);

    // First state: a precondition with one test, users and a notification on entry.
    h.driver->click(W + "btnAdd_DB2");
    ASSERT_TRUE(shown("FlowStateList"));
    h.driver->click(S + "xStateID");
    pick("GeneralSearch", "GValueList", "Draft");
    EXPECT_EQ(h.driver->caption(S + "xstatename"), "Draft");
    // The condition button stays disabled until the AllowPrecondition flag on the second page is
    // ticked.
    EXPECT_FALSE(h.driver->enabled(S + "btnPrecondition")) << "Define follows its flag";
    h.driver->tab(S + "PageControl1", 1);
    h.driver->setChecked(S + "xAllowPrecondition", true);
    h.driver->click(S + "btnPrecondition");
    ASSERT_TRUE(shown("FilterEdit"));
    // Ok on a condition that has no test yet is refused and leaves the editor open.
    EXPECT_EQ(clickForBoxes(F + "btnOk"), std::vector<std::string>{"Filter is empty"});
    h.driver->type(F + "xFlowName", "Large; 'amounts'");
    h.driver->selectText(F + "cmbProperty", "Amount");
    h.driver->selectText(F + "cmbOperator", ">=");
    // The value holds a quote and a semicolon and must come back unchanged in both the grid and
    // the table.
    h.driver->type(F + "xFilter_Value", "1'000;");
    // Adding the first test saves the condition itself, which is why its key, 1, shows at once.
    EXPECT_EQ(clickForBoxes(F + "btn_Add_DBProp"), std::vector<std::string>{});
    EXPECT_EQ(h.driver->text(F + "xflow_ID"), "1");
    EXPECT_EQ(h.driver->gridRows(F + "x60DBGrid1", 0, 5),
              (std::vector<std::vector<std::string>>{{"Amount", ">=", "1'000;"}}));
    h.driver->click(F + "btnOk");
    EXPECT_FALSE(shown("FilterEdit"));
    // After Ok the state dialog labels the condition as "#" followed by its key and name.
    EXPECT_EQ(h.driver->caption(S + "lblPrecondition"), "#1 Large; 'amounts'");

    h.driver->tab(S + "PageControl1", 2);
    h.driver->setChecked(S + "xAction_AssignToUser", true);
    h.driver->click(S + "btn3");
    ASSERT_TRUE(shown("StateAssignUserEdit"));
    // Clerk is added a second time on purpose: the duplicate is refused with a dialog and the list
    // keeps two users.
    h.driver->click(U + "btn_Add");
    pickUser("Clerk");
    h.driver->click(U + "btn_Add");
    pickUser(Tricky);
    h.driver->click(U + "btn_Add");
    pickUser("Clerk");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{"User Already Exist"});
    h.driver->click(U + "btnOk");
    // The label lists the users' names in the order they were added, joined by ", ".
    EXPECT_EQ(h.driver->caption(S + "lblAssignUsers"), "Clerk, " + Tricky);

    h.driver->setChecked(S + "xAction_SendNotify", true);
    h.driver->click(S + "x11dbSpeedButton9");
    ASSERT_TRUE(shown("NotificationEdit"));
    // A notification without a subject is refused before the user picker opens.
    EXPECT_EQ(clickForBoxes(N + "btnAdd"), std::vector<std::string>{"Please write subject"});
    h.driver->type(N + "xSubject", "Draft waiting; 'now'");
    h.driver->type(N + "dbmmoDescription", "Please look");
    // With a subject in place, Add opens the user picker; Staff (user 1) becomes the
    // notification's whole user list.
    h.driver->click(N + "btnAdd");
    pickUser("Staff");
    EXPECT_EQ(h.driver->text(N + "xNotification_Id"), "1");
    h.driver->click(N + "btnOk");
    h.driver->type(S + "xsate_Period_Days", "3");
    EXPECT_EQ(clickForBoxes(S + "btnOk"), std::vector<std::string>{});
    EXPECT_FALSE(shown("FlowStateList"));

    // Two plain states.
    for (const char* name : {"Review", "Done"}) {
        h.driver->click(W + "btnAdd_DB2");
        h.driver->click(S + "xStateID");
        pick("GeneralSearch", "GValueList", name);
        h.driver->click(S + "btnOk");
    }
    EXPECT_EQ(column(W + "G", 1), (std::vector<std::string>{"Draft", "Review", "Done"}));
    // Column 0 holds the state keys, given out 1, 2, 3 in the order the states were added.
    EXPECT_EQ(column(W + "G", 0), (std::vector<std::string>{"1", "2", "3"}));

    const auto st = dbc->query(
        "Select StateID, StateName, AllowPrecondition, Percondition_ID, Action_AssignToUser, "
        "Action_AssignToUserIDs, Action_SendNotify, Action_Notify_ID, sate_Period_Days From "
        "workflowStates Where flow_ID = 1 Order By State_ID");
    ASSERT_EQ(st.rowCount(), 3u);
    EXPECT_EQ(st.value(0, 0).toInt(), 1);
    EXPECT_EQ(st.value(0, 1).toString(), "Draft");
    // In order: the flag is on, condition 1, assign on, users 2 and 3 (Clerk and the tricky name),
    // notify on, notification 1 and a period of 3 days.
    EXPECT_EQ(st.value(0, 2).toInt(), 1);
    EXPECT_EQ(st.value(0, 3).toInt(), 1);
    EXPECT_EQ(st.value(0, 4).toInt(), 1);
    EXPECT_EQ(st.value(0, 5).toString(), "2,3");
    EXPECT_EQ(st.value(0, 6).toInt(), 1);
    EXPECT_EQ(st.value(0, 7).toInt(), 1);
    EXPECT_EQ(st.value(0, 8).toInt(), 3);
    EXPECT_EQ(st.value(2, 1).toString(), "Done");
    // Done never ticked its flag, so its condition stays null rather than 0.
    EXPECT_TRUE(st.value(2, 3).isNull()) << "no condition without its flag";
    // The join ties each test to its condition, so exactly one row means one condition holding one
    // test.
    const auto t = dbc->query("Select f.Filter_Name, p.Property_ID, p.Filter_Operator, "
                              "p.Filter_Value From Filter_condition f Join "
                              "Filter_condition_Properties p On p.Filter_ID = f.Filter_ID");
    ASSERT_EQ(t.rowCount(), 1u);
    EXPECT_EQ(t.value(0, 0).toString(), "Large; 'amounts'");
    EXPECT_EQ(t.value(0, 1).toInt(), 7);
    EXPECT_EQ(t.value(0, 2).toString(), ">=");
    EXPECT_EQ(t.value(0, 3).toString(), "1'000;");
    const auto n = dbc->query("Select Notify_Subject, Notify_Message, Notify_UserIds From "
                              "Notification");
    ASSERT_EQ(n.rowCount(), 1u);
    EXPECT_EQ(n.value(0, 0).toString(), "Draft waiting; 'now'");
    EXPECT_EQ(n.value(0, 1).toString(), "Please look");
    // The notification's user list holds Staff's id, 1, the only user picked for it.
    EXPECT_EQ(n.value(0, 2).toString(), "1");

    // Editing the first state shows what was stored.
    selectRowWith(W + "G", "Draft");
    h.driver->click(W + "btn_Edit_DB2");
    EXPECT_EQ(h.driver->caption(S + "xstatename"), "Draft");
    EXPECT_TRUE(h.driver->checked(S + "xAction_AssignToUser"));
    EXPECT_EQ(h.driver->text(S + "xsate_Period_Days"), "3");
    h.driver->click(S + "btnCancel");
    EXPECT_FALSE(shown("FlowStateList"));
}

TEST_P(WorkflowScreensTest, AStateIsPickedOncePerWorkflowAndSavedOnlyWithOne)
{
    // Workflow 1 already holds one state row with key 2, the row Review is expected to clash with.
    seedWorkflow(1, 2);
    openState(1, 0);
    // Saving before any state is chosen is refused.
    EXPECT_EQ(clickForBoxes(S + "btnSave"), std::vector<std::string>{"Please choose the state first."});
    h.driver->click(S + "xStateID");
    pick("GeneralSearch", "GValueList", "Review");
    // The duplicate is refused and the dialog stays open, so the same dialog is used for the next
    // case.
    EXPECT_EQ(clickForBoxes(S + "btnOk"),
              std::vector<std::string>{"This state is already part of the workflow."});
    EXPECT_TRUE(shown("FlowStateList"));
    // A state taken off the list after it was picked is not placed in the workflow.
    h.driver->click(S + "xStateID");
    pick("GeneralSearch", "GValueList", "Done");
    // The state is removed behind the screen's back after it was picked; Ok must check the list
    // again rather than trust the pick.
    dbc->execute("Delete From States Where state_ID = 3");
    EXPECT_EQ(clickForBoxes(S + "btnOk"),
              std::vector<std::string>{"This state is no longer in the state list."});
    // Only the seeded row remains, so neither refused Ok wrote a row.
    EXPECT_EQ(count("workflowStates"), 1);
    // Renamed in the list meanwhile: the row takes the list's name.
    h.driver->click(S + "btnCancel");
    // Renaming in the list and then pressing Ok on the stored row makes the row take the list's
    // current name.
    dbc->execute("Update States Set State_name = 'Under review' Where state_ID = 2");
    openState(1, 2);
    h.driver->click(S + "btnOk");
    EXPECT_EQ(value("Select StateName From workflowStates Where StateID = 2").toString(),
              "Under review");
}

TEST_P(WorkflowScreensTest, DeletesAreRefusedWhileInUse)
{
    seedWorkflow(1, 2);
    // Each entry puts in one use of the workflow and takes it back out, so each kind of use alone
    // is shown to block the delete.
    struct Use {
        const char* what;
        const char* insert;
        const char* undo;
    } const uses[] = {
        {"a document", "Insert Into Doc_Store (Doc_id, Folder_id, Flow_ID, State_ID) Values (1, 1, 1, 2)",
         "Delete From Doc_Store"},
        {"a correspondence", "Insert Into Doc_TreatmentStore (Treatment_id, Flow_ID, State_ID) Values (1, 1, 2)",
         "Delete From Doc_TreatmentStore"},
        {"a folder", "Insert Into Folders (Folder_id, Flow_ID) Values (1, 1)",
         "Delete From Folders"},
    };
    openWorkflows();
    for (const Use& u : uses) {
        SCOPED_TRACE(u.what);
        dbc->execute(u.insert);
        // Each refusal leaves the workflow, its state and its property in place.
        EXPECT_EQ(clickAndConfirm(W + "btnDel_db"),
                  std::vector<std::string>{"This workflow cannot be deleted: folders, documents "
                                           "or correspondence use it."});
        EXPECT_EQ(count("workflow"), 1);
        EXPECT_EQ(count("workflowStates"), 1);
        dbc->execute(u.undo);
    }

    // The state name: used by the workflow, then by a document alone.
    openStates();
    const std::string refused =
        "This state cannot be deleted: a workflow, a document or a correspondence uses it.";
    selectRowWith(SL + "G", "Review");
    EXPECT_EQ(clickAndConfirm(SL + "btnDel_db"), std::vector<std::string>{refused});
    h.driver->closeBox("ClassGenForm");

    openWorkflows();
    // With no use left, the workflow goes together with its state rows and their property rows.
    EXPECT_EQ(clickAndConfirm(W + "btnDel_db"), std::vector<std::string>{});
    EXPECT_EQ(count("workflow"), 0);
    EXPECT_EQ(count("workflowStates"), 0) << "the states go with their workflow";
    EXPECT_EQ(count("workflowStates_Properties"), 0);
    h.driver->closeBox("ClassGenForm");

    // A document that names the state but no workflow still blocks the state's delete.
    dbc->execute("Insert Into Doc_Store (Doc_id, Folder_id, State_ID) Values (1, 1, 2)");
    openStates();
    selectRowWith(SL + "G", "Review");
    EXPECT_EQ(clickAndConfirm(SL + "btnDel_db"), std::vector<std::string>{refused});
    dbc->execute("Delete From Doc_Store");
    // With the document gone the delete goes through and the grid no longer shows Review.
    EXPECT_EQ(clickAndConfirm(SL + "btnDel_db"), std::vector<std::string>{});
    EXPECT_EQ(column(SL + "G", 1), (std::vector<std::string>{"Draft", "Done"}));
}

TEST_P(WorkflowScreensTest, KeysFreedByADeleteAreNotHandedOutAgain)
{
    openWorkflows();
    for (const char* name : {"First", "Second"}) {
        h.driver->click(W + "btnAdd_db");
        h.driver->type(W + "xFlowName", name);
        h.driver->click(W + "btnSave_db");
    }
    // After two saves the second workflow, key 2, is the current row, and it is the one deleted
    // next.
    EXPECT_EQ(h.driver->text(W + "xflow_ID"), "2");
    EXPECT_EQ(clickAndConfirm(W + "btnDel_db"), std::vector<std::string>{});
    h.driver->click(W + "btnAdd_db");
    h.driver->type(W + "xFlowName", "Third");
    h.driver->click(W + "btnSave_db");
    // Key 3, not 2: after the delete the highest stored key is 1, so the key must not come from
    // the highest stored key plus one.
    EXPECT_EQ(h.driver->text(W + "xflow_ID"), "3");
    h.driver->closeBox("ClassGenForm");

    openStates();
    // Done holds key 3; once it is deleted, the new state must still get 4.
    selectRowWith(SL + "G", "Done");
    EXPECT_EQ(clickAndConfirm(SL + "btnDel_db"), std::vector<std::string>{});
    h.driver->click(SL + "btnAdd_db");
    h.driver->type(SL + "xState_name", "Archived");
    h.driver->click(SL + "btnSave_db");
    EXPECT_EQ(value("Select state_ID From States Where State_name = 'Archived'").toInt(), 4);
}

TEST_P(WorkflowScreensTest, UntickedFlagsAndAnEmptiedUserListClearWhatTheyHeld)
{
    seedWorkflow(1, 2);
    openState(1, 2);
    // The seeded flag shows as ticked and enables the condition button.
    EXPECT_TRUE(h.driver->checked(S + "xAllowPrecondition"));
    EXPECT_TRUE(h.driver->enabled(S + "btnPrecondition"));
    h.driver->setChecked(S + "xAllowPrecondition", false);
    EXPECT_FALSE(h.driver->enabled(S + "btnPrecondition"));
    // Unticking notify must later clear the stored notification as well.
    h.driver->setChecked(S + "xAction_SendNotify", false);
    // Every user removed and Ok: the list is emptied, not kept.
    h.driver->click(S + "btn3");
    // The two users of the seeded list "2,3".
    EXPECT_EQ(h.driver->gridTotal(U + "G"), 2);
    // Each delete asks for a confirmation and removes the selected row; two of them empty the
    // list.
    clickAndConfirm(U + "btn_Del");
    clickAndConfirm(U + "btn_Del");
    EXPECT_EQ(h.driver->gridTotal(U + "G"), 0);
    h.driver->click(U + "btnOk");
    EXPECT_EQ(clickForBoxes(S + "btnOk"), std::vector<std::string>{});

    const auto r = dbc->query("Select AllowPrecondition, Percondition_ID, Action_SendNotify, "
                              "Action_Notify_ID, Action_AssignToUser, Action_AssignToUserIDs "
                              "From workflowStates Where flow_ID = 1 And StateID = 2");
    // Unticked flags store 0 and null their values; assign stays on, but its user list is stored
    // as an empty string.
    EXPECT_EQ(r.value(0, 0).toInt(), 0);
    EXPECT_TRUE(r.value(0, 1).isNull());
    EXPECT_EQ(r.value(0, 2).toInt(), 0);
    EXPECT_TRUE(r.value(0, 3).isNull());
    EXPECT_EQ(r.value(0, 4).toInt(), 1);
    EXPECT_EQ(r.value(0, 5).toString(), "");
}

TEST_P(WorkflowScreensTest, TheUserListIsReadOnceEachAndRefusedWhenNotNumbers)
{
    std::string result = "untouched";
    h.run([&] {
        // The callback reads UserIds from the form when Ok closes it; result keeps its start value
        // if the callback never runs.
        ShowStateAssignUserEdit([&](TStateAssignUserEdit& f, int r) { result = f.UserIds; },
                                "3,,2,3,99");
    });
    // From "3,,2,3,99" the empty entry is skipped and the second 3 dropped; 99 matches no user, so
    // its name column shows "0", yet it is kept.
    EXPECT_EQ(column(U + "G", 1), (std::vector<std::string>{Tricky, "Clerk", "0"}));
    h.driver->click(U + "btnOk");
    // The result keeps the order the list was given in, with each user once.
    EXPECT_EQ(result, "3,2,99");

    // A list with a part that is not a number is refused with a dialog before the form is shown.
    h.run([&] { ShowStateAssignUserEdit({}, "2,x"); });
    EXPECT_FALSE(shown("StateAssignUserEdit"));
    EXPECT_EQ(h.takeDialogs(),
              std::vector<std::string>{"The user list holds a value that is not a number: x"});
}

TEST_P(WorkflowScreensTest, TheConditionEditorShowsTheTestsOfTheConditionItShows)
{
    // Condition 1 with one test on Amount, the one the editor is opened on.
    dbc->execute("Insert Into Filter_condition (Filter_ID, Filter_Name) Values (1, 'Old')");
    dbc->execute("Insert Into Filter_condition_Properties (Filter_ID, Property_ID, "
                 "Filter_Operator, Filter_Value) Values (1, 7, '=', '5')");
    int answer = -1;
    h.run([&] { ShowFilterEdit([&](TFilterEdit& f, int) { answer = f.FilterId; }, 1); });
    EXPECT_EQ(h.driver->gridTotal(F + "x60DBGrid1"), 1);
    // Starting a new condition empties the grid rather than keeping condition 1's test.
    h.driver->click(F + "btnAdd_DB");
    EXPECT_EQ(h.driver->gridTotal(F + "x60DBGrid1"), 0);
    h.driver->selectText(F + "cmbProperty", "Kind");
    h.driver->type(F + "xFilter_Value", "letter");
    // The operator is not chosen, so the test is stored with "=", as the grid shows.
    h.driver->click(F + "btn_Add_DBProp");
    EXPECT_EQ(h.driver->gridRows(F + "x60DBGrid1", 0, 5),
              (std::vector<std::vector<std::string>>{{"Kind", "=", "letter"}}));
    h.driver->selectText(F + "cmbProperty", "Kind");
    // A second test on the same property of the same condition is refused.
    EXPECT_EQ(clickForBoxes(F + "btn_Add_DBProp"),
              std::vector<std::string>{"This condition already tests that property."});
    h.driver->click(F + "btnOk");
    // Ok answers the new condition's key, 2, while condition 1 keeps its one test untouched.
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(count("Filter_condition_Properties", "Filter_ID = 1"), 1);
    EXPECT_EQ(count("Filter_condition_Properties", "Filter_ID = 2"), 1);

    h.run([&] { ShowFilterEdit([&](TFilterEdit& f, int) { answer = f.FilterId; }, 1); });
    // The callback also runs on Cancel and then reads FilterId as 0.
    h.driver->click(F + "btnCancel");
    EXPECT_EQ(answer, 0) << "Cancel answers no condition";
}

TEST_P(WorkflowScreensTest, StateNamesWithQuotesRoundTripInBothLanguages)
{
    openStates();
    // The grid lists the states in key order.
    EXPECT_EQ(column(SL + "G", 1), (std::vector<std::string>{"Draft", "Review", "Done"}));
    h.driver->click(SL + "btnAdd_db");
    h.driver->type(SL + "xState_name", Tricky);
    // The tricky name becomes state 4 and shows last in the grid.
    h.driver->click(SL + "btnSave_db");
    selectRowWith(SL + "G", "Draft");
    h.driver->type(SL + "xState_name", "Draft; 'first'");
    h.driver->click(SL + "btnSave_db");
    EXPECT_EQ(column(SL + "G", 1),
              (std::vector<std::string>{"Draft; 'first'", "Review", "Done", Tricky}));
    EXPECT_EQ(value("Select State_name From States Where state_ID = 4").toString(), Tricky);
    // A blank name is refused and nothing is written.
    h.driver->click(SL + "btnAdd_db");
    // A name of spaces counts as blank.
    h.driver->type(SL + "xState_name", "   ");
    EXPECT_EQ(clickForBoxes(SL + "btnSave_db"),
              std::vector<std::string>{"Please enter the state name."});
    EXPECT_EQ(count("States"), 4);
    h.driver->closeBox("ClassGenForm");

    // The screen is opened after logging in with each language; its first row shows in the edit
    // box, and every text on it must be in that language.
    for (const bool arabic : {false, true}) {
        login({}, true, arabic);
        openStates();
        EXPECT_EQ(h.driver->text(SL + "xState_name"), "Draft; 'first'");
        h.run([&] {
            auto* f = platform::web::Session::current().findForm("ClassGenForm");
            EXPECT_EQ(testenv::textsInTheWrongLanguage(*f, arabic), std::vector<std::string>{});
        });
        h.driver->closeBox("ClassGenForm");
    }
}

// The buttons were shown; the right went away before the click. The server refuses the save
// with the screen's refusal and writes nothing.
TEST_P(WorkflowScreensTest, SavesAreRefusedOnTheServerWhenTheRightIsGone)
{
    seedWorkflow(1, 2);
    // The counts of workflows, state rows and states, the workflow's name and its state's
    // condition, joined into one string so a single comparison shows that nothing was written.
    const auto snapshot = [&] {
        return std::to_string(count("workflow")) + "/" + std::to_string(count("workflowStates")) +
               "/" + std::to_string(count("States")) + "/" +
               value("Select FlowName From workflow Where flow_ID = 1").toString() + "/" +
               value("Select Percondition_ID From workflowStates Where flow_ID = 1").toString();
    };
    const std::string before = snapshot();

    openWorkflows();
    // The rights are taken away after the screen was opened, so the buttons are still shown when
    // they are clicked.
    login(only("WorkFlow_Edit", false, false, false));
    h.driver->type(W + "xFlowName", "Renamed");
    EXPECT_EQ(clickForBoxes(W + "btnSave_db"), std::vector<std::string>{NoRight});
    EXPECT_EQ(clickAndConfirm(W + "btnDel_db"), std::vector<std::string>{NoRight});
    EXPECT_EQ(clickAndConfirm(W + "btn_Delete_db2"), std::vector<std::string>{NoRight});
    h.driver->closeBox("ClassGenForm");

    login();
    openState(1, 2);
    // Logged in again without the folder right while the state dialog is open; Ok with a changed
    // flag is refused.
    login({}, false); // the folder right to assign is gone
    h.driver->setChecked(S + "xAllowPrecondition", false);
    EXPECT_EQ(clickForBoxes(S + "btnOk"), std::vector<std::string>{NoRight});
    h.driver->click(S + "btnCancel");

    login();
    openStates();
    // The state list meets the same refusal for an add made after the right was gone.
    login({}, false);
    h.driver->click(SL + "btnAdd_db");
    h.driver->type(SL + "xState_name", "Sneaked in");
    EXPECT_EQ(clickForBoxes(SL + "btnSave_db"), std::vector<std::string>{NoRight});
    h.driver->closeBox("ClassGenForm");
    EXPECT_EQ(snapshot(), before);

    // Opened without the rights, the write buttons are not shown at all.
    login(only("WorkFlow_Edit", false, false, false), false);
    openWorkflows();
    EXPECT_FALSE(h.driver->visible(W + "btnSave_db"));
    EXPECT_FALSE(h.driver->visible(W + "btnDel_db"));
    // A page that sends the click anyway changes nothing.
    h.driver->type(W + "xFlowName", "Forged");
    // The click events are sent straight to the hidden buttons' ids; whatever dialogs they raise
    // are dropped, because only the unchanged tables count.
    h.driver->send(h.driver->idOf(W + "btnSave_db"), "click");
    h.driver->send(h.driver->idOf(W + "btnDel_db"), "click");
    h.takeDialogs();
    EXPECT_EQ(snapshot(), before);
    h.driver->click(W + "btn_Edit_DB2");
    // The state dialog still opens for viewing, but its Ok is hidden.
    EXPECT_FALSE(h.driver->visible(S + "btnOk"));
    h.driver->click(S + "btnCancel");
    h.driver->closeBox("ClassGenForm");

    // Without the right to open, nothing opens.
    login(only("WorkFlow_Edit", false, false, false));
    // A State_Edit entry that may not even be opened, so opening the state list shows the refusal
    // and no form.
    TScreenRights none = only("State_Edit", false, false, false);
    none.front().CanOperate = false;
    login(none);
    h.run([] { ShowStateEdit(); });
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{NoRight});
    EXPECT_FALSE(shown("ClassGenForm"));
}

TEST_P(WorkflowScreensTest, AStatesPropertiesAreAddedRemovedAndKeptThroughReopening)
{
    // Workflow 5 holds state 3, which carries the property Amount.
    seedWorkflow(5, 3); // the state carries Amount (7)
    openState(5, 0);
    // A new state, which has no key yet, cannot open its properties.
    EXPECT_EQ(clickForBoxes(S + "btnProperties"),
              std::vector<std::string>{"Please save the state first."});
    EXPECT_FALSE(shown("StatePropertyEdit"));
    h.driver->click(S + "btnCancel");

    openState(5, 3);
    h.driver->click(S + "btnProperties");
    ASSERT_TRUE(shown("StatePropertyEdit"));
    // The grid shows each property as its key and its name.
    EXPECT_EQ(h.driver->gridRows(P + "x60DBGrid1", 0, 5),
              (std::vector<std::vector<std::string>>{{"7", "Amount"}}));
    h.driver->selectText(P + "cmbProperty", "Kind");
    EXPECT_EQ(clickForBoxes(P + "btn_add_db"), std::vector<std::string>{});
    h.driver->selectText(P + "cmbProperty", "Kind");
    // The same property twice on one state is refused.
    EXPECT_EQ(clickForBoxes(P + "btn_add_db"),
              std::vector<std::string>{"This state already has that property."});
    selectRowWith(P + "x60DBGrid1", "Amount");
    EXPECT_EQ(clickAndConfirm(P + "btn_del_db"), std::vector<std::string>{});
    // Ok writes the edited list: Kind in, Amount out, one row in all.
    h.driver->click(P + "btnOk");
    EXPECT_FALSE(shown("StatePropertyEdit"));
    EXPECT_EQ(count("workflowStates_Properties", "flow_ID = 5 And StateID = 3"), 1);

    // Reopened: as stored. Emptied, Ok is refused; Cancel keeps what was stored.
    h.driver->click(S + "btnProperties");
    EXPECT_EQ(h.driver->gridRows(P + "x60DBGrid1", 0, 5),
              (std::vector<std::vector<std::string>>{{"8", "Kind"}}));
    EXPECT_EQ(clickAndConfirm(P + "btn_del_db"), std::vector<std::string>{});
    // Ok on an emptied list is refused and the dialog stays open.
    EXPECT_EQ(clickForBoxes(P + "btnOk"), std::vector<std::string>{"Filter is empty"});
    EXPECT_TRUE(shown("StatePropertyEdit"));
    h.driver->click(P + "btnCancel");
    EXPECT_FALSE(shown("StatePropertyEdit"));
    EXPECT_EQ(count("workflowStates_Properties"), 0);
    h.driver->click(S + "btnCancel");

    // Properties only for a state the workflow holds.
    h.run([] { ShowStatePropertyEdit(5, 9); });
    h.driver->selectText(P + "cmbProperty", "Kind");
    EXPECT_EQ(clickForBoxes(P + "btn_add_db"),
              std::vector<std::string>{"This state is no longer in the workflow."});
    h.driver->click(P + "btnCancel");

    // Without the folder right to assign, the writes are hidden and a forged click is refused.
    for (const bool arabic : {false, true}) {
        login({}, false, arabic);
        h.run([] { ShowStatePropertyEdit(5, 3); });
        ASSERT_TRUE(shown("StatePropertyEdit"));
        h.run([&] {
            auto* f = platform::web::Session::current().findForm("StatePropertyEdit");
            EXPECT_TRUE(testenv::textsInTheWrongLanguage(*f, arabic).empty()) << arabic;
        });
        EXPECT_FALSE(h.driver->visible(P + "btn_add_db"));
        EXPECT_FALSE(h.driver->visible(P + "btnOk"));
        h.driver->selectText(P + "cmbProperty", "Kind");
        h.driver->send(h.driver->idOf(P + "btn_add_db"), "click");
        h.takeDialogs();
        h.driver->click(P + "btnCancel");
    }
    login({}, true);
    h.run([] { ShowStatePropertyEdit(5, 3); });
    h.driver->selectText(P + "cmbProperty", "Kind");
    // The right goes while the dialog is open, so the shown button is refused on the server and
    // nothing is written.
    login({}, false); // the right went while the dialog was open
    EXPECT_EQ(clickForBoxes(P + "btn_add_db"), std::vector<std::string>{NoRight});
    EXPECT_EQ(count("workflowStates_Properties"), 0);
}

// Instantiates the TEST_P cases of this fixture through the suite macro.
QM_DB_TEST_SUITE(WorkflowScreensTest);

} // namespace
