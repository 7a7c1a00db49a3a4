// The report module: a prepared report becomes a PDF in the session's cache folder, shown in
// its own window and served to that session only; failures show a box instead of a window.
#include "common/TDataFrTools.h"

#include "common/SessionHarness.h"
#include "platform/ini/IniFile.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportTestSupport.h"
#include "session/SessionContext.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>

using namespace std::chrono;
using platform::report::MemoryRowSource;
using platform::report::Report;
using platform::report::Value;
using sessiontest::SessionHarness;

namespace {

// A folder listing with an Arabic and an English title over a few rows.
const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" name="DocList">
  <data><dataset name="frxDBDataset1"/><variable name="RepTitle">'Documents'</variable></data>
  <page name="Page1">
    <reportTitle height="60">
      <memo left="0" top="0" width="718" height="26" size="14" align="center">تقرير المستندات</memo>
      <memo left="0" top="30" width="718" height="24" align="center">[RepTitle] report</memo>
    </reportTitle>
    <masterData height="18" dataset="frxDBDataset1">
      <memo left="0" top="0" width="400" height="18">[frxDBDataset1."Doc_name"]</memo>
      <memo left="400" top="0" width="318" height="18" rtl="true">[frxDBDataset1."Caption"]</memo>
    </masterData>
  </page>
</report>)";

struct SampleReport {
    explicit SampleReport(const std::string& title = "Documents")
        : rows("frxDBDataset1", {"Doc_name", "Caption"})
    {
        rows.addRow({Value::ofText("Invoice-1001"), Value::ofText("المراسلات الواردة")});
        rows.addRow({Value::ofText("Letter-2002"), Value::ofText("الأرشيف العام")});
        EXPECT_TRUE(report.loadFromString(kTemplate)) << report.lastError();
        report.addDataset(rows);
        report.setVariable("RepTitle", "'" + title + "'");
    }
    MemoryRowSource rows;
    Report report;
};

std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::filesystem::path> reportFiles(const std::string& folder)
{
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind("R-", 0) == 0)
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

int countOf(const std::vector<std::string>& forms, const std::string& name)
{
    return static_cast<int>(std::count(forms.begin(), forms.end(), name));
}

void logIn(SessionHarness& h)
{
    h.module->LoginUserInfo.User_id = 1;
}

system_clock::time_point localTime(int hour, int minute, int second, int millisecond)
{
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 12;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&tm)) + milliseconds(millisecond);
}

} // namespace

TEST(TDataFrTools, FileNameIsTheLocalTimeToTheMillisecond)
{
    const struct {
        int h, m, s, ms;
        const char* name;
    } cases[] = {
        {0, 0, 0, 0, "R-000000.000.pdf"},
        {9, 5, 7, 45, "R-090507.045.pdf"},
        {13, 40, 2, 100, "R-134002.100.pdf"},
        {23, 59, 59, 999, "R-235959.999.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDataFrTools::ReportFileName(localTime(c.h, c.m, c.s, c.ms)), c.name);
}

TEST(TDataFrTools, EverySessionHasItsReportModule)
{
    SessionHarness h;
    ASSERT_NE(h.module->ReportModule, nullptr);
    TDataFrTools* seen = nullptr;
    h.run([&] { seen = &DataFrTools(); });
    EXPECT_EQ(seen, h.module->ReportModule.get());
    EXPECT_THROW(DataFrTools(), std::logic_error); // no session event on this thread
}

TEST(TDataFrTools, ShowsThePdfInAWindowServedToItsSessionOnly)
{
    SessionHarness h;
    logIn(h);
    SampleReport sample;
    ASSERT_TRUE(sample.report.prepare()) << sample.report.lastError();
    h.run([&] { DataFrTools().MyFrxShow(sample.report); });
    EXPECT_TRUE(h.takeDialogs().empty());

    // The file: in the session's cache folder, named by the time, a PDF with its pages.
    const auto files = reportFiles(h.module->CacheFolder());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(files[0].filename().string(), std::regex(R"(R-\d{6}\.\d{3}\.pdf)")))
        << files[0];
    const std::string pdf = readBytes(files[0]);
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_EQ(pdf.find("/Encrypt"), std::string::npos); // printing and copying stay allowed
    EXPECT_EQ(reporttest::pdfPageCount(files[0]), 1);
    const std::string text = reporttest::pdfText(files[0]);
    EXPECT_NE(text.find("Documents report"), std::string::npos) << text;
    EXPECT_NE(text.find("Letter-2002"), std::string::npos) << text;

    // The window: shown, not modal, its frame on a URL of this session.
    EXPECT_EQ(countOf(h.driver->shownForms(), "FormUrlView"), 1);
    EXPECT_FALSE(h.driver->modal("FormUrlView"));
    EXPECT_EQ(h.driver->caption("FormUrlView"), "Report");
    const std::string url = h.driver->props("FormUrlView.URLFrame").at("url").as_string().c_str();
    ASSERT_EQ(url.rfind("/cache/", 0), 0u) << url;

    const platform::web::Reply mine = h.driver->fetch(url);
    EXPECT_EQ(mine.status, 200);
    EXPECT_EQ(mine.contentType, "application/pdf");
    bool inlineShown = false;
    for (const auto& [name, value] : mine.headers)
        if (name == "Content-Disposition")
            inlineShown = value.rfind("inline", 0) == 0;
    EXPECT_TRUE(inlineShown);
    EXPECT_EQ(readBytes(mine.file), pdf);

    platform::web::testing::HeadlessDriver other(*h.app);
    other.open();
    EXPECT_EQ(other.fetch(url).status, 404);

    // The close button closes the window.
    h.driver->click("FormUrlView.btnClose");
    EXPECT_EQ(countOf(h.driver->shownForms(), "FormUrlView"), 0);
}

TEST(TDataFrTools, AnUnpreparedReportIsPreparedFirst)
{
    SessionHarness h;
    logIn(h);
    SampleReport sample;
    h.run([&] { DataFrTools().MyFrxShow(sample.report); });
    EXPECT_TRUE(h.takeDialogs().empty());
    const auto files = reportFiles(h.module->CacheFolder());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(reporttest::pdfPageCount(files[0]), 1);
    EXPECT_EQ(countOf(h.driver->shownForms(), "FormUrlView"), 1);
}

TEST(TDataFrTools, TwoReportsInOneMillisecondKeepBothFilesAndWindows)
{
    SessionHarness h;
    logIn(h);
    const auto instant = localTime(10, 15, 2, 123);
    h.module->ReportModule->Now = [&] { return instant; };
    SampleReport first("First"), second("Second");
    h.run([&] {
        DataFrTools().MyFrxShow(first.report);
        DataFrTools().MyFrxShow(second.report);
    });
    EXPECT_TRUE(h.takeDialogs().empty());

    const auto files = reportFiles(h.module->CacheFolder());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "R-101502.123-2.pdf");
    EXPECT_EQ(files[1].filename(), "R-101502.123.pdf");
    EXPECT_NE(reporttest::pdfText(files[1]).find("First report"), std::string::npos);
    EXPECT_NE(reporttest::pdfText(files[0]).find("Second report"), std::string::npos);

    EXPECT_EQ(countOf(h.driver->shownForms(), "FormUrlView"), 2);
    const std::string topUrl =
        h.driver->props("FormUrlView.URLFrame").at("url").as_string().c_str();
    EXPECT_EQ(readBytes(h.driver->fetch(topUrl).file), readBytes(files[0]));
    h.driver->click("FormUrlView.btnClose");
    EXPECT_EQ(countOf(h.driver->shownForms(), "FormUrlView"), 1);
    const std::string firstUrl =
        h.driver->props("FormUrlView.URLFrame").at("url").as_string().c_str();
    EXPECT_NE(firstUrl, topUrl);
    EXPECT_EQ(readBytes(h.driver->fetch(firstUrl).file), readBytes(files[1]));
}

