#pragma once
// The schema of the open database: user tables (no system tables), their columns and indexes.
// Every name lookup ignores case; names come back spelled as the database keeps them
// (lower-case for unquoted names on PostgreSQL).
#include "platform/db/FieldType.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::db {

class Connection;

struct ColumnDef {
    std::string name;
    FieldType type = FieldType::Unknown;
    int size = 0; // characters of String/FixedChar; 0 otherwise or unlimited
    bool nullable = true;
    bool primaryKey = false;  // part of the primary key
    std::string declaredType; // as the engine reports it ("varchar(50)", "numeric(19,4)")
};

struct IndexDef {
    std::string name;
    bool unique = false;
    bool primary = false;
    std::vector<std::string> columns; // in index order
};

class Catalog {
public:
    explicit Catalog(Connection& conn) : conn_(conn) {}

    std::vector<std::string> tables() const; // sorted
    // The table's stored spelling, or nullopt when there is no such table.
    std::optional<std::string> findTable(std::string_view table) const;
    bool hasTable(std::string_view table) const { return findTable(table).has_value(); }

    // Empty when the table does not exist.
    std::vector<ColumnDef> columns(std::string_view table) const;
    std::optional<ColumnDef> findColumn(std::string_view table, std::string_view column) const;
    bool hasColumn(std::string_view table, std::string_view column) const
    {
        return findColumn(table, column).has_value();
    }

    // The table's stored spelling and the column, remembered by the connection until it runs
    // DDL (for hot paths such as key allocation); nullopt when either is missing.
    std::optional<std::pair<std::string, ColumnDef>> resolveColumn(std::string_view table,
                                                                   std::string_view column) const;

    std::vector<IndexDef> indexes(std::string_view table) const;
    // The primary key's columns, or else those of the first unique index whose columns are all
    // NOT NULL, or else of the first unique index; empty when the table has none.
    std::vector<std::string> rowKey(std::string_view table) const;

private:
    Connection& conn_;
};

} // namespace platform::db
