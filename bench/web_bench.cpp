// The web toolkit's costs: an event round trip against a bare echo on the same HTTP stack,
// timer ticks across 1,000 live sessions, and the memory an idle session holds.
#include "platform/web/Application.h"
#include "platform/web/Button.h"
#include "platform/web/Form.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/Timer.h"
#include "platform/web/server/HttpClient.h"
#include "platform/web/server/HttpServer.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <malloc.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace platform::web;
namespace json = boost::json;

namespace {

// About what the first page of a session holds: a form, a few panels, labels, buttons, a timer.
class BenchForm : public Form {
public:
    explicit BenchForm(Session& s) : Form(s, "BenchForm")
    {
        setCaption("الصفحة", "Page");
        auto* top = new Panel(this, "pnlTop");
        top->setAlign(Align::Top);
        lblCount = new Label(top, "lblCount", Text("العدد", "Count"));
        for (int i = 0; i < 8; ++i) {
            auto* b = new Button(top, "btn" + std::to_string(i), Text("زر", "Button"));
            b->setBounds(10 + 90 * i, 10, 80, 28);
        }
        btnClick = new Button(this, "btnClick", Text("انقر", "Click"));
        // Each click bumps clicks and writes it into lblCount, so every event produces a change
        // the reply must carry.
        btnClick->onClick = [this] { lblCount->setCaption(std::to_string(++clicks)); };
        tmrTick = new Timer(this, "tmrTick", 1000);
        // Timer events sent by the tick cases bump ticks and relabel lblCount in the same way.
        tmrTick->onTimer = [this] { lblCount->setCaption(std::to_string(++ticks)); };
    }
    Label* lblCount;
    Button* btnClick;
    Timer* tmrTick;
    int clicks = 0, ticks = 0;
};

// Each session this application starts shows a fresh BenchForm.
std::unique_ptr<Application> makeApp(const std::filesystem::path& home)
{
    ApplicationOptions o;
    o.home = home;
    auto app = std::make_unique<Application>(o);
    app->setSessionFactory([](Session& s) { s.create<BenchForm>()->show(); });
    return app;
}

// What a client needs to address one session: its id, token, the ids of btnClick and tmrTick, and
// the running event sequence number.
struct Opened {
    std::string sid, token, button, timer;
    std::int64_t seq = 0;
};

// Starts a session in process, without HTTP, and fills the two control ids from the create ops by
// their names.
Opened openDirect(Application& app)
{
    Request r{"", "127.0.0.1", "{}"};
    Reply rep = app.start(r);
    Opened o;
    o.sid = rep.setSessionId;
    auto v = json::parse(rep.body).as_object();
    o.token = v.at("token").as_string();
    for (auto& op : v.at("ops").as_array()) {
        auto& ob = op.as_object();
        // Only create ops are searched for the name props.
        if (ob.at("op") != "create")
            continue;
        auto name = ob.at("props").as_object().if_contains("name");
        if (name && *name == "btnClick")
            o.button = ob.at("id").as_string();
        if (name && *name == "tmrTick")
            o.timer = ob.at("id").as_string();
    }
    return o;
}

std::string eventBody(Opened& o, const std::string& id, const char* type)
{
    // seq is incremented before use, so a session's first event carries 1.
    json::object b{{"token", o.token}, {"seq", ++o.seq}, {"id", id}, {"type", type}};
    return json::serialize(b);
}

// A server on a free port with echo enabled for BM_EchoRoundTrip. Members are destroyed srv, app,
// home, and the destructor stops the server and waits for it first, so no request is in flight
// once the application goes.
struct HttpFixture {
    testenv::TempDir home{"qmbench"};
    std::unique_ptr<Application> app = makeApp(home.path());
    std::unique_ptr<server::HttpServer> srv;
    HttpFixture()
    {
        server::HttpServerOptions o;
        o.address = "127.0.0.1";
        o.port = 0;
        o.threads = 2;
        o.echo = true;
        srv = std::make_unique<server::HttpServer>(*app, o);
        srv->start();
    }
    ~HttpFixture()
    {
        srv->stop();
        srv->wait();
    }
};

// A click that changes a label, over HTTP with keep-alive: parse, dispatch, diff, answer.
void BM_EventRoundTrip(benchmark::State& state)
{
    // Each run of the function builds its own server and session.
    HttpFixture f;
    server::HttpClient c("127.0.0.1", f.srv->port());
    auto start = c.request("POST", "/api/start", "{}", "application/json");
    auto cookie = start.header("Set-Cookie");
    cookie = cookie.substr(0, cookie.find(';'));
    Opened o;
    auto v = json::parse(start.body).as_object();
    o.token = v.at("token").as_string();
    // Ops other than create give a null name and are passed over.
    for (auto& op : v.at("ops").as_array())
        if (auto* n = op.as_object().at("op") == "create"
                          ? op.as_object().at("props").as_object().if_contains("name")
                          : nullptr;
            n && *n == "btnClick")
            o.button = op.as_object().at("id").as_string();
    for (auto _ : state) {
        // Reuses the keep-alive connection; each request is a click with the next seq.
        auto r = c.request("POST", "/api/event", eventBody(o, o.button, "click"),
                           "application/json", cookie);
        if (r.status != 200)
            state.SkipWithError("event failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventRoundTrip)->UseRealTime();

// The same request shape answered by a bare echo on the same server stack.
void BM_EchoRoundTrip(benchmark::State& state)
{
    HttpFixture f;
    server::HttpClient c("127.0.0.1", f.srv->port());
    // A fixed body of the event's shape with a placeholder cookie, so only the HTTP stack's share
    // of the cost is measured.
    const std::string body =
        R"({"token":"0123456789abcdef0123456789abcdef","seq":1,"id":"c12","type":"click"})";
    for (auto _ : state) {
        auto r = c.request("POST", "/api/echo", body, "application/json", "qm_sid=x");
        if (r.status != 200)
            state.SkipWithError("echo failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EchoRoundTrip)->UseRealTime();

// 1,000 live sessions, each ticking its timer; every thread drives its own share of them.
struct TickFixture {
    testenv::TempDir home{"qmbench"};
    std::unique_ptr<Application> app = makeApp(home.path());
    std::vector<Opened> sessions;
    TickFixture()
    {
        for (int i = 0; i < 1000; ++i)
            sessions.push_back(openDirect(*app));
    }
};
// Built once by thread 0 and never reset, so the 1, 4 and 8 thread runs all tick the same 1,000
// sessions.
std::atomic<TickFixture*> ticks{nullptr};

void BM_TimerTick1000Sessions(benchmark::State& state)
{
    if (state.thread_index() == 0 && !ticks)
        ticks = new TickFixture;
    // Threads start together after the set-up above in thread 0 (benchmark barrier).
    while (!ticks)
        ;
    auto* f = ticks.load();
    const int n = static_cast<int>(f->sessions.size());
    // Thread t starts at session t and steps by the thread count. With 4 threads, thread 1 ticks
    // 1, 5, ..., 997, then wraps back to 1, so no two threads touch one session's seq.
    int k = state.thread_index();
    for (auto _ : state) {
        auto& s = f->sessions[k];
        Request r{s.sid, "127.0.0.1", eventBody(s, s.timer, "timer")};
        // Dispatches straight into the application, with no HTTP.
        if (f->app->event(r).status != 200)
            state.SkipWithError("tick failed");
        k += state.threads();
        if (k >= n)
            k = state.thread_index();
    }
    state.SetItemsProcessed(state.iterations());
    // kAvgThreads divides the counter summed over threads by the thread count, so it shows the
    // live session count once.
    state.counters["sessions"] = benchmark::Counter(static_cast<double>(f->app->sessionCount()),
                                                    benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_TimerTick1000Sessions)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// The same over HTTP: one keep-alive connection per thread, 1,000 sessions shared out.
struct HttpTickFixture : HttpFixture {
    std::vector<Opened> sessions;
    HttpTickFixture()
    {
        for (int i = 0; i < 1000; ++i)
            sessions.push_back(openDirect(*app));
    }
};
std::atomic<HttpTickFixture*> httpTicks{nullptr};

void BM_TimerTick1000SessionsHttp(benchmark::State& state)
{
    if (state.thread_index() == 0 && !httpTicks)
        httpTicks = new HttpTickFixture;
    while (!httpTicks)
        ;
    auto* f = httpTicks.load();
    // One client, and so one keep-alive connection, per thread.
    server::HttpClient c("127.0.0.1", f->srv->port());
    const int n = static_cast<int>(f->sessions.size());
    int k = state.thread_index();
    for (auto _ : state) {
        auto& s = f->sessions[k];
        auto r = c.request("POST", "/api/event", eventBody(s, s.timer, "timer"), "application/json",
                           "qm_sid=" + s.sid);
        if (r.status != 200)
            state.SkipWithError("tick failed");
        k += state.threads();
        if (k >= n)
            k = state.thread_index();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimerTick1000SessionsHttp)->Threads(8)->UseRealTime();

// Heap held by one idle session with its first page (form with 14 controls and a timer).
void BM_IdleSessionMemory(benchmark::State& state)
{
    testenv::TempDir home{"qmbench"};
    auto app = makeApp(home.path());
    constexpr int kSessions = 2000;
    double perSession = 0;
    for (auto _ : state) {
        // Trims freed memory first, so the baseline of bytes in allocated chunks (uordblks) starts
        // from little free space.
        malloc_trim(0);
        const auto before = mallinfo2().uordblks;
        std::vector<Opened> opened;
        opened.reserve(kSessions);
        for (int i = 0; i < kSessions; ++i)
            opened.push_back(openDirect(*app));
        const auto after = mallinfo2().uordblks;
        // For example, a 60,000,000-byte rise over 2,000 sessions gives 30,000 bytes per session.
        perSession = double(after - before) / kSessions;
        // Ending the sessions is left out of the timing; only their creation is timed.
        state.PauseTiming();
        app->endAll();
        state.ResumeTiming();
    }
    state.counters["bytes_per_session"] = perSession;
}
BENCHMARK(BM_IdleSessionMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
