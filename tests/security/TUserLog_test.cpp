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
#include <fstream>

namespace fs = std::filesystem;

namespace {

const std::string U = "UserLog.";

void copyTemplate(const fs::path& home)
{
    const fs::path reports = home / "files" / "Reports";
    fs::create_directories(reports);
    for (const char* name : {"UserLog.fr3", "eUserLog.fr3"})
        fs::copy_file(platform::sourceTreePath() / "files" / "Reports" / name, reports / name);
}

// pdftotext's marks of right-to-left and embedded stretches (U+202A to U+202E) taken out.
std::string readText(const fs::path& pdf)
{
    std::string s = reporttest::pdfText(pdf);
    for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"})
        for (std::size_t at; (at = s.find(mark)) != std::string::npos;)
            s.erase(at, std::string(mark).size());
    return s;
}

// The left edge of the first word of the PDF that is exactly `word` (pdftotext -bbox).
double wordLeft(const fs::path& pdf, const std::string& word)
{
    const std::string xml =
        reporttest::run("pdftotext -bbox " + reporttest::quoteArg(pdf) + " - 2>/dev/null");
    const std::string tail = ">" + word + "</word>";
    const std::size_t end = xml.find(tail);
    if (end == std::string::npos)
        return -1;
    const std::size_t at = xml.rfind("xMin=\"", end);
    return std::stod(xml.substr(at + 6));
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

TEST_P(UserLogTest, PrintsInTheSessionsLanguageWithFormattedDatesAndAHeader)
{
    logRow(20240220, 14051000, 2, "دخول محمد عبد الله");
    // Each case with its user's own date format and clock.
    struct Case {
        bool arabic;
        std::string dateFormat, separator;
        bool amPm;
        std::string date; // 15 February 2024 in that format
        std::vector<std::string> shown, notShown;
    };
    const Case cases[] = {
        {false,
         "dd/mm/yyyy",
         "-",
         true,
         "15-02-2024",
         {"User Log", "Archive House", "User name: Clerk", "Period: from 01-02-2024 to the last",
          "Printed: ", "Page 1 of 1", "Date", "Time", "Operation", "10:15:00 AM", "10-03-2024",
          "11:30:00 AM", "Opened folder Invoices", "دخول محمد عبد الله", "2:05:10 PM"},
         {"سجل مستخدم", "20240215", "10150000", "Login"}},
        {true,
         "yyyy/mm/dd",
         "/",
         false,
         "2024/02/15",
         // pdftotext orders numbers and Latin words inside an Arabic line its own way, so
         // the header lines are checked by their parts.
         {"سجل مستخدم", "Archive House", "اسم المستخدم", "Clerk", "الفترة", "2024/02/01",
          "إلى آخره", "تاريخ الطباعة", "صفحة", "التاريخ", "الوقت", "العملية", "2024/03/10",
          "10:15:00", "Opened folder Invoices", "دخول محمد عبد الله", "14:05:10"},
         {"User Log", "Operation", "20240215", "10150000", "Login", " AM", " PM"}},
    };
    std::vector<fs::path> printed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arabic ? "Arabic" : "English");
        login({}, c.arabic);
        h.run([&] {
            TAppSetupDataRec& s = CurrentSession().AppSettings;
            s.FirmInfo.FirmName = "Archive House";
            s.DateFormat = c.dateFormat;
            s.DateSeparator = c.separator;
            s.TimeAM_PM = c.amPm;
        });
        for (const auto& f : pdfs())
            fs::remove(f);
        open(2);
        pick(U + "btnDateFrom", "01", "02", "2024");
        EXPECT_EQ(listed().size(), 3u);
        h.driver->click(U + "btnPRint");
        EXPECT_TRUE(h.takeDialogs().empty());
        const auto files = pdfs();
        ASSERT_EQ(files.size(), 1u);
        const std::string text = readText(files[0]);
        for (const auto& s : c.shown)
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const auto& s : c.notShown)
            EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
        // Columns run in the reading direction: the date before the operation.
        EXPECT_NE(text.find(c.date), std::string::npos) << text;
        const double date = wordLeft(files[0], c.date), op = wordLeft(files[0], "Opened");
        ASSERT_GE(date, 0);
        ASSERT_GE(op, 0);
        EXPECT_EQ(date > op, c.arabic);
        printed.push_back(fs::path(files[0]).replace_extension(c.arabic ? ".ar" : ".en"));
        fs::rename(files[0], printed.back());
        h.driver->click(U + "btnOk");
    }
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_NE(reporttest::run("cmp -s " + reporttest::quoteArg(printed[0]) + " " +
                              reporttest::quoteArg(printed[1]) + " || echo differ"),
              "");
}

TEST_P(UserLogTest, PrintingBeforeASearchPrintsTheHeaderOverNoRows)
{
    open(2);
    h.driver->click(U + "btnPRint");
    EXPECT_TRUE(h.takeDialogs().empty());
    const auto files = pdfs();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = readText(files[0]);
    EXPECT_NE(text.find("User name: Clerk"), std::string::npos) << text;
    EXPECT_NE(text.find("Period: from the first entry to the last"), std::string::npos) << text;
    EXPECT_EQ(text.find("Login"), std::string::npos) << text;
    EXPECT_EQ(h.driver->gridTotal(U + "G"), 0);
}

// The program folder's own template is taken first; one that cannot be read is an error, not a
// silent switch to the shipped one.
TEST_P(UserLogTest, UnreadableTemplateShowsTheLoadErrorAndPrintsNothing)
{
    std::ofstream(h.module->DataFolder + "Reports/eUserLog.fr3", std::ios::binary) << "not a report";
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
