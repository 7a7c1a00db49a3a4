// The main page's timed work on both engines: the server-wide claim raced by many connections,
// the daily mail's time-of-day rule and its single send across two "servers", nothing before a
// login, the overdue pass handing records to the workflow engine once per period, the four
// counters, each beside the list its button opens on one fixture; and the page's timers,
// started by a login.
#include "common/InboxFixture.h"

#include "common/AppSettings.h"
#include "common/WorkflowInbox.h"
#include "library/DateTimeUtils.h"
#include "platform/web/Application.h"
#include "platform/web/Session.h"
#include "archive/TAssignmentListEdit.h"
#include "archive/TNotificationViewEdit.h"
#include "correspondence/TDocTreatmentAssigned.h"
#include "correspondence/TTreatmentLate.h"
#include "domain/correspondence/LateCorrespondence.h"
#include "library/IntDates.h"
#include "domain/workflow/WorkflowEngine.h"
#include "shell/MainPageJobs.h"
#include "shell/TMainForm.h"
#include "shell/TUniMainModule.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

using namespace inboxtest;
using ::testing::ElementsAre;

namespace {

TDateTime at(int y, int mo, int d, int h, int mi)
{
    return *TryEncodeDate(y, mo, d) + *TryEncodeTime(h, mi, 0, 0);
}

class MainPageJobsTest : public InboxFixture {
protected:
    void TearDown() override
    {
        RegisterStateExpireActions({});
        InboxFixture::TearDown();
    }

    std::string stored(const std::string& name)
    {
        const auto v = conn().scalar(
            "select Setting_value from Settings where upper(Setting_name) = ?", {name});
        return v.isNullOrEmpty() ? "<none>" : v.toString();
    }

    // Unsent inbox rows for users 2 and 3, written with mail off.
    void unsentRows(HeadlessDriver& driver)
    {
        conn().execute("update Notification set Notify_UserIds = '2,3' where Notify_ID = 7");
        run(driver, [](TestMainForm&) {
            UniMainModule().AppSettings.AllowMailSender = false;
            NotifyUsersOfAction(7);
            UniMainModule().AppSettings.AllowMailSender = true;
            UniMainModule().AppSettings.Mail.Automatic = true;
            UniMainModule().AppSettings.Mail.sendTime = "08:30";
        });
    }

    int pass1(TMainPageJobs& jobs, TDateTime now)
    {
        int n = -2;
        run(*d, [&](TestMainForm&) { n = jobs.OverduePass(now); });
        return n;
    }

    bool tick(HeadlessDriver& driver, TMainPageJobs& jobs, TDateTime now)
    {
        bool sent = false;
        run(driver, [&](TestMainForm&) { sent = jobs.DailyMailJob(now); });
        return sent;
    }
};

} // namespace

TEST_P(MainPageJobsTest, OneClaimPerRunAmongManyConnections)
{
    constexpr int kClaimers = 6;
    for (std::int64_t day : {20261212, 20261213}) {
        std::atomic<int> winners{0}, errors{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kClaimers; ++i)
            threads.emplace_back([&] {
                auto c = connectAgain();
                while (!go)
                    std::this_thread::yield();
                try {
                    if (ClaimServerRun(*c, kDailyMailSetting, day))
                        ++winners;
                } catch (const std::exception&) {
                    ++errors;
                }
            });
        go = true;
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(winners, 1) << day;
        EXPECT_EQ(errors, 0) << day;
        EXPECT_EQ(stored("AUTOMAILSENDLASTDATE"), std::to_string(day));
    }
    EXPECT_FALSE(ClaimServerRun(conn(), kDailyMailSetting, 20261212)) << "never backwards";
    EXPECT_EQ(count("select count(*) from Settings where upper(Setting_name) = "
                    "'AUTOMAILSENDLASTDATE'"),
              1);

    // The settings store reads the claimed day and a stale record does not move it back.
    TAppSetupDataRec rec;
    LoadAppSettings(conn(), rec, 0, 0, "/srv/qm/", [](const std::string&) {});
    EXPECT_DOUBLE_EQ(rec.AutoMailSendLastDate, 20261213);
    rec.AutoMailSendLastDate = 20261101;
    SaveAppSettings(conn(), rec, 0, [](const std::string&) {});
    EXPECT_EQ(stored("AUTOMAILSENDLASTDATE"), "20261213");
}

