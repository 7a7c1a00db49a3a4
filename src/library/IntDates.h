#pragma once
// Integer dates and times and the Hijri calendar.
//
// An integer date is Year * 10000 + Month * 100 + Day (0: no date); a year from 1300 to 1499
// marks a Hijri date, any other a Gregorian one. An integer time is Hour * 100 + Minute. The
// Hijri calendar is the tabular (arithmetical) Islamic calendar: 30-year cycles with leap years
// 2, 5, 7, 10, 13, 16, 18, 21, 24, 26 and 29, whose 1 Muharram 1 is 15 July 622 (Julian).
//
// The calendar functions and the arithmetic answer 0 (no date) rather than a wrong number when
// the input is no day of its calendar, or when the day they mean has no integer date in the
// calendar asked for: a Hijri day after 30 Dhu al-Hijjah 1499 (Gregorian 26 November 2076) or
// before 1 Muharram 1300, or a Gregorian day whose year would read as Hijri. The first Hijri
// years of the range fall before 1900 (1 Muharram 1300 is 11 November 1882): they work as any
// other Hijri date, and their Gregorian day is a date before 1900.
#include "library/DateTimeUtils.h"

#include <string>

// --- Integers and date-time values ------------------------------------------------------------

// The integer date of dt's day; 0 when dt is 0 or negative or cannot be decoded.
int DateToInt(TDateTime dt);
// The Gregorian date i at midnight. A Hijri date must be switched first; a number that is no
// valid Gregorian date gives 0.
TDateTime IntToDate(int i);
// Hour * 100 + Minute of dt's time of day; 0 when it cannot be decoded.
int TimeToInt(TDateTime dt);
// The time i div 100 hours, i mod 100 minutes; 0 (midnight) for an hour above 23 or a minute
// above 59.
TDateTime IntToTime(int i);

// --- Parts of an integer date -----------------------------------------------------------------

int EncodeIntDate(int year, int month, int day); // no check
void DecodeIntDate(int i, int& year, int& month, int& day);
int IntDateMonth(int i);
int IntDateDay(int i);
void SetIntDateDay(int& i, int day);
// At least 1; year 1900 to 2099 or 1300 to 1499; month 1 to 12; day 1 to 31 (the month's
// length is not checked).
bool IsValidIntDate(int i);
bool IsHijriIntDate(int i); // the year lies from 1300 to 1499
// Day, month and year separated by any of "-", ".", "/", ":" and "\"; a missing or wrong part
// counts 0. "5/3/2019" is 20190305, "5-3" is 305.
int TextToIntDate(const std::string& s);

// --- Calendars --------------------------------------------------------------------------------

void GregorianToHijri(int& day, int& month, int& year);
void HijriToGregorian(int& day, int& month, int& year);
// A Hijri date becomes the Gregorian date of the same day; any other becomes Hijri (0 after
// 26 November 2076, whose Hijri year would pass 1499).
int SwitchIntDateCalendar(int i);

// --- Arithmetic (a Hijri input gives a Hijri result; the step is made on the Gregorian day) ---

int IncIntDateDays(int i, int days);
// The same day of the month months later on the Gregorian date (cut to a shorter month's last
// day); for a Hijri date that is Gregorian months, not Hijri ones.
int IncIntDateMonths(int i, int months);
int IncIntDateYears(int i, int years);
// 28 to 31 for a Gregorian month; 29 or 30 for a Hijri one.
int DaysInIntDateMonth(int i);
// The difference as years, months and days, whatever the order; invalid input leaves the
// outputs untouched. When i1 is Hijri, i2 is read as Hijri too.
void IntDateDiff(int i1, int i2, int& years, int& months, int& days);
