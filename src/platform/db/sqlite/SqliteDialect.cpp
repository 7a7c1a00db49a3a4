#include "platform/db/sqlite/SqliteDialect.h"

#include "platform/db/Error.h"
#include "platform/db/Transaction.h"
#include "platform/db/detail/SqlText.h"
#include "platform/db/sqlite/SqliteTypes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace platform::db::detail {

namespace {

// Absolute names are kept as given; relative names are joined to the folder of the connection's
// file, so "sales.db" beside /data/main.db gives /data/sales.db.
std::filesystem::path databasePath(Connection& conn, const std::string& name)
{
    std::filesystem::path p(name);
    // An empty path counts as relative and would otherwise resolve to the folder itself.
    if (name.empty())
        throw UsageError("no database name given");
    if (p.is_relative()) {
        // A name taken beside the open database never leads out of its folder.
        for (const auto& part : p)
            if (part == "..")
                throw UsageError("'" + name + "' is not a valid database name");
        // A connection file given as a bare name has an empty parent, so the result stays relative
        // to the working directory.
        p = conn.params().file.parent_path() / p;
    }
    return p;
}

// The extension is compared without regard to case, so "A.DB" counts, while "a.db-wal" has the
// extension ".db-wal" and is left out.
bool isDatabaseFile(const std::filesystem::path& p)
{
    const std::string ext = p.extension().string();
    return equalsNoCase(ext, ".db") || equalsNoCase(ext, ".sqlite") ||
           equalsNoCase(ext, ".sqlite3");
}

// The range of the declared type of `column` inside a CREATE TABLE text, or npos.
std::pair<std::size_t, std::size_t> findColumnType(const std::string& sql, std::string_view column)
{
    // Only Code spans are walked, so parentheses and commas in any other kind of span never split
    // or end an element.
    const auto spans = scanSql(sql);
    // Element boundaries: top-level commas inside the outer parentheses.
    std::vector<std::pair<std::size_t, std::size_t>> elements;
    // Elements are cut only at depth 1. In "CREATE TABLE t (a INT, b DECIMAL(10,2))" the comma
    // inside DECIMAL is at depth 2, giving the elements " a INT" and " b DECIMAL(10,2)".
    int depth = 0;
    std::size_t elemStart = std::string::npos;
    for (const auto& sp : spans) {
        if (sp.kind != SqlSpanKind::Code)
            continue;
        for (std::size_t i = sp.begin; i < sp.end; ++i) {
            const char c = sql[i];
            if (c == '(') {
                if (++depth == 1)
                    elemStart = i + 1;
            } else if (c == ')') {
                // Post-decrement: the ')' that brings depth from 1 to 0 closes the last element.
                if (depth-- == 1)
                    elements.emplace_back(elemStart, i);
            } else if (c == ',' && depth == 1) {
                elements.emplace_back(elemStart, i);
                elemStart = i + 1;
            }
        }
    }
    // Words that start a column constraint; the type text ends before the first of them found
    // outside parentheses.
    static const char* stops[] = {"CONSTRAINT", "PRIMARY",   "NOT",     "NULL",
                                  "UNIQUE",     "CHECK",     "DEFAULT", "COLLATE",
                                  "REFERENCES", "GENERATED", "AS"};
    for (auto [b, e] : elements) {
        std::size_t i = b;
        while (i < e && std::isspace(static_cast<unsigned char>(sql[i])))
            ++i;
        std::size_t nameEnd = i;
        std::string_view name;
        // A quoted name ends at the matching quote, with '[' closed by ']'; if that quote is
        // missing inside the element, the element is skipped.
        if (i < e && (sql[i] == '"' || sql[i] == '[' || sql[i] == '`')) {
            const char close = sql[i] == '[' ? ']' : sql[i];
            nameEnd = sql.find(close, i + 1);
            if (nameEnd == std::string::npos || nameEnd >= e)
                continue;
            name = std::string_view(sql).substr(i + 1, nameEnd - i - 1);
            ++nameEnd;
        } else {
            // A table constraint such as "PRIMARY KEY (a)" reads as a name "PRIMARY" here, so it
            // matches only a column that has that name.
            while (nameEnd < e && isIdentChar(sql[nameEnd]))
                ++nameEnd;
            name = std::string_view(sql).substr(i, nameEnd - i);
        }
        if (!equalsNoCase(name, column))
            continue;
        // The type runs up to the first constraint word at the element's top level.
        std::size_t j = nameEnd, typeEnd = e;
        int paren = 0;
        while (j < e) {
            if (sql[j] == '(')
                ++paren;
            else if (sql[j] == ')')
                --paren;
            if (paren == 0 && isIdentStart(sql[j]) && !isIdentChar(sql[j - 1])) {
                std::size_t k = j;
                while (k < e && isIdentChar(sql[k]))
                    ++k;
                const std::string_view w = std::string_view(sql).substr(j, k - j);
                if (std::any_of(std::begin(stops), std::end(stops),
                                [&](const char* s) { return equalsNoCase(w, s); })) {
                    typeEnd = j;
                    break;
                }
                // Skipping the rest of a word that is not a stop word keeps its inner letters from
                // being tested as word starts.
                j = k;
                continue;
            }
            ++j;
        }
        // For " price DECIMAL(10,2) NOT NULL" the range runs from after "price" up to "NOT",
        // including the spaces on both sides. With no stop word, the range runs to the end of the
        // element.
        return {nameEnd, typeEnd};
    }
    return {std::string::npos, std::string::npos};
}

} // namespace

