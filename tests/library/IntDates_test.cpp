#include "library/IntDates.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return *TryEncodeDate(y, m, d) + *TryEncodeTime(h, mi, s, 0);
}

} // namespace

TEST(IntDates, ConversionsWithDateTimeValues)
{
    EXPECT_EQ(DateToInt(at(2019, 3, 5, 13, 45)), 20190305);
    EXPECT_EQ(DateToInt(0.0), 0);
    EXPECT_EQ(DateToInt(-3.5), 0);
    EXPECT_EQ(DateToInt(1e12), 0); // cannot be decoded
    EXPECT_EQ(DateToInt(1.0), 18991231);
    EXPECT_DOUBLE_EQ(IntToDate(20190305), at(2019, 3, 5));
    EXPECT_DOUBLE_EQ(IntToDate(19000101), 2.0);
    EXPECT_DOUBLE_EQ(IntToDate(20180231), 0.0); // no such day

    EXPECT_EQ(TimeToInt(at(2020, 1, 1, 13, 45, 59)), 1345);
    EXPECT_EQ(TimeToInt(at(2020, 1, 1, 0, 0)), 0);
    EXPECT_EQ(TimeToInt(at(2020, 1, 1, 23, 59, 59)), 2359);
    EXPECT_DOUBLE_EQ(IntToTime(1345), *TryEncodeTime(13, 45, 0, 0));
    EXPECT_DOUBLE_EQ(IntToTime(1360), 0.0);
    EXPECT_DOUBLE_EQ(IntToTime(2400), 0.0);
    EXPECT_DOUBLE_EQ(IntToTime(-5), 0.0);
}

TEST(IntDates, PartsAndValidity)
{
    int y, m, d;
    DecodeIntDate(14400101, y, m, d);
    EXPECT_EQ(y, 1440);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(EncodeIntDate(2019, 13, 40), 20191340); // no check
    EXPECT_EQ(IntDateMonth(20190305), 3);
    EXPECT_EQ(IntDateDay(20190305), 5);
    int i = 20190305;
    SetIntDateDay(i, 28);
    EXPECT_EQ(i, 20190328);

    struct Case {
        int date;
        bool valid, hijri;
    };
    for (Case c :
         {Case{14400101, true, true}, Case{20180911, true, false}, Case{20180231, true, false},
          Case{18991231, false, false}, Case{21000101, false, false}, Case{14991230, true, true},
          Case{12991230, false, false}, Case{20181301, false, false}, Case{20180100, false, false},
          Case{20180132, false, false}, Case{0, false, false}, Case{-20180101, false, false}}) {
        EXPECT_EQ(IsValidIntDate(c.date), c.valid) << c.date;
        EXPECT_EQ(IsHijriIntDate(c.date), c.hijri) << c.date;
    }
}

TEST(IntDates, TextToIntDate)
{
    struct Case {
        const char* text;
        int value;
    };
    for (Case c : {Case{"5/3/2019", 20190305}, Case{"5-3", 305}, Case{"05.03.2019", 20190305},
                   Case{"1\\9\\1440", 14400901}, Case{"1:1:2000", 20000101}, Case{"", 0},
                   Case{"x/3/2019", 20190300}, Case{"5/3/2019 10", 305}})
        EXPECT_EQ(TextToIntDate(c.text), c.value) << c.text;
}

TEST(Hijri, WorkedValues)
{
    struct Case {
        int gregorian, hijri;
    };
    for (Case c : {Case{20180911, 14400101}, Case{20000101, 14200925}, Case{20190505, 14400901}}) {
        int d = c.gregorian % 100, m = c.gregorian / 100 % 100, y = c.gregorian / 10000;
        GregorianToHijri(d, m, y);
        EXPECT_EQ(EncodeIntDate(y, m, d), c.hijri) << c.gregorian;
        HijriToGregorian(d, m, y);
        EXPECT_EQ(EncodeIntDate(y, m, d), c.gregorian) << c.hijri;
        EXPECT_EQ(SwitchIntDateCalendar(c.gregorian), c.hijri);
        EXPECT_EQ(SwitchIntDateCalendar(c.hijri), c.gregorian);
    }
}

