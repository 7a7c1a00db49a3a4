#pragma once
// Helpers of the connection-service tests: the test server as a TServerLogin, a guard that
// drops a server database a test made, a generic filler that puts rows of every column type
// into every table, and a per-table checksum that reads the same on both engines.
#include "library/LibPaths.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Currency.h"
#include "platform/db/Dialect.h"
#include "database/DatabaseCreation.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace shelltest {

inline TServerLogin serverLogin()
{
    const std::string conninfo = testenv::pgConninfo();
    if (conninfo.empty())
        throw std::runtime_error("QM_TEST_PG is not set");
    const auto p = platform::db::ConnectionParams::postgresFromConninfo(conninfo);
    TServerLogin l;
    l.host = p.get("host");
    l.port = p.get("port");
    l.user = p.get("user");
    l.password = p.get("password");
    return l;
}

inline bool serverHas(const TServerLogin& l, const std::string& name)
{
    const auto all = ListServerDatabases(l);
    return std::find(all.begin(), all.end(), name) != all.end();
}

// Drops the named server database at scope end when it exists.
struct ServerDbGuard {
    TServerLogin login;
    std::string name;
    ~ServerDbGuard()
    {
        if (name.empty())
            return;
        try {
            if (serverHas(login, name))
                DropServerDatabase(login, name);
        } catch (...) {
        }
    }
};

// The application ini and the library paths point into dir for the test's process.
inline void useStartFolder(const std::filesystem::path& dir)
{
    SetLibPaths(TLibPaths::ForStartFolder(dir.string() + "/"));
}

inline std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Puts `rows` rows into every table: integers are the row number (so unique keys stay
// unique), texts carry Arabic and quotes within the column's size, money has four decimals,
// every third row leaves nullable text columns null.
inline void fillEveryTable(platform::db::Connection& conn, int rows)
{
    using platform::db::FieldType;
    using platform::db::Variant;
    const platform::db::Catalog cat(conn);
    for (const std::string& table : cat.tables()) {
        const auto cols = cat.columns(table);
        conn.execute("DELETE FROM " + platform::db::quoteExact(table));
        std::string names, marks;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            names += (i ? ", " : "") + platform::db::quoteExact(cols[i].name);
            marks += i ? ", ?" : "?";
        }
        const std::string sql = "INSERT INTO " + platform::db::quoteExact(table) + " (" + names +
                                ") VALUES (" + marks + ")";
        for (int r = 1; r <= rows; ++r) {
            platform::db::Params values;
            for (const auto& c : cols) {
                if (lower(c.declaredType) == "bit") { // flags: 0 or 1 only
                    values.emplace_back(r % 2);
                    continue;
                }
                switch (c.type) {
                case FieldType::Boolean:
                    values.emplace_back(r % 2);
                    break;
                case FieldType::SmallInt:
                case FieldType::Integer:
                case FieldType::LargeInt:
                case FieldType::AutoInc:
                    values.emplace_back(r);
                    break;
                case FieldType::Float:
                    values.emplace_back(r + 0.5);
                    break;
                case FieldType::Currency:
                    values.emplace_back(platform::db::Currency::fromDouble(r + 0.1234));
                    break;
                case FieldType::Blob:
                    values.emplace_back(platform::db::Blob{0, 1, 2, static_cast<std::uint8_t>(r)});
                    break;
                default: {
                    if (c.nullable && !c.primaryKey && r % 3 == 0) {
                        values.push_back(Variant::null());
                        break;
                    }
                    if (c.size > 0 && c.size < 4) {
                        values.emplace_back(std::to_string(r % 10));
                        break;
                    }
                    std::string text = std::to_string(r) + "ن'";
                    const std::string more = "قيمة O'Neil " + std::to_string(r);
                    // Within the column's size in characters (Arabic letters are 2 bytes).
                    if (c.size == 0 || c.size >= 40)
                        text += more;
                    values.emplace_back(text);
                }
                }
            }
            conn.execute(sql, values);
        }
    }
}

inline std::string normalised(const platform::db::Variant& v)
{
    using platform::db::VariantKind;
    switch (v.kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
        return "<null>";
    case VariantKind::Integer:
    case VariantKind::Float:
    case VariantKind::Currency:
    case VariantKind::Boolean: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", v.toDouble());
        return buf;
    }
    case VariantKind::Blob: {
        std::string out = "x";
        for (auto b : v.toBlob()) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", b);
            out += h;
        }
        return out;
    }
    default:
        return v.toString();
    }
}

struct TableSum {
    std::int64_t rows = 0;
    std::uint64_t checksum = 0;
    bool operator==(const TableSum&) const = default;
};

// Row count and an order-independent FNV-1a checksum of the table's rows, columns taken in
// name order (lower case), values normalised so both engines read the same.
inline TableSum tableSum(platform::db::Connection& conn, const std::string& table)
{
    const platform::db::Catalog cat(conn);
    std::vector<std::string> cols;
    for (const auto& c : cat.columns(table))
        cols.push_back(c.name);
    std::sort(cols.begin(), cols.end(),
              [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    std::string names;
    for (std::size_t i = 0; i < cols.size(); ++i)
        names += (i ? ", " : "") + platform::db::quoteExact(cols[i]);
    const auto r =
        conn.query("SELECT " + names + " FROM " + platform::db::quoteExact(*cat.findTable(table)));
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        std::string line;
        for (std::size_t c = 0; c < cols.size(); ++c)
            line += normalised(r.value(i, static_cast<int>(c))) + '\x1f';
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    TableSum s;
    s.rows = static_cast<std::int64_t>(lines.size());
    std::uint64_t h = 1469598103934665603ull;
    for (const std::string& l : lines)
        for (unsigned char ch : l + '\x1e') {
            h ^= ch;
            h *= 1099511628211ull;
        }
    s.checksum = h;
    return s;
}

// Every table's sum, keyed by lower-case name.
inline std::map<std::string, TableSum> databaseSums(platform::db::Connection& conn)
{
    std::map<std::string, TableSum> out;
    for (const std::string& t : platform::db::Catalog(conn).tables())
        out[lower(t)] = tableSum(conn, t);
    return out;
}

} // namespace shelltest
