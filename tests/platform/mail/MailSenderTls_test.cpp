// The encrypted paths against aiosmtpd (/usr/bin/python3 -m aiosmtpd's library) with a
// throwaway self-signed certificate: STARTTLS and implicit TLS, certificate checks, login.
#include "platform/mail/MailSender.h"

#include "support/TestEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::mail;
using ::testing::HasSubstr;

namespace {

// The Python SMTP server takes mode, certificate, key and output folder as arguments, and it
// accepts only one login and password pair. It picks a free loopback port by binding to port 0,
// prints "READY <port>" once listening, and runs until its stdin reaches end of file. Each message
// is written as n.tmp and renamed to n.eml, so a reader of .eml files never sees a half-written
// message, and n counts only finished ones.
const char* kServer = R"PY(
import os, socket, ssl, sys
from aiosmtpd.controller import Controller
import warnings
from aiosmtpd.smtp import AuthResult, LoginPassword
warnings.simplefilter("ignore")
mode, cert, key, outdir = sys.argv[1:5]

class Handler:
    async def handle_DATA(self, server, session, envelope):
        n = len([f for f in os.listdir(outdir) if f.endswith('.eml')])
        with open(os.path.join(outdir, '%d.tmp' % n), 'wb') as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(os.path.join(outdir, '%d.tmp' % n), os.path.join(outdir, '%d.eml' % n))
        return '250 OK'

def authenticate(server, session, envelope, mechanism, data):
    ok = (isinstance(data, LoginPassword) and data.login == b'archive@example.test'
          and data.password == b's3cret')
    return AuthResult(success=ok, handled=False)

ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)
s = socket.socket()
s.bind(('127.0.0.1', 0))
port = s.getsockname()[1]
s.close()
common = dict(hostname='127.0.0.1', port=port, authenticator=authenticate, auth_required=True)
if mode == 'starttls':
    c = Controller(Handler(), tls_context=ctx, require_starttls=True, auth_require_tls=True,
                   **common)
else:
    # aiosmtpd does not count implicit TLS as TLS for its login rule; the socket is TLS anyway.
    c = Controller(Handler(), ssl_context=ctx, auth_require_tls=False, **common)
c.start()
print('READY', port, flush=True)
sys.stdin.read()
c.stop()
)PY";

