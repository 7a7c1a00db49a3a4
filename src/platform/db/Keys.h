#pragma once
// New keys as "the column's maximum plus one", safe between sessions: call nextKey inside a
// write transaction (Transaction with TransactionMode::Immediate) and insert the row in that
// same transaction. SQLite holds its write lock from BEGIN IMMEDIATE; PostgreSQL takes a
// transaction-scoped advisory lock on table+column, so the second session waits for the first
// to commit and then sees its row.
#include "platform/db/Connection.h"
#include "platform/db/Variant.h"

#include <string>
#include <string_view>

namespace platform::db {

// The next key of table.column among the rows matching criteria (SQL with "?" bound to
// params; empty for all rows):
// - integer columns: Integer max + 1 (1 when there is no row);
// - currency and float columns: Currency / Float max + 1;
// - text columns: when every value is a run of digits, the numerically greatest stepped
//   ("9","10" -> "11"); otherwise the greatest text stepped with nextTextKey; a result that
//   already exists is stepped again, so the key is never a duplicate ("" table -> "1").
// Throws UsageError outside a transaction (or a deferred one on SQLite), for a missing
// table or column, and for column types that take no key (Boolean, blob, date, auto-number).
Variant nextKey(Connection& conn, std::string_view table, std::string_view column,
                std::string_view criteria = {}, const Params& params = {});

// The text after key: its trailing run of digits counted up with carry, keeping the width
// when it can ("19" -> "20", "A99" -> "A100", "A09" -> "A10"); no trailing digit: "1"
// appended ("A" -> "A1", "" -> "1").
std::string nextTextKey(std::string_view key);

} // namespace platform::db