TEST_P(MainPageJobsTest, DailyMailGoesOnceFromTheSendTime)
{
    testmail::SmtpSink sink;
    mailTo(*d, sink.port());
    unsentRows(*d);
    TMainPageJobs jobs;

    EXPECT_FALSE(tick(*d, jobs, at(2026, 12, 12, 8, 29)));
    EXPECT_TRUE(sink.sessions().empty());
    EXPECT_TRUE(tick(*d, jobs, at(2026, 12, 12, 8, 30)));
    EXPECT_EQ(sink.messages().size(), 2u);
    EXPECT_FALSE(tick(*d, jobs, at(2026, 12, 12, 8, 31)));
    EXPECT_FALSE(tick(*d, jobs, at(2026, 12, 12, 23, 59)));
    EXPECT_EQ(sink.messages().size(), 2u);
    EXPECT_EQ(stored("AUTOMAILSENDLASTDATE"), "20261212");
    EXPECT_EQ(count("select count(*) from WorkflowInbox where EmailSent = 0"), 0);
    run(*d, [](TestMainForm&) { EXPECT_TRUE(UniMainModule().AppSettings.Mail.IsSentEmail); });

    // A fresh page of the same session (settings reloaded) does not send again that day.
    TMainPageJobs fresh;
    run(*d, [](TestMainForm&) { UniMainModule().AppSettings.AutoMailSendLastDate = 0; });
    EXPECT_FALSE(tick(*d, fresh, at(2026, 12, 12, 9, 0)));

    // The next day, from its send time, the rows written since.
    run(*d, [](TestMainForm&) {
        UniMainModule().AppSettings.AllowMailSender = false;
        AddWorkflowInbox(2, 7);
        UniMainModule().AppSettings.AllowMailSender = true;
    });
    EXPECT_FALSE(tick(*d, jobs, at(2026, 12, 13, 8, 0)));
    EXPECT_TRUE(tick(*d, jobs, at(2026, 12, 13, 8, 30)));
    EXPECT_EQ(sink.messages().size(), 3u);
}

TEST_P(MainPageJobsTest, TwoServersSendTheDailyMailOnce)
{
    testmail::SmtpSink sink;
    mailTo(*d, sink.port());
    unsentRows(*d);

    // A second server process: its own application, session and connection.
    InboxFixture::CommonHarness other;
    other.start();
    auto d2 = other.open();
    other.run(*d2, [this, port = sink.port()](TestMainForm&) {
        TUniMainModule& m = UniMainModule();
        m.Conn.setParams(database().params());
        m.Conn.open();
        m.AppSettings.AllowMailSender = true;
        m.AppSettings.Mail.Automatic = true;
        m.AppSettings.Mail.Host = "127.0.0.1";
        m.AppSettings.Mail.Port = port;
        m.AppSettings.Mail.SenderAdress = "archive@example.test";
        m.AppSettings.Mail.sendTime = "08:30";
    });

    TMainPageJobs jobs1, jobs2;
    std::atomic<int> claimed{0};
    const TDateTime now = at(2026, 12, 12, 8, 30);
    std::thread t1([&] { run(*d, [&](TestMainForm&) { claimed += jobs1.DailyMailJob(now); }); });
    std::thread t2(
        [&] { other.run(*d2, [&](TestMainForm&) { claimed += jobs2.DailyMailJob(now); }); });
    t1.join();
    t2.join();
    EXPECT_EQ(claimed, 1);
    EXPECT_EQ(sink.messages().size(), 2u) << "each unsent row exactly once";

    // Later ticks on either side send nothing more.
    EXPECT_FALSE(tick(*d, jobs1, at(2026, 12, 12, 10, 0)));
    other.run(*d2,
              [&](TestMainForm&) { EXPECT_FALSE(jobs2.DailyMailJob(at(2026, 12, 12, 10, 0))); });
    EXPECT_EQ(sink.messages().size(), 2u);
}

TEST_P(MainPageJobsTest, NoDailyMailBeforeLoginWithoutMailOrItsAutomaticSendingOrTheRight)
{
    testmail::SmtpSink sink;
    mailTo(*d, sink.port());
    unsentRows(*d);
    TMainPageJobs jobs;
    const TDateTime now = at(2026, 12, 12, 9, 0);

    run(*d, [](TestMainForm&) { UniMainModule().LoginUserInfo.User_id = 0; });
    EXPECT_FALSE(tick(*d, jobs, now));
    run(*d, [](TestMainForm&) {
        UniMainModule().LoginUserInfo.User_id = 1;
        UniMainModule().AppSettings.AllowMailSender = false;
    });
    EXPECT_FALSE(tick(*d, jobs, now));
    // Mail on, but not its automatic sending ("Allow Auto Mail Sender" unchecked).
    run(*d, [](TestMainForm&) {
        UniMainModule().AppSettings.AllowMailSender = true;
        UniMainModule().AppSettings.Mail.Automatic = false;
    });
    EXPECT_FALSE(tick(*d, jobs, now));
    run(*d, [](TestMainForm&) {
        UniMainModule().AppSettings.Mail.Automatic = true;
        TzSecUsersFormPreviliges right;
        right.ScreenKey = "Mail_Sender";
        UniMainModule().ScreenRights = {right};
    });
    EXPECT_FALSE(tick(*d, jobs, now));
    EXPECT_TRUE(sink.sessions().empty());
    EXPECT_EQ(stored("AUTOMAILSENDLASTDATE"), "<none>") << "the day is left to a user who may";

    run(*d, [](TestMainForm&) { UniMainModule().ScreenRights.clear(); });
    EXPECT_TRUE(tick(*d, jobs, now));
    EXPECT_EQ(sink.messages().size(), 2u);
}

