#include "schema/SchemaModel.h"

#include "platform/base/Text.h"

#include <algorithm>

namespace schema {

std::string declaredTypeName(ColumnType type, int length)
{
    switch (type) {
    case ColumnType::Integer:
        return "Integer";
    case ColumnType::Smallint:
        return "Smallint";
    case ColumnType::Tinyint:
        return "Tinyint";
    case ColumnType::Bit:
        return "bit";
    case ColumnType::Money:
        return "Money";
    case ColumnType::Varchar:
        return "Varchar(" + std::to_string(length) + ")";
    case ColumnType::VarcharMax:
        return "varchar(max)";
    case ColumnType::Text:
        return "Text";
    case ColumnType::VarBinaryMax:
        return "varBinary(max)";
    }
    return {};
}

bool isTextType(ColumnType type)
{
    return type == ColumnType::Varchar || type == ColumnType::VarcharMax ||
           type == ColumnType::Text;
}

bool sameName(std::string_view a, std::string_view b)
{
    return platform::iequals(a, b);
}

const Column* Table::findColumn(std::string_view column) const
{
    auto it = std::find_if(columns.begin(), columns.end(),
                           [&](const Column& c) { return sameName(c.name, column); });
    return it == columns.end() ? nullptr : &*it;
}

const Index* Table::findIndex(std::string_view index) const
{
    auto it = std::find_if(indexes.begin(), indexes.end(),
                           [&](const Index& i) { return sameName(i.name, index); });
    return it == indexes.end() ? nullptr : &*it;
}

bool Table::inPrimaryKey(std::string_view column) const
{
    return std::any_of(primaryKey.begin(), primaryKey.end(),
                       [&](const std::string& k) { return sameName(k, column); });
}

bool Table::requiresValue(const Column& column) const
{
    return column.notNull || inPrimaryKey(column.name);
}

} // namespace schema
