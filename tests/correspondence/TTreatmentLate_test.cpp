// The late correspondence list on both engines: on opening it lists the late records of the
// user, his group and the users he manages; a search, with criteria or none, stays within what is assigned
// to the user, his group and the users he chooses among those he manages; a locked record is
// refused at the moment of the click; the screen right is tested.
#include "correspondence/TTreatmentLate.h"
#include "CorrScreenFixture.h"
#include "domain/workflow/WorkflowEngine.h"
#include "library/IntDates.h"
#include "platform/report/ReportTestSupport.h"

namespace {

using corrtest::NoRight;
const std::string L = "TreatmentLate.";

int dayOffset(int days)
{
    return DateToInt(::Date() + days);
}
// A date as the reports print it in the default format.
std::string printed(int d)
{
    const std::string s = std::to_string(d);
    return s.substr(6, 2) + "-" + s.substr(4, 2) + "-" + s.substr(0, 4);
}
std::string dashed(int d)
{
    const std::string s = std::to_string(d);
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

// User 2 (group 1) manages department 5 and so users 3 (in 5) and 4 (in 6, under 5); user 5
// is elsewhere.
class TreatmentLateTest : public corrtest::CorrScreenTest {
protected:
    void SetUp() override
    {
        CorrScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc->execute("Insert Into department (Dept_id, Parent_id, Name_a) Values (5, 0, 'Sales'), "
                     "(6, 5, 'Branch'), (7, 0, 'Other')");
        dbc->execute("Insert Into Employees (Emp_id, Dept_ID, Name_a, IsManager, Manage_Dept_ID) "
                     "Values (9, 7, 'Manager', 1, 5), (30, 5, 'Huda', 0, 0), "
                     "(40, 6, 'Omar', 0, 0), (50, 7, 'Sami', 0, 0)");
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Emp_Id) Values "
                     "(2, 1, 'Clerk', 9), (3, 1, 'huda', 30), (4, 1, 'omar', 40), "
                     "(5, 1, 'sami', 50)");
        const int today = dayOffset(0), yesterday = dayOffset(-1);
        const struct {
            int id;
            const char* ids;
            int follow, mustReply, replied, deadline, completed;
        } cases[] = {
            {101, "2", 0, 0, 0, 0, 0},                     // open, nothing due
            {102, "2", 0, 0, 0, yesterday, 1},             // completed after its deadline
            {104, "2", 0, 0, 0, today, 0},                 // due today: not late yet
            {105, "2", 0, 0, 0, yesterday, 0},             // due yesterday
            {106, "2", 1, today, 0, 0, 0},                 // follow-up due today, no reply
            {107, "2", 1, 0, 0, 0, 0},                     // follow-up without a due date
            {108, "2", 1, dayOffset(-10), dayOffset(-6), 0, 0}, // answered 4 days late
            {109, "1", 1, dayOffset(-3), 0, 0, 0},         // his group's, 3 days late
            {110, "3", 0, 0, 0, yesterday, 0},             // a user he manages
            {111, "4,5", 0, 0, 0, yesterday, 0},           // another he manages, with user 5
            {112, "5", 1, yesterday, 0, yesterday, 0},     // someone else's
            {113, "0", 0, 0, 0, yesterday, 0},             // nobody's
        };
        for (const auto& c : cases) {
            dbc->execute("Insert Into Doc_Assignent (Assignment_Id, Doc_ID, Treatment_id, "
                         "Assigned_to_IDS, DeadeLine_Date, Completed) Values (?, 0, ?, ?, ?, ?)",
                         {c.id, c.id, std::string(c.ids), c.deadline, c.completed});
            workflow::WriteAssignmentMembers(*dbc, c.id, c.ids);
            dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Current_Assignment_Id, "
                         "Treatment_Name, Folder_id, NeedFollow, FollowMustReplyDate, "
                         "FollowReplyDate, Dept_id, Locked) Values (?, ?, ?, 1, ?, ?, ?, 5, 0)",
                         {c.id, c.id, "Letter " + std::to_string(c.id), c.follow, c.mustReply,
                          c.replied});
        }
    }
    std::vector<std::string> ids() { return column(L + "G", 1); }
    void search(std::initializer_list<const char*> checks)
    {
        for (const char* c : {"chFollowMustDate", "chFollowReplyDate", "chDeadeLine_Date",
                              "ChUnderMyCntr"})
            h.driver->setChecked(L + c, false);
        for (const char* c : checks)
            h.driver->setChecked(L + c, true);
        h.driver->click(L + "btnSearch");
    }
    using V = std::vector<std::string>;
};

TEST_P(TreatmentLateTest, OpeningListsTheLateRecords)
{
    h.run([] { ShowTreatmentLate(true); });
    ASSERT_TRUE(shown("TreatmentLate"));
    // Late: deadline passed and open (105, 110, 111), follow-up due without reply (106, 109).
    const V want{"105", "106", "109", "110", "111"};
    EXPECT_EQ(ids(), want);
    EXPECT_EQ(h.driver->caption(L + "xRecordCount"), "Records : 5");
    // Late days: none on the due day; from the must-reply date to today without a reply.
    EXPECT_EQ(column(L + "G", 7), (V{"", "", "3", "", ""}));
    EXPECT_EQ(column(L + "G", 5)[1], dashed(dayOffset(0)));

    // Opened again without the flag: the list stays until a search or Clear.
    h.driver->click(L + "btnSearchClear");
    EXPECT_EQ(h.driver->gridTotal(L + "G"), 0);
    EXPECT_EQ(h.driver->caption(L + "xRecordCount"), "");
}

