#pragma once
// What the correspondence lists read into their grids and print (the assigned and the late
// records): cell texts of the record rows, and the printing of a list as it is shown.
#include <string>

namespace platform::db {
class Variant;
}
namespace platform::report {
class MemoryRowSource;
}

namespace reclist {

// 0 for no value.
int intOf(const platform::db::Variant& v);
// Trimmed; "" for no value.
std::string textOf(const platform::db::Variant& v);
// yyyymmdd shown as yyyy-mm-dd; nothing for no date.
std::string dateText(int d);

// Prints data with the report template (its English one in an English session, "e" + report)
// on the application's printer, RepTitle set to title (a report expression).
void PrintList(const std::string& report, const std::string& title,
               platform::report::MemoryRowSource& data);

} // namespace reclist