TEST(MainPageJobs, SendTimeAndCaptions)
{
    const std::pair<const char*, int> times[] = {
        {"08:30", 830}, {"8:30", 830}, {"00:00", 0}, {"23:59:59", 2359}, {" 07:05", 705},
        {"24:00", 0},   {"12:60", 0},  {"", 0},      {"noon", 0},        {"12", 0},
        // As written under the AM/PM setting.
        {"08:30 PM", 2030}, {"08:30 AM", 830}, {"12:00 AM", 0}, {"12:15 PM", 1215},
        {"13:00 PM", 0},    {"00:30 AM", 0},   {"PM", 0},
    };
    for (const auto& [text, value] : times)
        EXPECT_EQ(SendTimeToInt(text), value) << text;

    EXPECT_EQ(CounterCaption(2, 0),
              platform::web::Text(" الملفات الموجة لى (0)", "Assigned to me(0)"));
    EXPECT_EQ(CounterCaption(3, 12), platform::web::Text("تنبيهات (12)", "Notifications(12)"));
    EXPECT_EQ(CounterCaption(5, 1),
              platform::web::Text("المعاملات الموجه (1)", "Treatment Assigned(1)"));
    EXPECT_EQ(CounterCaption(6, 3),
              platform::web::Text("المعاملات المتأخرة(3)", "Late Treatment(3)"));
}

TEST_P(MainPageJobsTest, OverduePassHandsEachOverdueRecordToTheEngineOncePerPeriod)
{
    const int yesterday = 20261211, today = 20261212;
    // Assignments: 1 overdue; 2 completed; 3 due today; 4 no deadline; 5 overdue but not
    // current; 6 overdue, current, of record 6.
    conn().execute("insert into Doc_Assignent (Assignment_Id, Treatment_id, Doc_ID, "
                   "DeadeLine_Date, Completed) values (1, 1, 0, ?, 0), (2, 2, 0, ?, 1), "
                   "(3, 3, 0, ?, 0), (4, 4, 0, 0, 0), (5, 5, 0, ?, 0), (6, 6, 0, ?, 0)",
                   {yesterday, yesterday, today, yesterday, 20250101});
    conn().execute("insert into Doc_TreatmentStore (Treatment_id, Current_Assignment_Id, "
                   "Folder_id, Flow_ID, State_ID) values (1, 1, 3, 4, 5), (2, 2, 3, 4, 5), "
                   "(3, 3, 3, 4, 5), (4, 4, 3, 4, 5), (5, 0, 3, 4, 5), (6, 6, 8, null, 9)");
    std::vector<std::string> calls;
    RegisterStateExpireActions([&](int doc, int folder, int flow, int state, TCurrencyId t,
                                   TCurrencyId emp, TCurrencyId dept, bool expire) {
        calls.push_back(std::to_string(doc) + "," + std::to_string(folder) + "," +
                        std::to_string(flow) + "," + std::to_string(state) + "," +
                        std::to_string(t) + "," + std::to_string(emp) + "," + std::to_string(dept) +
                        "," + (expire ? "T" : "F"));
        return true;
    });
    TMainPageJobs jobs;
    auto pass = [&](TDateTime now) {
        int n = -2;
        run(*d, [&](TestMainForm&) { n = jobs.OverduePass(now); });
        return n;
    };
    const TDateTime noon = at(2026, 12, 12, 12, 0);
    EXPECT_EQ(pass(noon), 2);
    EXPECT_THAT(calls, ElementsAre("0,3,4,5,1,0,0,T", "0,8,0,9,6,0,0,T"));
    EXPECT_EQ(pass(noon + 10.0 / 86400), -1) << "the same period is claimed already";
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(pass(noon + 50.0 / 86400), 2);
    EXPECT_EQ(calls.size(), 4u);

    // Nobody logged in, or no engine: nothing is handed over.
    run(*d, [](TestMainForm&) { UniMainModule().LoginUserInfo.User_id = 0; });
    EXPECT_EQ(pass(noon + 100.0 / 86400), -1);
    run(*d, [](TestMainForm&) { UniMainModule().LoginUserInfo.User_id = 1; });
    RegisterStateExpireActions({});
    EXPECT_EQ(pass(noon + 150.0 / 86400), 0);
    EXPECT_EQ(calls.size(), 4u);
}

