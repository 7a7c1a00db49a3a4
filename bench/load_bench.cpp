// The whole program under load over real HTTP on loopback, on SQLite and on PostgreSQL. The
// server (Application + HttpServer, as build/Quarrimel sets them up) runs in a child process,
// so its resident memory is its own; this process drives it with real sockets only to
// 127.0.0.1:
//   - good sessions: logged in as the administrator with the main page open, each ticking the
//     page's timer once a second like the browser does;
//   - uploaders: sessions streaming 20 MB files to an upload control (a small form the bench
//     adds to their sessions, since no screen of a logged-in user takes files);
//   - hostile clients: sessions sending events with gaps in their sequence numbers (each waits
//     for the missing one) and event bodies that trickle in a byte at a time.
// The ticks run twice for the same time: alone, then beside the uploaders and hostile clients.
// Reported: the good sessions' tick round trip (median, 99th percentile) in both runs and their
// ratio (target <= 2), errors seen by good sessions (target 0), the server's peak resident
// memory (target < 1 GB), its heap per session with the main page open (target <= 256 KB) and,
// on PostgreSQL, the server connections and their private memory (the database's own share).
//
//   build/bench/load_bench                 quick: 100 sessions, 10 uploaders, 5 hostile, 8 s
//   build/bench/load_bench --full          1,000 sessions, 100 uploaders, 50 hostile, 20 s
//   ... --sessions=N --uploaders=N --hostile=N --seconds=N   one figure changed (after --full)
//   QM_LOAD_FULL=1 scripts/bench.sh '^load/'   the full run with its PostgreSQL (max_connections 100)
// The PostgreSQL run needs QM_TEST_PG; scripts/bench.sh starts it with max_connections 100.
// Every loop stops by itself: by count and by the run's deadline.
#include "platform/db/Connection.h"
#include "platform/web/Application.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "platform/web/server/HttpClient.h"
#include "platform/web/server/HttpServer.h"
#include "platform/web/testing/HeadlessDriver.h"
#include "database/TSelectNewConnectionForm.h"
#include "shell/TMainForm.h"
#include "support/TestEnv.h"
#include "ProgramSessions.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform::web;
using platform::web::testing::HeadlessDriver;
namespace db = platform::db;
using Clock = std::chrono::steady_clock;

namespace {

using namespace bench;

struct Scale {
    int sessions = 100, uploaders = 10, hostile = 5, seconds = 8;
};
Scale scale;

constexpr int kLoginThreads = 8;
constexpr int kTickThreads = 16;
constexpr std::size_t kUploadBytes = 20u << 20;
constexpr int kUploadsPerClient = 50;     // and the run's deadline
constexpr int kHostileRoundsPerClient = 200;

// --- the server child -----------------------------------------------------------------------

// Runs the server in a forked child. Commands on a pipe: 'h' answers the heap in use (after
// malloc_trim), 'u'/'n' turn the upload form of new sessions on and off, 'q' ends it.
class ServerChild {
public:
    explicit ServerChild(const std::filesystem::path& home)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ < 0)
            throw std::runtime_error("fork");
        if (pid_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            serve(home, toChild[0], fromChild[1]);
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        out_ = toChild[1];
        in_ = fromChild[0];
        std::uint16_t p = 0;
        if (read(in_, &p, sizeof p) != sizeof p || p == 0)
            throw std::runtime_error("the server did not start");
        port_ = p;
    }
    ~ServerChild()
    {
        command('q');
        close(out_);
        close(in_);
        int st = 0;
        waitpid(pid_, &st, 0);
    }
    std::uint16_t port() const { return port_; }
    std::string pid() const { return std::to_string(pid_); }
    std::uint64_t heap() { return command('h'); }
    void uploadForms(bool on) { command(on ? 'u' : 'n'); }

private:
    std::uint64_t command(char c)
    {
        std::uint64_t v = 0;
        if (write(out_, &c, 1) != 1 || read(in_, &v, sizeof v) != sizeof v)
            return 0;
        return v;
    }

