// The correspondence editor driven headless on both engines: a new record saved with its
// numbers, search data and class; the description and the search remarks kept as one value;
// "Add" starting empty; the workflow change run once after a save (the record with its
// notification, its documents without) and a refused change written back; the whole save
// undone when a part of it fails; the late-days label; the rights behind the buttons; the
// department chosen from the department tree.
#include "correspondence/TfrmTreatment_Edit.h"
#include "CorrScreenFixture.h"

namespace {

using corrtest::NoRight;
const std::string E = "frmTreatment_Edit.";

class TreatmentEditTest : public corrtest::CorrScreenTest {
protected:
    void SetUp() override
    {
        CorrScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc->execute("Insert Into department (Dept_id, Name_a) Values (5, 'Sales'), (6, 'Legal')");
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name) Values (2, 1, 'clerk'), "
                     "(7, 1, 'boss')");
        dbc->execute("Insert Into workflow (flow_ID, FlowName) Values (1, 'Mail')");
        for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{
                 {10, "Draft"}, {20, "Review"}, {30, "Done"}}) {
            dbc->execute("Insert Into States (state_ID, State_name) Values (?, ?)", {id, name});
            dbc->execute("Insert Into workflowStates (flow_ID, StateID, StateName) "
                         "Values (1, ?, ?)",
                         {id, name});
        }
        // Entering "Review" notifies user 7.
        dbc->execute("Insert Into Notification (Notify_ID, Notify_UserIds, Notify_Subject, "
                     "Notify_Message) Values (50, '7', 'Entered', 'A new item')");
        dbc->execute("Update workflowStates Set Action_SendNotify = 1, Action_Notify_ID = 50 "
                     "Where StateID = 20");
    }
    void openNew()
    {
        h.run([] { ShowTreatmentEdit({}, 0, 1, 0); });
        ASSERT_TRUE(shown("frmTreatment_Edit"));
    }
    void open(TCurrencyId id)
    {
        h.run([id] { ShowTreatmentEdit({}, 0, 1, id); });
        ASSERT_TRUE(shown("frmTreatment_Edit"));
    }
    void fillRequired(const std::string& name)
    {
        h.driver->type(E + "xTreatment_Name", name);
        h.driver->selectText(E + "cmbDepartment", "Sales");
    }
    void chooseState(const std::string& state)
    {
        h.driver->selectText(E + "xFlowwork2", "Mail");
        h.driver->selectText(E + "xStateID2", state);
    }
    int count(const std::string& sql) { return static_cast<int>(value(sql).toInt64()); }
    void addDoc(int docId, TCurrencyId record)
    {
        dbc->execute("Insert Into Doc_Store (Doc_id, Treatment_id, Folder_id, Doc_name) "
                     "Values (?, ?, 1, ?)",
                     {docId, platform::db::Currency::fromInt(record),
                      "doc" + std::to_string(docId) + ".pdf"});
    }
};