TEST_P(MainPageJobsTest, TwoServersRunTheEnginesExpiryActionsOncePerPeriodForTheSystem)
{
    const int yesterday = 20261211;
    conn().execute("insert into Doc_Assignent (Assignment_Id, Treatment_id, Doc_ID, "
                   "DeadeLine_Date, Completed) values (1, 1, 0, ?, 0)",
                   {yesterday});
    conn().execute("insert into Doc_TreatmentStore (Treatment_id, Current_Assignment_Id, "
                   "Folder_id, Flow_ID, State_ID) values (1, 1, 3, 4, 5)");
    // The state hands the record to user 2 without a new deadline and notifies template 7.
    conn().execute("insert into workflowStates (flow_ID, StateID, StateName, "
                   "sate_Expire_Action_AssignToUserIDs, sate_Period_Days, "
                   "sate_Expire_Action_Notify_ID) values (4, 5, 'Open', '2', 0, 7)");
    RegisterStateExpireActions(workflow::RunStateExpireActions);

    InboxFixture::CommonHarness other;
    other.start();
    auto d2 = other.open();
    other.run(*d2, [this](TestMainForm&) {
        TUniMainModule& m = UniMainModule();
        m.Conn.setParams(database().params());
        m.Conn.open();
        m.LoginUserInfo.User_id = 3;
    });
    TMainPageJobs jobs1, jobs2;
    const TDateTime noon = at(2026, 12, 12, 12, 0);
    std::atomic<int> handed{0};
    std::thread t1([&] { run(*d, [&](TestMainForm&) { handed += std::max(0, jobs1.OverduePass(noon)); }); });
    std::thread t2([&] {
        other.run(*d2, [&](TestMainForm&) { handed += std::max(0, jobs2.OverduePass(noon)); });
    });
    t1.join();
    t2.join();
    EXPECT_EQ(handed, 1);
    const auto rows = conn().query("select To_User_ID, From_User_ID from WorkflowInbox "
                                   "order by To_User_ID");
    ASSERT_EQ(rows.rowCount(), 3u) << "users 2, 3 and 4 of the template, once each";
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        EXPECT_EQ(rows.value(i, 1).toInt(), 0) << "the system sends, not a session's user";
    EXPECT_EQ(conn().scalar("select User_id from Doc_Assignent where Assignment_Id = 2").toInt(),
              0);
    EXPECT_EQ(conn().scalar("select Current_Assignment_Id from Doc_TreatmentStore").toInt(), 2);
    // The new assignment has no deadline: the record is not overdue any more.
    EXPECT_EQ(pass1(jobs1, noon + 60.0 / 86400), 0);
}

TEST_P(MainPageJobsTest, CountersForTheUserHisGroupAndHisManagedUsers)
{
    const int today = 20261212;
    // Documents: assigned to 1, to group 10, to 2 only.
    conn().execute("insert into Doc_Assignent (Assignment_Id, Doc_ID, Treatment_id, "
                   "Assigned_to_IDS, DeadeLine_Date, Completed) values "
                   "(1, 1, 0, '4,1', 0, 0), (2, 2, 0, '10', 0, 0), (3, 3, 0, '2', 0, 0), "
                   // Correspondence: to 1; to 3,10; to 2; to 1 and past its deadline;
                   "(11, 0, 11, '1', 0, 0), (12, 0, 12, '3,10', 0, 0), (13, 0, 13, '2', 0, 0), "
                   "(14, 0, 14, '1', 20261201, 0)");
    for (const auto& [id, ids] : std::vector<std::pair<int, std::string>>{
             {1, "4,1"}, {2, "10"}, {3, "2"}, {11, "1"}, {12, "3,10"}, {13, "2"}, {14, "1"}})
        workflow::WriteAssignmentMembers(conn(), id, ids);
    conn().execute("insert into Doc_Store (Doc_id, Folder_id, Current_Assignment_Id) values "
                   "(1, 1, 1), (2, 1, 2), (3, 1, 3)");
    // The documents' folder has a rights row, as the assigned list asks.
    conn().execute("insert into SecFolderDoc (User_id, Folder_ID, Doc_ID) values (10, 1, 0)");
    conn().execute("insert into Doc_TreatmentStore (Treatment_id, Current_Assignment_Id, "
                   "NeedFollow, FollowMustReplyDate, FollowReplyDate) values "
                   "(11, 11, 1, ?, 0), (12, 12, 1, ?, 0), (13, 13, 1, 20261201, 0), "
                   "(14, 14, 0, 0, 0)",
                   {today, 20261213});
    // Inbox of user 1: unseen, seen, ignored, a document's correspondence row; one for user 2.
    conn().execute(
        "insert into WorkflowInbox (InboxId, To_User_ID, Treatment_id, Doc_Id, Seen, "
        "InboxIgnore) values (1, 1, 0, 0, 0, 0), (2, 1, 0, 0, 1, 0), "
        "(3, 1, 0, 0, 0, 1), (4, 1, 5, 9, 0, 0), (5, 1, 5, 0, 0, 0), (6, 2, 0, 0, 0, 0)");
    TMainPageCounters c;
    run(*d, [&](TestMainForm&) { c = TMainPageJobs().Counters(today); });
    EXPECT_EQ(c.AssignedToMe, 2);
    EXPECT_EQ(c.Notifications, 3) << "the inbox lists a correspondence's document row too";
    EXPECT_EQ(c.TreatmentAssigned, 3);
    // 11: follow-up due today; 14: its assignment's deadline passed. Not 12 (due tomorrow) or
    // 13 (user 2, not managed by 1).
    EXPECT_EQ(c.TreatmentLate, 2);

    // A manager also counts the late correspondence of the users he manages.
    conn().execute("insert into department (Dept_id, Parent_id) values (5, 0)");
    conn().execute("update Employees set IsManager = 1, Manage_Dept_ID = 5 where Emp_id = 50");
    conn().execute("update secUsers set Emp_Id = 60 where User_id = 2");
    run(*d, [&](TestMainForm&) { c = TMainPageJobs().Counters(today); });
    EXPECT_EQ(c.TreatmentLate, 3);
}

