// HTTPS: the server speaks TLS with the certificate and key it is given, marks its cookie
// Secure, and refuses to start with a missing file.
#include "RawHttp.h"
#include "WebFixture.h"

#include "platform/web/Label.h"
#include "platform/web/server/HttpServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdlib>

using namespace webtest;
using platform::web::server::HttpServer;
using platform::web::server::HttpServerOptions;

namespace {

// A form with a single label, so that /api/start over TLS has a main form to build.
class TlsForm : public Form {
public:
    explicit TlsForm(Session& s) : Form(s, "TlsForm") { new Label(this, "lblHello", "Hello"); }
};

// One request over TLS (no certificate check: the test's own self-signed one).
std::string httpsRequest(std::uint16_t port, const std::string& request)
{
    // No verification is set on this context, so the handshake accepts the test's self-signed
    // certificate.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()),
                                                         SSL_CTX_free);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If the connection fails the result is empty, which RawConnection::status reads as 0.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return {};
    }
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    std::string out;
    // Reads until SSL_read returns 0 or less, so the loop ends only when the server closes the
    // connection; the request therefore asks for "Connection: close".
    if (SSL_connect(ssl.get()) == 1 &&
        SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) > 0) {
        char buf[16384];
        int n;
        while ((n = SSL_read(ssl.get(), buf, sizeof buf)) > 0)
            out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

} // namespace

class HttpsTest : public WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        mainForm<TlsForm>();
        cert = keys.path() / "cert.pem";
        key = keys.path() / "key.pem";
        // Makes a one-day self-signed RSA-2048 certificate with an unencrypted key (-nodes), so
        // the server can load it without a passphrase. The paths are single-quoted for the shell.
        const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
                                "/CN=localhost -keyout '" + key.string() + "' -out '" +
                                cert.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make a test certificate";
    }
    HttpServerOptions options()
    {
        HttpServerOptions o;
        o.address = "127.0.0.1";
        o.port = 0;
        o.threads = 2;
        o.webRoot = keys.path();
        o.tlsCertificate = cert;
        o.tlsPrivateKey = key;
        return o;
    }
    testenv::TempDir keys{"qmtls"};
    std::filesystem::path cert, key;
};

TEST_F(HttpsTest, ServesOverTlsWithSecureCookies)
{
    HttpServer server(*app, options());
    server.start();
    EXPECT_TRUE(server.tls());
    auto res = httpsRequest(server.port(),
                            "POST /api/start HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
                            "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(RawConnection::status(res), 200) << res;
    const auto cookie = RawConnection::header(res, "Set-Cookie");
    // The cookie must carry Secure when the server runs TLS, and HttpOnly as well.
    EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    // Plain HTTP on the TLS port gets no answer of ours.
    RawConnection plain(server.port());
    plain.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
    // Status 0 means no parseable HTTP answer came within 3 seconds, or the connection ended
    // first.
    EXPECT_EQ(RawConnection::status(plain.response(std::chrono::seconds(3))), 0);
    server.stop();
    server.wait();
}

TEST_F(HttpsTest, MissingKeyStopsTheStart)
{
    auto o = options();
    // Only the key path is wrong. start must throw a runtime_error whose message names the missing
    // file.
    o.tlsPrivateKey = keys.path() / "missing.pem";
    HttpServer server(*app, o);
    try {
        server.start();
        FAIL() << "started without its key";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.pem"), std::string::npos) << e.what();
    }
}