std::string SqliteDialect::quoteIdentifier(std::string_view name) const
{
    return quoteExact(unbracket(name));
}

std::string SqliteDialect::typeName(FieldType type, int size) const
{
    return typeNameWith(
        {"INTEGER PRIMARY KEY AUTOINCREMENT", "FLOAT", "NUMERIC", "BLOB", "DATETIME"}, type, size);
}

// GLOB '*[^0-9]*' matches any text that holds a non-digit, so '123' passes, while '12a' and ''
// fail. The expression text appears twice in the result.
std::string SqliteDialect::digitsOnly(std::string_view e) const
{
    const std::string x(e);
    return "(" + x + " <> '' AND " + x + " NOT GLOB '*[^0-9]*')";
}

std::string SqliteDialect::equalsIgnoringCase(std::string_view a, std::string_view b) const
{
    // NOCASE folds only ASCII letters.
    return std::string(a) + " = " + std::string(b) + " COLLATE NOCASE";
}

// Finds the stored CREATE TABLE text (table name matched without case), locates the column's type
// span, rejects key columns, then writes the edited text back. Each failure before the write
// throws UsageError and leaves the schema unchanged.
void SqliteDialect::alterColumnType(Connection& conn, std::string_view table,
                                    std::string_view column, std::string_view typeDecl) const
{
    table = unbracket(table);
    column = unbracket(column);
    const Variant sql = conn.scalar(
        "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE",
        {std::string(table)});
    if (sql.isNullOrEmpty())
        throw UsageError("no table " + std::string(table));
    std::string text = sql.toString();
    auto [b, e] = findColumnType(text, column);
    if (b == std::string::npos)
        throw UsageError("no column " + std::string(column) + " in " + std::string(table));
    for (const auto& c : columns(conn, table))
        if (equalsNoCase(c.name, column) && c.primaryKey)
            throw UsageError("the type of a key column cannot be changed");
    // The padding spaces keep the new declaration apart from a quoted name directly before it and
    // from a constraint word directly after it.
    text.replace(b, e - b, " " + std::string(typeDecl) + " ");
    // The documented in-place schema edit for changes that leave stored values as they are:
    // rewrite the table's text and bump the schema version so every connection re-reads it.
    // One transaction: writable_schema belongs to the engine connection, and a pooled one is
    // kept only while a transaction is open.
    std::optional<Transaction> tx;
    // A transaction the caller already has open is joined. Otherwise an IMMEDIATE one is opened,
    // which takes the write lock before the schema is read.
    if (!conn.inTransaction())
        tx.emplace(conn, TransactionMode::Immediate);
    const std::int64_t version = conn.scalar("PRAGMA schema_version").toInt64();
    conn.execute("PRAGMA writable_schema = ON");
    try {
        conn.execute("UPDATE sqlite_schema SET sql = ? WHERE type = 'table' AND name = ? "
                     "COLLATE NOCASE",
                     {text, std::string(table)});
        conn.execute("PRAGMA schema_version = " + std::to_string(version + 1));
    } catch (...) {
        // writable_schema is switched off before the error leaves, so the connection is not left
        // in that mode.
        conn.execute("PRAGMA writable_schema = OFF");
        throw;
    }
    conn.execute("PRAGMA writable_schema = OFF");
    // Only a transaction opened here is committed; a transaction belonging to the caller is left
    // for the caller to end.
    if (tx)
        tx->commit();
}

std::vector<std::string> SqliteDialect::listDatabases(Connection& conn) const
{
    std::vector<std::string> out;
    std::error_code ec;
    const auto dir = conn.params().file.parent_path();
    // With the error_code overload, a folder that cannot be opened yields an empty list instead of
    // throwing. An empty parent (a bare file name) lists the working directory.
    for (const auto& entry : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec))
        if (entry.is_regular_file() && isDatabaseFile(entry.path()))
            out.push_back(entry.path().filename().string());
    // Plain byte order, so upper-case names sort before lower-case ones.
    std::sort(out.begin(), out.end());
    return out;
}

void SqliteDialect::createDatabase(Connection& conn, const std::string& name) const
{
    const auto path = databasePath(conn, name);
    // Checked first, so opening the path below never takes over a file that already exists.
    if (std::filesystem::exists(path))
        throw SqlError("database " + name + " already exists");
    Connection created(ConnectionParams::sqlite(path));
    created.open();
}

