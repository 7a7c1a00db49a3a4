#pragma once
// Month and year steps that stay in the date's own calendar: a Hijri date steps to the next
// Hijri month or year (the library's IncIntDateMonths steps Gregorian months, which can skip
// or repeat a Hijri month), with the day cut to the target month's length.
#include <string>

// i stepped by months in its calendar (Hijri or Gregorian); a step that would leave the
// Hijri years the integer dates can hold (1300 to 1499) leaves i unchanged.
int IncCalendarMonths(int i, int months);
int IncCalendarYears(int i, int years);
