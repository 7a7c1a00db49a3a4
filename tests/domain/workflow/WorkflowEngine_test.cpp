// The workflow engine on both engines: a change writes its rows together or not at all, reads
// the item's state inside its transaction, compares conditions by the field's type, makes the
// entered state's assignment with its members, numbers transitions per document and folder,
// notifies once a day per item, state, template, sender and recipient, mails only stored rows
// after the commit; the expiry actions; the assignment editor's saves.
#include "domain/workflow/WorkflowEngine.h"

#include "domain/documents/DocStoreFixture.h"
#include "platform/base/Error.h"
#include "platform/db/Currency.h"
#include "platform/mail/SmtpSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using platform::db::Currency;
using namespace workflow;

namespace {

constexpr int kFlow = 1;

class WorkflowEngineTest : public storetest::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ctx = s->ctx.get();
        ctx->AppLog = [this](const std::string& line) { appLog.push_back(line); };
        // Users 3..7 (7 without an address), all in group 10.
        conn().execute("Insert Into secUsers (User_id, Parent_id, User_name, Email, Emp_Id) "
                       "Values (3, 10, 'sara', 'sara@example.test', 0), "
                       "(4, 10, 'o''neil', 'oneil@example.test', 0), "
                       "(5, 10, 'ali', 'ali@example.test', 0), "
                       "(6, 10, 'huda', 'huda@example.test', 0), (7, 10, 'omar', '', 0)");
        conn().execute("Insert Into workflow (flow_ID, FlowName) Values (1, 'Mail'), (2, 'Other')");
        // States: 10 "Draft", 20 "Review'd; ok", 30 "Done"; flow 2 names 20 differently.
        state(10, "Draft");
        state(20, "Review'd; ok");
        state(30, "Done");
        conn().execute("Insert Into workflowStates (flow_ID, StateID, StateName) "
                       "Values (2, 20, 'Second look')");
        conn().execute("Insert Into Notification (Notify_ID, Notify_UserIds, Notify_Subject, "
                       "Notify_Message) Values (50, '5,7', 'Entered', 'A new item'), "
                       "(60, '6', 'Late', 'An item is late')");
        doc = insert(1, "a.txt", "alpha");
    }

    void state(int id, const std::string& name)
    {
        conn().execute("Insert Into States (state_ID, State_name) Values (?, ?)", {id, name});
        conn().execute("Insert Into workflowStates (flow_ID, StateID, StateName) Values (?, ?, ?)",
                       {kFlow, id, name});
    }
    void setState(int id, const std::string& column, const platform::db::Variant& v)
    {
        conn().execute("Update workflowStates Set " + column + " = ? Where flow_ID = ? And "
                       "StateID = ?",
                       {v, kFlow, id});
    }

    TWorkflowSettings settings(int user = 1)
    {
        TWorkflowSettings st;
        st.UserId = user;
        st.EmpId = 50;
        st.DeptId = 5;
        st.Today = [this] { return today; };
        st.Now = [] { return 930; };
        st.ScreenRight = [this](const std::string&, const std::string&) { return allowed; };
        st.BeforeWrite = [this](std::string_view step) {
            if (step == failAt)
                throw std::runtime_error("injected failure at " + std::string(step));
        };
        return st;
    }
    TWorkflowEngine engine(int user = 1) { return TWorkflowEngine(*ctx, settings(user)); }

    TStateChange change(int dest, int docId = -1, int folder = 1)
    {
        TStateChange c;
        c.DocId = docId < 0 ? doc : docId;
        c.FolderId = folder;
        c.FlowId = kFlow;
        c.DestinationStateId = dest;
        c.EmpId = 50;
        c.DeptId = 5;
        return c;
    }
    TChangeOutcome move(int dest, int user = 1, int docId = -1, int folder = 1)
    {
        return engine(user).ChangeState(change(dest, docId, folder), true);
    }

    // Every row a change may write, as text.
    std::string rows()
    {
        std::string out;
        for (const char* sql :
             {"Select Assignment_Id, Doc_ID, Treatment_id, Assigned_to_IDS, Assigned_to_UserNames, "
              "DeadeLine_Date, Assumed_Days, User_id From Doc_Assignent Order By Assignment_Id",
              "Select Assignment_Id, User_id From Doc_Assignent_Users Order By 1, 2",
              "Select Transition_Id, Doc_Id, Folder_id, Trans_Order, InitialStateID, InitialState, "
              "DestinationStateID, DestinationState From DocumentTransitionHistory Order By 1",
              "Select Doc_id, Flow_ID, State_ID, State, Current_Assignment_Id From Doc_Store "
              "Order By 1",
              "Select Treatment_id, Current_Assignment_Id From Doc_TreatmentStore Order By 1",
              "Select InboxId, To_User_ID, From_User_ID, StateID, Action_Notify_ID, IssueDate, "
              "EmailSent From WorkflowInbox Order By 1"}) {
            const auto r = conn().query(sql);
            for (std::size_t i = 0; i < r.rowCount(); ++i) {
                for (std::size_t c = 0; c < r.columns.size(); ++c)
                    out += (r.value(i, c).isNull() ? "null" : r.value(i, c).toString()) + "|";
                out += "\n";
            }
            out += "--\n";
        }
        return out;
    }
    // "to:from" of the inbox rows in key order.
    std::string inbox()
    {
        std::string out;
        const auto r = conn().query("Select To_User_ID, From_User_ID From WorkflowInbox "
                                    "Order By InboxId");
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out += r.value(i, 0).toString() + ":" + r.value(i, 1).toString() + " ";
        return out;
    }
    std::string members(int assignment)
    {
        std::string out;
        const auto r = conn().query(
            "Select User_id From Doc_Assignent_Users Where Assignment_Id = ? Order By User_id",
            {assignment});
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out += r.value(i, 0).toString() + " ";
        return out;
    }
    void addRecord(TCurrencyId id, int folder = 1)
    {
        conn().execute("Insert Into Doc_TreatmentStore (Treatment_id, Dept_id, Emp_id, "
                       "Treat_type_Id, Folder_id, Locked, User_id, Owner_USer_ID) "
                       "Values (?, 0, 0, 0, ?, 0, 1, 1)",
                       {Currency::fromInt(id), folder});
    }
    void addAssignment(int id, const std::string& ids, int docId)
    {
        conn().execute("Insert Into Doc_Assignent (Assignment_Id, Doc_ID, Assigned_to_IDS) "
                       "Values (?, ?, ?)",
                       {id, docId, ids});
    }

    TStoreContext* ctx = nullptr;
    std::vector<std::string> appLog;
    int today = 20240131;
    bool allowed = true;
    std::string failAt;
    int doc = 0;
};

