#pragma once
// What the correspondence lists read into their grids and print (the assigned and the late
// records): cell texts of the record rows, the refusal for a record gone meanwhile, and the
// printing of a list as it is shown.
#include "common/RowCells.h"
#include "platform/web/Text.h"

#include <string>

namespace platform::report {
class MemoryRowSource;
}

namespace reclist {

using rowcells::intOf;
using rowcells::pick;
using rowcells::textOf;

// Said when a listed record was deleted since the list was read.
inline const platform::web::Text Gone{"المعاملة لم تعد موجودة.", "The treatment no longer exists."};

// yyyymmdd shown as yyyy-mm-dd; nothing for no date.
std::string dateText(int d);

// Prints data with the report template (its English one in an English session, "e" + report)
// on the application's printer, RepTitle set to title (a report expression).
void PrintList(const std::string& report, const std::string& title,
               platform::report::MemoryRowSource& data);

} // namespace reclist
