// The date picker as the page shows it: the day grid of Gregorian and Hijri months, switching
// calendars, month and year steps that stay in the Hijri calendar, typed values, OK and Cancel.
#include "CommonFixture.h"

#include "common/CalendarSteps.h"
#include "common/TTUniFormCalendar.h"
#include "library/IntDates.h"
#include "platform/web/Image.h"

#include <chrono>

using namespace commontest;

namespace {

std::string cell(int c, int r)
{
    return "UniFormCalendar.W" + std::to_string(c) + std::to_string(r);
}

// Sunday 1 .. Saturday 7 of a Gregorian integer date, from the standard library.
int weekdayRow(int g)
{
    using namespace std::chrono;
    year_month_day ymd{year(g / 10000), month(unsigned(g / 100 % 100)), day(unsigned(g % 100))};
    const unsigned wd = weekday(sys_days(ymd)).c_encoding(); // Sunday 0
    return wd == 6 ? 1 : int(wd) + 2;                        // Saturday is row 1
}

class CalendarTest : public CommonTest {
protected:
    // Opens the picker on date (0: today) in the given calendar.
    void openOn(HeadlessDriver& d, int date, bool hijri)
    {
        run(d, [this, date, hijri](TestMainForm& m) {
            ShowFormCalendar(
                [this](TTUniFormCalendar& f, int r) {
                    result = r;
                    chosen = f.SelectedDate;
                },
                hijri, 7);
            form = dynamic_cast<TTUniFormCalendar*>(
                m.session().findForm(TTUniFormCalendar::kFormName));
            if (date) {
                form->SelectedDate = date;
                form->InitCalendar();
            }
        });
        ASSERT_NE(form, nullptr);
    }

    int enabledDays(HeadlessDriver& d)
    {
        int n = 0;
        for (int c = 1; c <= 6; ++c)
            for (int r = 1; r <= 7; ++r)
                n += d.enabled(cell(c, r)) ? 1 : 0;
        return n;
    }

    TTUniFormCalendar* form = nullptr;
    int result = -1, chosen = -1;
};

} // namespace

TEST_F(CalendarTest, HijriOpensOnTodaysHijriMonth)
{
    auto d = open();
    openOn(*d, 0, true);
    const int today = SwitchIntDateCalendar(DateToInt(Date()));
    int y, m, day;
    DecodeIntDate(today, y, m, day);
    EXPECT_EQ(d->topForm(), "UniFormCalendar");
    EXPECT_TRUE(d->modal("UniFormCalendar"));
    EXPECT_EQ(d->text("UniFormCalendar.G"), "Hijri");
    EXPECT_EQ(form->SelectedDate, today);
    EXPECT_EQ(form->CallerTag, 7);
    EXPECT_EQ(d->text("UniFormCalendar.edtYear"), std::to_string(y));
    EXPECT_EQ(d->text("UniFormCalendar.edtMonth"), std::to_string(m));
    EXPECT_EQ(d->text("UniFormCalendar.edtDay"), std::to_string(day));
    EXPECT_EQ(enabledDays(*d), DaysInIntDateMonth(today));
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", day, m, y);
    EXPECT_EQ(d->caption("UniFormCalendar.ToolBar"), text);
}

TEST_F(CalendarTest, DayGridOfGregorianAndHijriMonths)
{
    struct Row {
        int date;
        int firstCol, firstRow; // where day 1 sits
        int length;
    };
    // 1 June 2024 was a Saturday, 1 March 2024 a Friday; Ramadan 1445 has 30 days and
    // Shawwal 29 in the tabular calendar.
    const Row rows[] = {
        {20240601, 1, 1, 30},
        {20240315, 1, 7, 31},
        {20230201, 1, weekdayRow(20230201), 28},
        {14450910, 1, weekdayRow(SwitchIntDateCalendar(14450901)), 30},
        {14451001, 1, weekdayRow(SwitchIntDateCalendar(14451001)), 29},
    };
    auto d = open();
    openOn(*d, rows[0].date, false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.date);
        run(*d, [&](TestMainForm&) {
            form->IsHijri = IsHijriIntDate(row.date);
            form->SelectedDate = row.date;
            form->InitCalendar();
        });
        EXPECT_EQ(d->text("UniFormCalendar.G"), IsHijriIntDate(row.date) ? "Hijri" : "Gregorian");
        for (int r = 1; r < row.firstRow; ++r) {
            EXPECT_FALSE(d->enabled(cell(1, r)));
            EXPECT_EQ(d->caption(cell(1, r)), "");
        }
        EXPECT_EQ(d->caption(cell(row.firstCol, row.firstRow)), "1");
        EXPECT_EQ(enabledDays(*d), row.length);
        const int last = row.firstRow - 1 + row.length - 1; // cell index of the last day
        EXPECT_EQ(d->caption(cell(last / 7 + 1, last % 7 + 1)), std::to_string(row.length));
        EXPECT_FALSE(d->enabled(cell(6, 7)));
        // The selected day's button is marked, and only it.
        const int k = row.firstRow - 1 + row.date % 100 - 1;
        EXPECT_EQ(form->MarkedDay(), form->DayButton(k / 7 + 1, k % 7 + 1));
        int marked = 0;
        for (int c = 1; c <= 6; ++c)
            for (int r = 1; r <= 7; ++r)
                marked += d->props(cell(c, r)).contains("color") ? 1 : 0;
        EXPECT_EQ(marked, 1);
    }
}

