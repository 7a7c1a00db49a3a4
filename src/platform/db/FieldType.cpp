/*
 * Gives each field type a printable name and sorts the types into integer, numeric and text
 * groups. isNumericType builds on isIntegerType.
 */
#include "platform/db/FieldType.h"

namespace platform::db {

std::string_view fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Unknown:
        return "Unknown";
    case FieldType::Boolean:
        return "Boolean";
    case FieldType::SmallInt:
        return "SmallInt";
    case FieldType::Integer:
        return "Integer";
    case FieldType::LargeInt:
        return "LargeInt";
    case FieldType::AutoInc:
        return "AutoInc";
    case FieldType::Float:
        return "Float";
    case FieldType::Currency:
        return "Currency";
    case FieldType::String:
        return "String";
    case FieldType::FixedChar:
        return "FixedChar";
    case FieldType::Memo:
        return "Memo";
    case FieldType::Blob:
        return "Blob";
    case FieldType::DateTime:
        return "DateTime";
    case FieldType::Guid:
        return "Guid";
    }
    // Reached only for a value cast from outside the enumerators.
    return "Unknown";
}

bool isIntegerType(FieldType t)
{
    // Boolean is not counted as an integer type, although the header says bit columns are small
    // integers.
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt ||
           t == FieldType::AutoInc;
}

bool isNumericType(FieldType t)
{
    return isIntegerType(t) || t == FieldType::Float || t == FieldType::Currency;
}

bool isTextType(FieldType t)
{
    // DateTime and Guid count as text because their values are kept as strings.
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo ||
           t == FieldType::Guid || t == FieldType::DateTime;
}

} // namespace platform::db
