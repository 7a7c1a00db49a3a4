#pragma once
// What each engine implements: run one statement with bound values and fetch all its rows.
#include "platform/db/Connection.h"

#include <span>

namespace platform::db::detail {

class Backend {
public:
    virtual ~Backend() = default;
    // sql is already in the engine's own dialect (placeholders numbered where needed).
    virtual QueryResult run(const std::string& sql, std::span<const Variant> params,
                            bool wantRows) = 0;
    virtual bool inTransaction() const = 0;
    // False once the server connection is known to be lost.
    virtual bool isAlive() const { return true; }
    // Inside a transaction that an error has spoiled (PostgreSQL): only ROLLBACK can follow.
    virtual bool inFailedTransaction() const { return false; }
    // Before a pooled connection is handed out again: alive (as far as can be told without a
    // round trip) and outside any transaction.
    virtual bool readyForReuse() { return isAlive() && !inTransaction(); }
    // Between borrowers, outside any transaction: brings the planner's statistics up to date
    // where the engine does not do it by itself. Never throws.
    virtual void refreshStatistics() noexcept {}
};

// create: make the file when it is missing (a pool only opens a database that exists).
std::unique_ptr<Backend> openSqlite(const ConnectionParams& params, bool create = true);
std::unique_ptr<Backend> openPostgres(const ConnectionParams& params);

} // namespace platform::db::detail
