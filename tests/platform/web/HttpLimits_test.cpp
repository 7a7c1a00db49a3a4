// The server under hostile clients: bodies only after their session, uploads streamed within
// their control's limit, caps with 503, malformed requests, event order without blocking,
// the hidden-control rule, idle time-out, headers, Host check, trusted proxy.
#include "RawHttp.h"
#include "WebFixture.h"

#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Timer.h"
#include "platform/web/server/HttpClient.h"
#include "platform/web/server/HttpServer.h"
#include "platform/web/server/Multipart.h"

#include <sys/resource.h>

#include <fstream>
#include <thread>

using namespace webtest;
using platform::web::server::HttpClient;
using platform::web::server::HttpServer;
using platform::web::server::HttpServerOptions;
namespace fs = std::filesystem;

namespace {

// Controls in every mix of visible, hidden, enabled and disabled, three upload controls with
// different limits, a slow button and a timer, which the tests drive over HTTP or through the
// application directly.
class GuardForm : public Form {
public:
    explicit GuardForm(Session& s) : Form(s, "GuardForm")
    {
        lblOut = new Label(this, "lblOut");
        upSmall = new FileUpload(this, "upSmall");
        // 1000 bytes; the chunked test sends a 1500-byte file to pass it.
        upSmall->setMaxSize(1000);
        upBig = new FileUpload(this, "upBig");
        // 8 << 20 is 8 MiB, well below the 200 MiB the refusal test announces.
        upBig->setMaxSize(8 << 20);
        upHidden = new FileUpload(this, "upHidden");
        // A hidden upload control takes no upload; the tests expect 404 for it.
        upHidden->hide();
        for (auto* u : {upSmall, upBig, upHidden})
            u->onUpload = [this](const std::vector<UploadedFile>& files) {
                std::string t;
                for (auto& f : files)
                    t += f.originalName + ":" + std::to_string(fs::file_size(f.path)) + " ";
                lblOut->setCaption(t);
                received = files;
            };
        edShown = new Edit(this, "edShown");
        edHidden = new Edit(this, "edHidden");
        edHidden->hide();
        edDisabled = new Edit(this, "edDisabled");
        edDisabled->setEnabled(false);
        pnlMail = new Panel(this, "pnlMail");
        pnlMail->setEnabled(false);
        edInDisabled = new Edit(pnlMail, "edInDisabled");
        pnlHidden = new Panel(this, "pnlHidden");
        pnlHidden->hide();
        edInHidden = new Edit(pnlHidden, "edInHidden");
        btnRead = new Button(this, "btnRead", "Read");
        btnRead->onClick = [this] {
            // Joins all five edit texts with "|"; when only edShown takes a value the result is
            // "set||||".
            lblOut->setCaption(edShown->text() + "|" + edHidden->text() + "|" +
                               edDisabled->text() + "|" + edInDisabled->text() + "|" +
                               edInHidden->text());
        };
        btnInHidden = new Button(pnlHidden, "btnInHidden", "Hidden");
        btnInHidden->onClick = [this] { lblOut->setCaption("clicked"); };
        btnLogin = new Button(this, "btnLogin", "Login");
        // Renewing the session id stands for a login here: afterwards the session no longer counts
        // as anonymous.
        btnLogin->onClick = [this] { session().renewId(); };
        btnSlow = new Button(this, "btnSlow", "Slow");
        // Sleeps 600 ms inside the event, holding the thread that runs it; the busy-session test
        // relies on this.
        btnSlow->onClick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(600)); };
        tmrTick = new Timer(this, "tmrTick", 1000);
        // Each tick only counts; the idle test shows ticks alone do not keep the session alive.
        tmrTick->onTimer = [this] { ++ticks; };
    }
    Label* lblOut;
    FileUpload *upSmall, *upBig, *upHidden;
    Edit *edShown, *edHidden, *edDisabled, *edInDisabled, *edInHidden;
    Panel *pnlMail, *pnlHidden;
    Button *btnRead, *btnInHidden, *btnLogin, *btnSlow;
    Timer* tmrTick;
    std::vector<UploadedFile> received;
    int ticks = 0;
};

