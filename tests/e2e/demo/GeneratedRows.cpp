/*
 * Builds each cell's text from the document number at its row, so no row is stored; sortBy only
 * sets the direction numberAt counts in, and accepts each of the five field names.
 */
#include "GeneratedRows.h"

#include <array>
#include <cstdio>

namespace e2e {

namespace {
constexpr std::array<const char*, 5> kFields{"id", "name", "date", "done", "amount"};
}

std::string GeneratedRows::fieldName(int field)
{
    // at throws std::out_of_range for a field outside 0 to 4.
    return kFields.at(field);
}

std::string GeneratedRows::cellText(int row, int field)
{
    const int n = numberAt(row);
    char buf[64];
    switch (field) {
    case 0:
        return std::to_string(n);
    case 1:
        return (arabic_ ? "مستند " : "Document ") + std::to_string(n);
    case 2:
        // For document 13 this gives month 2, day 14: "2024-02-14".
        std::snprintf(buf, sizeof buf, "2024-%02d-%02d", n % 12 + 1, n % 28 + 1);
        return buf;
    case 3:
        return n % 3 == 0 ? "1" : "0";
    default:
        // For document 13: 91 and 13, giving "91.13".
        std::snprintf(buf, sizeof buf, "%d.%02d", n * 7 % 10000, n % 100);
        return buf;
    }
}

bool GeneratedRows::sortBy(std::string_view field, bool descending)
{
    for (auto* f : kFields)
        if (field == f) {
            descending_ = descending;
            return true;
        }
    return false;
}

} // namespace e2e
