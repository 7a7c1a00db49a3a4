// The user-log viewer driven headless on both engines: the list of one account narrowed by
// date bounds picked in the calendar (and dropped again with Backspace), the printed list,
// clearing a range for every account, and the refusals without rights.
#include "SchemaTest.h"
#include "common/Permissions.h"
#include "common/SessionHarness.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/ini/SourceTree.h"
#include "platform/report/ReportTestSupport.h"
#include "schema/SchemaInstaller.h"
#include "security/TUserLog.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

const std::string U = "UserLog.";

void copyTemplate(const fs::path& home)
{
    const fs::path reports = home / "files" / "Reports";
    fs::create_directories(reports);
    fs::copy_file(platform::sourceTreePath() / "files" / "Reports" / "UserLog.fr3",
                  reports / "UserLog.fr3");
}

class UserLogTest : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        account(1, 0, "Staff");
        account(2, 1, "Clerk");
        account(3, 1, "Typist");
        logRow(20240101, 9000000, 2, "Login");
        logRow(20240215, 10150000, 2, "Opened folder Invoices");
        logRow(20240310, 11300000, 2, "Checked out Letter-7");
        logRow(20240215, 12000000, 3, "Typist login");
        h.connect(database().params());
        login();
    }
    void account(int id, int parent, const std::string& name)
    {
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values "
                     "(?, ?, ?, 63)",
                     {id, parent, name});
    }
    void logRow(int date, int time, int user, const std::string& remark)
    {
        dbc->execute("Insert Into secLog (Log_date, Log_time, User_id, OP_Remarks) Values "
                     "(?, ?, ?, ?)",
                     {date, time, user, remark});
    }
    void login(TScreenRights rights = {}, bool arabic = false)
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = 1;
            m.ScreenRights = rights;
            m.LangRTL = arabic;
            platform::web::Session::current().setArabic(arabic);
        });
    }
    void open(int userId)
    {
        h.run([&] { ShowUserLog(userId); });
    }
    bool shown() const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), "UserLog") != f.end();
    }
    // Picks d/m/y in the calendar opened by the given "..." button.
    void pick(const std::string& button, const std::string& day, const std::string& month,
              const std::string& year)
    {
        h.driver->click(button);
        ASSERT_EQ(h.driver->topForm(), "UniFormCalendar");
        h.driver->type("UniFormCalendar.edtDay", day);
        h.driver->type("UniFormCalendar.edtMonth", month);
        h.driver->type("UniFormCalendar.edtYear", year);
        h.driver->click("UniFormCalendar.btnOk");
    }
    // The Log_date and OP_Remarks of the listed rows.
    std::vector<std::pair<std::string, std::string>> listed()
    {
        h.driver->click(U + "btnSearch");
        std::vector<std::pair<std::string, std::string>> out;
        const int n = h.driver->gridTotal(U + "G");
        for (const auto& r : h.driver->gridRows(U + "G", 0, n))
            out.emplace_back(r.at(0), r.at(3));
        return out;
    }
    std::vector<int> remainingDates(int user)
    {
        std::vector<int> v;
        auto r =
            dbc->query("Select Log_date From secLog Where User_id = ? Order By Log_date", {user});
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            v.push_back(r.value(i, 0).toInt());
        return v;
    }
    std::vector<fs::path> pdfs() const
    {
        std::vector<fs::path> out;
        if (fs::exists(h.module->CacheFolder()))
            for (const auto& e : fs::directory_iterator(h.module->CacheFolder()))
                if (e.path().extension() == ".pdf")
                    out.push_back(e.path());
        return out;
    }

    sessiontest::SessionHarness h{"127.0.0.1", copyTemplate};
};

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST_P(UserLogTest, ListsOneAccountWithinTheChosenBounds)
{
    open(2);
    ASSERT_TRUE(shown());
    EXPECT_TRUE(h.driver->modal("UserLog"));
    EXPECT_EQ(h.driver->caption("UserLog"), "User Log");
    EXPECT_EQ(h.driver->gridTotal(U + "G"), 0); // empty until the first search

    EXPECT_EQ(listed(), (Rows{{"20240101", "Login"},
                              {"20240215", "Opened folder Invoices"},
                              {"20240310", "Checked out Letter-7"}}));
    EXPECT_EQ(h.driver->text(U + "xUser_name"), "Clerk");

    pick(U + "BtnDateTo", "15", "02", "2024"); // only an upper bound, inclusive
    EXPECT_EQ(h.driver->text(U + "xDateTo"), "20240215");
    EXPECT_EQ(listed(), (Rows{{"20240101", "Login"}, {"20240215", "Opened folder Invoices"}}));

    pick(U + "btnDateFrom", "15", "02", "2024"); // a closed period of one day
    EXPECT_EQ(h.driver->text(U + "xDateFrom"), "20240215");
    EXPECT_EQ(listed(), (Rows{{"20240215", "Opened folder Invoices"}}));

    h.driver->key(U + "xDateTo", "Backspace"); // the upper bound goes, the lower one stays
    EXPECT_EQ(h.driver->text(U + "xDateTo"), "");
    EXPECT_EQ(listed(),
              (Rows{{"20240215", "Opened folder Invoices"}, {"20240310", "Checked out Letter-7"}}));
}