    static void serve(const std::filesystem::path& home, int in, int out)
    {
        std::uint16_t port = 0;
        try {
            static std::atomic<bool> uploadForm{false};
            ApplicationOptions o;
            o.home = home;
            // Every client of the bench comes from 127.0.0.1.
            o.maxAnonymousSessionsPerAddress = 0;
            o.maxAnonymousSessions = 0;
            Application app(o);
            app.setLogger([](const std::string&) {});
            app.setSessionFactory([](Session& s) {
                MainFormSession(s);
                if (!uploadForm)
                    return;
                auto* f = s.create<Form>("BenchUpload");
                auto* u = new FileUpload(f, "file");
                u->setMaxSize(32u << 20);
                u->onUpload = [](const std::vector<UploadedFile>& files) {
                    std::error_code ec;
                    for (const auto& file : files)
                        std::filesystem::remove(file.path, ec);
                };
                f->show();
            });
            server::HttpServerOptions h;
            h.address = "127.0.0.1";
            h.port = 0;
            h.maxConnectionsPerAddress = 0;
            server::HttpServer srv(app, h);
            srv.start();
            port = srv.port();
            if (write(out, &port, sizeof port) != sizeof port)
                return;
            char c = 0;
            while (read(in, &c, 1) == 1) {
                std::uint64_t v = 0;
                if (c == 'h') {
                    malloc_trim(0);
                    v = mallinfo2().uordblks;
                } else if (c == 'u' || c == 'n') {
                    uploadForm = c == 'u';
                } else if (c == 'q') {
                    app.endAll();
                    (void)!write(out, &v, sizeof v);
                    _exit(0);
                }
                if (write(out, &v, sizeof v) != sizeof v)
                    break;
            }
            app.endAll();
        } catch (...) {
            if (port == 0)
                (void)!write(out, &port, sizeof port);
        }
        _exit(0);
    }

    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
    std::uint16_t port_ = 0;
};

// --- raw loopback sockets (streamed uploads, trickled bodies) ----------------------------------

