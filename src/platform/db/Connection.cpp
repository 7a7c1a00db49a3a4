/*
 * Builds connection parameters for either engine and runs statements through a Connection, which
 * either owns one backend while open or, once a pool is chosen, borrows one from a shared Pool for
 * each statement. query() and runPooled() both clear the column cache before schema-changing SQL,
 * check placeholder counts on PostgreSQL, translate the text through the dialect, and record the
 * failure message and SQL before rethrowing. On the pooled path settlePooled() decides after each
 * statement whether to keep the backend (a transaction is still open on it) or give it back. It
 * also marks the transaction broken when it ended without the program ending it; while broken,
 * statements fail until the program sends COMMIT, END, ROLLBACK or ABORT.
 */
#include "platform/db/Connection.h"

#include "platform/db/Dataset.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Pool.h"
#include "platform/db/detail/Backend.h"
#include "platform/db/detail/SqlText.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>

namespace platform::db {

std::string_view engineName(Engine engine)
{
    return engine == Engine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

ConnectionParams ConnectionParams::sqlite(std::filesystem::path file)
{
    ConnectionParams p;
    p.engine = Engine::SQLite;
    p.file = std::move(file);
    return p;
}

ConnectionParams
ConnectionParams::postgres(std::vector<std::pair<std::string, std::string>> keywords)
{
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    p.server = std::move(keywords);
    return p;
}

// libpq allocates both the option array and the error text, and each is freed here before
// returning or throwing; options the text did not set carry no value and are skipped.
ConnectionParams ConnectionParams::postgresFromConninfo(std::string_view conninfo)
{
    char* err = nullptr;
    const std::string text(conninfo);
    PQconninfoOption* opts = PQconninfoParse(text.c_str(), &err);
    if (!opts) {
        std::string msg = err ? err : "malformed connection parameters";
        PQfreemem(err);
        throw UsageError(msg);
    }
    std::vector<std::pair<std::string, std::string>> kw;
    for (auto* o = opts; o->keyword; ++o)
        if (o->val)
            kw.emplace_back(o->keyword, o->val);
    PQconninfoFree(opts);
    return postgres(std::move(kw));
}

// An exact, case-sensitive match; the first entry with the keyword wins, and an absent keyword
// gives an empty string.
std::string ConnectionParams::get(std::string_view keyword) const
{
    for (const auto& [k, v] : server)
        if (k == keyword)
            return v;
    return {};
}

// Replaces the value of the first entry with this keyword, or appends a new pair, so set() itself
// never adds a duplicate.
void ConnectionParams::set(const std::string& keyword, const std::string& value)
{
    for (auto& [k, v] : server)
        if (k == keyword) {
            v = value;
            return;
        }
    server.emplace_back(keyword, value);
}

std::string ConnectionParams::database() const
{
    return engine == Engine::SQLite ? file.string() : get("dbname");
}

// With file "/data/main.db", "other.db" becomes "/data/other.db" and an absolute path is used as
// given; any ".." component of a relative name, as in "sub/../x.db", throws.
ConnectionParams ConnectionParams::withDatabase(const std::string& database) const
{
    ConnectionParams p = *this;
    if (engine == Engine::SQLite) {
        std::filesystem::path f(database);
        if (f.is_relative())
            for (const auto& part : f)
                if (part == "..")
                    throw UsageError("'" + database + "' is not a valid database name");
        p.file = f.is_relative() ? file.parent_path() / f : f;
    } else
        p.set("dbname", database);
    return p;
}

// Why a pooled transaction can no longer go on (see inTransaction()).
enum class BrokenTransaction { None, Lost, EndedByEngine };

struct Connection::Impl {
    ConnectionParams params;
    // Owned while open, or borrowed from pool (pooled: held only inside a transaction).
    std::unique_ptr<detail::Backend> backend;
    // Its presence, not that of pool, selects the pooled path, from usePool() on.
    std::optional<PoolOptions> pooling;
    std::shared_ptr<Pool> pool; // while open and pooled
    // Set by settlePooled() and cleared only when the program ends the transaction, on release or
    // on disconnect.
    BrokenTransaction broken = BrokenTransaction::None;
    std::string lastError, lastErrorSql;
    // Set through setTransactionMode() by the Transaction object in force; settlePooled() also
    // reads it to tell whether a transaction was expected.
    bool txActive = false;
    TransactionMode txMode = TransactionMode::Deferred;
    // Not owned; attach() keeps each pointer once and detach() removes it.
    std::vector<Dataset*> datasets;
    // Keyed by the caller's key, valued by the table's stored spelling and the column; emptied
    // before any statement changesSchema() flags and on disconnect.
    std::unordered_map<std::string, std::pair<std::string, ColumnDef>> columnCache;
};

namespace {

// Statements that may change the schema (and so the cached column definitions).
bool changesSchema(std::string_view sql)
{
    // Only the letters after leading whitespace count, matched without regard to case, so "  alter
    // table" matches; text led by anything else gives an empty word and does not count as DDL.
    std::size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])))
        ++i;
    std::size_t j = i;
    while (j < sql.size() && std::isalpha(static_cast<unsigned char>(sql[j])))
        ++j;
    const std::string_view w = sql.substr(i, j - i);
    return equalsNoCase(w, "CREATE") || equalsNoCase(w, "ALTER") || equalsNoCase(w, "DROP") ||
           equalsNoCase(w, "PRAGMA");
}

