#pragma once
// Reads a statement's result by column name (case ignored), so a test says which column it
// means and does not break when a SELECT list changes order.
#include "platform/db/QueryResult.h"

#include <gtest/gtest.h>

#include <string_view>

namespace testenv {

// The value of the named column in the given row; a column the result lacks fails the test and
// gives Null.
inline platform::db::Variant col(const platform::db::QueryResult& r, std::size_t row,
                                 std::string_view name)
{
    const int i = r.columnIndex(name);
    if (i < 0) {
        ADD_FAILURE() << "no column " << name << " in the result";
        return {};
    }
    return r.value(row, i);
}

} // namespace testenv
