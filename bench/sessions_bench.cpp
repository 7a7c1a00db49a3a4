// 1,000 logged-in sessions of the whole program, on SQLite and on PostgreSQL: a fresh program
// folder goes through the wizard, then every session opens the main page and logs in as the
// administrator (8 threads, each driving its own sessions headless, without sockets). Reported:
// login time, the heap each session holds with its main page open (the drivers' own copies of
// the pages freed first), the database connections the sessions share and, on PostgreSQL, the
// server connections and their private memory.
//
// Sessions: the argument. The same over real HTTP, ticking under uploads and hostile clients:
// load_bench.cpp.
#include "platform/db/Connection.h"
#include "platform/web/Application.h"
#include "platform/web/Session.h"
#include "platform/web/testing/HeadlessDriver.h"
#include "shell/TMainForm.h"
#include "database/TSelectNewConnectionForm.h"
#include "support/TestEnv.h"
#include "ProgramSessions.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform::web;
using platform::web::testing::HeadlessDriver;
namespace db = platform::db;

namespace {

using namespace bench;

constexpr int kThreads = 8;

void loggedInSessions(benchmark::State& state, db::Engine engine)
{
    const int count = static_cast<int>(state.range(0));
    if (engine == db::Engine::PostgreSQL && testenv::pgConninfo().empty()) {
        state.SkipWithError("QM_TEST_PG is not set");
        return;
    }
    for (auto _ : state) {
        testenv::TempDir home{"qmsessions"};
        const std::string serverDb = testenv::uniqueName("qmbench");
        ApplicationOptions o;
        o.home = home.path();
        auto app = std::make_unique<Application>(o);
        app->setLogger([](const std::string&) {});
        app->setSessionFactory(MainFormSession);
        try {
            HeadlessDriver first(*app);
            first.open();
            createDatabase(first, engine, serverDb);
            if (!login(first))
                throw std::runtime_error("the administrator's login failed");
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        app->endAll();

        malloc_trim(0);
        const auto heapBefore = mallinfo2().uordblks;
        const long rssBefore = statusKb("self", "VmRSS");
        std::vector<std::unique_ptr<HeadlessDriver>> drivers(count);
        std::atomic<int> failed{0};
        std::mutex latencyMutex;
        std::vector<double> loginMs;
        // On PostgreSQL, the most server connections the database had at once during the logins.
        std::atomic<bool> loggingIn{true};
        std::atomic<int> peakServerConns{0};
        std::thread sampler;
        if (engine == db::Engine::PostgreSQL)
            sampler = std::thread([&] {
                db::Connection admin(
                    db::ConnectionParams::postgresFromConninfo(testenv::pgConninfo()));
                admin.open();
                while (loggingIn) {
                    const int n = admin
                                      .scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                              "datname = ?",
                                              {serverDb})
                                      .toInt();
                    peakServerConns = std::max(peakServerConns.load(), n);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                std::vector<double> mine;
                for (int i = t; i < count; i += kThreads) {
                    const auto t0 = std::chrono::steady_clock::now();
                    try {
                        drivers[i] = std::make_unique<HeadlessDriver>(*app);
                        drivers[i]->open();
                        if (!login(*drivers[i]))
                            ++failed;
                    } catch (const std::exception&) {
                        ++failed;
                    }
                    mine.push_back(std::chrono::duration<double, std::milli>(
                                       std::chrono::steady_clock::now() - t0)
                                       .count());
                }
                std::lock_guard lock(latencyMutex);
                loginMs.insert(loginMs.end(), mine.begin(), mine.end());
            });
        for (auto& th : threads)
            th.join();
        loggingIn = false;
        if (sampler.joinable())
            sampler.join();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long rssAfter = statusKb("self", "VmRSS");
        drivers.clear(); // the sessions stay open in the application
        malloc_trim(0);
        const auto heapAfter = mallinfo2().uordblks;

        std::sort(loginMs.begin(), loginMs.end());
        const auto pct = [&](double p) {
            return loginMs.empty() ? 0.0 : loginMs[static_cast<std::size_t>(p * (loginMs.size() - 1))];
        };
        state.counters["sessions"] = static_cast<double>(app->sessionCount());
        state.counters["failed"] = failed.load();
        state.counters["logins/s"] = count / seconds;
        state.counters["login_ms_p50"] = pct(0.5);
        state.counters["login_ms_p99"] = pct(0.99);
        state.counters["heap_KB/session"] =
            static_cast<double>(heapAfter - heapBefore) / 1024.0 / count;
        state.counters["rss_MB_growth"] = static_cast<double>(rssAfter - rssBefore) / 1024.0;
        state.counters["rss_MB_peak"] = static_cast<double>(statusKb("self", "VmHWM")) / 1024.0;

        if (engine == db::Engine::PostgreSQL) {
            db::Connection admin(
                db::ConnectionParams::postgresFromConninfo(testenv::pgConninfo()));
            admin.open();
            const auto r = admin.query(
                "SELECT pid FROM pg_stat_activity WHERE datname = ?", {serverDb});
            long kb = 0;
            for (std::size_t i = 0; i < r.rowCount(); ++i)
                kb += statusKb(r.value(i, 0).toString(), "RssAnon");
            state.counters["server_conns"] = static_cast<double>(r.rowCount());
            state.counters["server_conns_peak"] = peakServerConns.load();
            state.counters["server_MB"] = static_cast<double>(kb) / 1024.0;
            state.counters["max_connections"] =
                admin.scalar("SHOW max_connections").toDouble();
            app->endAll();
            app.reset();
            admin.execute("DROP DATABASE IF EXISTS " + serverDb + " WITH (FORCE)");
        } else {
            app->endAll();
        }
    }
}

} // namespace

BENCHMARK_CAPTURE(loggedInSessions, SQLite, db::Engine::SQLite)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(loggedInSessions, PostgreSQL, db::Engine::PostgreSQL)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