// Builds only the headers of a multipart POST with the announced Content-Length and no body, so a
// test can see the answer before any body byte is sent. An empty cookie leaves out the Cookie
// line.
std::string uploadHeaders(const std::string& target, std::string_view cookie,
                          std::uint64_t length, std::string_view boundary = "B0undary")
{
    std::string h = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!cookie.empty())
        h += "Cookie: " + std::string(cookie) + "\r\n";
    h += "Content-Type: multipart/form-data; boundary=" + std::string(boundary) + "\r\n";
    h += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    return h;
}

// One file part: opening delimiter, part headers, data and a trailing CRLF; the caller appends the
// closing "--B0undary--\r\n" when the body should end.
std::string filePart(std::string_view name, std::string_view data,
                     std::string_view boundary = "B0undary")
{
    return "--" + std::string(boundary) +
           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + std::string(name) +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + std::string(data) + "\r\n";
}

} // namespace

class HttpLimitsTest : public WebTest {
protected:
    // The web root gets an index page and a 4000-byte app.js; the 4000 is checked later as the
    // Content-Length of an uncompressed answer.
    void SetUp() override
    {
        WebTest::SetUp();
        mainForm<GuardForm>();
        std::ofstream(web.path() / "index.html") << "<!doctype html><title>q</title>";
        std::ofstream(web.path() / "app.js") << std::string(4000, ';');
    }
    // Caps of 3 anonymous sessions per address and 5 in total, which the anonymous-session tests
    // count against.
    void adjust(ApplicationOptions& o) override
    {
        o.maxAnonymousSessionsPerAddress = 3;
        o.maxAnonymousSessions = 5;
    }
    // Port 0 lets the system pick a free port, read back with server->port(); tune runs after the
    // defaults, so a test changes only what it sets.
    void serve(std::function<void(HttpServerOptions&)> tune = {})
    {
        HttpServerOptions o;
        o.address = "127.0.0.1";
        o.port = 0;
        o.threads = 2;
        o.webRoot = web.path();
        if (tune)
            tune(o);
        server = std::make_unique<HttpServer>(*app, o);
        server->start();
    }
    // Only tests that called serve have a server; stop is followed by wait so its threads end
    // before the fixture goes.
    void TearDown() override
    {
        if (server) {
            server->stop();
            server->wait();
        }
    }
    // A session over HTTP: its cookie and the upload target of a control.
    struct Opened {
        std::unique_ptr<HeadlessDriver> driver;
        std::string cookie;
        // The upload URL for a control: its id in the path and the page token as query.
        std::string target(std::string_view path) const
        {
            return "/api/upload/" + driver->idOf(path) + "?token=" + driver->token();
        }
    };
    Opened openHttp()
    {
        // A driver that talks to the server over real HTTP; its session id becomes the qm_sid
        // cookie used by raw requests.
        Opened o{HeadlessDriver::overHttp("127.0.0.1", server->port()), {}};
        o.driver->open();
        o.cookie = "qm_sid=" + o.driver->sessionId();
        return o;
    }
    // Counts regular files in the upload temp directory; the error-code form makes a missing
    // directory count as 0 instead of throwing.
    std::size_t storedUploads() const
    {
        std::size_t n = 0;
        std::error_code ec;
        for (auto it = fs::directory_iterator(home.path() / "files" / "Temp", ec);
             !ec && it != fs::directory_iterator(); it.increment(ec))
            n += it->is_regular_file();
        return n;
    }
    testenv::TempDir web{"qmwebroot"};
    std::unique_ptr<HttpServer> server;
};

// An upload is refused from its headers alone: the body is never read (or stored) for a
// request without a session, with a wrong token, or for a control that takes no input.
TEST_F(HttpLimitsTest, UploadRefusedBeforeItsBodyIsRead)
{
    serve();
    auto s = openHttp();
    // 200ull << 20 is 200 MiB, announced but never sent.
    const std::uint64_t huge = 200ull << 20;
    struct Case {
        const char* what;
        std::string target, cookie;
        int status;
    };
    // Each case is refused from headers alone: 410 for a missing or unknown session, 403 for a bad
    // token, 404 for a control that takes no input, 413 for a length over the limit.
    const Case cases[] = {
        {"no session", s.target("GuardForm.upBig"), "", 410},
        {"unknown session", s.target("GuardForm.upBig"), "qm_sid=00ff", 410},
        {"wrong token", "/api/upload/" + s.driver->idOf("GuardForm.upBig") + "?token=bad",
         s.cookie, 403},
        {"hidden control", s.target("GuardForm.upHidden"), s.cookie, 404},
        {"above the control's limit", s.target("GuardForm.upSmall"), s.cookie, 413},
        {"above the default limit", s.target("GuardForm.upBig"), s.cookie, 413},
    };
    for (auto& c : cases) {
        // A new connection for each case, since every refusal closes its connection.
        RawConnection raw(server->port());
        ASSERT_TRUE(raw.send(uploadHeaders(c.target, c.cookie, huge)));
        // The answer comes while the client has sent no byte of its 200 MB.
        auto res = raw.response(std::chrono::seconds(5));
        EXPECT_EQ(RawConnection::status(res), c.status) << c.what;
        EXPECT_EQ(RawConnection::header(res, "Connection"), "close") << c.what;
    }
    EXPECT_EQ(storedUploads(), 0u);
}