void SqliteDialect::dropDatabase(Connection& conn, const std::string& name) const
{
    const auto path = databasePath(conn, name);
    std::error_code ec;
    // When either path does not exist, equivalent reports false through ec, and the exists check
    // below handles that case.
    if (std::filesystem::equivalent(path, conn.params().file, ec))
        throw UsageError("the open database cannot be dropped");
    if (!std::filesystem::exists(path))
        throw SqlError("database " + name + " does not exist");
    std::filesystem::remove(path);
    // The WAL and shared-memory side files are removed if they exist; errors are ignored here,
    // whereas the main file's removal above throws on failure.
    std::filesystem::remove(path.string() + "-wal", ec);
    std::filesystem::remove(path.string() + "-shm", ec);
}

void SqliteDialect::lockKey(Connection&, std::string_view, std::string_view) const {}

// The ESCAPE makes '_' literal, so only names that start with "sqlite_" are excluded. Names are
// sorted without regard to case.
std::vector<std::string> SqliteDialect::tables(Connection& conn) const
{
    // Ordinary tables only: a full-text index (a virtual table and its shadow tables) belongs to
    // the table it indexes and is kept by the database.
    const auto r = conn.query("SELECT name FROM pragma_table_list WHERE schema = 'main' AND "
                              "type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                              "ORDER BY name COLLATE NOCASE");
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        out.push_back(r.value(i, 0).toString());
    return out;
}

std::vector<ColumnDef> SqliteDialect::columns(Connection& conn, std::string_view table) const
{
    const std::string t(unbracket(table));
    const Variant createSql = conn.scalar(
        "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE", {t});
    if (createSql.isNullOrEmpty())
        return {};
    // AUTOINCREMENT is searched for in the whole upper-cased statement, not per column; the
    // per-column test at the AutoInc step narrows it down.
    std::string upper = createSql.toString();
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool autoinc = upper.find("AUTOINCREMENT") != std::string::npos;
    const auto r = conn.query(
        "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid", {t});
    std::vector<ColumnDef> out;
    // Counted in a first pass because AutoInc applies only to a key of one column.
    int pkCount = 0;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        pkCount += r.value(i, 3).toInt64() > 0;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        ColumnDef c;
        c.name = r.value(i, 0).toString();
        c.declaredType = r.value(i, 1).toString();
        auto [type, size] = sqliteDeclaredType(c.declaredType);
        // An empty declared type (Unknown) is reported as String.
        c.type = type == FieldType::Unknown ? FieldType::String : type;
        // The -1 that "(MAX)" produces is clamped to 0.
        c.size = std::max(size, 0);
        c.primaryKey = r.value(i, 3).toInt64() > 0;
        // A key column is never reported as nullable, even without NOT NULL.
        c.nullable = r.value(i, 2).toInt64() == 0 && !c.primaryKey;
        // "id INTEGER PRIMARY KEY AUTOINCREMENT" has declaredType "INTEGER", pk 1 and pkCount 1,
        // so it becomes AutoInc. A column declared "INT" keeps Integer, because the declared type
        // must be exactly INTEGER.
        if (autoinc && c.primaryKey && pkCount == 1 && equalsNoCase(c.declaredType, "INTEGER"))
            c.type = FieldType::AutoInc;
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<IndexDef> SqliteDialect::indexes(Connection& conn, std::string_view table) const
{
    const std::string t(unbracket(table));
    std::vector<IndexDef> out;
    // The origin is "pk" for the index that SQLite builds for a PRIMARY KEY constraint.
    const auto list = conn.query("SELECT name, \"unique\", origin FROM pragma_index_list(?)", {t});
    bool hasPk = false;
    for (std::size_t i = 0; i < list.rowCount(); ++i) {
        IndexDef ix;
        ix.name = list.value(i, 0).toString();
        ix.unique = list.value(i, 1).toInt64() != 0;
        ix.primary = list.value(i, 2).toString() == "pk";
        hasPk = hasPk || ix.primary;
        const auto cols =
            conn.query("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {ix.name});
        for (std::size_t j = 0; j < cols.rowCount(); ++j)
            ix.columns.push_back(cols.value(j, 0).toString());
        out.push_back(std::move(ix));
    }
    if (!hasPk) {
        // An INTEGER PRIMARY KEY is the row id itself and has no index of its own.
        const auto r =
            conn.query("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", {t});
        if (r.rowCount() > 0) {
            IndexDef pk;
            pk.name = "PRIMARY";
            pk.unique = pk.primary = true;
            for (std::size_t j = 0; j < r.rowCount(); ++j)
                pk.columns.push_back(r.value(j, 0).toString());
            out.insert(out.begin(), std::move(pk));
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const IndexDef& a, const IndexDef& b) { return a.primary && !b.primary; });
    return out;
}

} // namespace platform::db::detail
