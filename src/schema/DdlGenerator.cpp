#include "schema/DdlGenerator.h"

#include "platform/db/Dialect.h"

namespace schema {

namespace {

std::string join(const std::vector<std::string>& parts, std::string_view sep)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += sep;
        out += parts[i];
    }
    return out;
}

} // namespace

std::string DdlGenerator::name(std::string_view identifier) const
{
    return platform::db::Dialect::forEngine(engine_).quoteIdentifier(identifier);
}

std::string DdlGenerator::columnType(const Column& column) const
{
    const bool pg = postgres();
    switch (column.type) {
    case ColumnType::Integer:
        return pg ? "integer" : "INTEGER";
    case ColumnType::Smallint:
        return pg ? "smallint" : "SMALLINT";
    // Flags and Booleans are small integers: the SQL compares them with 0 and 1.
    case ColumnType::Tinyint:
        return pg ? "smallint" : "TINYINT";
    case ColumnType::Bit:
        return pg ? "smallint" : "BIT";
    case ColumnType::Money:
        return pg ? "numeric(19,4)" : "NUMERIC";
    case ColumnType::Varchar:
        return pg ? "citext" : "VARCHAR(" + std::to_string(column.length) + ")";
    case ColumnType::VarcharMax:
    case ColumnType::Text:
        return pg ? "citext" : "TEXT";
    case ColumnType::VarBinaryMax:
        return pg ? "bytea" : "BLOB";
    }
    return {};
}

std::vector<std::string> DdlGenerator::checks(const Column& column) const
{
    const bool pg = postgres();
    const std::string n = name(column.name);
    std::vector<std::string> out;
    switch (column.type) {
    case ColumnType::Integer:
        if (!pg)
            out.push_back(n + " BETWEEN -2147483648 AND 2147483647");
        break;
    case ColumnType::Smallint:
        if (!pg)
            out.push_back(n + " BETWEEN -32768 AND 32767");
        break;
    case ColumnType::Tinyint:
        out.push_back(n + " BETWEEN 0 AND 255");
        break;
    case ColumnType::Bit:
        out.push_back(n + " IN (0, 1)");
        break;
    case ColumnType::Money:
        // The range of Currency (int64 scaled by 10^4). Also refuses text that is no number.
        if (!pg)
            out.push_back(n + " BETWEEN -922337203685477.5808 AND 922337203685477.5807");
        break;
    case ColumnType::Varchar:
        out.push_back(std::string(pg ? "char_length(" : "length(") + n +
                      ") <= " + std::to_string(column.length));
        break;
    case ColumnType::VarcharMax:
    case ColumnType::Text:
    case ColumnType::VarBinaryMax:
        break;
    }
    return out;
}

std::string DdlGenerator::columnDefinition(const Table& table, const Column& column) const
{
    std::string def = name(column.name) + " " + columnType(column);
    if (table.requiresValue(column))
        def += " NOT NULL";
    if (column.defaultSql)
        def += " DEFAULT " + *column.defaultSql;
    if (!postgres() && column.isText())
        def += " COLLATE NOCASE";
    for (const std::string& check : checks(column))
        def += " CHECK (" + check + ")";
    return def;
}

std::string DdlGenerator::createTable(const Table& table) const
{
    std::vector<std::string> parts;
    for (const Column& c : table.columns)
        parts.push_back("  " + columnDefinition(table, c));
    if (!table.primaryKey.empty()) {
        std::vector<std::string> keys;
        for (const std::string& k : table.primaryKey)
            keys.push_back(name(table.findColumn(k) ? table.findColumn(k)->name : k));
        std::string pk = "  ";
        if (!table.primaryKeyName.empty())
            pk += "CONSTRAINT " + name(table.primaryKeyName) + " ";
        pk += "PRIMARY KEY (" + join(keys, ", ") + ")";
        parts.push_back(pk);
    }
    return "CREATE TABLE " + name(table.name) + " (\n" + join(parts, ",\n") + "\n)";
}

std::string DdlGenerator::createIndex(const Table& table, const Index& index) const
{
    std::vector<std::string> cols;
    for (const std::string& c : index.columns)
        cols.push_back(name(table.findColumn(c) ? table.findColumn(c)->name : c));
    return std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " + name(index.name) +
           " ON " + name(table.name) + " (" + join(cols, ", ") + ")";
}

std::string DdlGenerator::literal(const SeedValue& value)
{
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    std::string out = "'";
    for (char c : std::get<std::string>(value)) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

std::vector<std::string> DdlGenerator::seedInserts(const Table& table) const
{
    std::vector<std::string> out;
    std::vector<std::string> cols;
    for (const std::string& c : table.seedColumns)
        cols.push_back(name(c));
    for (const auto& row : table.seedRows) {
        std::vector<std::string> values;
        for (const SeedValue& v : row)
            values.push_back(literal(v));
        out.push_back("INSERT INTO " + name(table.name) + " (" + join(cols, ", ") + ") VALUES (" +
                      join(values, ", ") + ")");
    }
    return out;
}

std::vector<std::string> DdlGenerator::prelude() const
{
    if (postgres())
        return {"CREATE EXTENSION IF NOT EXISTS citext"};
    return {};
}

std::vector<std::string> DdlGenerator::createStatements(const SchemaDescription& description) const
{
    std::vector<std::string> out;
    for (const Table& t : description.tables()) {
        out.push_back(createTable(t));
        for (const Index& i : t.indexes)
            out.push_back(createIndex(t, i));
    }
    for (const Table& t : description.tables())
        for (std::string& s : seedInserts(t))
            out.push_back(std::move(s));
    return out;
}

} // namespace schema