TEST_P(UserLogTest, OkAndEscapeCloseTheViewer)
{
    open(2);
    pick(U + "btnDateFrom", "01", "03", "2024");
    h.driver->click(U + "btnOk");
    EXPECT_FALSE(shown());
    open(3);
    ASSERT_TRUE(shown());
    EXPECT_EQ(h.driver->gridTotal(U + "G"), 0);
    h.driver->key(U + "G", "Escape");
    EXPECT_FALSE(shown());
}

TEST_P(UserLogTest, PrintsTheListedRowsAsAPdf)
{
    open(2);
    pick(U + "btnDateFrom", "01", "02", "2024");
    EXPECT_EQ(listed().size(), 2u);
    h.driver->click(U + "btnPRint");
    EXPECT_TRUE(h.takeDialogs().empty());
    const auto files = pdfs();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = reporttest::pdfText(files[0]);
    EXPECT_NE(text.find("User Log"), std::string::npos);
    EXPECT_NE(text.find("Opened folder Invoices"), std::string::npos);
    EXPECT_NE(text.find("Checked out Letter-7"), std::string::npos);
    EXPECT_NE(text.find("Clerk"), std::string::npos);
    EXPECT_EQ(text.find("Login"), std::string::npos); // before the period
    EXPECT_EQ(text.find("Typist"), std::string::npos);
    // The grid keeps its rows and its current row.
    EXPECT_EQ(h.driver->gridTotal(U + "G"), 2);
    EXPECT_TRUE(shown());
}

TEST_P(UserLogTest, MissingTemplateShowsTheLoadErrorAndPrintsNothing)
{
    fs::remove(h.module->DataFolder + "Reports/UserLog.fr3");
    open(2);
    listed();
    h.driver->click(U + "btnPRint");
    const auto boxes = h.takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Can't load report file."), std::string::npos);
    EXPECT_TRUE(pdfs().empty());
    EXPECT_TRUE(shown());
}

TEST_P(UserLogTest, ClearingARangeRemovesEveryAccountsRowsInIt)
{
    open(2);
    h.driver->click(U + "btnClearLog");
    ASSERT_EQ(h.driver->topForm(), "AskForRangeF");
    pick("AskForRangeF.btnDateFrom", "01", "02", "2024");
    pick("AskForRangeF.BtnDateTo", "29", "02", "2024");
    h.driver->click("AskForRangeF.btnOk");
    EXPECT_TRUE(h.takeDialogs().empty());
    EXPECT_EQ(remainingDates(2), (std::vector<int>{20240101, 20240310}));
    EXPECT_TRUE(remainingDates(3).empty());
    EXPECT_TRUE(shown());
}

TEST_P(UserLogTest, CancelledRangeClearsNothing)
{
    open(2);
    h.driver->click(U + "btnClearLog");
    h.driver->click("AskForRangeF.btnCancel");
    EXPECT_EQ(remainingDates(2).size(), 3u);
    EXPECT_EQ(remainingDates(3).size(), 1u);
}

TEST_P(UserLogTest, WithoutRightsNothingIsShownOrCleared)
{
    TzSecUsersFormPreviliges openOnly;
    openOnly.ScreenKey = "User_Log";
    openOnly.CanOperate = true;
    struct Case {
        bool arabic;
        std::string refusal;
    };
    for (const Case& c : {Case{false, "You do not have permission to do this task"},
                          Case{true, "ليس لديك الصلاحية لعمل هذه الوظيفة"}}) {
        SCOPED_TRACE(c.arabic);
        login({openOnly}, c.arabic);
        open(2);
        ASSERT_TRUE(shown());
        h.driver->click(U + "btnClearLog");
        const auto boxes = h.takeDialogs();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.refusal), std::string::npos);
        EXPECT_NE(h.driver->topForm(), "AskForRangeF");
        h.driver->click(U + "btnOk");
    }
    EXPECT_EQ(remainingDates(2).size(), 3u);

    TzSecUsersFormPreviliges none;
    none.ScreenKey = "User_Log";
    login({none});
    open(2);
    EXPECT_FALSE(shown());

    login({});
    h.run([] { CurrentSession().LoginUserInfo.User_id = 0; }); // nobody logged in
    open(2);
    EXPECT_FALSE(shown());
}

QM_DB_TEST_SUITE(UserLogTest);

} // namespace