TEST_P(TreatmentEditTest, ANewRecordIsSavedWithItsNumbersAndSearchData)
{
    openNew();
    EXPECT_EQ(h.driver->text(E + "cmbDepartment"), "Sales") << "the user's department";
    EXPECT_EQ(clickForBoxes(E + "btnSave_DBTr"),
              std::vector<std::string>{"Treatment Name invalid "});
    EXPECT_EQ(count("Select Count(*) From Doc_TreatmentStore"), 0);

    fillRequired("O'Brien; letter");
    h.driver->setDate(E + "xTreatment_Date", "2019-03-15");
    h.driver->type(E + "xFollowPeriod", "10");
    EXPECT_EQ(h.driver->text(E + "xFollowMustReplyDate"), "2019-03-25");
    h.driver->tab(E + "Pages", 2);
    h.driver->type(E + "xSearchRemarks", "from the search tab");
    h.driver->type(E + "xKeywords", "contract");
    EXPECT_EQ(h.driver->text(E + "xRemarks"), "from the search tab") << "one value shown twice";
    EXPECT_EQ(clickForBoxes(E + "btnSave_DBTr"), std::vector<std::string>{});

    auto r = dbc->query("Select Treatment_id, Treatment_Name, Remarks, Dept_id, "
                        "FollowMustReplyDate, Folder_id From Doc_TreatmentStore");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, 0).toCurrency().roundToInt(), 1);
    EXPECT_EQ(r.value(0, 1).toString(), "O'Brien; letter");
    EXPECT_EQ(r.value(0, 2).toString(), "from the search tab");
    EXPECT_EQ(r.value(0, 3).toCurrency().roundToInt(), 5);
    EXPECT_EQ(r.value(0, 4).toInt64(), 20190325);
    EXPECT_EQ(r.value(0, 5).toInt64(), 1);
    EXPECT_EQ(h.driver->text(E + "xTreatment_id_"), "1");
    EXPECT_EQ(count("Select Count(*) From Keywords Where Treatment_id = 1"), 1);

    // The description edited afterwards is the value kept.
    h.driver->tab(E + "Pages", 0);
    h.driver->type(E + "xRemarks", "edited description");
    h.driver->click(E + "btnSave_DBTr");
    EXPECT_EQ(value("Select Remarks From Doc_TreatmentStore").toString(), "edited description");
    EXPECT_EQ(count("Select Count(*) From Doc_TreatmentStore"), 1) << "an edit, not a second";

    // "Add" starts from nothing of the record shown before.
    h.driver->click(E + "btnAdd_DBTr");
    EXPECT_EQ(h.driver->text(E + "xTreatment_Name"), "");
    EXPECT_EQ(h.driver->text(E + "xRemarks"), "");
    EXPECT_EQ(h.driver->text(E + "xSearchRemarks"), "");
    EXPECT_EQ(h.driver->text(E + "xKeywords"), "");
    fillRequired("Second");
    h.driver->click(E + "btnSave_DBTr");
    EXPECT_EQ(value("Select Remarks From Doc_TreatmentStore Where Treatment_id = 2").toString(), "");
    EXPECT_EQ(count("Select Count(*) From Keywords Where Treatment_id = 2"), 0);

    // Reopened, the record shows what was stored.
    h.driver->closeBox("frmTreatment_Edit");
    open(1);
    EXPECT_EQ(h.driver->text(E + "xTreatment_Name"), "O'Brien; letter");
    EXPECT_EQ(h.driver->text(E + "xSearchRemarks"), "edited description");
    EXPECT_EQ(h.driver->text(E + "xKeywords"), "contract");
}

TEST_P(TreatmentEditTest, TheStateChangeRunsOnceForTheRecordAndItsDocuments)
{
    openNew();
    fillRequired("Moving");
    chooseState("Draft");
    h.driver->click(E + "btnSave_DBTr");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
    addDoc(101, 1);
    addDoc(102, 1);
    const int before = count("Select Count(*) From DocumentTransitionHistory");

    chooseState("Review");
    EXPECT_EQ(clickForBoxes(E + "btnSave_DBTr"), std::vector<std::string>{});
    EXPECT_EQ(count("Select Count(*) From DocumentTransitionHistory") - before, 1)
        << "one move; the documents follow the record without a move of their own";
    EXPECT_EQ(count("Select Count(*) From Doc_Store Where State_ID = 20"), 2);
    EXPECT_EQ(count("Select Count(*) From WorkflowInbox Where To_User_ID = 7"), 1)
        << "only the record's change notifies";
    EXPECT_EQ(value("Select State From Doc_TreatmentStore").toString(), "Review");

    // Saved again without a new state: nothing runs.
    h.driver->type(E + "xTreatment_Name", "Moving on");
    h.driver->click(E + "btnSave_DBTr");
    EXPECT_EQ(count("Select Count(*) From DocumentTransitionHistory") - before, 1);
    EXPECT_EQ(count("Select Count(*) From WorkflowInbox"), 1);
}