// --- Conditions --------------------------------------------------------------------------------

TEST(WorkflowConditions, CompareByTheFieldsType)
{
    const struct {
        const char *v, *op, *x;
        int type;
        bool expected;
    } cases[] = {
        // Numbers (1) and automatic numbers (6) by value; text (0) by bytes.
        {"10", ">", "9", 1, true},
        {"10", "<", "9", 1, false},
        {"10", ">", "9", 0, false},
        {"10", ">", "9", 6, true},
        {"2.5", "<=", "2.50", 1, true},
        {"10", ">", "abc", 1, false}, // a side that is no number: text order
        // Missing values read "0".
        {"0", "=", "0", 1, true},
        {"0", ">", "5", 1, false},
        {"0", "<", "5", 1, true},
        // Dates (2): integer dates and d/m/y texts alike.
        {"05/03/2019", "<", "20190401", 2, true},
        {"20191231", "<", "1/1/2020", 2, true},
        {"31/12/2019", ">=", "20191231", 2, true},
        // Times (3): hhmm and h:mm alike, 9:05 before 10:00.
        {"9:05", "<", "1000", 3, true},
        {"905", "<", "10:00", 3, true},
        {"23:59", ">", "0", 3, true},
        // Text: case and blanks count.
        {"abc", "=", "ABC", 0, false},
        {"abc ", "=", "abc", 0, false},
        {"B", "<", "a", 0, true},
        {"ab", "<", "abc", 0, true},
        {"abc", ">=", "abc", 5, true},
        // An unknown operator fails.
        {"1", "<>", "2", 1, false},
        {"1", "", "1", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareCondition(c.v, c.x, c.op, c.type), c.expected)
            << c.v << " " << c.op << " " << c.x << " type " << c.type;
}

TEST(WorkflowUserLists, PiecesThatAreNoIdsAreSkippedAndLogged)
{
    std::vector<std::string> log;
    const auto ids = ParseUserIds(",3, 5,,x,5,0,7 ", [&](const std::string& l) { log.push_back(l); });
    EXPECT_EQ(ids, (std::vector<int>{3, 5, 7}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("\"x\""), std::string::npos);
    EXPECT_TRUE(ParseUserIds("0").empty());
    EXPECT_TRUE(ParseUserIds(" ").empty());
}

TEST_P(WorkflowEngineTest, ConditionsOfTheStateLeftAndTheStateEnteredRefuseWithoutWriting)
{
    conn().execute("Insert Into CustomFields (Field_id, Field_name, Data_type) Values "
                   "(1, 'Amount', 1), (2, 'Title', 0)");
    conn().execute("Insert Into QuarrimelInfo (Doc_id, Folder_ID, Treatment_id, Emp_ID, Dept_ID, "
                   "Field_id, Field_data) Values (?, 1, 0, 0, 0, 1, '10')",
                   {doc});
    // Filter 7: Amount > 9 (true only by number); filter 8: Title = 'x' (missing reads "0");
    // filter 9 has no rows and passes.
    conn().execute("Insert Into Filter_condition_Properties (Filter_ID, Property_ID, "
                   "Filter_Operator, Filter_Value) Values (7, 1, '>', '9'), (8, 2, '=', 'x')");
    setState(20, "Percondition_ID", 7);
    setState(20, "Post_Conditions", 8);
    setState(30, "Percondition_ID", 8);
    setState(10, "Percondition_ID", 9);

    EXPECT_TRUE(move(20).Changed) << "10 > 9 by number";
    const std::string before = rows();
    try {
        move(10);
        FAIL() << "the post-condition of 20 must refuse";
    } catch (const platform::UserError& e) {
        EXPECT_EQ(e.english(), "current state postcondition is not correct");
        EXPECT_EQ(e.arabic(), "شرط انتقال الحالة الحالية غير صحيح");
    }
    setState(20, "Post_Conditions", 9);
    try {
        move(30);
        FAIL() << "the pre-condition of 30 must refuse";
    } catch (const platform::UserError& e) {
        EXPECT_EQ(e.english(), "Next state Precondition is not correct");
    }
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(move(10).Changed) << "a filter without rows passes";
}

TEST_P(WorkflowEngineTest, ACorrespondenceRecordsConditionsReadItsOwnValues)
{
    conn().execute("Insert Into CustomFields (Field_id, Field_name, Data_type) Values (1, 'N', 1)");
    addRecord(900);
    addRecord(901);
    // Another owner without a document (record 901) holds 50; record 900 holds 3.
    conn().execute("Insert Into QuarrimelInfo (Doc_id, Folder_ID, Treatment_id, Emp_ID, Dept_ID, "
                   "Field_id, Field_data) Values (0, 1, 901, 0, 0, 1, '50'), "
                   "(0, 1, 900, 0, 0, 1, '3')");
    conn().execute("Insert Into Filter_condition_Properties (Filter_ID, Property_ID, "
                   "Filter_Operator, Filter_Value) Values (7, 1, '>', '9')");
    setState(20, "Percondition_ID", 7);
    TStateChange c = change(20, 0);
    c.TreatmentId = 900;
    EXPECT_THROW(engine().ChangeState(c, true), platform::UserError);
    c.TreatmentId = 901;
    EXPECT_TRUE(engine().ChangeState(c, true).Changed);
}

// --- The change itself -------------------------------------------------------------------------

TEST_P(WorkflowEngineTest, AChangeRecordsTheMoveAndStoresNamesAsTyped)
{
    const auto out = move(20);
    EXPECT_TRUE(out.Changed);
    EXPECT_EQ(out.TransitionId, 1);
    const auto t = conn().query("Select InitialStateID, InitialState, DestinationStateID, "
                                "DestinationState, Trans_Order, User_ID, TransitionDate, "
                                "TransitionTime, flow_ID From DocumentTransitionHistory");
    ASSERT_EQ(t.rowCount(), 1u);
    EXPECT_EQ(t.value(0, 0).toInt(), 0);
    EXPECT_EQ(t.value(0, 1).toString(), "") << "no state before";
    EXPECT_EQ(t.value(0, 2).toInt(), 20);
    EXPECT_EQ(t.value(0, 3).toString(), "Review'd; ok");
    EXPECT_EQ(t.value(0, 4).toInt(), 1);
    EXPECT_EQ(t.value(0, 5).toInt(), 1);
    EXPECT_EQ(t.value(0, 6).toInt(), 20240131);
    EXPECT_EQ(t.value(0, 7).toInt(), 930);
    EXPECT_EQ(one("Select State From Doc_Store Where Doc_id = ?", {doc}).toString(),
              "Review'd; ok");
    EXPECT_EQ(one("Select State_ID From Doc_Store Where Doc_id = ?", {doc}).toInt(), 20);

    // A flow picked in the dialog: its name of the state is the one stored.
    TStateChange c = change(20);
    c.ChosenFlowId = 2;
    move(10);
    engine().ChangeState(c, true);
    EXPECT_EQ(one("Select State From Doc_Store Where Doc_id = ?", {doc}).toString(),
              "Second look");
    EXPECT_EQ(one("Select Flow_ID From Doc_Store Where Doc_id = ?", {doc}).toInt(), 2);
}

TEST_P(WorkflowEngineTest, TheSameStateIsNoChangeAndTheRightIsCheckedOnEveryChange)
{
    move(20);
    const std::string before = rows();
    try {
        move(20);
        FAIL();
    } catch (const platform::UserError& e) {
        EXPECT_EQ(e.english(), "No state change");
    }
    // The silent change leaves it alone and needs no right for it.
    allowed = false;
    EXPECT_FALSE(engine().ChangeState(change(20), false).Changed);
    try {
        move(30);
        FAIL() << "a forged change without the right";
    } catch (const platform::UserError& e) {
        EXPECT_EQ(e.english(), "You do not have permission to do this task");
    }
    EXPECT_EQ(rows(), before);
}

TEST_P(WorkflowEngineTest, TransOrderCountsPerDocumentAndFolder)
{
    const int folder2 = newFolder(1, "B");
    const int other = insert(1, "b.txt", "beta");
    const struct {
        int dest, docId, folder, order;
    } steps[] = {
        {20, doc, 1, 1}, {30, doc, 1, 2}, {20, other, 1, 1},
        {10, doc, folder2, 1}, {20, doc, 1, 3},
    };
    for (const auto& st : steps) {
        const int id = move(st.dest, 1, st.docId, st.folder).TransitionId;
        EXPECT_EQ(one("Select Trans_Order From DocumentTransitionHistory Where Transition_Id = ?",
                      {id})
                      .toInt(),
                  st.order)
            << st.docId << " in " << st.folder;
    }
}

TEST_P(WorkflowEngineTest, TheEnteredStatesAssignmentWithItsDeadlineAcrossTheYearEnd)
{
    const struct {
        const char* ids;
        platform::db::Variant period;
        int today, deadline, assumed;
    } cases[] = {
        {"3,5", 10, 20191228, 20200107, 10},
        {"4", 0, 20240131, 0, 0},
        {"4", -2, 20240131, 0, 0},
        {"4", platform::db::Variant(), 20240131, 0, 0},
    };
    int from = 10;
    for (const auto& c : cases) {
        const int to = from == 10 ? 20 : 10;
        setState(to, "Action_AssignToUserIDs", std::string(c.ids));
        setState(to, "sate_Period_Days", c.period);
        today = c.today;
        const auto out = move(to);
        ASSERT_GT(out.AssignmentId, 0);
        const auto a = conn().query("Select DeadeLine_Date, Assumed_Days, Assigned_to_IDS, "
                                    "Description, User_id, Dept_id From Doc_Assignent "
                                    "Where Assignment_Id = ?",
                                    {out.AssignmentId});
        EXPECT_EQ(a.value(0, 0).toInt(), c.deadline) << c.ids << " from " << c.today;
        EXPECT_EQ(a.value(0, 1).toInt(), c.assumed);
        EXPECT_EQ(a.value(0, 2).toString(), c.ids);
        EXPECT_EQ(a.value(0, 3).toString(), "Auto Action Assignment ");
        EXPECT_EQ(a.value(0, 4).toInt(), 1);
        EXPECT_EQ(a.value(0, 5).toCurrency(), Currency::fromInt(5));
        EXPECT_EQ(one("Select Current_Assignment_Id From Doc_Store Where Doc_id = ?", {doc})
                      .toInt(),
                  out.AssignmentId);
        from = to;
    }
    EXPECT_EQ(members(1), "3 5 ");
    EXPECT_EQ(one("Select Assigned_to_UserNames From Doc_Assignent Where Assignment_Id = 1")
                  .toString(),
              "sara,ali");

    // An empty list or "0" makes none.
    for (const char* none : {"", "0"}) {
        setState(30, "Action_AssignToUserIDs", std::string(none));
        EXPECT_EQ(move(30).AssignmentId, 0);
        move(10);
    }
}

TEST_P(WorkflowEngineTest, AFailureAtAnyStepLeavesNothingWritten)
{
    setState(20, "Action_AssignToUserIDs", std::string("3,4"));
    setState(20, "Action_Notify_ID", 50);
    addRecord(900);
    for (const char* step : {"assignment", "members", "current", "transition", "docstore",
                             "inbox"}) {
        for (const bool record : {false, true}) {
            failAt = step;
            TStateChange c = record ? change(20, 0) : change(20);
            if (record)
                c.TreatmentId = 900;
            const std::string before = rows();
            EXPECT_THROW(engine().ChangeState(c, true), std::runtime_error) << step;
            EXPECT_EQ(rows(), before) << "after a failure at " << step;
        }
    }
    failAt.clear();
    EXPECT_TRUE(move(20).Changed) << "the keys were not used up";
    EXPECT_EQ(one("Select Count(*) From WorkflowInbox").toInt(), 2) << "users 3 and 4";
}

TEST_P(WorkflowEngineTest, TwoSessionsMovingTheSameDocumentMoveItOnce)
{
    for (int round = 0; round < 3; ++round) {
        const int dest = round % 2 ? 10 : 20;
        storetest::StoreSession s2(database().params(), root);
        std::atomic<int> changed{0}, refused{0};
        auto run = [&](TStoreContext& c) {
            try {
                TWorkflowEngine e(c, settings());
                changed += e.ChangeState(change(dest), true).Changed;
            } catch (const platform::UserError&) {
                ++refused;
            }
        };
        std::thread a([&] { run(*ctx); });
        std::thread b([&] { run(*s2.ctx); });
        a.join();
        b.join();
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(refused, 1) << "the second finds the document in the state already";
    }
    EXPECT_EQ(one("Select Count(*) From DocumentTransitionHistory").toInt(), 3);
}

// --- Notifications -----------------------------------------------------------------------------

TEST_P(WorkflowEngineTest, OneInboxRowADayPerItemStateTemplateSenderAndRecipient)
{
    setState(20, "Action_Notify_ID", 50);
    addAssignment(1, "3,4", doc);
    conn().execute("Update Doc_Store Set Current_Assignment_Id = 1 Where Doc_id = ?", {doc});

    move(20);
    EXPECT_EQ(inbox(), "3:1 4:1 ");
    move(10);
    move(20);
    EXPECT_EQ(inbox(), "3:1 4:1 ") << "the same user, item and state on the same day";
    move(10, 2);
    move(20, 2);
    EXPECT_EQ(inbox(), "3:1 4:1 3:2 4:2 ") << "another sender";
    today = 20240201;
    move(10);
    move(20);
    EXPECT_EQ(inbox(), "3:1 4:1 3:2 4:2 3:1 4:1 ") << "the next day";

    // A template of 0 writes nothing, whoever the state names.
    setState(30, "Action_Notify_ID", 0);
    setState(30, "Action_AssignToUserIDs", std::string("5"));
    move(30);
    EXPECT_EQ(one("Select Count(*) From WorkflowInbox").toInt(), 6);
    // Notify off: no rows either.
    setState(10, "Action_Notify_ID", 50);
    TStateChange c = change(10);
    c.Notify = false;
    engine().ChangeState(c, true);
    EXPECT_EQ(one("Select Count(*) From WorkflowInbox").toInt(), 6);
}

TEST_P(WorkflowEngineTest, DocumentsNotifyTheirCurrentAssignmentsUsers)
{
    setState(20, "Action_Notify_ID", 50);
    // No current assignment: nobody, even with a template.
    move(20);
    EXPECT_EQ(inbox(), "");
    // The first row names 3; the current one names 4 and 6.
    addAssignment(1, "3", doc);
    addAssignment(2, "4,x,6", doc);
    conn().execute("Update Doc_Store Set Current_Assignment_Id = 2 Where Doc_id = ?", {doc});
    move(10);
    move(20);
    EXPECT_EQ(inbox(), "4:1 6:1 ");
    EXPECT_FALSE(appLog.empty()) << "the piece x is logged";
}

TEST_P(WorkflowEngineTest, ACorrespondencesRecipientsAreTheStateUsersAndTheTemplatesOnce)
{
    addRecord(900);
    const int d1 = insert(1, "c1.txt", "one");
    const int d2 = insert(1, "c2.txt", "two");
    conn().execute("Update Doc_Store Set Treatment_id = 900 Where Doc_id In (?, ?)", {d1, d2});
    setState(20, "Action_AssignToUserIDs", std::string("3,5"));
    setState(20, "Action_Notify_ID", 50); // template users 5,7
    TStateChange c = change(20, 0);
    c.TreatmentId = 900;
    const auto out = engine().ChangeState(c, true);
    EXPECT_EQ(inbox(), "3:1 5:1 7:1 ");
    // Every document of the record and the record itself take the state and the assignment.
    for (int d : {d1, d2}) {
        EXPECT_EQ(one("Select State_ID From Doc_Store Where Doc_id = ?", {d}).toInt(), 20);
        EXPECT_EQ(one("Select Current_Assignment_Id From Doc_Store Where Doc_id = ?", {d}).toInt(),
                  out.AssignmentId);
    }
    EXPECT_EQ(one("Select Current_Assignment_Id From Doc_TreatmentStore Where Treatment_id = 900")
                  .toInt(),
              out.AssignmentId);
    // The record's state is its latest change: the next change starts from 20, and the silent
    // change of an attached document already in 20 writes nothing.
    EXPECT_EQ(engine().CurrentState(0, kFlow, 900), 20);
    EXPECT_FALSE(engine().ChangeState(change(20, d1), false).Changed);
    c.DestinationStateId = 30;
    engine().ChangeState(c, true);
    EXPECT_EQ(one("Select InitialStateID From DocumentTransitionHistory Where Transition_Id = 2")
                  .toInt(),
              20);
}

TEST_P(WorkflowEngineTest, MailGoesAfterTheCommitOnlyForStoredRowsTheServerAccepted)
{
    testmail::SmtpSink sink({{"ali@example.test"}});
    addRecord(900);
    setState(20, "Action_AssignToUserIDs", std::string("3,5"));
    setState(20, "Action_Notify_ID", 50); // 3 accepted, 5 refused, 7 without an address
    auto st = settings();
    st.AllowMailSender = true;
    st.Mail.Host = "127.0.0.1";
    st.Mail.Port = sink.port();
    st.Mail.SenderAdress = "archive@example.test";
    st.Mail.SenderPassword = "0";
    TStateChange c = change(20, 0);
    c.TreatmentId = 900;

    failAt = "inbox";
    EXPECT_THROW(TWorkflowEngine(*ctx, st).ChangeState(c, true), std::runtime_error);
    EXPECT_TRUE(sink.messages().empty()) << "no mail for rows that were not stored";

    failAt.clear();
    const auto out = TWorkflowEngine(*ctx, st).ChangeState(c, true);
    EXPECT_EQ(out.InboxRows, 3);
    EXPECT_EQ(out.MailsSent, 1);
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].recipients, (std::vector<std::string>{"sara@example.test"}));
    const auto sent = conn().query("Select To_User_ID, EmailSent From WorkflowInbox Order By 1");
    ASSERT_EQ(sent.rowCount(), 3u);
    EXPECT_EQ(sent.value(0, 1).toInt(), 1) << "user 3: accepted";
    EXPECT_EQ(sent.value(1, 1).toInt(), 0) << "user 5: refused by the server";
    EXPECT_EQ(sent.value(2, 1).toInt(), 0) << "user 7: no address";
}