// One aiosmtpd process; it stops when its stdin closes.
class TlsServer {
public:
    // Script and certificate in dir's parent; received messages under dir/mode.
    TlsServer(const std::string& mode, const std::filesystem::path& dir) : out_(dir / mode)
    {
        // The child writes into out_ and into a log beside it, so the folder must exist before the
        // fork.
        std::filesystem::create_directories(out_);
        int toChild[2], fromChild[2];
        // toChild feeds the child's stdin, and closing it later stops the server; fromChild
        // carries the READY line. If a pipe cannot be made, pid_ stays -1 and port_ stays 0, which
        // SetUp reports as a server that did not start.
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        pid_ = ::fork();
        // In the child, the pipe ends become stdin and stdout, and the ends it does not use are
        // closed. _exit(127) runs only when execl fails.
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            // aiosmtpd's warnings and tracebacks go to a log beside the messages.
            int log = ::open((out_.string() + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log >= 0)
                ::dup2(log, 2);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            const auto base = dir.parent_path();
            std::string script = (base / "server.py").string(), cert = (base / "cert.pem").string(),
                        key = (base / "key.pem").string(), out = out_.string();
            ::execl("/usr/bin/python3", "python3", script.c_str(), mode.c_str(), cert.c_str(),
                    key.c_str(), out.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        // The write end stays open for the server's lifetime; the destructor's close is the
        // shutdown signal.
        stdin_ = toChild[1];
        FILE* f = ::fdopen(fromChild[0], "r");
        char line[128] = {};
        // This blocks until the server prints its READY line. If the child dies first, fgets sees
        // end of file and port_ stays 0.
        if (f && std::fgets(line, sizeof line, f))
            std::sscanf(line, "READY %d", &port_);
        if (f)
            std::fclose(f);
    }
    // Closing stdin lets the script's read return and stop the controller. The loop polls up to
    // 100 × 50 ms, about five seconds, for it to exit, and then kills and reaps it so no process
    // outlives the test.
    ~TlsServer()
    {
        if (stdin_ >= 0)
            ::close(stdin_);
        if (pid_ > 0) {
            int status = 0;
            for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
                ::usleep(50000);
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
    }
    int port() const { return port_; }
    // Opens 0.eml, 1.eml and so on in order, and stops at the first number that cannot be opened;
    // the result holds every finished message in arrival order.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (int i = 0;; ++i) {
            std::ifstream in(out_ / (std::to_string(i) + ".eml"), std::ios::binary);
            if (!in)
                return out;
            std::ostringstream s;
            s << in.rdbuf();
            out.push_back(s.str());
        }
    }

private:
    std::filesystem::path out_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

class MailSenderTls : public ::testing::Test {
protected:
    // Writes the script once per suite, plus a self-signed P-256 certificate whose subject and
    // subjectAltName are both 127.0.0.1. Each TlsServer finds them as the parent of its own run
    // folder. dir_ is created here and deleted in TearDownTestSuite, so the folder lives across
    // all tests.
    static void SetUpTestSuite()
    {
        dir_ = new testenv::TempDir("mailtls");
        std::ofstream(*dir_ / "server.py") << kServer;
        std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                          "-nodes -days 2 -subj /CN=127.0.0.1 "
                          "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                          (*dir_ / "key.pem").string() + " -out " + (*dir_ / "cert.pem").string() +
                          " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make a certificate";
    }
    static void TearDownTestSuite() { delete dir_; }

    // Fresh servers per test, so that each test sees only its own messages.
    void SetUp() override
    {
        // The counter gives each test a new run folder. The two servers of one test share it but
        // write into separate mode subfolders, so message numbering never carries over from an
        // earlier test.
        static int run = 0;
        ++run;
        startTls_ = std::make_unique<TlsServer>("starttls", dir_->path() / std::to_string(run));
        implicit_ = std::make_unique<TlsServer>("implicit", dir_->path() / std::to_string(run));
        ASSERT_GT(startTls_->port(), 0) << "aiosmtpd (STARTTLS) did not start";
        ASSERT_GT(implicit_->port(), 0) << "aiosmtpd (TLS) did not start";
    }

    // Builds settings the script accepts: the loopback address, the given server's port, the
    // requested TLS mode, the script's password, and the generated certificate as CA file so
    // verification can succeed.
    static SmtpServer server(const TlsServer& s, TlsMode mode)
    {
        SmtpServer out;
        out.host = "127.0.0.1";
        out.port = s.port();
        out.tls = mode;
        out.password = "s3cret";
        out.caFile = (*dir_ / "cert.pem").string();
        out.timeout = std::chrono::seconds(20);
        return out;
    }

    static MailMessage message(const std::string& subject)
    {
        MailMessage m;
        m.from = "archive@example.test";
        m.to = "clerk@example.test";
        m.subject = subject;
        m.body = "نص الرسالة";
        return m;
    }

    static testenv::TempDir* dir_;
    std::unique_ptr<TlsServer> startTls_;
    std::unique_ptr<TlsServer> implicit_;
};

testenv::TempDir* MailSenderTls::dir_ = nullptr;

} // namespace

TEST_F(MailSenderTls, SendsOverStartTlsAndImplicitTlsWithLogin)
{
    // Each encrypted path must deliver exactly one message, and the subject found in each server's
    // folder shows which path carried it.
    SendResult a = MailSender(server(*startTls_, TlsMode::StartTls)).send(message("over STARTTLS"));
    EXPECT_TRUE(a.ok) << a.status;
    SendResult b = MailSender(server(*implicit_, TlsMode::Implicit)).send(message("over TLS"));
    EXPECT_TRUE(b.ok) << b.status;
    ASSERT_EQ(startTls_->messages().size(), 1u);
    EXPECT_THAT(startTls_->messages()[0], HasSubstr("Subject: over STARTTLS"));
    ASSERT_EQ(implicit_->messages().size(), 1u);
    EXPECT_THAT(implicit_->messages()[0], HasSubstr("Subject: over TLS"));
}

TEST_F(MailSenderTls, UntrustedCertificateOrWrongPasswordSendsNothing)
{
    SmtpServer untrusted = server(*startTls_, TlsMode::StartTls);
    untrusted.caFile.clear(); // self-signed: the system's CAs do not vouch for it
    SendResult r = MailSender(untrusted).send(message("untrusted"));
    EXPECT_FALSE(r.ok);
    // The status has to name the certificate problem, not just report a failure.
    EXPECT_THAT(r.status, HasSubstr("certificate"));

    SmtpServer wrongName = server(*implicit_, TlsMode::Implicit);
    wrongName.host = "localhost"; // the certificate names 127.0.0.1 only
    r = MailSender(wrongName).send(message("wrong name"));
    EXPECT_FALSE(r.ok) << r.status;

    SmtpServer wrongPassword = server(*startTls_, TlsMode::StartTls);
    wrongPassword.password = "guess";
    r = MailSender(wrongPassword).send(message("wrong password"));
    EXPECT_FALSE(r.ok);
    // 535 is the SMTP reply for failed authentication, so the server's reply code reaches the
    // status.
    EXPECT_THAT(r.status, HasSubstr("535"));

    // A server that demands STARTTLS refuses a plain session before any mail.
    r = MailSender(server(*startTls_, TlsMode::Plain)).send(message("plain"));
    EXPECT_FALSE(r.ok) << r.status;

    // None of the four failing setups, including the plain attempt, got a message stored on either
    // server.
    EXPECT_TRUE(startTls_->messages().empty());
    EXPECT_TRUE(implicit_->messages().empty());
}
