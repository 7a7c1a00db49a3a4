#include "library/QueryRows.h"

#include "library/Tx11AdoConnection.h"
#include "platform/db/Error.h"

namespace db = platform::db;

std::optional<db::QueryResult> firstRow(Tx11AdoConnection& conn, const std::string& sql,
                                        const db::Params& params)
{
    if (!conn.isOpen())
        return std::nullopt;
    try {
        db::QueryResult r = conn.query(sql, params);
        if (r.rowCount() == 0)
            return std::nullopt;
        return r;
    } catch (const db::Error& e) {
        conn.ErrorMessage = e.what();
        return std::nullopt;
    }
}

int intField(const db::QueryResult& r, std::string_view name)
{
    const int i = r.columnIndex(name);
    if (i < 0)
        return 0;
    const db::Variant v = r.value(0, i);
    return v.isNullOrEmpty() ? 0 : v.toInt();
}

std::string textField(const db::QueryResult& r, std::string_view name)
{
    const int i = r.columnIndex(name);
    return i < 0 ? std::string() : r.value(0, i).toString();
}
