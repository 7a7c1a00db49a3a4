// The real HTTP front: cookie flags, token check, 410 after the end, static files and gzip.
#include "WebFixture.h"

#include "platform/web/Button.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Label.h"
#include "platform/web/server/HttpClient.h"
#include "platform/web/server/HttpServer.h"
#include "platform/web/server/Multipart.h"

#include <fstream>

using namespace webtest;
using platform::web::server::HttpClient;
using platform::web::server::HttpServer;
using platform::web::server::HttpServerOptions;

namespace {

// A form whose buttons each cause one server-side effect that the tests below check over HTTP:
// ending the session, a large caption, a download and an upload summary.
class HelloForm : public Form {
public:
    explicit HelloForm(Session& s) : Form(s, "HelloForm")
    {
        // SessionCookieAndTokenOverHttp expects this label to read "Hello" when fetched through
        // the HTTP driver.
        lblHello = new Label(this, "lblHello", Text("مرحبا", "Hello"));
        btnBye = new Button(this, "btnBye", "Bye");
        // Once restart runs, the next event under the old cookie gets 410 and the driver reports a
        // reload request.
        btnBye->onClick = [this] { session().restart(); };
        btnGrow = new Button(this, "btnGrow", "Grow");
        // 5000 characters make the answer large enough that the test expects it to arrive
        // gzip-compressed and still decode to exactly 5000 characters.
        btnGrow->onClick = [this] { lblHello->setCaption(std::string(5000, 'a')); };
        btnSave = new Button(this, "btnSave", "Save");
        // The content is HTML with a script and the name ends in .html, so the download test can
        // check that it is sent as an octet-stream attachment with nosniff.
        btnSave->onClick = [this] { session().download("<script>alert(1)</script>", "x.html"); };
        upFiles = new FileUpload(this, "upFiles");
        upFiles->setMultiple(true);
        // Builds "name:size " for each file, keeping the trailing space; the upload test expects
        // "a.txt:3 c.pdf:70000 ".
        upFiles->onUpload = [this](const std::vector<UploadedFile>& files) {
            std::string t;
            for (auto& f : files)
                t += f.originalName + ":" + std::to_string(f.size) + " ";
            lblHello->setCaption(t);
        };
    }
    FileUpload* upFiles;
    Button* btnSave;
    Label* lblHello;
    Button *btnBye, *btnGrow;
};

} // namespace

class HttpTest : public WebTest {
protected:
    // Writes three files into the web root: a page for "/", a 4000-byte script large enough to be
    // gzipped, and an .exe that must not be served. Port 0 lets the system pick a free port, which
    // is read back through server->port().
    void SetUp() override
    {
        WebTest::SetUp();
        mainForm<HelloForm>();
        std::ofstream(web.path() / "index.html") << "<!doctype html><title>q</title>";
        std::ofstream(web.path() / "app.js") << std::string(4000, ';');
        std::ofstream(web.path() / "notes.exe") << "MZ";
        HttpServerOptions o;
        o.address = "127.0.0.1";
        o.port = 0;
        o.threads = 2;
        o.webRoot = web.path();
        server = std::make_unique<HttpServer>(*app, o);
        server->start();
    }
    // stop and then wait, so the server's two threads have finished before the fixture's
    // application and temporary directory are destroyed.
    void TearDown() override
    {
        server->stop();
        server->wait();
    }
    testenv::TempDir web{"qmwebroot"};
    std::unique_ptr<HttpServer> server;
};