// A file above the parser's old 1 MiB default, sent with a Content-Length, is taken when its
// control allows it; one above the control's limit in a chunked body ends as it passes it.
TEST_F(HttpLimitsTest, LargeUploadsWithinTheControlsLimit)
{
    serve();
    auto s = openHttp();
    // 2 MiB of 'q', with every 4099th byte set from its index so the content is not uniform.
    std::string data(2 << 20, 'q');
    for (std::size_t i = 0; i < data.size(); i += 4099)
        data[i] = static_cast<char>(i);
    s.driver->upload("GuardForm.upBig", {{"big.bin", data}});
    EXPECT_EQ(s.driver->lastStatus(), 200);
    EXPECT_EQ(s.driver->text("GuardForm.lblOut"), "big.bin:" + std::to_string(data.size()) + " ");

    // Chunked, in small pieces that split the delimiter: the bytes arrive intact.
    {
        RawConnection raw(server->port());
        // The data holds a line that starts like the delimiter but stops short of it; the reader
        // must keep it as file content.
        const std::string data = "chunked\r\n--B0undar not the end";
        const std::string body = filePart("c.txt", data) + "--B0undary--\r\n";
        std::string req = "POST " + s.target("GuardForm.upBig") +
                          " HTTP/1.1\r\nHost: x\r\nCookie: " + s.cookie +
                          "\r\nContent-Type: multipart/form-data; boundary=B0undary\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n";
        // Seven-byte chunks, each prefixed by its length in hex, so chunk edges fall inside the
        // delimiter and part headers.
        for (std::size_t i = 0; i < body.size(); i += 7) {
            auto piece = body.substr(i, 7);
            char len[16];
            std::snprintf(len, sizeof len, "%zx\r\n", piece.size());
            req += len + piece + "\r\n";
        }
        // The zero-length chunk ends the body.
        req += "0\r\n\r\n";
        ASSERT_TRUE(raw.send(req));
        auto res = raw.response();
        EXPECT_EQ(RawConnection::status(res), 200) << res;
        EXPECT_NE(res.find("c.txt:" + std::to_string(data.size()) + " "), std::string::npos)
            << res;
    }
    // Chunked and too large for upSmall: refused once the file passes 1000 bytes.
    {
        RawConnection raw(server->port());
        std::string req = "POST " + s.target("GuardForm.upSmall") +
                          " HTTP/1.1\r\nHost: x\r\nCookie: " + s.cookie +
                          "\r\nContent-Type: multipart/form-data; boundary=B0undary\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n";
        // The 1500-byte file is sent as one chunk with no closing delimiter and no final chunk, so
        // only the size limit can end it.
        const std::string body = filePart("s.txt", std::string(1500, 's'));
        char len[16];
        std::snprintf(len, sizeof len, "%zx\r\n", body.size());
        ASSERT_TRUE(raw.send(req + len + body + "\r\n"));
        EXPECT_EQ(RawConnection::status(raw.response()), 413);
    }
    // The 2 MiB file and the chunked c.txt are stored; the refused s.txt leaves nothing.
    EXPECT_EQ(storedUploads(), 2u); // the two accepted; nothing of the refused one
}

