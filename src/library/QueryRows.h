#pragma once
// Reading the first row of a select without letting a failure escape: the security checks
// treat a closed connection, a failed select and no row alike (nothing found), keeping the
// failure's message in the connection's ErrorMessage.
#include "platform/db/Connection.h"
#include "platform/db/QueryResult.h"

#include <optional>
#include <string>
#include <string_view>

class Tx11AdoConnection;

// The result of sql with its "?" placeholders bound to params, or nothing when the connection
// is closed, the select fails (its message kept in conn.ErrorMessage) or it finds no row.
std::optional<platform::db::QueryResult> firstRow(Tx11AdoConnection& conn, const std::string& sql,
                                                  const platform::db::Params& params = {});

// The named field of the first row as an integer; 0 for a missing column, null or empty.
int intField(const platform::db::QueryResult& r, std::string_view name);

// The named field of the first row as text; empty for a missing column.
std::string textField(const platform::db::QueryResult& r, std::string_view name);
