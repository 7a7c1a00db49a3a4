#pragma once
// Value types of the schema description: tables, columns, indexes and seed rows, engine-neutral.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace schema {

// The types as the system declares them. Varchar carries a length; the others do not.
enum class ColumnType {
    Integer,      // 32-bit signed
    Smallint,     // 16-bit signed
    Tinyint,      // 8-bit unsigned, flags 0/1
    Bit,          // Boolean stored as 0/1
    Money,        // fixed point, four decimals (Currency in C++)
    Varchar,      // text of at most `length` characters
    VarcharMax,   // long text
    Text,         // long text (legacy spelling, same storage as VarcharMax)
    VarBinaryMax, // blob
};

// The declared name of a type as the system writes it ("Integer", "Varchar(50)", ...).
std::string declaredTypeName(ColumnType type, int length = 0);

// True for the text types; their comparisons ignore letter case on every engine.
bool isTextType(ColumnType type);

struct Column {
    std::string name;
    ColumnType type = ColumnType::Integer;
    int length = 0; // Varchar only
    bool notNull =
        false; // as declared; key columns are not null as well (see Table::requiresValue)
    std::optional<std::string> defaultSql; // engine-neutral literal: "0", "4095", "''"

    Column() = default;
    Column(std::string n, ColumnType t, int len = 0) : name(std::move(n)), type(t), length(len) {}
    Column notNullable() const
    {
        Column c = *this;
        c.notNull = true;
        return c;
    }
    Column withDefault(std::string sql) const
    {
        Column c = *this;
        c.defaultSql = std::move(sql);
        return c;
    }
    bool isText() const { return isTextType(type); }
};

struct Index {
    std::string name;
    std::vector<std::string> columns;
    bool unique = false;
    bool extra = false; // ours, for lookups at volume; not one of the system's named indexes
};

using SeedValue = std::variant<std::int64_t, std::string>;

struct Table {
    std::string name;
    std::vector<Column> columns;          // in declared order
    std::vector<std::string> primaryKey;  // empty: the table has no primary key
    std::string primaryKeyName;           // only where the system names the constraint
    std::vector<Index> indexes;           // named indexes first, then extra ones
    std::vector<std::string> seedColumns; // columns the seed rows fill, in order
    std::vector<std::vector<SeedValue>> seedRows;

    // Look-ups ignore letter case, as every name lookup of the system does.
    const Column* findColumn(std::string_view column) const;
    const Index* findIndex(std::string_view index) const;
    bool inPrimaryKey(std::string_view column) const;
    // Declared Not Null, or part of the primary key (which implies it).
    bool requiresValue(const Column& column) const;
};

// Case-insensitive (ASCII) equality of names.
bool sameName(std::string_view a, std::string_view b);

} // namespace schema
