/*
 * Finds a column's position by name, ignoring case, returning the first match.
 */
#include "platform/db/QueryResult.h"

namespace platform::db {

int QueryResult::columnIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (equalsNoCase(columns[i].name, name))
            return static_cast<int>(i);
    return -1;
}

} // namespace platform::db
