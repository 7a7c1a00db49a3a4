/*
 * Answers schema questions by delegating to the connection's dialect. It adds case-blind name
 * matching, a per-connection cache of resolved columns and the choice of a row key. Table and
 * column lists are not cached here; each call asks the dialect again.
 */
#include "platform/db/Catalog.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"

#include <cctype>

namespace platform::db {

std::vector<std::string> Catalog::tables() const
{
    return conn_.dialect().tables(conn_);
}

std::optional<std::string> Catalog::findTable(std::string_view table) const
{
    // Exact spelling wins; otherwise the first table that matches ignoring case, so "orders" finds
    // "Orders" only when there is no "orders".
    table = unbracket(table);
    std::optional<std::string> found;
    for (auto& t : tables()) {
        if (t == table)
            return t;
        if (!found && equalsNoCase(t, table))
            found = t;
    }
    return found;
}

std::vector<ColumnDef> Catalog::columns(std::string_view table) const
{
    return conn_.dialect().columns(conn_, table);
}

std::optional<ColumnDef> Catalog::findColumn(std::string_view table, std::string_view column) const
{
    column = unbracket(column);
    for (auto& c : columns(table))
        if (equalsNoCase(c.name, column))
            return c;
    return std::nullopt;
}

std::optional<std::pair<std::string, ColumnDef>>
Catalog::resolveColumn(std::string_view table, std::string_view column) const
{
    std::string key(unbracket(table));
    key += '\n';
    key += unbracket(column);
    // Lowercasing makes "[Orders]"/"ID" and "orders"/"id" share one cache entry; the newline
    // separates the two names in the key.
    for (auto& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const auto* hit = conn_.cachedColumn(key))
        return *hit;
    const auto t = findTable(table);
    if (!t)
        return std::nullopt;
    const auto c = findColumn(*t, column);
    // A miss is not cached, so an unknown table or column is looked up again on every call.
    if (!c)
        return std::nullopt;
    std::pair<std::string, ColumnDef> value{*t, *c};
    conn_.cacheColumn(key, value);
    return value;
}

std::vector<IndexDef> Catalog::indexes(std::string_view table) const
{
    return conn_.dialect().indexes(conn_, table);
}

std::vector<std::string> Catalog::rowKey(std::string_view table) const
{
    const auto idx = indexes(table);
    // A primary index wins outright.
    for (const auto& ix : idx)
        if (ix.primary)
            return ix.columns;
    const auto cols = columns(table);
    auto notNull = [&](const IndexDef& ix) {
        for (const auto& name : ix.columns)
            for (const auto& c : cols)
                if (equalsNoCase(c.name, name) && c.nullable)
                    return false;
        return true;
    };
    const IndexDef* best = nullptr;
    for (const auto& ix : idx) {
        if (!ix.unique)
            continue;
        // Among unique indexes, one with no nullable column beats one with a nullable column, and
        // then fewer columns win. For example, unique (a,b) with both NOT NULL beats unique (c)
        // when c is nullable.
        if (!best || (notNull(ix) && !notNull(*best)) ||
            (notNull(ix) == notNull(*best) && ix.columns.size() < best->columns.size()))
            best = &ix;
    }
    // Empty when the table has neither a primary nor a unique index.
    return best ? best->columns : std::vector<std::string>{};
}

} // namespace platform::db