class Socket {
public:
    explicit Socket(std::uint16_t port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{30, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Socket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return ok_; }
    bool send(std::string_view s)
    {
        while (ok_ && !s.empty()) {
            const ssize_t n = ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
            if (n <= 0)
                ok_ = false;
            else
                s.remove_prefix(static_cast<std::size_t>(n));
        }
        return ok_;
    }
    // The status of the answer (read to the end: the request asked to close), 0 when none.
    int status()
    {
        std::string got;
        char buf[4096];
        ssize_t n;
        while ((n = recv(fd_, buf, sizeof buf, 0)) > 0 && got.size() < (1u << 20))
            got.append(buf, static_cast<std::size_t>(n));
        return got.starts_with("HTTP/1.1 ") && got.size() >= 12 ? std::atoi(got.c_str() + 9) : 0;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

struct Endpoint {
    std::string sid, token, controlId;
};

// A 20 MB file streamed from one shared buffer in 256 KB writes; the answer's status.
int uploadOnce(std::uint16_t port, const Endpoint& e, const std::string& data)
{
    const std::string boundary = "----qmloadbench0123456789";
    const std::string head = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"file\"; "
                             "filename=\"big.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    Socket s(port);
    s.send("POST /api/upload/" + e.controlId + "?token=" + e.token +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: qm_sid=" + e.sid +
           "\r\nConnection: close\r\nContent-Type: multipart/form-data; boundary=" + boundary +
           "\r\nContent-Length: " + std::to_string(head.size() + data.size() + tail.size()) +
           "\r\n\r\n" + head);
    for (std::size_t at = 0; at < data.size() && s.ok(); at += 256 * 1024)
        s.send(std::string_view(data).substr(at, 256 * 1024));
    s.send(tail);
    return s.ok() ? s.status() : 0;
}

// Gapped events (every other sequence number missing, so each waits for its predecessor),
// then an event body trickled a byte every 100 ms for up to 2 s and abandoned.
void hostile(std::uint16_t port, const Endpoint& e, Clock::time_point end,
             std::atomic<long>& gapped, std::atomic<long>& trickled)
{
    server::HttpClient http("127.0.0.1", port);
    std::int64_t seq = 0;
    const std::string body(300, ' ');
    for (int round = 0; round < kHostileRoundsPerClient && Clock::now() < end; ++round) {
        for (int i = 0; i < 3 && Clock::now() < end; ++i) {
            seq += 2;
            try {
                http.request("POST", "/api/event",
                             "{\"token\":\"" + e.token + "\",\"seq\":" + std::to_string(seq) +
                                 ",\"id\":\"" + e.controlId + "\",\"type\":\"click\",\"args\":{}}",
                             "application/json", "qm_sid=" + e.sid);
                ++gapped;
            } catch (const std::exception&) {
                return;
            }
        }
        Socket s(port);
        s.send("POST /api/event HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: qm_sid=" + e.sid +
               "\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n{");
        for (int i = 0; i < 20 && s.ok() && Clock::now() < end; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            s.send(" ");
        }
        ++trickled;
    }
}

// --- ticking --------------------------------------------------------------------------------

struct TickRun {
    std::vector<double> ms;
    long errors = 0;
    double p(double q) const
    {
        return ms.empty() ? 0.0 : ms[static_cast<std::size_t>(q * (ms.size() - 1))];
    }
};

// Every good session ticks its timer once a second for `seconds`.
TickRun tickAll(std::vector<std::unique_ptr<HeadlessDriver>>& drivers, int seconds)
{
    TickRun run;
    std::mutex m;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int t = 0; t < kTickThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<double> mine;
            long errors = 0;
            // Spread the sessions over the second so the ticks arrive evenly.
            auto due = start + std::chrono::milliseconds(1000 * t / kTickThreads);
            for (int round = 0; round <= seconds && Clock::now() < end; ++round) {
                for (std::size_t i = t; i < drivers.size() && Clock::now() < end;
                     i += kTickThreads) {
                    auto& d = *drivers[i];
                    const auto t0 = Clock::now();
                    try {
                        d.tick(M + "Timer1");
                        if (d.lastStatus() != 200 || d.hasDialog() || d.reloadRequested())
                            ++errors;
                    } catch (const std::exception&) {
                        ++errors;
                    }
                    mine.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                }
                due += std::chrono::seconds(1);
                std::this_thread::sleep_until(std::min(due, end));
            }
            std::lock_guard lock(m);
            run.ms.insert(run.ms.end(), mine.begin(), mine.end());
            run.errors += errors;
        });
    for (auto& th : threads)
        th.join();
    std::sort(run.ms.begin(), run.ms.end());
    return run;
}

// Anonymous sessions over HTTP; `path` names the control their requests aim at.
std::vector<Endpoint> openAnonymous(std::uint16_t port, int count, const std::string& path,
                                    std::vector<std::unique_ptr<HeadlessDriver>>& keep)
{
    std::vector<Endpoint> out;
    for (int i = 0; i < count; ++i) {
        auto d = HeadlessDriver::overHttp("127.0.0.1", port);
        d->open();
        out.push_back({d->sessionId(), d->token(), d->idOf(path)});
        keep.push_back(std::move(d));
    }
    return out;
}

void load(benchmark::State& state, db::Engine engine)
{
    if (engine == db::Engine::PostgreSQL && testenv::pgConninfo().empty()) {
        state.SkipWithError("QM_TEST_PG is not set");
        return;
    }
    const int count = scale.sessions;
    for (auto _ : state) {
        testenv::TempDir home{"qmload"};
        const std::string serverDb = testenv::uniqueName("qmload");
        auto server = std::make_unique<ServerChild>(home.path());
        const std::uint16_t port = server->port();
        try {
            auto first = HeadlessDriver::overHttp("127.0.0.1", port);
            first->open();
            createDatabase(*first, engine, serverDb);
            if (!login(*first))
                throw std::runtime_error("the administrator's login failed");
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }

        // Logged-in sessions with the main page open.
        const std::uint64_t heapBefore = server->heap();
        const long rssBefore = statusKb(server->pid(), "VmRSS");
        std::vector<std::unique_ptr<HeadlessDriver>> good(count);
        std::atomic<int> failed{0};
        const auto loginStart = Clock::now();
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < kLoginThreads; ++t)
                threads.emplace_back([&, t] {
                    for (int i = t; i < count; i += kLoginThreads) {
                        try {
                            good[i] = HeadlessDriver::overHttp("127.0.0.1", port);
                            good[i]->open();
                            if (!login(*good[i]) || !good[i]->timerRunning(M + "Timer1"))
                                ++failed;
                        } catch (const std::exception&) {
                            ++failed;
                        }
                    }
                });
            for (auto& th : threads)
                th.join();
        }
        const double loginSeconds =
            std::chrono::duration<double>(Clock::now() - loginStart).count();
        const std::uint64_t heapAfter = server->heap();
        const long rssAfter = statusKb(server->pid(), "VmRSS");
        if (failed) {
            state.SkipWithError((std::to_string(failed.load()) + " logins failed").c_str());
            return;
        }

        long dbConns = 0, dbKb = 0;
        double maxConnections = 0;
        std::unique_ptr<db::Connection> admin;
        if (engine == db::Engine::PostgreSQL) {
            admin = std::make_unique<db::Connection>(
                db::ConnectionParams::postgresFromConninfo(testenv::pgConninfo()));
            admin->open();
            const auto r =
                admin->query("SELECT pid FROM pg_stat_activity WHERE datname = ?", {serverDb});
            dbConns = static_cast<long>(r.rowCount());
            for (std::size_t i = 0; i < r.rowCount(); ++i)
                dbKb += statusKb(r.value(i, 0).toString(), "RssAnon");
            maxConnections = admin->scalar("SHOW max_connections").toDouble();
        }

        // The same ticks alone, then beside the uploaders and hostile clients.
        const TickRun calm = tickAll(good, scale.seconds);