// --- Expiry actions ----------------------------------------------------------------------------

TEST_P(WorkflowEngineTest, ExpiryActionsAssignAndNotifyForTheSystem)
{
    addRecord(900);
    setState(20, "sate_Expire_Action_AssignToUserIDs", std::string("4"));
    setState(20, "sate_Period_Days", 3);
    setState(20, "sate_Expire_Action_Notify_ID", 60); // template user 6
    EXPECT_TRUE(engine(9).RunStateExpireActions(0, 1, kFlow, 20, 900, true));
    const auto a = conn().query("Select Assignment_Id, Assigned_to_IDS, DeadeLine_Date, User_id, "
                                "Emp_id From Doc_Assignent");
    ASSERT_EQ(a.rowCount(), 1u);
    EXPECT_EQ(a.value(0, 1).toString(), "4");
    EXPECT_EQ(a.value(0, 2).toInt(), 20240203);
    EXPECT_EQ(a.value(0, 3).toInt(), kSystemSender) << "not the session's user 9";
    EXPECT_EQ(members(a.value(0, 0).toInt()), "4 ");
    EXPECT_EQ(one("Select Current_Assignment_Id From Doc_TreatmentStore").toInt(),
              a.value(0, 0).toInt());
    EXPECT_EQ(inbox(), "4:0 6:0 ");

    // A state with a template but no expiry users: at most one row a day per recipient.
    setState(30, "sate_Expire_Action_Notify_ID", 60);
    engine().RunStateExpireActions(0, 1, kFlow, 30, 900, true);
    engine().RunStateExpireActions(0, 1, kFlow, 30, 900, true);
    EXPECT_EQ(inbox(), "4:0 6:0 6:0 ");
    EXPECT_EQ(one("Select Count(*) From Doc_Assignent").toInt(), 1);

    // A period of 0 gives an assignment without a deadline.
    setState(10, "sate_Expire_Action_AssignToUserIDs", std::string("3"));
    engine().RunStateExpireActions(0, 1, kFlow, 10, 900, false);
    EXPECT_EQ(one("Select DeadeLine_Date From Doc_Assignent Where Assigned_to_IDS = '3'").toInt(),
              0);
    EXPECT_EQ(inbox(), "4:0 6:0 6:0 ") << "notify off";

    // A document: the users of its current assignment, in list order.
    setState(30, "sate_Expire_Action_Notify_ID", 60);
    EXPECT_FALSE(engine().RunStateExpireActions(doc, 1, kFlow, 30, 0, true)) << "none current";
    addAssignment(50, "7,3", doc);
    conn().execute("Update Doc_Store Set Current_Assignment_Id = 50 Where Doc_id = ?", {doc});
    EXPECT_TRUE(engine().RunStateExpireActions(doc, 1, kFlow, 30, 0, true));
    EXPECT_EQ(inbox(), "4:0 6:0 6:0 7:0 3:0 ");
}

