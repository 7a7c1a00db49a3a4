/*
 * Works out the next free key of a table column. nextKey first requires an open write transaction,
 * and on SQLite an immediate one. It then resolves the table and column through the catalogue and
 * takes the dialect's key lock. Only after that does it read the maximum, so a second session
 * waits rather than reading the same maximum. Numeric columns step the maximum by one. Text
 * columns step it with nextTextKey and probe the table until the key is unused.
 */
#include "platform/db/Keys.h"

#include "platform/db/Catalog.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"

#include <cctype>

namespace platform::db {

std::string nextTextKey(std::string_view key)
{
    std::string s(key);
    // start ends at the first digit of the trailing digit run, or at size() when the key ends in a
    // non-digit.
    std::size_t start = s.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(s[start - 1])))
        --start;
    if (start == s.size())
        return s + "1";
    std::size_t i = s.size();
    while (i > start) {
        --i;
        if (s[i] != '9') {
            ++s[i];
            return s;
        }
        s[i] = '0';
    }
    // Every digit was 9 and has become 0, so the run grows by one: "A99" gives "A100".
    s.insert(start, "1");
    return s;
}

Variant nextKey(Connection& conn, std::string_view table, std::string_view column,
                std::string_view criteria, const Params& params)
{
    if (!conn.inTransaction())
        throw UsageError("a new key must be taken inside a write transaction");
    if (conn.engine() == Engine::SQLite && conn.transactionMode() != TransactionMode::Immediate)
        throw UsageError("a new key must be taken inside an immediate transaction");

    Catalog catalog(conn);
    // The resolved names, not the caller's spelling, are used from here on for the lock and the
    // quoting.
    const auto resolved = catalog.resolveColumn(table, column);
    if (!resolved)
        throw UsageError("no column " + std::string(unbracket(column)) + " in table " +
                         std::string(unbracket(table)));
    const std::string* actualTable = &resolved->first;
    const ColumnDef* col = &resolved->second;

    // The lock must come before any MAX read, or two sessions could compute the same key.
    conn.dialect().lockKey(conn, *actualTable, col->name);

    const std::string t = quoteExact(*actualTable), c = quoteExact(col->name);
    const std::string where =
        criteria.empty() ? std::string() : " WHERE (" + std::string(criteria) + ")";
    // Criteria is parenthesised so an OR inside it cannot escape the added condition.
    auto andWhere = [&](const std::string& cond) {
        return criteria.empty() ? " WHERE " + cond
                                : " WHERE (" + std::string(criteria) + ") AND " + cond;
    };

    switch (col->type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        const Variant m = conn.scalar("SELECT MAX(" + c + ") FROM " + t + where, params);
        // With no matching rows MAX is NULL, which gives 1 as the header documents.
        return Variant(m.toInt64() + 1);
    }
    case FieldType::Currency: {
        const Variant m = conn.scalar("SELECT MAX(" + c + ") FROM " + t + where, params);
        return Variant(m.toCurrency() + Currency::fromInt(1));
    }
    case FieldType::Float: {
        const Variant m = conn.scalar("SELECT MAX(" + c + ") FROM " + t + where, params);
        return Variant(m.toDouble() + 1);
    }
    case FieldType::String:
    case FieldType::Memo: {
        const Dialect& d = conn.dialect();
        // Counts non-null values that are not digits only; zero means the column can be ordered
        // numerically.
        const Variant others = conn.scalar(
            "SELECT COUNT(*) FROM " + t + andWhere(c + " IS NOT NULL AND NOT " + d.digitsOnly(c)),
            params);
        std::string top;
        if (others.toInt64() == 0) {
            // Every value is a number: the greatest by value (longer without leading zeros is
            // greater), so "9" and "10" give "11", not "10" again.
            const QueryResult r =
                conn.query(d.limit("SELECT " + c + " FROM " + t + andWhere(c + " IS NOT NULL") +
                                       " ORDER BY length(ltrim(" + c + ", '0')) DESC, ltrim(" + c +
                                       ", '0') DESC",
                                   1),
                           params);
            // No non-null row leaves top empty, which nextTextKey turns into "1".
            top = r.rowCount() ? r.value(0, 0).toString() : std::string();
        } else {
            // With mixed values plain text order decides the greatest.
            top = conn.scalar("SELECT MAX(" + c + ") FROM " + t + where, params).toString();
        }
        std::string key = nextTextKey(top);
        // Text order can put a smaller key last ("A9" after "A10"): step past taken ones.
        for (int guard = 0; guard < 10000; ++guard) {
            // The key is appended after the caller's parameters because its "?" comes after the
            // criteria's.
            Params p = params;
            p.push_back(key);
            const Variant taken =
                conn.scalar(d.limit("SELECT 1 FROM " + t + andWhere(c + " = ?"), 1), p);
            if (taken.isNullOrEmpty())
                break;
            key = nextTextKey(key);
        }
        // Length here is checked in bytes against the column size.
        if (col->size > 0 && key.size() > static_cast<std::size_t>(col->size))
            throw ConversionError("the next key " + key + " is too long for column " + col->name);
        return Variant(key);
    }
    // AutoInc, Boolean, Blob, DateTime, Guid, FixedChar and Unknown columns all end up here.
    default:
        throw UsageError("column " + col->name + " of type " +
                         std::string(fieldTypeName(col->type)) + " takes no generated key");
    }
}

} // namespace platform::db