// The first word of a statement, upper-cased.
std::string firstWord(std::string_view sql)
{
    std::size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])))
        ++i;
    std::string w;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        w += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    return w;
}

// COMMIT, END or ROLLBACK that ends the whole transaction (not ROLLBACK TO a savepoint).
bool endsTransaction(std::string_view sql)
{
    // ROLLBACK ends the transaction unless the text holds " TO " anywhere: "rollback to sp1"
    // upper-cases to "ROLLBACK TO SP1" and so returns false.
    const std::string w = firstWord(sql);
    if (w == "COMMIT" || w == "END" || w == "ABORT")
        return true;
    if (w != "ROLLBACK")
        return false;
    std::string upper;
    for (char c : sql)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto to = upper.find(" TO ");
    return to == std::string::npos;
}

} // namespace

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

Connection::Connection(ConnectionParams params) : impl_(std::make_unique<Impl>())
{
    impl_->params = std::move(params);
}

// Datasets are told the connection is gone rather than closed, then a held pooled backend goes
// back to its pool before an owned one is destroyed.
Connection::~Connection()
{
    for (Dataset* ds : impl_->datasets)
        ds->connectionGone();
    if (impl_->pool)
        releasePooled();
    impl_->backend.reset();
}

void Connection::setParams(ConnectionParams params)
{
    if (isOpen())
        throw UsageError("close the connection before changing its parameters");
    impl_->params = std::move(params);
}

void Connection::usePool(const PoolOptions& options)
{
    if (isOpen())
        throw UsageError("close the connection before changing how it connects");
    impl_->pooling = options;
}

bool Connection::isPooled() const
{
    return impl_->pooling.has_value();
}

Pool* Connection::pool() const
{
    return impl_->pool.get();
}

bool Connection::holdsConnection() const
{
    return impl_->backend != nullptr;
}

std::string Connection::poolTimeoutMessage() const
{
    return "every database connection is in use; try again in a moment";
}

const ConnectionParams& Connection::params() const
{
    return impl_->params;
}
Engine Connection::engine() const
{
    return impl_->params.engine;
}
const Dialect& Connection::dialect() const
{
    return Dialect::forEngine(engine());
}

void Connection::open()
{
    if (isOpen())
        return;
    doConnect();
}

// The credentials are stored only for PostgreSQL and stay in the parameters after close; on an
// already open connection they take effect only at the next connect.
void Connection::open(const std::string& user, const std::string& password)
{
    if (engine() == Engine::PostgreSQL) {
        impl_->params.set("user", user);
        impl_->params.set("password", password);
    }
    open();
}

void Connection::close()
{
    if (!isOpen())
        return;
    doDisconnect();
}

// A pooled connection counts as open while a pool is attached, whatever its engine connections do;
// an unpooled one needs a live backend, so a dropped server reads as closed and open() connects
// again.
bool Connection::isOpen() const
{
    if (impl_->pooling)
        return impl_->pool != nullptr;
    return impl_->backend && impl_->backend->isAlive();
}