TEST(MultipartReader, PiecesOfAnySizeGiveTheSameParts)
{
    // A preamble, a file whose content ends like a delimiter, a plain field without a filename,
    // and a 5000-byte file.
    const std::string body = "preamble\r\n" + filePart("a.txt", "alpha\r\n--B0undar") +
                             "--B0undary\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\n"
                             "not a file\r\n" +
                             filePart("b.bin", std::string(5000, 'b')) + "--B0undary--\r\n";
    // Records each part begin hands over and appends every data piece to the latest one; two parts
    // are expected, so the plain "note" field does not reach begin.
    struct Collect : platform::web::server::MultipartReader::Sink {
        std::vector<std::pair<std::string, std::string>> parts;
        bool begin(const std::string& n) override
        {
            parts.push_back({n, {}});
            return true;
        }
        bool data(const char* p, std::size_t n) override
        {
            parts.back().second.append(p, n);
            return true;
        }
        bool end() override { return true; }
    };
    // Piece sizes from one byte up to 100000, larger than the whole body, which then arrives in a
    // single feed.
    for (std::size_t piece : {1u, 2u, 11u, 4096u, 100000u}) {
        Collect c;
        platform::web::server::MultipartReader r("B0undary", c);
        for (std::size_t i = 0; i < body.size(); i += piece)
            ASSERT_TRUE(r.feed(std::string_view(body).substr(i, piece))) << piece;
        ASSERT_TRUE(r.finish()) << piece;
        ASSERT_EQ(c.parts.size(), 2u) << piece;
        EXPECT_EQ(c.parts[0].first, "a.txt");
        EXPECT_EQ(c.parts[0].second, "alpha\r\n--B0undar");
        EXPECT_EQ(c.parts[1].second, std::string(5000, 'b'));
    }
    // Truncated bodies and headers without end are malformed.
    EXPECT_FALSE(platform::web::server::parseMultipart(body.substr(0, body.size() - 20),
                                                       "B0undary"));
    // Headers of 20000 bytes with no blank line after them.
    EXPECT_FALSE(platform::web::server::parseMultipart(
        "--B0undary\r\n" + std::string(20000, 'h'), "B0undary"));
    // The delimiter followed by other characters is neither a part start nor the closing
    // delimiter.
    EXPECT_FALSE(platform::web::server::parseMultipart("--B0undaryXX", "B0undary"));
}