        std::vector<std::unique_ptr<HeadlessDriver>> others;
        std::vector<Endpoint> uploaders, attackers;
        try {
            server->uploadForms(true);
            uploaders = openAnonymous(port, scale.uploaders, "BenchUpload.file", others);
            server->uploadForms(false);
            attackers = openAnonymous(port, scale.hostile, M + "btnLogin", others);
            for (auto& a : attackers)
                a.controlId = "bench-none"; // dropped after its wait: the wait is the load
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        const std::string data(kUploadBytes, 'q');
        std::atomic<long> uploadsOk{0}, uploadsFailed{0}, gapped{0}, trickled{0};
        std::atomic<bool> loaded{true};
        std::atomic<long> peakRssKb{0};
        const auto end = Clock::now() + std::chrono::seconds(scale.seconds);
        std::vector<std::thread> load;
        for (const auto& e : uploaders)
            load.emplace_back([&, e] {
                for (int i = 0; i < kUploadsPerClient && Clock::now() < end; ++i)
                    (uploadOnce(port, e, data) == 200 ? uploadsOk : uploadsFailed)++;
            });
        for (const auto& e : attackers)
            load.emplace_back([&, e] { hostile(port, e, end, gapped, trickled); });
        std::thread sampler([&] {
            while (loaded) {
                peakRssKb = std::max(peakRssKb.load(), statusKb(server->pid(), "VmRSS"));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const TickRun busy = tickAll(good, scale.seconds);
        for (auto& th : load)
            th.join();
        loaded = false;
        sampler.join();
        const long hwmKb = statusKb(server->pid(), "VmHWM");

        state.counters["sessions"] = count;
        state.counters["logins/s"] = count / loginSeconds;
        state.counters["heap_KB/session"] =
            static_cast<double>(heapAfter - heapBefore) / 1024.0 / count;
        state.counters["rss_KB/session"] = static_cast<double>(rssAfter - rssBefore) / count;
        state.counters["tick_ms_p50"] = calm.p(0.5);
        state.counters["tick_ms_p99"] = calm.p(0.99);
        state.counters["ticks"] = static_cast<double>(calm.ms.size());
        state.counters["load_tick_ms_p50"] = busy.p(0.5);
        state.counters["load_tick_ms_p99"] = busy.p(0.99);
        state.counters["load_ticks"] = static_cast<double>(busy.ms.size());
        state.counters["p50_ratio"] = calm.p(0.5) > 0 ? busy.p(0.5) / calm.p(0.5) : 0;
        state.counters["p99_ratio"] = calm.p(0.99) > 0 ? busy.p(0.99) / calm.p(0.99) : 0;
        state.counters["good_errors"] = static_cast<double>(calm.errors + busy.errors);
        state.counters["uploads_ok"] = static_cast<double>(uploadsOk.load());
        state.counters["uploads_failed"] = static_cast<double>(uploadsFailed.load());
        state.counters["gapped_events"] = static_cast<double>(gapped.load());
        state.counters["trickled_bodies"] = static_cast<double>(trickled.load());
        state.counters["rss_MB_load_peak"] = static_cast<double>(peakRssKb.load()) / 1024.0;
        state.counters["rss_MB_peak"] = static_cast<double>(hwmKb) / 1024.0;
        if (engine == db::Engine::PostgreSQL) {
            state.counters["server_conns"] = static_cast<double>(dbConns);
            state.counters["server_KB/session"] = static_cast<double>(dbKb) / count;
            state.counters["max_connections"] = maxConnections;
        }
        good.clear();
        others.clear();
        server.reset();
        if (admin)
            admin->execute("DROP DATABASE IF EXISTS " + serverDb + " WITH (FORCE)");
    }
}

} // namespace

BENCHMARK_CAPTURE(load, SQLite, db::Engine::SQLite)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(load, PostgreSQL, db::Engine::PostgreSQL)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// --full: the whole load (the default is a quick run for scripts/bench.sh); --sessions=N,
// --uploaders=N, --hostile=N, --seconds=N change one figure (after --full).
int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const auto number = [&](const char* flag, int& to) {
            const std::string f = std::string(flag) + "=";
            if (!a.starts_with(f))
                return false;
            to = std::clamp(std::atoi(a.c_str() + f.size()), 0, 5000);
            return true;
        };
        if (a == "--full")
            scale = Scale{1000, 100, 50, 20};
        else if (!number("--sessions", scale.sessions) && !number("--uploaders", scale.uploaders) &&
                 !number("--hostile", scale.hostile) && !number("--seconds", scale.seconds))
            args.push_back(argv[i]);
    }
    scale.sessions = std::max(scale.sessions, 1);
    scale.seconds = std::max(scale.seconds, 1);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
