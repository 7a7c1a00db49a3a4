// Dates and times as reports print them, and the functions a loaded report gets for them.
#include "common/ReportFormat.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportTestSupport.h"

#include <gtest/gtest.h>

namespace {

ReportDateStyle style(std::string format, std::string separator, bool hijri = false,
                      bool amPm = false)
{
    return {std::move(format), std::move(separator), hijri, amPm};
}

TEST(ReportFormat, DatesFollowTheUsersFormatAndCalendar)
{
    struct Case {
        int date;
        ReportDateStyle st;
        std::string text;
    };
    const Case cases[] = {
        {20240105, style("dd/mm/yyyy", "-"), "05-01-2024"},
        {20240105, style("yyyy/mm/dd", "/"), "2024/01/05"},
        {20240105, style("d/m/yy", "."), "5.1.24"},
        {20240105, style("MM/DD/YYYY", "-"), "01-05-2024"}, // letters in either case
        {20240101, style("dd/mm/yyyy", "-", true),
         "20-06-1445"}, // tabular Hijri, if the user has it
        {14450620, style("dd/mm/yyyy", "-", true), "20-06-1445"}, // already Hijri
        {14450619, style("dd/mm/yyyy", "-"), "19-06-1445"},
        {0, style("dd/mm/yyyy", "-"), ""},                // no date
        {20241305, style("dd/mm/yyyy", "-"), "20241305"}, // no valid date: shown as it is
        {-7, style("dd/mm/yyyy", "-"), "-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.date) + " " + c.st.format);
        EXPECT_EQ(ReportDateText(c.date, c.st), c.text);
    }
}

TEST(ReportFormat, TimesOfDayAndLogTimes)
{
    const auto h24 = style("dd/mm/yyyy", "-"), h12 = style("dd/mm/yyyy", "-", false, true);
    struct Case {
        int value;
        bool log, amPm;
        std::string text;
    };
    const Case cases[] = {
        {905, false, false, "9:05"},
        {1330, false, true, "1:30 PM"},
        {0, false, true, "12:00 AM"},
        {1200, false, true, "12:00 PM"},
        {2400, false, false, "2400"},
        {1260, false, false, "1260"},
        {9000000, true, false, "9:00:00"},
        {13050930, true, false, "13:05:09"},
        // a millisecond of 100 or more ran into the seconds when the row was written
        {13051000, true, false, "13:05:10"},
        {23596899, true, false, "23:59:59"},
        {14051000, true, true, "2:05:10 PM"},
        {25000000, true, false, "25000000"},
        {-1, true, false, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto& st = c.amPm ? h12 : h24;
        EXPECT_EQ(c.log ? ReportLogTimeText(c.value, st) : ReportTimeText(c.value, st), c.text);
    }
}

TEST(ReportFormat, TemplatesCallTheFunctionsOnFieldsOfAnyType)
{
    using namespace platform::report;
    auto rows = std::make_unique<MemoryRowSource>("db", std::vector<std::string>{"D", "T", "L"});
    rows->addRow({Value::ofNumber(20240215), Value::ofNumber(1015), Value::ofNumber(10150000)});
    rows->addRow({Value::ofText("20240310"), Value(), Value::ofText("")});
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page><pageHeader height="20">
        <memo name="P" width="300" height="20">[PrintDate] [PrintTime] [Who]</memo></pageHeader>
        <masterData name="D" dataset="db" height="20">
        <memo name="M" width="300" height="20">[DateText(db.D)]|[TimeText(db.T)]|[LogTimeText(db.L)]</memo>
        </masterData></page></report>)"));
    r.addDataset(std::move(rows));
    SetReportFormatting(r, style("dd/mm/yyyy", "/"), 20261212, 1705);
    r.setVariable("Who", ReportTextValue("O'Brien + 'x' [1]")); // a user's text stays text
    ASSERT_TRUE(r.prepare()) << r.lastError();
    EXPECT_EQ(reporttest::printedTexts(r, "M"),
              (std::vector<std::string>{"15/02/2024|10:15|10:15:00", "10/03/2024||"}));
    EXPECT_EQ(reporttest::printedTexts(r, "P"),
              std::vector<std::string>{"12/12/2026 17:05 O'Brien + 'x' [1]"});
}

} // namespace
