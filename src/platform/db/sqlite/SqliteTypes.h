#pragma once
// Declared SQLite column types ("varchar(50)", "NUMERIC", "bit") read as field types.
#include "platform/db/FieldType.h"

#include <string_view>
#include <utility>

namespace platform::db::detail {

// Type and size from a declared type; Unknown for an empty declaration (an expression).
std::pair<FieldType, int> sqliteDeclaredType(std::string_view decl);

} // namespace platform::db::detail