TEST_F(HttpLimitsTest, ConnectionsPastTheCapsGet503)
{
    serve([](HttpServerOptions& o) {
        // At most 2 connections per address; a and b stay open after their answers, so a third
        // from the same address is refused.
        o.maxConnectionsPerAddress = 2;
        o.retryAfterSeconds = 7;
    });
    RawConnection a(server->port()), b(server->port());
    ASSERT_TRUE(a.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(RawConnection::status(a.response()), 200);
    ASSERT_TRUE(b.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(RawConnection::status(b.response()), 200);
    {
        RawConnection c(server->port());
        c.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        auto res = c.response();
        EXPECT_EQ(RawConnection::status(res), 503);
        EXPECT_EQ(RawConnection::header(res, "Retry-After"), "7");
    }
    // Only the third connection was refused.
    EXPECT_EQ(server->stats().refusedConnections, 1u);
}

// Behind the trusted proxy the caps count the address it forwards.
TEST_F(HttpLimitsTest, AnonymousSessionsPastTheCapsGet503)
{
    // The test's loopback connections come from the trusted proxy, so X-Forwarded-For decides the
    // client address.
    serve([](HttpServerOptions& o) { o.trustedProxy = "127.0.0.1"; });
    auto startFrom = [&](const std::string& forwarded) {
        RawConnection raw(server->port());
        // The client's address is the last one the proxy added, not the first.
        raw.send("POST /api/start HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 203.0.113.9, " +
                 forwarded + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
        return raw.response();
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(RawConnection::status(startFrom("10.0.0.1")), 200);
    auto past = startFrom("10.0.0.1");
    EXPECT_EQ(RawConnection::status(past), 503);
    EXPECT_EQ(RawConnection::header(past, "Retry-After"), "30");
    // Another address has its own share, up to the total of 5.
    EXPECT_EQ(RawConnection::status(startFrom("10.0.0.2")), 200);
    EXPECT_EQ(RawConnection::status(startFrom("10.0.0.2")), 200);
    EXPECT_EQ(RawConnection::status(startFrom("10.0.0.3")), 503);
    EXPECT_EQ(app->anonymousSessionCount(), 5u);
    EXPECT_EQ(app->sessionCount(), 5u);
}

TEST_F(HttpLimitsTest, LoginLeavesTheAnonymousCount)
{
    // In-process drivers opened from a given address, without HTTP.
    std::vector<std::unique_ptr<HeadlessDriver>> ds;
    for (int i = 0; i < 3; ++i)
        ds.push_back(open("10.0.0.1"));
    auto past = std::make_unique<HeadlessDriver>(*app, "10.0.0.1");
    // open throws when the start is refused; the driver still records the 503.
    EXPECT_THROW(past->open(), std::exception);
    EXPECT_EQ(past->lastStatus(), 503);
    // One login drops the anonymous count from 3 to 2, which frees a place for the refused driver.
    ds[0]->click("GuardForm.btnLogin");
    EXPECT_EQ(app->anonymousSessionCount(), 2u);
    past->open();
    EXPECT_EQ(past->lastStatus(), 200);
    // Dropping one driver and then ending every session brings the anonymous count to 0.
    ds[1].reset();
    app->endAll();
    EXPECT_EQ(app->anonymousSessionCount(), 0u);
}

// Out of descriptors, the accept loop waits instead of spinning on the same error.
TEST_F(HttpLimitsTest, AcceptBacksOffWhenDescriptorsRunOut)
{
    serve();
    // Restores the original descriptor limit on every way out of the test, including a failed
    // ASSERT.
    struct Limit {
        rlimit old{};
        Limit() { ::getrlimit(RLIMIT_NOFILE, &old); }
        ~Limit() { ::setrlimit(RLIMIT_NOFILE, &old); }
    } restore;
    // Client sockets made first, connected once no descriptor is left for the server.
    std::vector<int> clients;
    // Client sockets are made while the limit is still high; connecting them later needs no new
    // descriptor in this process.
    for (int i = 0; i < 3; ++i)
        clients.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // dup gives the lowest free descriptor; it is closed at once and its number becomes the soft
    // limit, so any new descriptor, the server's accepted sockets included, fails.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit low = restore.old;
    low.rlim_cur = static_cast<rlim_t>(lowestFree); // every lower descriptor is taken
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server->port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int fd : clients)
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // 400 ms of refused accepts; between 1 and 39 failures shows the loop waited between tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto failures = server->stats().acceptFailures;
    ::setrlimit(RLIMIT_NOFILE, &restore.old);
    EXPECT_GE(failures, 1u);
    EXPECT_LT(failures, 40u); // a loop that spins fails hundreds of thousands of times
    // Once descriptors are back, the waiting connections are served.
    const std::string get = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // With the limit restored, the first waiting connection is served; MSG_NOSIGNAL keeps a closed
    // peer from raising SIGPIPE.
    ASSERT_EQ(::send(clients[0], get.data(), get.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(get.size()));
    pollfd p{clients[0], POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 5000), 1);
    char buf[32] = {};
    // More than 12 bytes arrive and they begin with a 200 status line.
    EXPECT_GT(::recv(clients[0], buf, sizeof buf - 1, 0), 12);
    EXPECT_EQ(std::string(buf).substr(0, 12), "HTTP/1.1 200");
    for (int fd : clients)
        ::close(fd);
}

// A gapped event waits for its predecessor without holding an I/O thread: with one thread,
// a static file is served while the event still waits.
TEST_F(HttpLimitsTest, GappedEventsDoNotBlockTheServer)
{
    serve([](HttpServerOptions& o) { o.threads = 1; });
    auto s = openHttp();
    // Seq 5 while 1 to 4 were never sent, so the event must wait for them.
    const std::string body = boost::json::serialize(
        boost::json::object{{"token", s.driver->token()},
                            {"seq", 5},
                            {"id", s.driver->idOf("GuardForm.btnRead")},
                            {"type", "click"}});
    std::vector<std::unique_ptr<RawConnection>> gapped;
    // Four copies of the same gapped event, each on its own connection.
    for (int i = 0; i < 4; ++i) {
        gapped.push_back(std::make_unique<RawConnection>(server->port()));
        gapped.back()->send("POST /api/event HTTP/1.1\r\nHost: x\r\nCookie: " + s.cookie +
                            "\r\nContent-Type: application/json\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    RawConnection get(server->port());
    get.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawConnection::status(get.response()), 200);
    EXPECT_FALSE(gapped[0]->readable()); // still waiting for seq 1..4
    // After the wait the first runs as if 1..4 were lost; the others repeat its answer.
    for (auto& g : gapped)
        EXPECT_EQ(RawConnection::status(g->response()), 200);
}

// A session's long event holds one thread; its page's grid requests wait without holding
// another, so the rest of the server goes on.
TEST_F(HttpLimitsTest, RequestsOfABusySessionDoNotHoldThreads)
{
    serve([](HttpServerOptions& o) { o.threads = 2; });
    auto s = openHttp();
    auto post = [&](RawConnection& c, const std::string& path, const std::string& body) {
        c.send("POST " + path + " HTTP/1.1\r\nHost: x\r\nCookie: " + s.cookie +
               "\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    // Seq 1 runs the 600 ms sleep; the 100 ms pause lets it start before the grid requests arrive.
    RawConnection slow(server->port());
    post(slow, "/api/event",
         boost::json::serialize(boost::json::object{{"token", s.driver->token()},
                                                    {"seq", 1},
                                                    {"id", s.driver->idOf("GuardForm.btnSlow")},
                                                    {"type", "click"}}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::unique_ptr<RawConnection>> rows;
    for (int i = 0; i < 3; ++i) {
        rows.push_back(std::make_unique<RawConnection>(server->port()));
        // Three grid requests for the same session while its event still runs.
        post(*rows.back(), "/api/rows",
             R"({"token":")" + s.driver->token() + R"(","id":"c1","start":0,"count":10})");
    }
    RawConnection get(server->port());
    get.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawConnection::status(get.response()), 200);
    EXPECT_FALSE(slow.readable()); // the long event still runs
    EXPECT_EQ(RawConnection::status(slow.response()), 200);
    for (auto& r : rows)
        EXPECT_EQ(RawConnection::status(r->response()), 404); // c1 is no grid
}

// seq is a positive integer or the event is refused; the largest one does not overflow.
TEST_F(HttpLimitsTest, BadSequenceNumbersAreRefusedAndTheLargestDoesNotOverflow)
{
    // Events go straight to the application, with no server in between.
    auto d = open();
    const std::string head = R"({"token":")" + d->token() + R"(","id":")" +
                             d->idOf("GuardForm.btnRead") + R"(","type":"click")";
    auto post = [&](const std::string& seqField) {
        return app->event(Request{d->sessionId(), "127.0.0.1", head + seqField + "}"});
    };
    // Refused: missing, zero, negative, a string, fractions (1.0 included), a boolean, null, one
    // past the largest int64, and the largest uint64.
    for (const char* bad : {"", R"(,"seq":0)", R"(,"seq":-3)", R"(,"seq":"1")", R"(,"seq":1.5)",
                            R"(,"seq":1.0)", R"(,"seq":true)", R"(,"seq":null)",
                            R"(,"seq":9223372036854775808)", R"(,"seq":18446744073709551615)"})
        EXPECT_EQ(post(bad).status, 400) << bad;
    // Seq 1 is the first accepted turn.
    EXPECT_EQ(post(R"(,"seq":1)").status, 200);
    // The largest int64 seq; 2 to that value are missing, so it runs only after the wait.
    auto last = post(R"(,"seq":9223372036854775807)"); // a gap: runs after the wait
    EXPECT_EQ(last.status, 200);
    // A retry of it gets the same answer, not an overflow into a new turn.
    EXPECT_EQ(post(R"(,"seq":9223372036854775807)").body, last.body);
    // Seq 2 is below the turn already taken, so it is refused as out of order.
    EXPECT_EQ(post(R"(,"seq":2)").status, 409);
}

// Values, events and uploads reach a control only when it and every container above it are
// visible and enabled.
TEST_F(HttpLimitsTest, HiddenAndDisabledControlsTakeNoInput)
{
    auto d = open();
    // Values queued here go out with the next event the driver sends.
    auto& ch = d->pendingChanges();
    for (const char* path : {"GuardForm.edShown", "GuardForm.edHidden", "GuardForm.edDisabled",
                             "GuardForm.pnlMail.edInDisabled", "GuardForm.pnlHidden.edInHidden"})
        ch[d->idOf(path)] = std::string("set");
    d->click("GuardForm.btnRead");
    EXPECT_EQ(d->text("GuardForm.lblOut"), "set||||");
    // A raw click on the button inside the hidden panel.
    d->send(d->idOf("GuardForm.pnlHidden.btnInHidden"), "click");
    EXPECT_NE(d->text("GuardForm.lblOut"), "clicked");
    // An upload straight to the application for the hidden upload control.
    auto up = app->upload(Request{d->sessionId(), "127.0.0.1", {}},
                          d->idOf("GuardForm.upHidden"), d->token(), {{"x.txt", "x"}});
    EXPECT_EQ(up.status, 404);
    d->click("GuardForm.btnLogin"); // the page's form itself stays usable
    EXPECT_EQ(d->lastStatus(), 200);
}

// Timer ticks do not keep a session alive; what the user does does.
TEST_F(HttpLimitsTest, IdleTimeOutCountsUserActionsOnly)
{
    auto d = open();
    // Nine minutes of ticks, one each minute; none ends the session.
    for (int i = 0; i < 9; ++i) {
        now += std::chrono::seconds(60);
        d->send(d->idOf("GuardForm.tmrTick"), "timer");
        EXPECT_EQ(d->lastStatus(), 200);
        EXPECT_EQ(app->sweep(), 0u);
    }
    // 9 × 60 + 61 = 601 seconds since the last user action, and the sweep ends the session.
    now += std::chrono::seconds(61);
    EXPECT_EQ(app->sweep(), 1u); // ten minutes of ticks and nothing else
    d->send(d->idOf("GuardForm.tmrTick"), "timer");
    // The ended session answers 410.
    EXPECT_EQ(d->lastStatus(), 410);
    auto e = open();
    // 500 seconds after opening, a tick carrying a typed value counts as activity; after 500 more
    // the sweep leaves e alive, since only 500 seconds passed since that tick.
    now += std::chrono::seconds(500);
    e->pendingChanges()[e->idOf("GuardForm.edShown")] = std::string("typed");
    e->send(e->idOf("GuardForm.tmrTick"), "timer"); // a tick carrying typed text is activity
    now += std::chrono::seconds(500);
    app->sweep();
    e->click("GuardForm.btnRead");
    EXPECT_EQ(e->lastStatus(), 200);
}

TEST_F(HttpLimitsTest, MalformedRequestsGet400)
{
    serve();
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // Each request is broken in one way, except the last, which shows a chunked start body is
    // accepted.
    const Case cases[] = {
        {"broken request line", "GET\r\n\r\n", 400},
        {"bad version", "GET / HTTP/9\r\nHost: x\r\n\r\n", 400},
        {"field without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", 400},
        {"no Host", "GET / HTTP/1.1\r\n\r\n", 400},
        {"gzip, chunked", "POST /api/start HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, "
                          "chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 400},
        {"gzip alone", "POST /api/start HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n",
         400},
        {"chunked and length", "POST /api/start HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
                               "chunked\r\nContent-Length: 2\r\n\r\n{}", 400},
        {"bad chunk size", "POST /api/start HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
                           "chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", 400},
        {"body on GET", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", 400},
        {"event body too large", "POST /api/start HTTP/1.1\r\nHost: x\r\nContent-Length: "
                                 "99999999\r\n\r\n", 413},
        {"header too large", "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(20000, 'p') +
                                 "\r\n\r\n", 431},
        {"chunked start is fine", "POST /api/start HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
                                  "chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 200},
    };
    for (auto& c : cases) {
        RawConnection raw(server->port());
        raw.send(c.request);
        // A new connection for each case.
        EXPECT_EQ(RawConnection::status(raw.response()), c.status) << c.what;
    }
}

TEST(AcceptEncoding, QValuesAreRespected)
{
    struct Case {
        const char* header;
        bool gzip;
    };
    // q=0 in any spelling refuses gzip, names and q match without case, a wildcard counts unless
    // an explicit gzip;q=0 comes first, x-gzip counts as gzip, and an unreadable q or an empty
    // header gives no gzip.
    const Case cases[] = {
        {"gzip", true},           {"gzip, deflate, br", true}, {"gzip;q=0", false},
        {"gzip; q=0.0", false},   {"GZIP;Q=0.5", true},        {"deflate", false},
        {"*", true},              {"*;q=0", false},            {"gzip;q=0, *", false},
        {"br, *;q=0.1", true},    {"", false},                 {"gzip;q=bogus", false},
        {"x-gzip;q=1", true},     {"identity", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(platform::web::server::acceptsGzip(c.header), c.gzip) << c.header;
}

TEST_F(HttpLimitsTest, SecurityHeadersAndHostCheck)
{
    // Host names match without case and without the port; a name that only starts with an allowed
    // one is refused.
    serve([](HttpServerOptions& o) { o.hosts = {"Archive.Example.org", "127.0.0.1"}; });
    struct Case {
        const char* host;
        int status;
    };
    for (auto& c : std::initializer_list<Case>{{"archive.example.org", 200},
                                                {"ARCHIVE.example.org:8093", 200},
                                                {"127.0.0.1:1234", 200},
                                                {"evil.example", 400},
                                                {"archive.example.org.evil", 400}}) {
        RawConnection raw(server->port());
        raw.send(std::string("GET / HTTP/1.1\r\nHost: ") + c.host + "\r\n\r\n");
        auto res = raw.response();
        EXPECT_EQ(RawConnection::status(res), c.status) << c.host;
        if (c.status == 200) {
            // The security headers are checked only on answers that passed the Host check.
            const auto csp = RawConnection::header(res, "Content-Security-Policy");
            EXPECT_NE(csp.find("script-src 'self'"), std::string::npos);
            EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos);
            EXPECT_NE(csp.find("frame-ancestors 'self'"), std::string::npos);
            EXPECT_EQ(RawConnection::header(res, "X-Frame-Options"), "SAMEORIGIN");
            EXPECT_EQ(RawConnection::header(res, "Referrer-Policy"), "same-origin");
        }
    }
    // gzip;q=0 gets the file as it is.
    RawConnection raw(server->port());
    // With gzip refused, app.js comes uncompressed with its full 4000 bytes.
    raw.send("GET /web/app.js HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip;q=0\r\n\r\n");
    auto res = raw.response();
    EXPECT_EQ(RawConnection::header(res, "Content-Encoding"), "");
    EXPECT_EQ(RawConnection::header(res, "Content-Length"), "4000");
}

// The body of a small request must arrive within the request time-out after its headers.
TEST_F(HttpLimitsTest, SlowBodiesEnd)
{
    // Only one of the two announced body bytes is sent, and the time-out is 300 ms.
    serve([](HttpServerOptions& o) { o.requestTimeout = std::chrono::milliseconds(300); });
    RawConnection raw(server->port());
    raw.send("POST /api/start HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{");
    EXPECT_EQ(raw.response(std::chrono::seconds(5)), ""); // closed without an answer
    EXPECT_TRUE(raw.readable(0));
}

// With one upload body read at a time, a second upload waits unread until the first ends,
// and meanwhile (on a single thread) static files and events are still answered.
TEST_F(HttpLimitsTest, UploadsPastTheCapWaitUnreadWithoutHoldingAThread)
{
    // One I/O thread and one upload slot.
    serve([](HttpServerOptions& o) {
        o.threads = 1;
        o.maxConcurrentUploads = 1;
    });
    auto s = openHttp();
    // A 300000-byte file, of which only 100000 bytes are sent first, so upload A stays in progress
    // and keeps the slot.
    const std::string bodyA = filePart("a.bin", std::string(300000, 'a')) + "--B0undary--\r\n";
    const std::string bodyB = filePart("b.bin", std::string(2000, 'b')) + "--B0undary--\r\n";
    RawConnection a(server->port()), b(server->port());
    ASSERT_TRUE(a.send(uploadHeaders(s.target("GuardForm.upBig"), s.cookie, bodyA.size()) +
                       bodyA.substr(0, 100000)));
    // The first one has its slot once its file exists.
    for (int i = 0; i < 200 && storedUploads() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(storedUploads(), 1u);
    ASSERT_TRUE(b.send(uploadHeaders(s.target("GuardForm.upBig"), s.cookie, bodyB.size()) +
                       bodyB));

    RawConnection get(server->port());
    get.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawConnection::status(get.response()), 200);
    s.driver->click("GuardForm.btnRead");
    EXPECT_EQ(s.driver->lastStatus(), 200);
    // No edit has a value yet, so the five empty texts join to "||||".
    EXPECT_EQ(s.driver->text("GuardForm.lblOut"), "||||");
    // B gets no answer within 200 ms while A holds the slot.
    EXPECT_FALSE(b.readable(200));
    EXPECT_EQ(storedUploads(), 1u); // not a byte of the second body taken

    // The rest of A; once it ends B takes the slot and both are stored.
    ASSERT_TRUE(a.send(bodyA.substr(100000)));
    auto resA = a.response();
    EXPECT_EQ(RawConnection::status(resA), 200) << resA;
    auto resB = b.response();
    EXPECT_EQ(RawConnection::status(resB), 200) << resB;
    EXPECT_EQ(storedUploads(), 2u);
}
