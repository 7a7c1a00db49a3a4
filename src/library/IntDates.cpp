#include "library/IntDates.h"

#include "library/LibUtils.h"

#include <cmath>
#include <optional>
#include <string>

namespace {

// Floor division, exact for negative numerators too.
long long floorDiv(long long a, long long b)
{
    long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

long long daysBeforeHijriYear(long long hy)
{
    return floorDiv((hy - 1) * 10631 + 14, 30);
}

long long daysBeforeHijriMonth(long long hm)
{
    return floorDiv((hm - 1) * 59 + 1, 2);
}

// floor((1461 * Y - 1460) / 4), the days of the March-based years before Y.
long long yearDays(long long y)
{
    return floorDiv(1461 * y - 1460, 4);
}

// floor((306 * M - 324) / 10), the days before month M of a March-based year.
long long monthDays(long long m)
{
    return floorDiv(306 * m - 324, 10);
}

} // namespace

int DateToInt(TDateTime dt)
{
    if (!(dt > 0))
        return 0;
    int y, m, d;
    if (!TryDecodeDate(dt, y, m, d))
        return 0;
    return y * 10000 + m * 100 + d;
}

TDateTime IntToDate(int i)
{
    return TryEncodeDate(i / 10000, (i % 10000) / 100, i % 100).value_or(0.0);
}

int TimeToInt(TDateTime dt)
{
    int h, m, s, ms;
    if (!TryDecodeTime(dt, h, m, s, ms))
        return 0;
    return h * 100 + m;
}

TDateTime IntToTime(int i)
{
    return TryEncodeTime(i / 100, i % 100, 0, 0).value_or(0.0);
}

int EncodeIntDate(int year, int month, int day)
{
    return year * 10000 + month * 100 + day;
}

void DecodeIntDate(int i, int& year, int& month, int& day)
{
    year = i / 10000;
    month = (i % 10000) / 100;
    day = i % 100;
}

int IntDateMonth(int i)
{
    return (i % 10000) / 100;
}

int IntDateDay(int i)
{
    return i % 100;
}

void SetIntDateDay(int& i, int day)
{
    i = i - i % 100 + day;
}

bool IsValidIntDate(int i)
{
    if (i < 1)
        return false;
    int y, m, d;
    DecodeIntDate(i, y, m, d);
    bool yearOk = (y >= 1900 && y <= 2099) || (y >= 1300 && y <= 1499);
    return yearOk && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

bool IsHijriIntDate(int i)
{
    int y = i / 10000;
    return y >= 1300 && y <= 1499;
}

int TextToIntDate(const std::string& s)
{
    static constexpr std::string_view delimiters = "-./:\\";
    std::string rest = s;
    int day = CutTokenInt(rest, delimiters);
    int month = CutTokenInt(rest, delimiters);
    int year = CutTokenInt(rest, delimiters);
    return EncodeIntDate(year, month, day);
}

void GregorianToHijri(int& day, int& month, int& year)
{
    long long d = day, m = month, y = year;
    if (m < 3) {
        m += 12;
        y -= 1;
    }
    long long n = yearDays(y) + d + monthDays(m) + y / 400 - y / 100 - y / 4000 - 227013;
    // trunc(n / 354.36) + 2 in integers; the search below corrects it downwards.
    long long hy = (n * 100) / 35436 + 2;
    while (daysBeforeHijriYear(hy) >= n)
        --hy;
    long long r = n - daysBeforeHijriYear(hy);
    long long hm = r / 29 + 2;
    while (daysBeforeHijriMonth(hm) >= r)
        --hm;
    long long hd = r - daysBeforeHijriMonth(hm);
    if (hm > 12) { // day 355 of a leap year
        hm = 12;
        hd += 29;
    }
    day = static_cast<int>(hd);
    month = static_cast<int>(hm);
    year = static_cast<int>(hy);
}

void HijriToGregorian(int& day, int& month, int& year)
{
    long long b = daysBeforeHijriYear(year) + daysBeforeHijriMonth(month) + day + 227015;
    long long y = (b * 4) / 1461 + 2; // trunc(b / 365.25) + 2
    auto dayOfYear = [&] { return b - yearDays(y) - (2 - y / 100 + y / 400 - y / 4000); };
    long long e = dayOfYear();
    while (e < 60) {
        --y;
        e = dayOfYear();
    }
    long long m = (e * 10) / 306 + 2; // trunc(e / 30.6) + 2
    while (monthDays(m) >= e)
        --m;
    long long d = e - monthDays(m);
    if (m > 12) {
        m -= 12;
        y += 1;
    }
    day = static_cast<int>(d);
    month = static_cast<int>(m);
    year = static_cast<int>(y);
}

namespace {

bool gregorianYear(int y)
{
    return y >= 1 && y <= 9999 && !(y >= 1300 && y <= 1499);
}

int hijriMonthLength(int y, int m)
{
    if (m < 12)
        return static_cast<int>(daysBeforeHijriMonth(m + 1) - daysBeforeHijriMonth(m));
    // The twelfth month takes what the year has left: 29 days, or 30 in a leap year.
    return static_cast<int>(daysBeforeHijriYear(y + 1) - daysBeforeHijriYear(y) -
                            daysBeforeHijriMonth(12));
}

// The Gregorian day of integer date i, as a date-time value (which reaches back before 1900,
// where the first Hijri years of the range fall); nullopt when i is no day of its calendar.
std::optional<TDateTime> dayOf(int i)
{
    int y, m, d;
    DecodeIntDate(i, y, m, d);
    if (i < 1 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    if (IsHijriIntDate(i)) {
        if (d > hijriMonthLength(y, m))
            return std::nullopt;
        HijriToGregorian(d, m, y);
    } else if (!gregorianYear(y)) {
        return std::nullopt;
    }
    return TryEncodeDate(y, m, d);
}

// The integer date of Gregorian day g in the Hijri or the Gregorian calendar; 0 when that day
// has no integer date there (a Hijri year after 1499, or a Gregorian year that would read as
// Hijri).
int answer(std::optional<TDateTime> g, bool hijri)
{
    int y, m, d;
    if (!g || !TryDecodeDate(*g, y, m, d))
        return 0;
    if (!hijri)
        return gregorianYear(y) ? EncodeIntDate(y, m, d) : 0;
    GregorianToHijri(d, m, y);
    return IsHijriIntDate(EncodeIntDate(y, m, d)) ? EncodeIntDate(y, m, d) : 0;
}

} // namespace

int SwitchIntDateCalendar(int i)
{
    return answer(dayOf(i), !IsHijriIntDate(i));
}

int IncIntDateDays(int i, int days)
{
    const std::optional<TDateTime> g = dayOf(i);
    return answer(g ? std::optional<TDateTime>(*g + days) : std::nullopt, IsHijriIntDate(i));
}

int IncIntDateMonths(int i, int months)
{
    const std::optional<TDateTime> g = dayOf(i);
    return answer(g ? IncMonth(*g, months) : std::nullopt, IsHijriIntDate(i));
}

int IncIntDateYears(int i, int years)
{
    return IncIntDateMonths(i, 12 * years);
}

int DaysInIntDateMonth(int i)
{
    int y, m, d;
    DecodeIntDate(i, y, m, d);
    if (!IsHijriIntDate(i))
        return DaysInAMonth(y, m);
    return m >= 1 && m <= 12 ? hijriMonthLength(y, m) : 0;
}

void IntDateDiff(int i1, int i2, int& years, int& months, int& days)
{
    if (!IsValidIntDate(i1) || !IsValidIntDate(i2))
        return;
    if (IsHijriIntDate(i1)) {
        auto toGregorian = [](int i) {
            int y, m, d;
            DecodeIntDate(i, y, m, d);
            HijriToGregorian(d, m, y);
            return EncodeIntDate(y, m, d);
        };
        i1 = toGregorian(i1);
        i2 = toGregorian(i2);
    }
    years = months = days = 0;
    if (i1 == i2)
        return;
    int later = i1 > i2 ? i1 : i2, earlier = i1 > i2 ? i2 : i1;
    int ly, lm, ld, ey, em, ed;
    DecodeIntDate(later, ly, lm, ld);
    DecodeIntDate(earlier, ey, em, ed);
    if (ld < ed) {
        ld += DaysInAMonth(ly, lm);
        if (--lm == 0) {
            lm = 12;
            --ly;
        }
    }
    days = ld - ed;
    if (lm < em) {
        lm += 12;
        --ly;
    }
    months = lm - em;
    years = ly - ey;
}