// --- The assignment editor's rows --------------------------------------------------------------

TEST_P(WorkflowEngineTest, CompletionIsStampedOnlyWhenItTurnsOn)
{
    TAssignment a;
    a.Doc_ID = doc;
    a.Folder_id = 1;
    a.Name_title = "Check it; 'now'";
    a.Assigned_to_IDS = "3,5";
    a.DeadeLine_Date = 20240302;
    a = engine().SaveAssignment(a, doc);
    EXPECT_EQ(a.Assignment_Id, 1);
    EXPECT_EQ(a.Assign_Date, 20240131);
    EXPECT_EQ(a.Assumed_Days, 31) << "February 2024 has 29 days";
    EXPECT_EQ(members(1), "3 5 ");
    EXPECT_EQ(one("Select Current_Assignment_Id From Doc_Store Where Doc_id = ?", {doc}).toInt(), 1);
    EXPECT_EQ(engine().LoadAssignment(1).Name_title, "Check it; 'now'");

    today = 20240210;
    a.Completed = true;
    a = engine(4).SaveAssignment(a);
    EXPECT_EQ(a.Complete_Date, 20240210);
    EXPECT_EQ(a.Completed_User_ID, 4);
    EXPECT_EQ(a.Actual_Days, 10);

    // A later edit of the completed row keeps its stamp.
    today = 20240220;
    a.Assigned_to_IDS = "5";
    engine(6).SaveAssignment(a);
    const TAssignment stored = engine().LoadAssignment(1);
    EXPECT_EQ(stored.Complete_Date, 20240210);
    EXPECT_EQ(stored.Completed_User_ID, 4);
    EXPECT_EQ(stored.Actual_Days, 10);
    EXPECT_EQ(members(1), "5 ");

    // Refused without the right, nothing stored.
    allowed = false;
    a.Assigned_to_IDS = "";
    EXPECT_THROW(engine().SaveAssignment(a), platform::UserError);
    EXPECT_EQ(members(1), "5 ");
}

QM_DB_TEST_SUITE(WorkflowEngineTest);

} // namespace
