#pragma once
// The type of a dataset field or catalogue column, in the terms screens and key numbering use.
#include <string_view>

namespace platform::db {

enum class FieldType {
    Unknown, // an expression whose type the engine does not tell (values kept as they come)
    Boolean,
    SmallInt, // 16-bit; "bit" columns are small integers compared with 0 and 1
    Integer,  // 32-bit
    LargeInt, // 64-bit
    AutoInc,  // integer filled by the database
    Float,
    Currency,  // numeric(19,4) / NUMERIC, read as Currency
    String,    // variable-length text with a size (0 = unlimited)
    FixedChar, // fixed-length text
    Memo,      // long text
    Blob,
    DateTime, // kept as text; the system stores dates as integers
    Guid,
};

std::string_view fieldTypeName(FieldType type);
bool isIntegerType(FieldType type); // SmallInt, Integer, LargeInt, AutoInc
bool isNumericType(FieldType type); // integers, Float, Currency
bool isTextType(FieldType type);    // String, FixedChar, Memo, Guid, DateTime

} // namespace platform::db
