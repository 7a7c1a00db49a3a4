#pragma once
// A connection to one database: an SQLite file (WAL, busy timeout) or a PostgreSQL database
// (libpq, UTF-8, keyword/value parameters, never a spliced connection string).
// SQL goes through the engine's dialect first: on PostgreSQL bracket names are stripped and "?"
// placeholders numbered, so the same text with bound values runs on both engines.
//
// A connection either holds an engine connection of its own while open, or, after usePool(),
// borrows one from the process's Pool of its database for each statement and holds it only
// while a transaction is open on it (see Pool.h). Both behave alike to their callers: the
// error text, the transaction state, the attached datasets and the column cache belong to
// this object, not to the engine connection under it.
#include "platform/db/Catalog.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Variant.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::db {

class Dataset;
class Dialect;
class Pool;
struct PoolOptions;

enum class Engine { SQLite, PostgreSQL };
std::string_view engineName(Engine engine); // "SQLite", "PostgreSQL"

enum class TransactionMode {
    Deferred,  // locks taken as statements need them
    Immediate, // SQLite: the write lock at BEGIN; required around key allocation
};

using Params = std::vector<Variant>;

struct ConnectionParams {
    Engine engine = Engine::SQLite;
    std::filesystem::path file; // SQLite: the database file (created when missing)
    // PostgreSQL: libpq keywords and values (host, port, dbname, user, password, ...).
    std::vector<std::pair<std::string, std::string>> server;
    std::chrono::milliseconds busyTimeout{10000};

    static ConnectionParams sqlite(std::filesystem::path file);
    static ConnectionParams postgres(std::vector<std::pair<std::string, std::string>> keywords);
    // Keywords read from a libpq "key=value ..." text by libpq's own parser (for test and
    // deployment settings); throws UsageError when the text is malformed.
    static ConnectionParams postgresFromConninfo(std::string_view conninfo);

    // The database: the file name on SQLite, "dbname" on PostgreSQL.
    std::string database() const;
    // The same server (or folder) with another database; a relative SQLite name is taken
    // beside the current file and may not climb out of its folder (UsageError on "..").
    ConnectionParams withDatabase(const std::string& database) const;
    std::string get(std::string_view keyword) const; // a PostgreSQL keyword's value or ""
    void set(const std::string& keyword, const std::string& value);
};

class Connection {
public:
    Connection();
    explicit Connection(ConnectionParams params);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setParams(ConnectionParams params); // UsageError while open
    // Borrow from the shared pool of the database from the next open() on (UsageError while
    // open). A pooled open() borrows once to prove the database answers, then gives it back.
    void usePool(const PoolOptions& options);
    bool isPooled() const;
    // The pool in use while open and pooled, else nullptr.
    Pool* pool() const;
    // Whether an engine connection is held at this moment: while open when not pooled; when
    // pooled, only inside a transaction.
    bool holdsConnection() const;
    const ConnectionParams& params() const;
    Engine engine() const;
    const Dialect& dialect() const;

    // Opening an open connection does nothing. Failures throw ConnectionError. A connection
    // whose server went away reads as not open; open() then connects afresh. A pooled one stays
    // open: its next statement borrows a sound connection (or fails to open one).
    void open();
    void open(const std::string& user, const std::string& password); // PostgreSQL login
    void close();
    bool isOpen() const;

    // One statement with "?" placeholders bound to params in order. Returns rows affected.
    std::int64_t execute(std::string_view sql, const Params& params = {});
    // One statement; all rows fetched.
    QueryResult query(std::string_view sql, const Params& params = {});
    // First column of the first row; Empty when there is no row.
    Variant scalar(std::string_view sql, const Params& params = {});

    // The message of the last failure of execute/query/scalar on this connection (kept until
    // the next failure), and the SQL that failed.
    const std::string& lastError() const;
    const std::string& lastErrorSql() const;

    // Pooled: also true after the engine connection of a transaction was lost or the engine
    // ended it on its own, until the program ends it; its statements fail meanwhile (they must
    // not run outside the transaction they belong to), COMMIT fails and ROLLBACK succeeds.
    bool inTransaction() const;
    // The mode of the Transaction object in force (Deferred when none).
    TransactionMode transactionMode() const;

    // A new, separate connection to another database of the same server (or another file),
    // opened; the caller owns it.
    std::unique_ptr<Connection> openOther(const std::string& database) const;

    // Datasets attached to this connection, in attachment order.
    std::vector<Dataset*> datasets() const;

protected:
    // The engine-level open and close; overriders call the base step.
    virtual void doConnect();
    virtual void doDisconnect();
    // The text of PoolTimeout raised for this connection (the user's language, say).
    virtual std::string poolTimeoutMessage() const;

private:
    friend class Transaction;
    friend class Dataset;
    friend class Catalog;
    // Column definitions looked up by key allocation, kept until this connection runs DDL.
    const std::pair<std::string, ColumnDef>* cachedColumn(const std::string& key) const;
    void cacheColumn(const std::string& key, std::pair<std::string, ColumnDef> value);
    void attach(Dataset* ds);
    void detach(Dataset* ds);
    void setTransactionMode(bool active, TransactionMode mode);
    bool inFailedTransaction() const;
    QueryResult runPooled(std::string_view sql, const Params& params);
    void settlePooled(bool wasInTransaction, std::string_view sql) noexcept;
    void releasePooled() noexcept;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::db