TEST(Hijri, EveryDayFrom1900To2099RoundTrips)
{
    // Each Gregorian day maps to the next Hijri day after the previous one, and back to itself.
    int prevHijri = 0, days = 0;
    int hijriYears[2] = {0, 0};
    for (TDateTime dt = IntToDate(19000101); DateToInt(dt) <= 20991231; dt += 1.0, ++days) {
        int g = DateToInt(dt);
        int d = g % 100, m = g / 100 % 100, y = g / 10000;
        GregorianToHijri(d, m, y);
        ASSERT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= 30) << g;
        int h = EncodeIntDate(y, m, d);
        if (prevHijri) {
            int nd = prevHijri % 100 + 1, nm = prevHijri / 100 % 100, ny = prevHijri / 10000;
            int expected = EncodeIntDate(ny, nm, nd);
            if (h != expected) { // a new month or year
                ASSERT_EQ(d, 1) << g;
                ASSERT_TRUE((m == nm + 1 && y == ny) || (m == 1 && nm == 12 && y == ny + 1)) << g;
                // months of 30 and 29 days in turn; month 12 has 30 only in leap years
                int len = prevHijri % 100;
                bool leap = ((11 * ny + 14) % 30) < 11;
                int want = nm == 12 ? (leap ? 30 : 29) : (nm % 2 == 1 ? 30 : 29);
                ASSERT_EQ(len, want) << g;
            }
        }
        int back = h;
        int bd = back % 100, bm = back / 100 % 100, by = back / 10000;
        HijriToGregorian(bd, bm, by);
        ASSERT_EQ(EncodeIntDate(by, bm, bd), g) << h;
        prevHijri = h;
        if (!hijriYears[0])
            hijriYears[0] = y;
        hijriYears[1] = y;
    }
    EXPECT_EQ(days, 73049);
    EXPECT_EQ(hijriYears[0], 1317);
    EXPECT_EQ(hijriYears[1], 1523);
}

TEST(Hijri, MonthLengthsAndArithmetic)
{
    const int lengths1440[] = {30, 29, 30, 29, 30, 29, 30, 29, 30, 29, 30, 29};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(DaysInIntDateMonth(EncodeIntDate(1440, m, 15)), lengths1440[m - 1]) << m;
    EXPECT_EQ(DaysInIntDateMonth(14421201), 30); // leap year
    EXPECT_EQ(DaysInIntDateMonth(20200210), 29);
    EXPECT_EQ(DaysInIntDateMonth(20190210), 28);
    EXPECT_EQ(DaysInIntDateMonth(20190131), 31);

    EXPECT_EQ(IncIntDateDays(14400129, 1), 14400130);
    EXPECT_EQ(IncIntDateDays(14400130, 1), 14400201);
    EXPECT_EQ(IncIntDateDays(14400201, -1), 14400130);
    EXPECT_EQ(IncIntDateDays(20191231, 1), 20200101);
    EXPECT_EQ(IncIntDateDays(20200301, -1), 20200229);

    EXPECT_EQ(IncIntDateMonths(20190131, 1), 20190228);
    EXPECT_EQ(IncIntDateMonths(20200131, 1), 20200229);
    EXPECT_EQ(IncIntDateMonths(20190315, -3), 20181215);
    EXPECT_EQ(IncIntDateYears(20200229, 1), 20210228);
    // A Hijri date moves by Gregorian months: 11 Sep 2018 + 1 month = 11 Oct 2018.
    EXPECT_EQ(IncIntDateMonths(14400101, 1), SwitchIntDateCalendar(20181011));
}

TEST(IntDates, Difference)
{
    struct Case {
        int a, b, years, months, days;
    };
    for (Case c : {Case{20190305, 20180101, 1, 2, 4}, Case{20180101, 20190305, 1, 2, 4},
                   Case{20190131, 20190301, 0, 1, 1}, Case{20190305, 20190305, 0, 0, 0},
                   Case{20191231, 20200101, 0, 0, 1}}) {
        int y = -1, m = -1, d = -1;
        IntDateDiff(c.a, c.b, y, m, d);
        EXPECT_EQ(y, c.years) << c.a << " " << c.b;
        EXPECT_EQ(m, c.months) << c.a << " " << c.b;
        EXPECT_EQ(d, c.days) << c.a << " " << c.b;
    }
    // Hijri inputs are measured on their Gregorian days: 1 Muharram 1440 to 1 Ramadan 1440 is
    // 11 September 2018 to 5 May 2019.
    int y = -1, m = -1, d = -1;
    IntDateDiff(14400101, 14400901, y, m, d);
    int gy = -1, gm = -1, gd = -1;
    IntDateDiff(20180911, 20190505, gy, gm, gd);
    EXPECT_EQ(std::tie(y, m, d), std::tie(gy, gm, gd));
    // Invalid input changes nothing.
    y = m = d = 7;
    IntDateDiff(18991231, 20190101, y, m, d);
    IntDateDiff(20190101, 0, y, m, d);
    EXPECT_EQ(y + m + d, 21);
}