TEST(TDataFrTools, BeforeLoginTheFileIsMadeButNoWindowStays)
{
    SessionHarness h;
    SampleReport sample;
    h.run([&] { DataFrTools().MyFrxShow(sample.report); });
    EXPECT_TRUE(h.takeDialogs().empty());
    EXPECT_EQ(reportFiles(h.module->CacheFolder()).size(), 1u);
    EXPECT_EQ(countOf(h.driver->shownForms(), "FormUrlView"), 0);
}

TEST(TDataFrTools, AFailedExportShowsABoxInTheSessionLanguageAndNoWindow)
{
    const struct {
        const char* what;
        const char* templateText; // nullptr: the sample report
        bool blockCacheFolder;
    } failures[] = {
        {"no printable page", R"(<report version="1" name="Empty"><data/></report>)", false},
        {"cache folder unusable", nullptr, true},
    };
    for (bool arabic : {false, true}) {
        for (const auto& f : failures) {
            SCOPED_TRACE(std::string(f.what) + (arabic ? " (Arabic)" : " (English)"));
            // The language saved for the client's address, as the language switch leaves it.
            SessionHarness h("127.0.0.1", [&](const std::filesystem::path& home) {
                platform::ini::IniFile(home / "Quarrimel.ini")
                    .writeBool("Lang", "RTL_127.0.0.1_0_0_0", arabic);
            });
            ASSERT_EQ(h.module->LangRTL, arabic);
            logIn(h);
            SampleReport sample;
            if (f.templateText)
                ASSERT_TRUE(sample.report.loadFromString(f.templateText));
            const std::string cache = h.module->CacheFolder();
            if (f.blockCacheFolder) {
                std::filesystem::remove_all(cache);
                std::ofstream(cache.substr(0, cache.size() - 1)) << "not a folder";
            }
            h.run([&] { DataFrTools().MyFrxShow(sample.report); });

            EXPECT_EQ(h.takeDialogs(),
                      std::vector<std::string>{arabic ? "لم يمكن إنشاء ملف التقرير."
                                                      : "Can't create report file."});
            EXPECT_EQ(countOf(h.driver->shownForms(), "FormUrlView"), 0);
            EXPECT_NE(h.logFileText().find("MyFrxShow: "), std::string::npos);
            if (!f.blockCacheFolder)
                EXPECT_TRUE(reportFiles(cache).empty()); // no empty file left behind
        }
    }
}

TEST(TDataFrTools, TheFilesEndWithTheSession)
{
    SessionHarness h;
    logIn(h);
    SampleReport sample;
    h.run([&] { DataFrTools().MyFrxShow(sample.report); });
    const std::string cache = h.module->CacheFolder();
    const std::string url = h.driver->props("FormUrlView.URLFrame").at("url").as_string().c_str();
    const std::filesystem::path served = h.driver->fetch(url).file;
    ASSERT_EQ(reportFiles(cache).size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(served));

    h.driver->reopen(); // the page starts a new session; the old one ends
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_FALSE(std::filesystem::exists(served));
    EXPECT_EQ(h.driver->fetch(url).status, 404);
}
