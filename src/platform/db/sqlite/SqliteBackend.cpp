// SQLite engine: one file, WAL journal, busy timeout, statements cached by text.
#include "platform/db/Error.h"
#include "platform/db/detail/Backend.h"
#include "platform/db/detail/SqlText.h"
#include "platform/db/sqlite/SqliteTypes.h"

#include <sqlite3.h>

#include <list>
#include <unordered_map>

namespace platform::db::detail {

namespace {

// Classifies by the primary code in the low byte of the extended code. Busy and locked become the
// same SerializationFailure the PostgreSQL backend uses; file and I/O failures become
// ConnectionError; only unique or primary-key constraint failures become UniqueViolation. Without
// a handle, rc gives both the code and the message.
[[noreturn]] void raise(sqlite3* db, int rc, const std::string& sql)
{
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    std::string code = sqlite3_errstr(ext);
    switch (ext & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw SerializationFailure(msg, sql, code);
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_IOERR:
        throw ConnectionError(msg, sql, code);
    case SQLITE_CONSTRAINT:
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw UniqueViolation(msg, sql, code);
        throw SqlError(msg, sql, code);
    default:
        throw SqlError(msg, sql, code);
    }
}

// Wraps one database handle and keeps up to 64 prepared statements keyed by exact SQL text,
// evicting the least recently used first; lru_ holds the order, and cache_ maps each text to its
// statement and its position in lru_.
class SqliteBackend final : public Backend {
public:
    SqliteBackend(const ConnectionParams& p, bool create)
    {
        const std::string path = p.file.string();
        if (path.empty())
            throw ConnectionError("no database file given");
        // With SQLITE_OPEN_NOMUTEX the handle does no locking of its own, so one object must not
        // be used from two threads at once.
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                                     SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        // The handle may exist even when opening failed, so it is closed before throwing.
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw ConnectionError("cannot open database " + path + ": " + msg);
        }
        // Extended codes let raise tell unique and primary-key violations apart from other
        // constraint failures.
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, static_cast<int>(p.busyTimeout.count()));
        try {
            // Read the file header now: a file that is not a database fails here, not later.
            run("PRAGMA journal_mode=WAL", {}, true);
            // FULL: a commit reported to the user survives a power cut, not only a crash of
            // the program (an archive must not lose a document it said it stored).
            run("PRAGMA synchronous=FULL", {}, false);
        } catch (const Error& e) {
            clearCache();
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw ConnectionError("cannot open database " + path + ": " + e.what());
        }
    }

    ~SqliteBackend() override
    {
        clearCache();
        sqlite3_close_v2(db_);
    }

    // Autocommit is off only between BEGIN and its COMMIT or ROLLBACK.
    bool inTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

    // Without statistics the planner guesses every index equally selective: a search by a
    // rare custom value then walks a whole folder instead of the value index. ANALYZE runs
    // for the tables this connection used whose statistics are missing or stale, reading a
    // sample of each index so that it stays quick on a large archive.
    void refreshStatistics() noexcept override
    {
        // Does nothing inside an open transaction; the sqlite3_exec result is ignored, which keeps
        // the noexcept promise.
        if (inTransaction())
            return;
        sqlite3_exec(db_, "PRAGMA analysis_limit=400; PRAGMA optimize", nullptr, nullptr,
                     nullptr);
    }