TEST_F(CalendarTest, DayClickSwitchingAndOk)
{
    auto d = open();
    openOn(*d, 20240315, false);
    // March 2024 starts on a Friday (column 1, row 7): day 15 ends column 3, day 16 starts 4.
    d->click(cell(3, 7));
    EXPECT_EQ(form->SelectedDate, 20240315);
    d->click(cell(4, 1));
    EXPECT_EQ(form->SelectedDate, 20240316);
    EXPECT_EQ(d->text("UniFormCalendar.edtDay"), "16");
    EXPECT_EQ(d->caption("UniFormCalendar.ToolBar"), "16-03-2024");

    d->select("UniFormCalendar.G", 1);
    const int hijri = SwitchIntDateCalendar(20240316);
    EXPECT_TRUE(form->IsHijri);
    EXPECT_EQ(form->SelectedDate, hijri);
    EXPECT_EQ(d->text("UniFormCalendar.edtYear"), "1445");
    EXPECT_EQ(enabledDays(*d), DaysInIntDateMonth(hijri));
    d->select("UniFormCalendar.G", 0);
    EXPECT_EQ(form->SelectedDate, 20240316);

    d->click("UniFormCalendar.btnOk");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(chosen, 20240316);
    EXPECT_FALSE(d->exists("UniFormCalendar.btnOk"));

    // A day past the last Hijri year (1499) stays Gregorian instead of turning into nonsense.
    openOn(*d, 20800101, false);
    d->select("UniFormCalendar.G", 1);
    EXPECT_FALSE(form->IsHijri);
    EXPECT_EQ(form->SelectedDate, 20800101);
    EXPECT_EQ(d->itemIndex("UniFormCalendar.G"), 0);
}

TEST(CalendarSteps, StayInTheDatesCalendar)
{
    struct Row {
        int date, months, expected;
    };
    // Tabular Hijri months alternate 30 and 29 days; 1445 is a leap year (Dhu al-Hijjah 30).
    const Row rows[] = {
        {14450115, 1, 14450215},   {14450130, 1, 14450229},  {14451210, 1, 14460110},
        {14460115, -1, 14451215},  {14450229, -1, 14450129}, {14451230, 12, 14461229},
        {14450310, -12, 14440310}, {14991210, 1, 14991210},  {13000105, -1, 13000105},
        {20240131, 1, 20240229},   {20240229, 12, 20250228}, {20241215, 1, 20250115},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IncCalendarMonths(r.date, r.months), r.expected) << r.date << " " << r.months;
        if (r.months % 12 == 0)
            EXPECT_EQ(IncCalendarYears(r.date, r.months / 12), r.expected) << r.date;
    }
    // Each Hijri month step lands on the next Hijri month, never skipping one.
    int date = 14400130;
    for (int i = 0; i < 60; ++i) {
        const int next = IncCalendarMonths(date, 1);
        EXPECT_EQ(IntDateMonth(next), IntDateMonth(date) % 12 + 1) << date;
        EXPECT_EQ(IntDateDay(next), std::min(30, DaysInIntDateMonth(next))) << date;
        date = EncodeIntDate(next / 10000, IntDateMonth(next), 30);
    }
}

TEST_F(CalendarTest, StepButtonsMoveOneHijriMonthOrYear)
{
    auto d = open();
    openOn(*d, 14450130, true);
    d->click("UniFormCalendar.UniButton2"); // month up
    EXPECT_EQ(form->SelectedDate, 14450229);
    EXPECT_EQ(d->text("UniFormCalendar.edtMonth"), "2");
    EXPECT_EQ(d->text("UniFormCalendar.edtDay"), "29");
    EXPECT_EQ(enabledDays(*d), 29);
    d->click("UniFormCalendar.UniButton1"); // month down
    EXPECT_EQ(form->SelectedDate, 14450129);
    d->click("UniFormCalendar.UniButton4"); // year up
    EXPECT_EQ(form->SelectedDate, 14460129);
    d->click("UniFormCalendar.UniButton3"); // year down
    d->click("UniFormCalendar.UniButton3");
    EXPECT_EQ(form->SelectedDate, 14440129);
    EXPECT_EQ(d->text("UniFormCalendar.edtYear"), "1444");
}

TEST_F(CalendarTest, TypedValuesOutsideTheirRangeAreReplaced)
{
    auto d = open();
    openOn(*d, 20240315, false);
    d->type("UniFormCalendar.edtDay", "45");
    EXPECT_EQ(d->text("UniFormCalendar.edtDay"), "1");
    d->type("UniFormCalendar.edtDay", "09");
    EXPECT_EQ(d->focused(), d->idOf("UniFormCalendar.edtMonth"));
    d->type("UniFormCalendar.edtMonth", "13");
    EXPECT_EQ(d->text("UniFormCalendar.edtMonth"), "3");
    d->type("UniFormCalendar.edtYear", "2050");
    EXPECT_EQ(d->text("UniFormCalendar.edtYear"), "2024");
    d->type("UniFormCalendar.edtYear", "1999");
    EXPECT_EQ(form->SelectedDate, 19990315); // day and month as last shown, not as typed
    // OK reads the three edits; a day past the month's end means its last day.
    d->type("UniFormCalendar.edtDay", "31");
    d->type("UniFormCalendar.edtMonth", "02");
    d->click("UniFormCalendar.btnOk");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(chosen, 19990228);
}

TEST_F(CalendarTest, HijriYearRangeAndCancel)
{
    auto d = open();
    openOn(*d, 14450310, true);
    d->type("UniFormCalendar.edtYear", "1490");
    EXPECT_EQ(d->text("UniFormCalendar.edtYear"), "1445");
    d->type("UniFormCalendar.edtYear", "1400");
    EXPECT_EQ(form->SelectedDate, 14000310);
    d->click("UniFormCalendar.btnCancel");
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(d->exists("UniFormCalendar.btnOk"));
}
