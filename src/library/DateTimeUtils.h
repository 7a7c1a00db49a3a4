#pragma once
// The platform's date-time value and the calendar functions the library builds on. A
// TDateTime counts days since 30 December 1899 in its integer part and holds the time of day
// in its fraction; years 1 to 9999 of the proleptic Gregorian calendar can be encoded.
#include <optional>

using TDateTime = double;

bool IsLeapYear(int year);
// 28 to 31; 0 for a month outside 1 to 12.
int DaysInAMonth(int year, int month);

std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
// nullopt for an hour above 23, a minute or second above 59, a millisecond above 999.
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int msec);
// false when the value lies outside the years 1 to 9999 or is not a number.
bool TryDecodeDate(TDateTime dt, int& year, int& month, int& day);
bool TryDecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);

// The same day of the month months later, cut to the last day of a shorter month; the time
// of day is kept. nullopt when the result leaves the years 1 to 9999.
std::optional<TDateTime> IncMonth(TDateTime dt, int months);

// The local date and time now, and today at midnight.
TDateTime Now();
TDateTime Date();
