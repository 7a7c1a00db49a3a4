#include "platform/db/Pool.h"

#include "platform/db/Error.h"
#include "platform/db/detail/Backend.h"

#include <algorithm>
#include <map>

namespace platform::db {

namespace {

// Pools are shared by database and login: every libpq keyword counts (another user or password
// is another pool), and a SQLite file by its absolute path.
std::string poolKey(const ConnectionParams& p)
{
    std::string key(engineName(p.engine));
    key += '\n';
    if (p.engine == Engine::SQLite) {
        std::error_code ec;
        const auto abs = std::filesystem::absolute(p.file, ec);
        key += (ec ? p.file : abs).lexically_normal().string();
        return key;
    }
    auto kw = p.server;
    std::sort(kw.begin(), kw.end());
    for (const auto& [k, v] : kw) {
        key += k;
        key += '\0';
        key += v;
        key += '\n';
    }
    return key;
}

} // namespace

std::size_t PoolOptions::defaultSize(Engine engine)
{
    return engine == Engine::PostgreSQL ? 20 : 8;
}

Pool::Pool(ConnectionParams params, PoolOptions options)
    : params_(std::move(params)), options_(options),
      size_(options.size ? options.size : PoolOptions::defaultSize(params_.engine)),
      nextStatistics_(std::chrono::steady_clock::now() + options.statisticsFirst)
{
    stats_.size = size_;
}

Pool::~Pool() = default;

std::shared_ptr<Pool> Pool::shared(const ConnectionParams& params, const PoolOptions& options)
{
    static std::mutex m;
    static std::map<std::string, std::weak_ptr<Pool>> pools;
    const std::string key = poolKey(params);
    std::lock_guard lock(m);
    std::erase_if(pools, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<Pool>& slot = pools[key];
    if (auto p = slot.lock())
        return p;
    auto p = std::make_shared<Pool>(params, options);
    slot = p;
    return p;
}

Pool::Stats Pool::stats() const
{
    std::lock_guard lock(m_);
    Stats s = stats_;
    s.idle = idle_.size();
    return s;
}

std::unique_ptr<detail::Backend> Pool::borrow()
{
    const auto deadline = std::chrono::steady_clock::now() + options_.wait;
    std::unique_lock lock(m_);
    ++stats_.borrows;
    bool waited = false;
    for (;;) {
        while (!idle_.empty()) {
            std::unique_ptr<detail::Backend> b = std::move(idle_.back());
            idle_.pop_back();
            lock.unlock();
            // Outside the lock: the check may read what the server sent meanwhile.
            if (b->readyForReuse())
                return b;
            dropOne(std::move(b));
            lock.lock();
        }
        if (stats_.open < size_) {
            stats_.peak = std::max(stats_.peak, ++stats_.open);
            lock.unlock();
            try {
                return params_.engine == Engine::PostgreSQL ? detail::openPostgres(params_)
                                                            : detail::openSqlite(params_, false);
            } catch (...) {
                lock.lock();
                --stats_.open;
                lock.unlock();
                cv_.notify_one();
                throw;
            }
        }
        if (!waited) {
            waited = true;
            ++stats_.waits;
        }
        if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
            stats_.open >= size_) {
            ++stats_.timeouts;
            throw PoolTimeout("every database connection is in use; try again in a moment");
        }
    }
}

void Pool::giveBack(std::unique_ptr<detail::Backend> backend) noexcept
{
    if (!backend)
        return;
    try {
        // A transaction left open by its borrower (an error between BEGIN and COMMIT that no
        // Transaction object caught) must not reach the next one.
        if (backend->isAlive() && backend->inTransaction())
            backend->run("ROLLBACK", {}, false);
    } catch (...) {
        // A connection that cannot roll back is still in a transaction: dropped below.
    }
    bool reusable = false;
    try {
        reusable = backend->isAlive() && !backend->inTransaction();
    } catch (...) {
        // A connection that cannot tell its state is not lent again.
    }
    if (!reusable) {
        dropOne(std::move(backend));
        return;
    }
    bool refresh = false;
    {
        std::lock_guard lock(m_);
        if (const auto now = std::chrono::steady_clock::now(); now >= nextStatistics_) {
            nextStatistics_ = now + options_.statisticsEvery;
            refresh = true;
        }
    }
    // Outside the lock: the others borrow and give back meanwhile.
    if (refresh)
        backend->refreshStatistics();
    {
        std::lock_guard lock(m_);
        idle_.push_back(std::move(backend));
    }
    cv_.notify_one();
}

void Pool::dropOne(std::unique_ptr<detail::Backend> backend) noexcept
{
    backend.reset(); // closes it, outside the lock
    {
        std::lock_guard lock(m_);
        --stats_.open;
        ++stats_.dropped;
    }
    cv_.notify_one();
}

} // namespace platform::db