    QueryResult run(const std::string& sql, std::span<const Variant> params, bool wantRows) override
    {
        sqlite3_stmt* st = prepare(sql);
        // On every exit, including throws, the cached statement is reset and its bindings cleared,
        // so the next run of the same text starts fresh.
        struct Reset {
            sqlite3_stmt* s;
            ~Reset()
            {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{st};

        // The parameter count must match exactly: "a = ? AND b = ?" with one value throws
        // UsageError before anything runs.
        const int expected = sqlite3_bind_parameter_count(st);
        if (expected != static_cast<int>(params.size()))
            throw UsageError("statement expects " + std::to_string(expected) + " parameter(s), " +
                             std::to_string(params.size()) + " given");
        for (int i = 0; i < expected; ++i)
            bind(st, i + 1, params[i]);

        QueryResult r;
        int cols = 0;
        // Marks columns whose declared type gives Unknown; their type then comes from the first
        // non-null value seen.
        std::vector<bool> typeFromValues;
        auto describe = [&] {
            cols = sqlite3_column_count(st);
            r.columns.assign(cols, {});
            typeFromValues.assign(cols, false);
            for (int c = 0; c < cols; ++c) {
                r.columns[c].name = sqlite3_column_name(st, c);
                const char* decl = sqlite3_column_decltype(st, c);
                auto [t, size] = sqliteDeclaredType(decl ? decl : "");
                r.columns[c].type = t;
                r.columns[c].size = size;
                typeFromValues[c] = t == FieldType::Unknown;
            }
            r.rows = RowStore(cols);
        };
        describe();
        // A cached statement is compiled again inside the first step when the schema changed
        // (by this or another connection); its columns may then differ ("SELECT *").
        const int compiled = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
        for (bool firstStep = true;; firstStep = false) {
            const int rc = sqlite3_step(st);
            // Only the first step can recompile, and no row is stored yet at that point, so
            // describe can reset the columns and rows.
            if (firstStep && sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0) != compiled)
                describe();
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                raise(db_, rc, sql);
            // Without wantRows the rows are still stepped through, so the statement runs to its
            // end.
            if (!wantRows)
                continue;
            r.rows.beginRow();
            for (int c = 0; c < cols; ++c)
                addCell(r, st, c, typeFromValues[c]);
            r.rows.endRow();
        }
        // A column whose type was to come from its values but held only NULLs, or no rows at all,
        // ends as String.
        for (int c = 0; c < cols; ++c)
            if (r.columns[c].type == FieldType::Unknown && typeFromValues[c])
                r.columns[c].type = FieldType::String;
        // Only statements without columns report a change count, e.g. 3 after an UPDATE of three
        // rows; queries report 0.
        r.affected = cols == 0 ? sqlite3_changes64(db_) : 0;
        return r;
    }

private:
    // Inference happens once per column: the first non-null cell sets the type (integer to
    // LargeInt, real to Float, blob to Blob, text to Memo), and later cells follow it.
    void addCell(QueryResult& r, sqlite3_stmt* st, int c, bool inferType)
    {
        const int t = sqlite3_column_type(st, c);
        ColumnMeta& meta = r.columns[c];
        if (inferType && meta.type == FieldType::Unknown && t != SQLITE_NULL)
            meta.type = t == SQLITE_INTEGER ? FieldType::LargeInt
                        : t == SQLITE_FLOAT ? FieldType::Float
                        : t == SQLITE_BLOB  ? FieldType::Blob
                                            : FieldType::Memo;
        switch (t) {
        case SQLITE_NULL:
            r.rows.addNull();
            return;
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_column_int64(st, c);
            // Integers in Currency columns are whole amounts, which matches how bind stores whole
            // Currency values.
            if (meta.type == FieldType::Currency)
                r.rows.addCurrency(Currency::fromInt(v));
            else if (meta.type == FieldType::Boolean)
                r.rows.addBool(v != 0);
            else if (meta.type == FieldType::Float)
                r.rows.addFloat(static_cast<double>(v));
            else
                r.rows.addInt(v);
            return;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(st, c);
            if (meta.type == FieldType::Currency)
                r.rows.addCurrency(Currency::fromDouble(v));
            else
                r.rows.addFloat(v);
            return;
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, c));
            const int n = sqlite3_column_bytes(st, c);
            r.rows.addBlob(std::span<const std::uint8_t>(p, static_cast<std::size_t>(n)));
            return;
        }
        // Text; a null pointer with zero length reads as an empty string.
        default: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            const int n = sqlite3_column_bytes(st, c);
            r.rows.addText(std::string_view(p ? p : "", static_cast<std::size_t>(n)));
            return;
        }
        }
    }

    // Parameter positions are 1-based. Text and blobs are bound with SQLITE_TRANSIENT, so SQLite
    // copies them and the Variant need not outlive the statement.
    void bind(sqlite3_stmt* st, int i, const Variant& v)
    {
        int rc = SQLITE_OK;
        switch (v.kind()) {
        case VariantKind::Empty:
        case VariantKind::Null:
            rc = sqlite3_bind_null(st, i);
            break;
        case VariantKind::Integer:
            rc = sqlite3_bind_int64(st, i, v.asInt64());
            break;
        case VariantKind::Float:
            rc = sqlite3_bind_double(st, i, v.asDouble());
            break;
        case VariantKind::Currency: {
            // Whole amounts as integers so that keys compare and index exactly.
            const Currency c = v.asCurrency();
            // A whole amount such as 12 is bound as the integer 12; 12.5 is bound as a double.
            rc = c.isWhole() ? sqlite3_bind_int64(st, i, c.scaled() / Currency::Scale)
                             : sqlite3_bind_double(st, i, c.toDouble());
            break;
        }
        case VariantKind::Text:
            rc = sqlite3_bind_text64(st, i, v.asText().data(), v.asText().size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        case VariantKind::Boolean:
            rc = sqlite3_bind_int(st, i, v.asBool() ? 1 : 0);
            break;
        case VariantKind::Blob:
            rc = sqlite3_bind_blob64(st, i, v.asBlob().data(), v.asBlob().size(), SQLITE_TRANSIENT);
            break;
        }
        // Bind failures carry no SQL text.
        if (rc != SQLITE_OK)
            raise(db_, rc, {});
    }

    // Reuses the cached statement for identical text and moves it to the front of the LRU order;
    // splice relinks the node, so the iterator held in cache_ stays valid.
    sqlite3_stmt* prepare(const std::string& sql)
    {
        auto it = cache_.find(sql);
        if (it != cache_.end()) {
            lru_.splice(lru_.begin(), lru_, it->second.second);
            return it->second.first;
        }
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        // The length includes the terminating NUL, which lets SQLite use the text without copying
        // it.
        const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size() + 1),
                                          SQLITE_PREPARE_PERSISTENT, &st, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            raise(db_, rc, sql);
        }
        // A non-blank remainder means a second statement: "SELECT 1; SELECT 2" is rejected, while
        // "SELECT 1; -- done" is accepted.
        if (tail && !isBlankSql(tail)) {
            sqlite3_finalize(st);
            throw UsageError("only one statement may be run at a time; cut scripts first");
        }
        // SQLite yields no statement for text that is only blanks or comments; a shared statement
        // with one column and no rows takes its place, so callers still get a normal result.
        if (!st) // only blanks or comments
            st = prepareNoop();
        lru_.push_front(sql);
        cache_.emplace(sql, std::make_pair(st, lru_.begin()));
        // Past 64 entries the least recently used entry is dropped; the shared noop statement is
        // not finalized here because other cache keys may point to it.
        if (cache_.size() > 64) {
            auto old = cache_.find(lru_.back());
            if (old->second.first != noop_)
                sqlite3_finalize(old->second.first);
            cache_.erase(old);
            lru_.pop_back();
        }
        return st;
    }

    // Prepared once, on first need, and reused for every blank text until clearCache.
    sqlite3_stmt* prepareNoop()
    {
        if (!noop_)
            sqlite3_prepare_v3(db_, "SELECT 1 WHERE 0", -1, SQLITE_PREPARE_PERSISTENT, &noop_,
                               nullptr);
        return noop_;
    }

    // Finalizes each cached statement once and the shared noop statement last, so the handle can
    // then close with no statements pending.
    void clearCache()
    {
        for (auto& [sql, entry] : cache_)
            if (entry.first != noop_)
                sqlite3_finalize(entry.first);
        cache_.clear();
        lru_.clear();
        sqlite3_finalize(noop_);
        noop_ = nullptr;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* noop_ = nullptr;
    std::list<std::string> lru_;
    std::unordered_map<std::string, std::pair<sqlite3_stmt*, std::list<std::string>::iterator>>
        cache_;
};

} // namespace

std::unique_ptr<Backend> openSqlite(const ConnectionParams& params, bool create)
{
    return std::make_unique<SqliteBackend>(params, create);
}

} // namespace platform::db::detail
