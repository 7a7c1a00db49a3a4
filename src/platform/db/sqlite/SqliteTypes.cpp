/*
 * Maps a declared SQLite type to a FieldType and size. The text is upper-cased, the parenthesised
 * arguments are split off, and the base name is tested for substrings in a fixed order; the first
 * match decides the result.
 */
#include "platform/db/sqlite/SqliteTypes.h"

#include <cctype>
#include <string>

namespace platform::db::detail {

std::pair<FieldType, int> sqliteDeclaredType(std::string_view decl)
{
    std::string d;
    for (char c : decl)
        d += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (d.empty())
        return {FieldType::Unknown, 0};
    // A scale of -1 means no scale was given.
    int size = 0, scale = -1;
    const auto open = d.find('(');
    std::string base = d.substr(0, open);
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    if (open != std::string::npos) {
        const std::string args = d.substr(open + 1);
        // "(MAX" sets size to -1, which later selects Memo, so "VARCHAR(MAX)" becomes Memo.
        if (args.rfind("MAX", 0) == 0)
            size = -1;
        else {
            // atoi reads the leading number: "VARCHAR(50)" gives 50, and "DECIMAL(10,2)" gives
            // size 10 with scale 2.
            size = std::atoi(args.c_str());
            const auto comma = args.find(',');
            if (comma != std::string::npos)
                scale = std::atoi(args.c_str() + comma + 1);
        }
    }
    auto has = [&](const char* s) { return base.find(s) != std::string::npos; };
    // The order of these tests matters: "BIGINT" and "SMALLINT" are tested before the plain "INT"
    // test would catch them.
    if (base == "BIT" || has("SMALLINT") || has("TINYINT"))
        return {FieldType::SmallInt, 0};
    if (has("BIGINT"))
        return {FieldType::LargeInt, 0};
    if (has("INT"))
        return {FieldType::Integer, 0};
    if (has("BOOL"))
        return {FieldType::Boolean, 0};
    if (has("MONEY") || has("CURRENCY") || has("NUMERIC") || has("DECIMAL"))
        return {scale > 4 ? FieldType::Float : FieldType::Currency, 0};
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return {FieldType::Float, 0};
    if (has("UNIQUEIDENTIFIER") || has("GUID") || has("UUID"))
        return {FieldType::Guid, 38};
    if (has("BLOB") || has("IMAGE") || has("BINARY") || has("BYTEA"))
        return {FieldType::Blob, 0};
    if (has("DATE") || has("TIME"))
        return {FieldType::DateTime, 0};
    if (has("TEXT") || has("MEMO") || has("CLOB") || size < 0)
        return {FieldType::Memo, 0};
    if (has("VARCHAR") || has("VARYING"))
        return {FieldType::String, size};
    // Tested after VARCHAR, so "NVARCHAR(20)" gives String while "NCHAR(10)" gives FixedChar.
    if (has("CHAR"))
        return {FieldType::FixedChar, size};
    return {FieldType::String, size};
}

} // namespace platform::db::detail