// One fixture of correspondence assignments: which records are late for user 1 (group 10,
// manager of department 5 and so of users 3 and 4), and the counter counts exactly those.
TEST_P(MainPageJobsTest, LateRecordsAndTheirCounterAgree)
{
    // Today's date: the late list opened below reads the server's clock.
    const int today = DateToInt(Date()), yesterday = DateToInt(Date() - 1);
    conn().execute("insert into department (Dept_id, Parent_id) values (5, 0)");
    conn().execute("update Employees set IsManager = 1, Manage_Dept_ID = 5 where Emp_id = 50");
    const struct {
        int id;
        const char* ids;
        int follow, mustReply, replied, deadline, completed;
        bool late;
    } cases[] = {
        {101, "1", 0, 0, 0, 0, 0, false},                // open, nothing due
        {102, "1", 0, 0, 0, yesterday, 1, false},        // completed after its deadline
        {103, "1", 0, 0, 0, 0, 0, false},                // no deadline
        {104, "1", 0, 0, 0, today, 0, false},            // due today: not late yet
        {105, "1", 0, 0, 0, yesterday, 0, true},         // due yesterday
        {106, "1", 1, today, 0, 0, 0, true},             // follow-up due today, no reply
        {107, "1", 1, 0, 0, 0, 0, false},                // follow-up without a due date
        {108, "1", 1, yesterday, today, 0, 0, false},    // follow-up answered
        {109, "10", 0, 0, 0, yesterday, 0, true},        // his group's
        {110, "3", 0, 0, 0, yesterday, 0, true},         // a user he manages
        {111, "2", 1, yesterday, 0, yesterday, 0, false}, // someone else's
        {112, "0", 0, 0, 0, yesterday, 0, false},        // nobody's
    };
    std::vector<std::string> want;
    for (const auto& c : cases) {
        conn().execute("insert into Doc_Assignent (Assignment_Id, Doc_ID, Treatment_id, "
                       "Assigned_to_IDS, DeadeLine_Date, Completed) values (?, 0, ?, ?, ?, ?)",
                       {c.id, c.id, std::string(c.ids), c.deadline, c.completed});
        workflow::WriteAssignmentMembers(conn(), c.id, c.ids);
        conn().execute("insert into Doc_TreatmentStore (Treatment_id, Current_Assignment_Id, "
                       "NeedFollow, FollowMustReplyDate, FollowReplyDate) values (?, ?, ?, ?, ?)",
                       {c.id, c.id, c.follow, c.mustReply, c.replied});
        if (c.late)
            want.push_back(std::to_string(c.id));
    }
    const platform::db::Criteria late = LateAssignedRecords(today, {1, 10, 3, 4});
    std::vector<std::string> got;
    const auto rows = conn().query("select Doc_TreatmentStore.Treatment_id from " +
                                       std::string(kLateFrom) + " where " + late.sql() +
                                       " order by Doc_TreatmentStore.Treatment_id",
                                   late.params());
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        got.push_back(std::to_string(rows.value(i, 0).toInt()));
    EXPECT_EQ(got, want);
    TMainPageCounters c;
    run(*d, [&](TestMainForm&) { c = TMainPageJobs().Counters(today); });
    EXPECT_EQ(c.TreatmentLate, static_cast<int>(want.size()));

    // The late list opened by the counter's button shows exactly those records.
    std::vector<std::string> listed;
    run(*d, [&](TestMainForm&) {
        ShowTreatmentLate(true);
        auto* f = dynamic_cast<TTreatmentLate*>(
            platform::web::Session::current().findForm(TTreatmentLate::kFormName));
        ASSERT_NE(f, nullptr);
        for (const TTreatmentLate::Row& r : f->Rows())
            listed.push_back(std::to_string(r.id));
    });
    EXPECT_EQ(listed, want);
}

