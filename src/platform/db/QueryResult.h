#pragma once
// What a statement returned: its columns and all its rows (client-side, fetched at once).
#include "platform/db/FieldType.h"
#include "platform/db/RowStore.h"

#include <string>
#include <vector>

namespace platform::db {

struct ColumnMeta {
    std::string name;
    FieldType type = FieldType::Unknown;
    int size = 0; // characters of String/FixedChar columns, 0 when unknown or unlimited
};

struct QueryResult {
    std::vector<ColumnMeta> columns;
    RowStore rows;
    std::int64_t affected = 0; // rows changed by INSERT/UPDATE/DELETE

    std::size_t rowCount() const { return rows.size(); }
    Variant value(std::size_t row, int column) const { return rows.get(row, column); }
    // Column index by name, ignoring case; -1 when absent.
    int columnIndex(std::string_view name) const;
};

} // namespace platform::db