void Connection::doConnect()
{
    try {
        // The pool is stored only after one borrow succeeds, so a database that does not answer
        // leaves the connection closed; a timeout is rethrown with this connection's own text.
        if (impl_->pooling) {
            auto pool = Pool::shared(impl_->params, *impl_->pooling);
            try {
                pool->giveBack(pool->borrow());
            } catch (const PoolTimeout&) {
                throw PoolTimeout(poolTimeoutMessage());
            }
            impl_->pool = std::move(pool);
            impl_->broken = BrokenTransaction::None;
            return;
        }
        impl_->backend = engine() == Engine::PostgreSQL ? detail::openPostgres(impl_->params)
                                                        : detail::openSqlite(impl_->params);
    } catch (const Error& e) {
        impl_->lastError = e.what();
        impl_->lastErrorSql.clear();
        throw;
    }
}

void Connection::doDisconnect()
{
    // A copy: a dataset's close handler may end other datasets.
    const std::vector<Dataset*> open = impl_->datasets;
    // Each dataset is checked against the live list first, since closing one may already have
    // detached others.
    for (Dataset* ds : open)
        if (std::find(impl_->datasets.begin(), impl_->datasets.end(), ds) != impl_->datasets.end())
            ds->close();
    if (impl_->pool) {
        releasePooled();
        impl_->pool.reset();
    }
    impl_->backend.reset();
    impl_->broken = BrokenTransaction::None;
    impl_->txActive = false;
    impl_->columnCache.clear();
}

std::int64_t Connection::execute(std::string_view sql, const Params& params)
{
    return query(sql, params).affected;
}

// Liveness is checked before running so a dead server gives ConnectionError; the cache is cleared
// before the statement runs, even when it then fails.
QueryResult Connection::query(std::string_view sql, const Params& params)
{
    if (impl_->pooling)
        return runPooled(sql, params);
    if (!impl_->backend)
        throw UsageError("the database connection is not open");
    try {
        if (!impl_->backend->isAlive())
            throw ConnectionError("the connection to the database server was lost");
        if (!impl_->columnCache.empty() && changesSchema(sql))
            impl_->columnCache.clear();
        if (engine() == Engine::PostgreSQL) {
            // SQLite checks the count itself; the server would call a mismatch a protocol error.
            const int expected = detail::countPlaceholders(sql);
            if (expected != static_cast<int>(params.size()))
                throw UsageError("statement expects " + std::to_string(expected) +
                                 " parameter(s), " + std::to_string(params.size()) + " given");
        }
        return impl_->backend->run(dialect().translate(sql), params, true);
    } catch (const Error& e) {
        impl_->lastError = e.what();
        impl_->lastErrorSql = std::string(sql);
        throw;
    }
}

QueryResult Connection::runPooled(std::string_view sql, const Params& params)
{
    if (!impl_->pool)
        throw UsageError("the database connection is not open");
    try {
        // Example: with the engine having ended the transaction, "ROLLBACK" clears the mark and
        // returns an empty result, "COMMIT" clears it but still throws SqlError, and any other
        // statement throws while the mark stays.
        if (impl_->broken != BrokenTransaction::None) {
            // The program still thinks its transaction is open: nothing may run outside it.
            const BrokenTransaction why = impl_->broken;
            if (endsTransaction(sql)) {
                impl_->broken = BrokenTransaction::None;
                const std::string w = firstWord(sql);
                if (w == "ROLLBACK" || w == "ABORT")
                    return {};
            }
            if (why == BrokenTransaction::Lost)
                throw ConnectionError("the connection to the database server was lost");
            throw SqlError("the transaction was rolled back after an earlier error");
        }
        if (!impl_->columnCache.empty() && changesSchema(sql))
            impl_->columnCache.clear();
        if (engine() == Engine::PostgreSQL) {
            const int expected = detail::countPlaceholders(sql);
            if (expected != static_cast<int>(params.size()))
                throw UsageError("statement expects " + std::to_string(expected) +
                                 " parameter(s), " + std::to_string(params.size()) + " given");
        }
        const std::string text = dialect().translate(sql);
        // Inside a transaction the backend held from an earlier statement is reused; otherwise one
        // is borrowed for this statement alone.
        if (!impl_->backend) {
            try {
                impl_->backend = impl_->pool->borrow();
            } catch (const PoolTimeout&) {
                throw PoolTimeout(poolTimeoutMessage());
            }
        }
        // Taken before running so settlePooled() can tell a transaction that was open before this
        // statement from one opened by it.
        const bool wasInTransaction = impl_->backend->inTransaction();
        QueryResult r;
        try {
            r = impl_->backend->run(text, params, true);
        } catch (...) {
            // Settled on failure too, so a backend left outside a transaction by the error is
            // still given back.
            settlePooled(wasInTransaction, sql);
            throw;
        }
        settlePooled(wasInTransaction, sql);
        return r;
    } catch (const Error& e) {
        impl_->lastError = e.what();
        impl_->lastErrorSql = std::string(sql);
        throw;
    }
}

