/*
 * Holds the engine-neutral parts of the SQL dialects: identifier checks and quoting helpers,
 * statement builders shared by both engines, the shared column type names, and the choice of
 * dialect per engine. The shared builders pass names through the virtual quoteIdentifier, so each
 * engine's own quoting and case folding apply to them. forEngine hands out one static instance per
 * engine, and any engine other than PostgreSQL gets SQLite's.
 */
#include "platform/db/Dialect.h"

#include "platform/db/Error.h"
#include "platform/db/postgres/PostgresDialect.h"
#include "platform/db/sqlite/SqliteDialect.h"

#include <algorithm>
#include <cctype>

namespace platform::db {

// Only a matching pair is stripped, so "[x]" and "\"x\"" give "x" while "[x\"" or a lone "[" come
// back unchanged; brackets inside the name stay.
std::string_view unbracket(std::string_view name)
{
    if (name.size() >= 2 && ((name.front() == '[' && name.back() == ']') ||
                             (name.front() == '"' && name.back() == '"')))
        return name.substr(1, name.size() - 2);
    return name;
}

// Each embedded double quote is doubled, so a"b becomes "a""b"; letter case is kept as given.
std::string quoteExact(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Walks the name byte by byte: a byte below 0x80 is one ASCII character, and any other byte must
// lead a two-byte sequence that decodes to an allowed code point. first stays true until one
// character is accepted, so digits of either script are refused only in the leading position.
bool Dialect::isSafeIdentifier(std::string_view name)
{
    // The limit is in bytes, not characters; each Arabic letter takes two bytes, so at most 31 of
    // them fit.
    if (name.empty() || name.size() > 63)
        return false;
    std::size_t i = 0;
    bool first = true;
    while (i < name.size()) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            const bool ok = std::isalpha(c) || c == '_' || (!first && std::isdigit(c));
            if (!ok)
                return false;
            ++i;
        } else {
            // Arabic letters and digits: U+0621..U+064A, U+0660..U+0669 (two-byte UTF-8 D8..D9).
            if (i + 1 >= name.size())
                return false;
            // The lead byte's low five bits, shifted left six, are joined with the next byte's low
            // six bits: bytes D8 A7 give (0x18 << 6) | 0x27 = 0x627, which lies in the letter
            // range.
            const unsigned cp =
                ((c & 0x1f) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3f);
            // The (c & 0xe0) == 0xc0 test requires a two-byte lead byte, so a lead byte of a
            // longer sequence fails both tests and the name is refused.
            const bool letter = (c & 0xe0) == 0xc0 && cp >= 0x0621 && cp <= 0x064a;
            const bool digit = (c & 0xe0) == 0xc0 && cp >= 0x0660 && cp <= 0x0669 && !first;
            if (!letter && !digit)
                return false;
            i += 2;
        }
        first = false;
    }
    return true;
}

void Dialect::checkIdentifier(std::string_view name)
{
    if (!isSafeIdentifier(name))
        throw UsageError("'" + std::string(name) + "' is not a valid name");
}

// Trailing semicolons and whitespace are trimmed so the clause lands inside the statement: "SELECT
// 1; " with n = 5 gives "SELECT 1 LIMIT 5".
std::string Dialect::limit(std::string_view select, long n) const
{
    std::string s(select);
    while (!s.empty() && (s.back() == ';' || std::isspace(static_cast<unsigned char>(s.back()))))
        s.pop_back();
    return s + " LIMIT " + std::to_string(n);
}

// Joins the parts with the || operator as given: {"a", "b"} gives "(a || b)", and an empty list
// gives the empty string literal ''.
std::string Dialect::concat(const std::vector<std::string>& expressions) const
{
    std::string out;
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        if (i)
            out += " || ";
        out += expressions[i];
    }
    return out.empty() ? "''" : "(" + out + ")";
}

// The type declaration is inserted as given, so it should come from typeName.
std::string Dialect::addColumn(std::string_view table, std::string_view column,
                               std::string_view typeDecl) const
{
    return "ALTER TABLE " + quoteIdentifier(table) + " ADD COLUMN " + quoteIdentifier(column) +
           " " + std::string(typeDecl);
}

std::string Dialect::dropColumn(std::string_view table, std::string_view column) const
{
    return "ALTER TABLE " + quoteIdentifier(table) + " DROP COLUMN " + quoteIdentifier(column);
}

std::string Dialect::renameColumn(std::string_view table, std::string_view from,
                                  std::string_view to) const
{
    return "ALTER TABLE " + quoteIdentifier(table) + " RENAME COLUMN " + quoteIdentifier(from) +
           " TO " + quoteIdentifier(to);
}

// The table argument is not used; the index name alone identifies the index.
std::string Dialect::dropIndex(std::string_view, std::string_view index) const
{
    return "DROP INDEX " + quoteIdentifier(index);
}

// Both engines are sent the same VACUUM text.
void Dialect::vacuum(Connection& conn) const
{
    conn.execute("VACUUM");
}

// Types both engines spell alike are named here, and the five that differ come from own. String
// with a size of 0 or less becomes TEXT, and FixedChar is at least CHAR(1). Unknown, or any value
// outside the switch, ends in the UsageError.
std::string Dialect::typeNameWith(const EngineTypeNames& own, FieldType type, int size)
{
    switch (type) {
    case FieldType::Boolean:
        return "BOOLEAN";
    case FieldType::SmallInt:
        return "SMALLINT";
    case FieldType::Integer:
        return "INTEGER";
    case FieldType::LargeInt:
        return "BIGINT";
    case FieldType::AutoInc:
        return own.autoInc;
    case FieldType::Float:
        return own.floating;
    case FieldType::Currency:
        return own.currency;
    case FieldType::String:
        return size > 0 ? "VARCHAR(" + std::to_string(size) + ")" : "TEXT";
    case FieldType::FixedChar:
        return "CHAR(" + std::to_string(std::max(size, 1)) + ")";
    case FieldType::Memo:
        return "TEXT";
    case FieldType::Blob:
        return own.blob;
    case FieldType::DateTime:
        return own.dateTime;
    case FieldType::Guid:
        return "VARCHAR(38)";
    case FieldType::Unknown:
        break;
    }
    throw UsageError("no column type for " + std::string(fieldTypeName(type)));
}

// The function-local statics are built once, on the first call, and the returned references stay
// valid until the program ends.
const Dialect& Dialect::forEngine(Engine engine)
{
    static const detail::SqliteDialect sqlite;
    static const detail::PostgresDialect postgres;
    if (engine == Engine::PostgreSQL)
        return postgres;
    return sqlite;
}

} // namespace platform::db
