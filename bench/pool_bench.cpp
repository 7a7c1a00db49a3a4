// Many sessions' statements through the shared connection pool beside the same sessions each
// owning a connection: statements per second with 8 threads serving the sessions in turn, the
// server connections the database sees, and the resident memory the sessions' connections take.
//
//   read:  one indexed SELECT per step
//   write: one short transaction per step (BEGIN, UPDATE of the session's row, COMMIT)
//
// Arguments: sessions, pool size (0: every session owns a connection).
#include "platform/db/Pool.h"
#include "platform/db/Transaction.h"
#include "support/DbFixture.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace platform::db;

namespace {

constexpr int kThreads = 8;
constexpr int kStepsPerThread = 250;

// A figure of /proc/<pid>/status in KB ("VmRSS", "RssAnon"); 0 when unreadable.
long statusKb(const std::string& pid, const std::string& key)
{
    std::ifstream in("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return 0;
}

// The server processes serving this database (all but the asking one) and their private
// memory: what each extra server connection costs beside the shared buffers.
std::pair<int, long> serverBackends(Connection& admin)
{
    const QueryResult r = admin.query("SELECT pid FROM pg_stat_activity WHERE datname = "
                                      "current_database() AND pid <> pg_backend_pid()");
    long kb = 0;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        kb += statusKb(r.value(i, 0).toString(), "RssAnon");
    return {static_cast<int>(r.rowCount()), kb};
}

enum class Work { Read, Write };

void sessions(benchmark::State& state, Engine engine, Work work)
{
    std::unique_ptr<testenv::TestDatabase> db;
    try {
        db = std::make_unique<testenv::TestDatabase>(engine);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const auto poolSize = static_cast<std::size_t>(state.range(1));
    auto admin = db->connect();
    admin->execute("CREATE TABLE Items (id INTEGER PRIMARY KEY, name VARCHAR(40), hits INTEGER)");
    {
        Transaction tx(*admin);
        for (int i = 0; i < count; ++i)
            admin->execute("INSERT INTO Items VALUES (?, ?, 0)", {i, "item " + std::to_string(i)});
        tx.commit();
    }

    const long before = statusKb("self", "VmRSS");
    std::vector<std::unique_ptr<Connection>> all;
    try {
        for (int i = 0; i < count; ++i) {
            auto c = std::make_unique<Connection>(db->params());
            if (poolSize)
                c->usePool(PoolOptions{poolSize, std::chrono::seconds(60)});
            c->open();
            all.push_back(std::move(c));
        }
    } catch (const std::exception& e) {
        state.SkipWithError(("session " + std::to_string(all.size()) + ": " + e.what()).c_str());
        return;
    }
    std::int64_t steps = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Thread t serves sessions t, t + 8, ...: a connection is never shared by two
                // threads at once, and every session takes its turn.
                int s = t;
                for (int i = 0; i < kStepsPerThread; ++i) {
                    Connection& c = *all[s];
                    if (work == Work::Read) {
                        benchmark::DoNotOptimize(
                            c.scalar("SELECT name FROM Items WHERE id = ?", {s}));
                    } else {
                        Transaction tx(c);
                        c.execute("UPDATE Items SET hits = hits + 1 WHERE id = ?", {s});
                        tx.commit();
                    }
                    s += kThreads;
                    if (s >= count)
                        s = t;
                }
            });
        for (auto& th : threads)
            th.join();
        steps += kThreads * kStepsPerThread;
    }
    // After the run, when every connection in use has its caches filled.
    const long after = statusKb("self", "VmRSS");
    state.SetItemsProcessed(steps);
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["client_KB/session"] = static_cast<double>(after - before) / count;
    if (engine == Engine::PostgreSQL) {
        const auto [backends, kb] = serverBackends(*admin);
        state.counters["server_conns"] = backends;
        state.counters["server_KB/session"] = static_cast<double>(kb) / count;
    }
    if (poolSize) {
        const Pool::Stats st = all.front()->pool()->stats();
        state.counters["pool_peak"] = static_cast<double>(st.peak);
        state.counters["waits%"] =
            st.borrows ? 100.0 * static_cast<double>(st.waits) / static_cast<double>(st.borrows)
                       : 0;
    }
    all.clear();
}

void args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"sessions", "pool"});
    for (int pool : {0, 4, 20})
        b->Args({200, pool});
    b->Args({1000, 20});
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(sessions, SQLite_read, Engine::SQLite, Work::Read)->Apply(args);
BENCHMARK_CAPTURE(sessions, SQLite_write, Engine::SQLite, Work::Write)->Apply(args);
BENCHMARK_CAPTURE(sessions, PostgreSQL_read, Engine::PostgreSQL, Work::Read)->Apply(args);
BENCHMARK_CAPTURE(sessions, PostgreSQL_write, Engine::PostgreSQL, Work::Write)->Apply(args);
