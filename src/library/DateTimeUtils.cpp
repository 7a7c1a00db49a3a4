/*
 * Converts between calendar dates and day counts with integer civil-date algorithms based on
 * 1970-01-01, then shifts the result by kEpochShift to count from 1899-12-30. Decoding first
 * rounds the value to whole milliseconds in totalMs, so the date and the time of day are both
 * taken from the same rounded count. Now() builds its value from the local calendar time plus the
 * milliseconds of the same clock reading.
 */
#include "library/DateTimeUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous year, so the leap day falls last in a
    // March-based year; 1 March gives doy 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    // Restores the March-based count from 0000-03-01. One era is 400 years, or 146097 days.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Days from 1970-01-01 to 1899-12-30.
const long long kEpochShift = daysFromCivil(1899, 12, 30);
constexpr long long kMsPerDay = 86400000;

// The value as whole milliseconds, rounded as the platform does; nullopt when out of range.
std::optional<long long> totalMs(TDateTime dt)
{
    // NaN, infinity and larger magnitudes are rejected, so the product below fits in a long long.
    if (!std::isfinite(dt) || std::fabs(dt) > 3.0e6)
        return std::nullopt;
    return std::llround(dt * static_cast<double>(kMsPerDay));
}

} // namespace

bool IsLeapYear(int year)
{
    // 1900 is not a leap year; 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInAMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day)
{
    // Checking against DaysInAMonth rejects dates such as 30 February or 29 February 2023.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInAMonth(year, month))
        return std::nullopt;
    return static_cast<TDateTime>(
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        kEpochShift);
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return std::nullopt;
    // 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    return static_cast<TDateTime>(((hour * 60 + minute) * 60 + second) * 1000 + msec) /
           static_cast<TDateTime>(kMsPerDay);
}

bool TryDecodeDate(TDateTime dt, int& year, int& month, int& day)
{
    std::optional<long long> ms = totalMs(dt);
    if (!ms)
        return false;
    // The day is the integer part; a negative value keeps its day and counts its fraction
    // forward, as the platform does.
    long long days = *ms / kMsPerDay;
    long long y;
    unsigned m, d;
    // For 25569.75, days is 25569, and adding kEpochShift gives 0, which decodes as 1970-01-01.
    civilFromDays(days + kEpochShift, y, m, d);
    if (y < 1 || y > 9999)
        return false;
    year = static_cast<int>(y);
    month = static_cast<int>(m);
    day = static_cast<int>(d);
    return true;
}

bool TryDecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec)
{
    std::optional<long long> ms = totalMs(dt);
    if (!ms)
        return false;
    // The absolute value takes the time from the fraction's magnitude: -1.25 decodes as 06:00.
    long long t = std::llabs(*ms) % kMsPerDay;
    hour = static_cast<int>(t / 3600000);
    minute = static_cast<int>(t / 60000 % 60);
    second = static_cast<int>(t / 1000 % 60);
    msec = static_cast<int>(t % 1000);
    return true;
}

std::optional<TDateTime> IncMonth(TDateTime dt, int months)
{
    int y, m, d;
    if (!TryDecodeDate(dt, y, m, d))
        return std::nullopt;
    // 2024-01-31 plus one month gives total 24289, so ny is 2024 and nm is 2. The day is then cut
    // to 29, giving 2024-02-29. For a negative total, (total - 11) / 12 rounds down.
    long long total = static_cast<long long>(y) * 12 + (m - 1) + months;
    long long ny = total >= 0 ? total / 12 : (total - 11) / 12;
    int nm = static_cast<int>(total - ny * 12) + 1;
    if (ny < 1 || ny > 9999)
        return std::nullopt;
    int nd = std::min(d, DaysInAMonth(static_cast<int>(ny), nm));
    std::optional<TDateTime> day = TryEncodeDate(static_cast<int>(ny), nm, nd);
    if (!day)
        return std::nullopt;
    double whole = std::trunc(dt);
    return *day + (dt - whole) * (dt < 0 ? -1 : 1);
}

TDateTime Now()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    TDateTime d = *TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // tm_sec can be 60 during a leap second, which TryEncodeTime would reject; the dereference
    // needs a value.
    return d + *TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                              static_cast<int>(ms));
}

TDateTime Date()
{
    // Now() is positive for current dates, so truncation gives midnight.
    return std::trunc(Now());
}
