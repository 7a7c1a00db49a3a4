#pragma once
// Cuts a SQL script into statements at ";" that end a statement: never inside a quoted literal,
// a quoted or bracketed name, a comment, a dollar-quoted body or a trigger's BEGIN ... END.
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

// The statements in order, each trimmed; pieces with no code (blank, only ";" or only
// comments) are left out.
std::vector<std::string> splitSqlScript(std::string_view script);

} // namespace platform::db
