#pragma once
// A bounded set of engine connections to one database, shared by the sessions of this process.
// A pooled Connection (Connection::usePool) borrows one for each statement and gives it back at
// once, except while a transaction is open on it: then it keeps the same one until COMMIT or
// ROLLBACK. Rows are fetched whole by every statement, so no cursor outlives its statement.
//
// Borrowing takes an idle connection (the one given back last, whose caches are warm), opens a
// new one while fewer than size() exist, or waits up to wait() for one to come back; past
// that it throws PoolTimeout. A connection is checked before it is handed out: one the server
// has closed (restart, pg_terminate_backend) is dropped and replaced. One given back inside a
// transaction is rolled back first, or dropped when that fails, so the next borrower never
// inherits another session's transaction.
#include "platform/db/Connection.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::db {

namespace detail {
class Backend;
}

struct PoolOptions {
    // Connections at most; 0 takes defaultSize() of the engine.
    std::size_t size = 0;
    // How long a borrow waits for a connection to come back before PoolTimeout.
    std::chrono::milliseconds wait{30000};
    // When an idle connection next refreshes the planner's statistics (SQLite has no daemon
    // that does it): first this long after the pool is made, once the sessions' statements
    // have run, then at this interval.
    std::chrono::milliseconds statisticsFirst{std::chrono::minutes(1)};
    std::chrono::milliseconds statisticsEvery{std::chrono::hours(1)};

    // PostgreSQL 20 (a server allows 100 by default, kept for other clients and processes);
    // SQLite 8 (readers run side by side in WAL; writers queue on the file lock anyway).
    static std::size_t defaultSize(Engine engine);
};

class Pool {
public:
    struct Stats {
        std::size_t size = 0;     // the bound
        std::size_t open = 0;     // engine connections that exist (idle + borrowed + opening)
        std::size_t idle = 0;     // waiting in the pool
        std::size_t peak = 0;     // most open at once
        std::uint64_t borrows = 0;
        std::uint64_t waits = 0;    // borrows that found none free and waited
        std::uint64_t timeouts = 0; // waits that ended in PoolTimeout
        std::uint64_t dropped = 0;  // broken or unclean connections closed instead of reused
    };

    Pool(ConnectionParams params, PoolOptions options);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // The pool of this process for the database and login of params, made on first use with
    // options (later callers share it as it is). It lives while a connection uses it.
    static std::shared_ptr<Pool> shared(const ConnectionParams& params,
                                        const PoolOptions& options);

    const ConnectionParams& params() const { return params_; }
    std::size_t size() const { return size_; }
    std::chrono::milliseconds wait() const { return options_.wait; }
    Stats stats() const;

    // For the owner of a borrowed connection (Connection). borrow throws ConnectionError when
    // no new connection can be opened and PoolTimeout when the wait runs out; giveBack never
    // throws.
    std::unique_ptr<detail::Backend> borrow();
    void giveBack(std::unique_ptr<detail::Backend> backend) noexcept;

private:
    void dropOne(std::unique_ptr<detail::Backend> backend) noexcept;

    const ConnectionParams params_;
    const PoolOptions options_;
    const std::size_t size_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<detail::Backend>> idle_;
    Stats stats_;
    std::chrono::steady_clock::time_point nextStatistics_;
};

} // namespace platform::db