TEST_P(TreatmentLateTest, SearchesStayWithinWhatIsAssigned)
{
    h.run([] { ShowTreatmentLate(false); });
    ASSERT_TRUE(shown("TreatmentLate"));
    EXPECT_EQ(h.driver->gridTotal(L + "G"), 0) << "no search before the user asks";
    EXPECT_FALSE(h.driver->enabled(L + "cmbUnderMyCntr"));
    EXPECT_FALSE(h.driver->enabled(L + "ChNeedFollow"));

    // No criterion: everything of the user and his group, never the rest.
    search({});
    EXPECT_EQ(ids(), (V{"101", "102", "104", "105", "106", "107", "108", "109"}));

    // The expired-deadline filter ignores no deadline, due today and completed.
    search({"chDeadeLine_Date"});
    EXPECT_EQ(ids(), (V{"105"}));
    // With every managed user ("-1", the first entry), then with one of them only.
    search({"chDeadeLine_Date", "ChUnderMyCntr"});
    EXPECT_EQ(h.driver->items(L + "cmbUnderMyCntr"),
              (V{"-1: All employees under my manage", "3: Huda", "4: Omar"}));
    EXPECT_EQ(ids(), (V{"105", "110", "111"}));
    h.driver->select(L + "cmbUnderMyCntr", 2);
    h.driver->click(L + "btnSearch");
    EXPECT_EQ(ids(), (V{"105", "111"}));

    // The must-reply dates between two days; an answered reply shows the days it was late.
    h.driver->setChecked(L + "ChUnderMyCntr", false);
    h.driver->setChecked(L + "chDeadeLine_Date", false);
    h.driver->setChecked(L + "chFollowMustDate", true);
    EXPECT_TRUE(h.driver->enabled(L + "xFollowMustDateFrom"));
    h.driver->setDate(L + "xFollowMustDateFrom", dashed(dayOffset(-10)));
    h.driver->setDate(L + "xFollowMustDateTo", dashed(dayOffset(-1)));
    h.driver->click(L + "btnSearch");
    EXPECT_EQ(ids(), (V{"108", "109"}));
    EXPECT_EQ(column(L + "G", 7), (V{"4", "3"}));

    // Group 0 names nobody: a record assigned to "0" never shows.
    h.run([] { CurrentSession().LoginUserInfo.Parent_ID = 0; });
    search({});
    EXPECT_EQ(ids(), (V{"101", "102", "104", "105", "106", "107", "108"}));
}

TEST_P(TreatmentLateTest, RightsLocksAndOpening)
{
    login(only("Treatment_Late", false, false, false, false));
    h.run([] { ShowTreatmentLate(true); });
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{NoRight});
    EXPECT_FALSE(shown("TreatmentLate"));

    login();
    h.run([] { ShowTreatmentLate(true); });
    // Locked after it was listed: refused when clicked, for the editor and the history.
    dbc->execute("Update Doc_TreatmentStore Set Locked = 1 Where Treatment_id = 105");
    h.driver->selectRow(L + "G", 0);
    EXPECT_EQ(clickForBoxes(L + "btn_Edit"), std::vector<std::string>{"This treatment is locked"});
    EXPECT_EQ(clickForBoxes(L + "btnHistory"), std::vector<std::string>{"This treatment is locked"});
    EXPECT_FALSE(shown("frmTreatment_Edit"));
    EXPECT_FALSE(shown("TreatmentHistory"));

    h.driver->selectRow(L + "G", 1);
    h.driver->click(L + "btnHistory");
    EXPECT_TRUE(shown("TreatmentHistory"));
    h.driver->closeBox("TreatmentHistory");
    h.driver->dblClickRow(L + "G", 1);
    ASSERT_TRUE(shown("frmTreatment_Edit"));
    EXPECT_EQ(h.driver->text("frmTreatment_Edit.xTreatment_Name"), "Letter 106");
}

TEST_P(TreatmentLateTest, PrintsTheListInBothLanguages)
{
    const struct {
        bool arabic;
        V shown;
    } cases[] = {
        {false, {"Late Treatments list Report", "Letter 109", printed(dayOffset(-3))}},
        {true, {"قائمة المعاملات المتأخرة", "Letter 109", printed(dayOffset(-3))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arabic ? "Arabic" : "English");
        for (const auto& f : pdfs())
            std::filesystem::remove(f);
        login({}, true, c.arabic);
        h.run([] { ShowTreatmentLate(true); });
        h.driver->click(L + "btnPrint");
        EXPECT_EQ(h.takeDialogs(), V{});
        const auto files = pdfs();
        ASSERT_EQ(files.size(), 1u);
        std::string text = reporttest::pdfText(files[0]);
        for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"})
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
                text.erase(at, std::string(mark).size());
        for (const std::string& s : c.shown)
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        EXPECT_EQ(text.find("Letter 112"), std::string::npos) << "not his";
        h.driver->closeBox("TreatmentLate");
    }
}

TEST_P(TreatmentLateTest, ArabicTexts)
{
    login({}, true, true);
    h.run([] { ShowTreatmentLate(true); });
    ASSERT_TRUE(shown("TreatmentLate"));
    EXPECT_EQ(h.driver->caption(L + "btn_Close"), "إغلاق");
    EXPECT_EQ(h.driver->caption(L + "xRecordCount"), "عدد المعاملات : 5");
    EXPECT_EQ(h.driver->items(L + "cmbUnderMyCntr").front(), "-1: جميع الموظفين تحت إدارتي");
}

} // namespace

QM_DB_TEST_SUITE(TreatmentLateTest);