// The Hijri range starts before 1900 (1 Muharram 1300 is 11 November 1882) and the Gregorian
// days after 26 November 2076 fall in Hijri 1500: every function either answers the right day
// or refuses with 0, never a number read in the wrong calendar.
TEST(Hijri, BothEndsOfTheRange)
{
    enum Fn { Switch, Days, Months, MonthLength };
    struct Case {
        Fn fn;
        int date, step, expected;
    };
    const Case cases[] = {
        {Switch, 13000101, 0, 18821111},
        {Switch, 18821111, 0, 13000101},
        {Switch, 18821110, 0, 0}, // Hijri 1299
        {Switch, 13170828, 0, 18991231},
        {Switch, 13170829, 0, 19000101},
        {Switch, 14991230, 0, 20761126},
        {Switch, 20761126, 0, 14991230},
        {Switch, 20761127, 0, 0}, // Hijri 1500 would read as a Gregorian date
        {Switch, 20991231, 0, 0},
        {Days, 13000101, 1, 13000102},
        {Days, 13000101, -1, 0},
        {Days, 13170828, 1, 13170829},
        {Days, 13170829, -1, 13170828},
        {Days, 13000101, 6260, 13170829}, // across 1900
        {Days, 14991229, 1, 14991230},
        {Days, 14991230, 1, 0},
        {Days, 20761126, 1, 20761127}, // Gregorian dates stay Gregorian
        {Days, 14400230, 0, 0},        // month 2 of 1440 has 29 days
        {Days, 20180231, 0, 0},
        {Days, 0, 1, 0},
        {Months, 13000101, 1, 13000201},
        {Months, 13000101, -1, 0},
        {Months, 14991201, 1, 0},
        {Months, 20991231, 1, 21000131},
        {MonthLength, 13000115, 0, 30},
        {MonthLength, 13170815, 0, 29},
        {MonthLength, 13001201, 0, 30}, // 1300 is a leap year
        {MonthLength, 14991201, 0, 30},
        {MonthLength, 14401301, 0, 0},
    };
    for (const Case& c : cases) {
        int got = 0;
        switch (c.fn) {
        case Switch: got = SwitchIntDateCalendar(c.date); break;
        case Days: got = IncIntDateDays(c.date, c.step); break;
        case Months: got = IncIntDateMonths(c.date, c.step); break;
        case MonthLength: got = DaysInIntDateMonth(c.date); break;
        }
        EXPECT_EQ(got, c.expected) << "function " << c.fn << " of " << c.date << " by " << c.step;
    }
    // The difference is measured on the Gregorian days, before 1900 too.
    int y = -1, m = -1, d = -1;
    IntDateDiff(13000101, 13170829, y, m, d);
    EXPECT_EQ(std::tie(y, m, d), std::make_tuple(17, 1, 21));
}

TEST(Hijri, EveryDayOfTheRangeStepsAndSwitchesConsistently)
{
    // Day by day from 1 Muharram 1300 to the last day of 1499: each day switches to Gregorian
    // and back, the next day is one Gregorian day later, and each month is as long as
    // DaysInIntDateMonth says.
    int h = 13000101, days = 0, inMonth = 0;
    while (true) {
        const int g = SwitchIntDateCalendar(h);
        ASSERT_NE(g, 0) << h;
        ASSERT_EQ(SwitchIntDateCalendar(g), h);
        const int next = IncIntDateDays(h, 1);
        ++days;
        ++inMonth;
        if (next == 0 || IntDateMonth(next) != IntDateMonth(h)) {
            ASSERT_EQ(inMonth, DaysInIntDateMonth(h)) << h;
            inMonth = 0;
        }
        if (next == 0)
            break;
        ASSERT_EQ(SwitchIntDateCalendar(next), IncIntDateDays(g, 1)) << h;
        h = next;
    }
    EXPECT_EQ(h, 14991230);
    EXPECT_EQ(days, 70874);
}