// One fixture of assignments and inbox rows for user 1 (group 10, manager of department 5 and
// so of users 3 and 4): each row listed or not by the four lists the counters open, and each
// counter equal to its list. Marking a document complete and a notification read takes each
// off its list and its counter.
TEST_P(MainPageJobsTest, EachCounterCountsWhatItsListShows)
{
    const int today = DateToInt(Date()), yesterday = DateToInt(Date() - 1),
              tomorrow = DateToInt(Date() + 1);
    conn().execute("insert into department (Dept_id, Parent_id) values (5, 0)");
    conn().execute("update Employees set IsManager = 1, Manage_Dept_ID = 5 where Emp_id = 50");
    conn().execute("insert into Folders (Folder_id, Parent_id, Caption, Map) values "
                   "(1, 0, 'Inbox', ''), (2, 0, 'Closed', '')");
    // Only folder 1 has a rights row: documents in folder 2 are never listed.
    conn().execute("insert into SecFolderDoc (User_id, Folder_ID, Doc_ID) values (10, 1, 0)");

    // Correspondence: in the assigned list (5.111 column) and in the late list.
    const struct {
        int id;
        const char* ids;
        int follow, mustReply, replied, deadline, completed;
        bool assigned, late;
    } records[] = {
        {101, "1", 0, 0, 0, tomorrow, 0, true, false},      // open, due tomorrow
        {102, "1", 0, 0, 0, yesterday, 1, true, false},     // completed after its deadline
        {103, "1", 0, 0, 0, 0, 0, true, false},             // no deadline
        {104, "1", 0, 0, 0, today, 0, true, false},         // due today: not late yet
        {105, "1", 0, 0, 0, yesterday, 0, true, true},      // due yesterday
        {106, "1", 1, today, 0, 0, 0, true, true},          // follow-up due today, no reply
        {107, "1", 1, 0, 0, 0, 0, true, false},             // follow-up without a due date
        {108, "1", 1, yesterday, today, 0, 0, true, false}, // follow-up answered
        {109, "2,10", 0, 0, 0, yesterday, 0, true, true},   // his group's
        {110, "3", 0, 0, 0, yesterday, 0, false, true},     // a user he manages
        {111, "2", 1, yesterday, 0, yesterday, 0, false, false}, // someone else's
        {112, "0", 0, 0, 0, yesterday, 0, false, false},    // nobody's
        {113, "11,21", 0, 0, 0, yesterday, 0, false, false}, // ids that only contain his
    };
    for (const auto& c : records) {
        conn().execute("insert into Doc_Assignent (Assignment_Id, Doc_ID, Treatment_id, "
                       "Assigned_to_IDS, DeadeLine_Date, Completed) values (?, 0, ?, ?, ?, ?)",
                       {c.id, c.id, std::string(c.ids), c.deadline, c.completed});
        workflow::WriteAssignmentMembers(conn(), c.id, c.ids);
        conn().execute("insert into Doc_TreatmentStore (Treatment_id, Current_Assignment_Id, "
                       "Treatment_Name, Folder_id, NeedFollow, FollowMustReplyDate, "
                       "FollowReplyDate, Locked) values (?, ?, ?, 1, ?, ?, ?, 0)",
                       {c.id, c.id, "Letter " + std::to_string(c.id), c.follow, c.mustReply,
                        c.replied});
    }
    // Documents (assignment id = document id + 200): in the assigned documents' list or not.
    const struct {
        int id;
        const char* ids;
        int completed, deadline, folder, versionBy;
        bool listed;
    } docs[] = {
        {1, "1", 0, 0, 1, 1, true},          // open
        {2, "1", 1, 0, 1, 1, false},         // complete
        {3, "10", 0, 0, 1, 1, true},         // his group's
        {4, "3", 0, 0, 1, 1, false},         // a user he manages: not in this list
        {5, "2", 0, 0, 1, 1, false},         // someone else's
        {6, "0", 0, 0, 1, 1, false},         // nobody's
        {7, "1", 0, yesterday, 1, 1, true},  // past its deadline
        {8, "1", 0, 0, 2, 1, false},         // in a folder without a rights row
        {9, "4,1", 0, 0, 1, 99, true},       // its version stored by a deleted user
    };
    for (const auto& c : docs) {
        conn().execute("insert into Doc_Assignent (Assignment_Id, Doc_ID, Treatment_id, "
                       "Assigned_to_IDS, DeadeLine_Date, Completed) values (?, ?, 0, ?, ?, ?)",
                       {200 + c.id, c.id, std::string(c.ids), c.deadline, c.completed});
        workflow::WriteAssignmentMembers(conn(), 200 + c.id, c.ids);
        conn().execute("insert into Doc_Store (Doc_id, Folder_id, Doc_name, Doc_ver, Status_id, "
                       "Locked, User_id, Flow_ID, Current_Assignment_Id) values "
                       "(?, ?, ?, 1, 0, 0, 0, 1, ?)",
                       {c.id, c.folder, "d" + std::to_string(c.id), 200 + c.id});
        conn().execute("insert into Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) "
                       "values (?, ?, 1, 100, ?)",
                       {c.folder, c.id, c.versionBy});
    }
    // Inbox rows: listed by default on the correspondence page, the general page, or neither.
    const struct {
        int id, to, treatment, doc, seen, ignored;
        char page; // 'c' correspondence, 'g' general, '-' neither
    } inbox[] = {
        {1, 1, 101, 0, 0, 0, 'c'}, // unread, about a record
        {2, 1, 0, 1, 0, 0, 'g'},   // unread, about a document
        {3, 1, 102, 0, 1, 0, '-'}, // read
        {4, 1, 0, 1, 0, 1, '-'},   // ignored
        {5, 3, 110, 0, 0, 0, '-'}, // a managed user's: only when asked for
        {6, 2, 0, 0, 0, 0, '-'},   // someone else's
        {7, 1, 103, 3, 0, 0, 'c'}, // a record's document
    };
    for (const auto& c : inbox)
        conn().execute("insert into WorkflowInbox (InboxId, To_User_ID, Treatment_id, Doc_Id, "
                       "Seen, InboxIgnore) values (?, ?, ?, ?, ?, ?)",
                       {c.id, c.to, c.treatment, c.doc, c.seen, c.ignored});

    using Ids = std::vector<int>;
    Ids wantAssigned, wantLate, wantDocs, wantCorrPage, wantGeneralPage;
    for (const auto& c : records) {
        if (c.assigned)
            wantAssigned.push_back(c.id);
        if (c.late)
            wantLate.push_back(c.id);
    }
    for (const auto& c : docs)
        if (c.listed)
            wantDocs.push_back(c.id);
    for (const auto& c : inbox) {
        if (c.page == 'c')
            wantCorrPage.push_back(c.id);
        else if (c.page == 'g')
            wantGeneralPage.push_back(c.id);
    }

    struct Seen {
        Ids assigned, late, docs, corrPage, generalPage;
        TMainPageCounters counters;
    };
    const auto look = [&] {
        Seen s;
        run(*d, [&](TestMainForm&) {
            auto& session = platform::web::Session::current();
            ShowDocTreatmentAssigned();
            auto* a = dynamic_cast<TDocTreatmentAssigned*>(
                session.findForm(TDocTreatmentAssigned::kFormName));
            ShowTreatmentLate(true);
            auto* l = dynamic_cast<TTreatmentLate*>(session.findForm(TTreatmentLate::kFormName));
            ShowAssignmentListEdit();
            auto* e = dynamic_cast<TAssignmentListEdit*>(
                session.findForm(TAssignmentListEdit::kFormName));
            ShowNotificationViewEdit();
            auto* n = dynamic_cast<TNotificationViewEdit*>(
                session.findForm(TNotificationViewEdit::kFormName));
            ASSERT_TRUE(a && l && e && n);
            for (const auto& r : a->Rows())
                s.assigned.push_back(static_cast<int>(r.id));
            for (const auto& r : l->Rows())
                s.late.push_back(static_cast<int>(r.id));
            for (const auto& r : e->Docs())
                s.docs.push_back(r.id);
            s.corrPage = n->Page1.ids;
            s.generalPage = n->Page2.ids;
            s.counters = TMainPageJobs().Counters(today);
            // Opened afresh next time, as from the main page.
            for (platform::web::Form* f : std::initializer_list<platform::web::Form*>{a, l, e, n})
                f->close();
        });
        return s;
    };
    Seen s = look();
    EXPECT_EQ(s.assigned, wantAssigned);
    EXPECT_EQ(s.late, wantLate);
    EXPECT_EQ(s.docs, wantDocs);
    EXPECT_EQ(s.corrPage, wantCorrPage);
    EXPECT_EQ(s.generalPage, wantGeneralPage);
    EXPECT_EQ(s.counters.TreatmentAssigned, static_cast<int>(wantAssigned.size()));
    EXPECT_EQ(s.counters.TreatmentLate, static_cast<int>(wantLate.size()));
    EXPECT_EQ(s.counters.AssignedToMe, static_cast<int>(wantDocs.size()));
    EXPECT_EQ(s.counters.Notifications,
              static_cast<int>(wantCorrPage.size() + wantGeneralPage.size()));

    // Done with document 1 and with the record's notification: each leaves its list and counter.
    run(*d, [](TestMainForm&) { ShowAssignmentListEdit(); });
    d->selectRows("AssignmentLisTEdit.List", 0, {0});
    d->menu("AssignmentLisTEdit.MOper", "mMarkascomplete1");
    run(*d, [](TestMainForm&) {
        CurrentSession().LoginUserInfo.secFolder.CanAssign = true;
        ShowNotificationViewEdit();
    });
    d->selectRow("NotificationViewEdit.TreatmentG", 0);
    d->click("NotificationViewEdit.TreatmentMarkRead");
    EXPECT_FALSE(d->hasDialog()) << d->dialog().text;
    s = look();
    EXPECT_EQ(s.docs, (Ids{3, 7, 9}));
    EXPECT_EQ(s.counters.AssignedToMe, 3);
    EXPECT_EQ(s.corrPage, Ids{7});
    EXPECT_EQ(s.counters.Notifications, 2);
}

