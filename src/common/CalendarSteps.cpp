#include "common/CalendarSteps.h"

#include "library/IntDates.h"

int IncCalendarMonths(int i, int months)
{
    if (!IsHijriIntDate(i))
        return IncIntDateMonths(i, months);
    int y, m, d;
    DecodeIntDate(i, y, m, d);
    const long total = static_cast<long>(y) * 12 + (m - 1) + months;
    const int ny = static_cast<int>(total / 12), nm = static_cast<int>(total % 12) + 1;
    if (total < 0 || !IsHijriIntDate(EncodeIntDate(ny, nm, 1)))
        return i;
    const int days = DaysInIntDateMonth(EncodeIntDate(ny, nm, 1));
    return EncodeIntDate(ny, nm, d > days ? days : d);
}

int IncCalendarYears(int i, int years)
{
    return IncCalendarMonths(i, 12 * years);
}