TEST_F(HttpTest, SessionCookieAndTokenOverHttp)
{
    HttpClient c("127.0.0.1", server->port());
    auto start = c.request("POST", "/api/start", "{}", "application/json");
    ASSERT_EQ(start.status, 200);
    const auto cookie = start.header("Set-Cookie");
    EXPECT_TRUE(cookie.starts_with("qm_sid="));
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    EXPECT_NE(cookie.find("Path=/"), std::string::npos);
    EXPECT_EQ(start.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(start.header("Cache-Control"), "no-store");

    auto d = HeadlessDriver::overHttp("127.0.0.1", server->port());
    d->open();
    EXPECT_EQ(d->text("HelloForm.lblHello"), "Hello");
    const auto token = d->token();
    // A wrong token sent with the right cookie gets 403. Putting the real token back makes clicks
    // work again, so the refusal did not end the session.
    d->setToken("0000");
    d->click("HelloForm.btnGrow");
    EXPECT_EQ(d->lastStatus(), 403);
    d->setToken(token);
    d->click("HelloForm.btnGrow"); // a large answer comes gzip-compressed and decodes
    EXPECT_EQ(d->lastStatus(), 200);
    EXPECT_EQ(d->text("HelloForm.lblHello").size(), 5000u);
    d->click("HelloForm.btnBye");
    EXPECT_TRUE(d->reloadRequested());
    // After restart the cookie names a session that is gone, so the event gets 410; reopen starts
    // a new session and gets 200.
    d->click("HelloForm.btnGrow");
    EXPECT_EQ(d->lastStatus(), 410);
    d->reopen();
    EXPECT_EQ(d->lastStatus(), 200);
}

// A download URL works only with the cookie of the session that made it: another session and a
// client without a cookie both get 404.
TEST_F(HttpTest, DownloadsOnlyForTheirSessionWithSafeHeaders)
{
    auto d = HeadlessDriver::overHttp("127.0.0.1", server->port());
    auto other = HeadlessDriver::overHttp("127.0.0.1", server->port());
    d->open();
    other->open();
    d->click("HelloForm.btnSave");
    ASSERT_EQ(d->downloads().size(), 1u);
    auto r = d->fetch(d->downloads()[0].url);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/octet-stream");
    std::string disposition, nosniff;
    for (auto& [k, v] : r.headers) {
        if (k == "Content-Disposition")
            disposition = v;
        if (k == "X-Content-Type-Options")
            nosniff = v;
    }
    EXPECT_TRUE(disposition.starts_with("attachment; filename=\"x.html\""));
    EXPECT_EQ(nosniff, "nosniff");
    EXPECT_EQ(other->fetch(d->downloads()[0].url).status, 404);
    HttpClient anonymous("127.0.0.1", server->port());
    EXPECT_EQ(anonymous.request("GET", d->downloads()[0].url, "").status, 404);
}

TEST_F(HttpTest, EventWithoutCookieIsGone)
{
    HttpClient c("127.0.0.1", server->port());
    auto r = c.request("POST", "/api/event", R"({"token":"x","seq":1,"id":"c1","type":"click"})",
                       "application/json");
    EXPECT_EQ(r.status, 410);
    // The session is checked before the body is read: no cookie, no parsing.
    EXPECT_EQ(c.request("POST", "/api/event", "not json", "application/json").status, 410);
    HttpClient withSession("127.0.0.1", server->port());
    auto start = withSession.request("POST", "/api/start", "{}", "application/json");
    // Keeps only the "qm_sid=..." pair before the first ';', so the cookie attributes are not sent
    // back.
    const auto cookie = start.header("Set-Cookie").substr(0, start.header("Set-Cookie").find(';'));
    // With a live session the body is parsed, so the same "not json" body now gets 400 instead of
    // 410.
    EXPECT_EQ(withSession.request("POST", "/api/event", "not json", "application/json", cookie)
                  .status,
              400);
    // /api/start accepts POST only; GET gets 405.
    EXPECT_EQ(c.request("GET", "/api/start", "").status, 405);
    // Only uploads may be large.
    HttpClient big("127.0.0.1", server->port());
    // 2 << 20 is 2 MiB of spaces. An event body of that size is refused with 413.
    EXPECT_EQ(
        big.request("POST", "/api/event", std::string(2 << 20, ' '), "application/json").status,
        413);
}

TEST_F(HttpTest, StaticFilesFromTheWebRoot)
{
    HttpClient c("127.0.0.1", server->port());
    auto index = c.request("GET", "/", "");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(index.header("X-Content-Type-Options"), "nosniff");
    auto js = c.request("GET", "/web/app.js", "", {}, {}, true);
    EXPECT_EQ(js.status, 200);
    // The response is marked gzip, yet its body is 4000 bytes, the file's size, so the client
    // hands back the decoded content.
    EXPECT_EQ(js.header("Content-Encoding"), "gzip");
    EXPECT_EQ(js.body.size(), 4000u);
    EXPECT_EQ(c.request("GET", "/web/notes.exe", "").status, 404); // off the allow-list
    // Traversal, whether written plainly or percent-encoded, and an unknown prefix all get 404.
    EXPECT_EQ(c.request("GET", "/web/../../etc/passwd", "").status, 404);
    EXPECT_EQ(c.request("GET", "/web/%2e%2e/x.js", "").status, 404);
    EXPECT_EQ(c.request("GET", "/cache/abc", "").status, 404);
}

TEST_F(HttpTest, UploadOverHttp)
{
    // Multipart parsing of what a browser sends, quotes and all.
    const std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a;b \\\"q\\\".txt\"\r\n"
        "Content-Type: text/plain\r\n\r\nhello\r\n--XyZ\r\nContent-Disposition: form-data; "
        "name=\"note\"\r\n\r\nnot a file\r\n--XyZ--\r\n";
    // The "note" part has no filename, so only the file part is returned. Its quoted filename
    // keeps the ';' and the escaped quotes.
    auto parts = platform::web::server::parseMultipart(body, "XyZ");
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 1u);
    EXPECT_EQ((*parts)[0].fileName, "a;b \"q\".txt");
    EXPECT_EQ((*parts)[0].data, "hello");
    // A body cut off after the first boundary line yields an empty result.
    EXPECT_FALSE(platform::web::server::parseMultipart("--XyZ\r\nbroken", "XyZ"));
    EXPECT_EQ(platform::web::server::multipartBoundary("multipart/form-data; boundary=\"a b\""),
              "a b");
    EXPECT_EQ(platform::web::server::multipartBoundary("text/plain"), "");

    auto d = HeadlessDriver::overHttp("127.0.0.1", server->port());
    d->open();
    // Names containing "../" or a backslash arrive as their last component. The 70000-byte file
    // shows that uploads may be larger than ordinary events.
    d->upload("HelloForm.upFiles", {{"../a.txt", "abc"}, {"b\\c.pdf", std::string(70000, 'z')}});
    EXPECT_EQ(d->lastStatus(), 200);
    EXPECT_EQ(d->text("HelloForm.lblHello"), "a.txt:3 c.pdf:70000 ");
}