TEST_P(TreatmentEditTest, ARefusedStateChangeKeepsTheStateTheRecordReached)
{
    // "Done" may only be entered when field 1 is above 9; the record has no value.
    dbc->execute("Insert Into CustomFields (Field_id, Field_name, Data_type) Values (1, 'N', 1)");
    dbc->execute("Insert Into Filter_condition_Properties (Filter_ID, Property_ID, "
                 "Filter_Operator, Filter_Value) Values (7, 1, '>', '9')");
    dbc->execute("Update workflowStates Set Percondition_ID = 7 Where StateID = 30");
    openNew();
    fillRequired("Stuck");
    chooseState("Draft");
    h.driver->click(E + "btnSave_DBTr");
    addDoc(101, 1);

    chooseState("Done");
    h.driver->type(E + "xTreatment_Name", "Stuck but renamed");
    const auto boxes = clickForBoxes(E + "btnSave_DBTr");
    ASSERT_EQ(boxes.size(), 1u) << "the refusal is shown";
    auto r = dbc->query("Select State_ID, State, Treatment_Name From Doc_TreatmentStore");
    EXPECT_EQ(r.value(0, 0).toInt64(), 10) << "the state it really is in";
    EXPECT_EQ(r.value(0, 1).toString(), "Draft");
    EXPECT_EQ(r.value(0, 2).toString(), "Stuck but renamed") << "the rest of the save stands";
    EXPECT_EQ(h.driver->text(E + "xStateID2"), "Draft");
    EXPECT_EQ(count("Select Count(*) From Doc_Store Where State_ID = 30"), 0);
    EXPECT_TRUE(shown("frmTreatment_Edit"));

    // The next save tries again (the state reached is not the one chosen).
    chooseState("Review");
    EXPECT_EQ(clickForBoxes(E + "btnSave_DBTr"), std::vector<std::string>{});
    EXPECT_EQ(value("Select State_ID From Doc_TreatmentStore").toInt64(), 20);
}

TEST_P(TreatmentEditTest, AFailingPartUndoesTheWholeSave)
{
    openNew();
    fillRequired("Too long");
    h.driver->type(E + "xRemarks", std::string(251, 'r'));
    const auto boxes = clickForBoxes(E + "btnSave_DBTr");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(count("Select Count(*) From Doc_TreatmentStore"), 0);
    EXPECT_EQ(h.driver->text(E + "xTreatment_Name"), "Too long") << "the edits stay on screen";
    h.driver->type(E + "xRemarks", "short");
    EXPECT_EQ(clickForBoxes(E + "btnSave_DBTr"), std::vector<std::string>{});
    EXPECT_EQ(value("Select Treatment_id From Doc_TreatmentStore").toCurrency().roundToInt(), 1)
        << "the failed save took no id";
}

TEST_P(TreatmentEditTest, TheLateDaysShowOnlyForALateRecord)
{
    const int today = h.module->TodayInt();
    dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Dept_id, Treatment_Name, "
                 "FollowMustReplyDate, FollowReplyDate, Treatment_Date) Values "
                 "(1, 5, 'late', 20000101, 20000111, 20000101), (2, 5, 'not late', 0, 0, ?)",
                 {today});
    open(1);
    EXPECT_EQ(h.driver->caption(E + "lblLateDays"), "Late days : 10");
    open(2);
    EXPECT_EQ(h.driver->caption(E + "lblLateDays"), "") << "not the figure of the record before";
}

TEST_P(TreatmentEditTest, RightsAreTestedOnOpeningAndBehindTheButtons)
{
    login(only("Treatment_Edit", false, true, true, true));
    h.run([] { ShowTreatmentEdit({}, 0, 1, 0); });
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{NoRight});
    EXPECT_FALSE(shown("frmTreatment_Edit"));

    login(only("Treatment_Edit", true, false, true, true));
    openNew();
    fillRequired("Not allowed");
    EXPECT_EQ(clickForBoxes(E + "btnSave_DBTr"), std::vector<std::string>{NoRight});
    EXPECT_EQ(count("Select Count(*) From Doc_TreatmentStore"), 0);
}

TEST_P(TreatmentEditTest, TheDepartmentTreeChoosesTheDepartment)
{
    openNew();
    fillRequired("From the tree");
    dbc->execute("Update department Set Name_e = Name_a, Parent_id = 0");
    // Cancelled: nothing changes.
    h.driver->click(E + "xDept_id");
    ASSERT_TRUE(shown("DepSelect"));
    h.driver->click("DepSelect.btn_Cancel");
    EXPECT_EQ(h.driver->text(E + "cmbDepartment"), "Sales");
    h.driver->click(E + "xDept_id");
    h.driver->selectNode("DepSelect.Firms", "6:Legal");
    h.driver->click("DepSelect.btn_Ok");
    EXPECT_EQ(h.driver->text(E + "cmbDepartment"), "Legal");
    EXPECT_EQ(clickForBoxes(E + "btnSave_DBTr"), std::vector<std::string>{});
    EXPECT_EQ(value("Select Dept_id From Doc_TreatmentStore").toCurrency().roundToInt(), 6);
}

QM_DB_TEST_SUITE(TreatmentEditTest);

} // namespace