// After a pooled statement: keep the engine connection while its transaction is open, give it
// back otherwise; note a transaction that ended without the program ending it.
void Connection::settlePooled(bool wasInTransaction, std::string_view sql) noexcept
{
    // Kept only while alive and inside a transaction. Otherwise, if a transaction was open before
    // or a Transaction object is active and this statement did not end it, the loss is noted: Lost
    // when the backend died, EndedByEngine when it lives. The backend is then given back either
    // way.
    detail::Backend& b = *impl_->backend;
    const bool alive = b.isAlive();
    const bool inTx = alive && b.inTransaction();
    if (inTx)
        return;
    if ((wasInTransaction || impl_->txActive) && !endsTransaction(sql))
        impl_->broken = alive ? BrokenTransaction::EndedByEngine : BrokenTransaction::Lost;
    impl_->pool->giveBack(std::move(impl_->backend));
}

// Gives back a held engine connection; an open transaction on it is rolled back by the pool.
void Connection::releasePooled() noexcept
{
    if (impl_->backend && impl_->pool)
        impl_->pool->giveBack(std::move(impl_->backend));
    impl_->broken = BrokenTransaction::None;
}

// Empty when the result has no row or no column; otherwise the first row's first value.
Variant Connection::scalar(std::string_view sql, const Params& params)
{
    const QueryResult r = query(sql, params);
    if (r.rowCount() == 0 || r.columns.empty())
        return {};
    return r.value(0, 0);
}

const std::string& Connection::lastError() const
{
    return impl_->lastError;
}
const std::string& Connection::lastErrorSql() const
{
    return impl_->lastErrorSql;
}

// Also true while a broken mark stands, so the program keeps treating its transaction as open
// until it ends it.
bool Connection::inTransaction() const
{
    return (impl_->backend && impl_->backend->inTransaction()) ||
           impl_->broken != BrokenTransaction::None;
}

bool Connection::inFailedTransaction() const
{
    return (impl_->backend && impl_->backend->inFailedTransaction()) ||
           impl_->broken != BrokenTransaction::None;
}

TransactionMode Connection::transactionMode() const
{
    return impl_->txActive ? impl_->txMode : TransactionMode::Deferred;
}

void Connection::setTransactionMode(bool active, TransactionMode mode)
{
    impl_->txActive = active;
    impl_->txMode = mode;
}

// The new connection has no pool set, so it holds its own engine connection; if open() throws, the
// unique_ptr frees it.
std::unique_ptr<Connection> Connection::openOther(const std::string& database) const
{
    auto other = std::make_unique<Connection>(impl_->params.withDatabase(database));
    other->open();
    return other;
}

// Points into the cache, so it lasts only until the cache is next cleared by DDL or disconnect.
const std::pair<std::string, ColumnDef>* Connection::cachedColumn(const std::string& key) const
{
    auto it = impl_->columnCache.find(key);
    return it == impl_->columnCache.end() ? nullptr : &it->second;
}

void Connection::cacheColumn(const std::string& key, std::pair<std::string, ColumnDef> value)
{
    impl_->columnCache[key] = std::move(value);
}

std::vector<Dataset*> Connection::datasets() const
{
    return impl_->datasets;
}

void Connection::attach(Dataset* ds)
{
    if (std::find(impl_->datasets.begin(), impl_->datasets.end(), ds) == impl_->datasets.end())
        impl_->datasets.push_back(ds);
}

// Removes every occurrence; an unattached pointer changes nothing.
void Connection::detach(Dataset* ds)
{
    std::erase(impl_->datasets, ds);
}

} // namespace platform::db