QM_DB_TEST_SUITE(MainPageJobsTest);

// --- The page's timers --------------------------------------------------------------------------

namespace {

class MainPageTimersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::web::ApplicationOptions o;
        o.home = home.path();
        app = std::make_unique<platform::web::Application>(o);
        app->setLogger([](const std::string&) {});
        app->setSessionFactory(MainFormSession);
        driver = std::make_unique<HeadlessDriver>(*app);
        driver->open();
    }

    testenv::TempDir home{"qmtimers"};
    std::unique_ptr<platform::web::Application> app;
    std::unique_ptr<HeadlessDriver> driver;
};

} // namespace

TEST_F(MainPageTimersTest, LoginStartsTheTimersAndFillsTheCounters)
{
    const std::string M = "MainForm.", W = "SelectNewConnectionForm.", L = "SecLogin.";
    EXPECT_FALSE(driver->timerRunning(M + "Timer1"));
    EXPECT_FALSE(driver->timerRunning(M + "WorkflowT"));

    driver->type(W + "Password1", "first-admin-pw");
    driver->type(W + "Password2", "first-admin-pw");
    driver->click(W + "btnNext");
    driver->type(W + "XDBDesc_A", "Main archive");
    driver->type(W + "xNewDBName_A", "Archive");
    driver->click(W + "btnFinish");
    ASSERT_FALSE(driver->hasDialog()) << driver->dialog().text;
    EXPECT_FALSE(driver->timerRunning(M + "Timer1")) << "nothing runs before a login";

    driver->click(M + "btnLogin");
    driver->type(L + "XUserName", "Admin");
    driver->type(L + "XPassword", "first-admin-pw");
    driver->click(L + "btnOk");
    if (driver->hasDialog())
        driver->answer(platform::web::mrCancel); // no root folder now
    EXPECT_TRUE(driver->timerRunning(M + "Timer1"));
    EXPECT_TRUE(driver->timerRunning(M + "WorkflowT"));
    EXPECT_EQ(driver->timerInterval(M + "Timer1"), 1000);
    EXPECT_EQ(driver->timerInterval(M + "WorkflowT"), 50000);
    // The counters were filled once at login.
    EXPECT_EQ(driver->caption(M + "btnNotification"), "Notifications(0)");
    EXPECT_EQ(driver->caption(M + "btnTreatmentAssignedtoMe"), "Treatment Assigned(0)");
    EXPECT_EQ(driver->caption(M + "btnTreatmentLate"), "Late Treatment(0)");
    EXPECT_EQ(driver->caption(M + "btnAssignedtome"), "Assigned to me(0)");
    EXPECT_FALSE(driver->visible(M + "btnAssignedtome"));

    {
        platform::db::Connection c(
            platform::db::ConnectionParams::sqlite(home.path() / "files" / "Archive.db"));
        c.open();
        const auto admin = c.scalar("select User_id from secUsers where User_name = 'Admin'");
        c.execute("insert into WorkflowInbox (InboxId, To_User_ID, Treatment_id, Doc_Id) values "
                  "(1, ?, 0, 0)",
                  {admin});
    }
    driver->tick(M + "WorkflowT");
    EXPECT_EQ(driver->caption(M + "btnNotification"), "Notifications(1)");
    driver->tick(M + "Timer1"); // mail is off by default: nothing happens
    EXPECT_FALSE(driver->hasDialog());
}
