// Sends through an in-process SMTP sink on loopback and reads what arrived back with Python's
// e-mail parser (/usr/bin/python3), an independent decoder of headers, encodings and parts.
#include "platform/mail/MailSender.h"

#include "platform/mail/SmtpSink.h"
#include "support/TestEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>

using namespace platform::mail;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

const char* kInspector = R"PY(
import sys, email, email.policy, email.utils
raw = open(sys.argv[1], 'rb').read()
m = email.message_from_bytes(raw, policy=email.policy.default)
def out(key, value):
    if isinstance(value, str):
        value = value.encode('utf-8', 'surrogateescape')
    print(key + '\t' + (value or b'').hex())
for h in ('subject', 'from', 'to', 'cc', 'bcc', 'message-id', 'content-type'):
    out(h, str(m[h]) if m[h] is not None else '<none>')
out('from_name', m['from'].addresses[0].display_name)
out('from_addr', m['from'].addresses[0].addr_spec)
try:
    out('date', email.utils.parsedate_to_datetime(m['date']).isoformat())
except Exception as e:
    out('date', 'BAD ' + str(e))
body = m.get_body(('html', 'plain'))
out('body_type', body.get_content_type())
out('body', body.get_content().replace('\r\n', '\n'))
for a in m.iter_attachments():
    out('attachment_name', a.get_filename())
    out('attachment', a.get_content())
defects = [type(d).__name__ for part in m.walk() for d in part.defects]
defects += [type(d).__name__ for h in ('subject', 'from', 'to', 'cc') if m[h] is not None
            for d in m[h].defects]
out('defects', ','.join(defects))
)PY";

// Turns each pair of hex digits back into one byte, so "4869" gives "Hi". An odd trailing digit is
// ignored, and an empty hex text, printed for a None or empty value, gives an empty string.
std::string unhex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// What a mail reader sees in a received message: decoded headers, body and attachments.
std::map<std::string, std::vector<std::string>> inspect(const std::string& message)
{
    // The script and message go into a fresh temporary folder, which is removed when this function
    // returns.
    testenv::TempDir dir("mail");
    std::ofstream(dir / "script.py") << kInspector;
    std::ofstream(dir / "message.eml", std::ios::binary) << message;
    std::string cmd =
        "/usr/bin/python3 " + (dir / "script.py").string() + " " + (dir / "message.eml").string();
    std::map<std::string, std::vector<std::string>> fields;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return fields;
    // Each hex line must fit this 64 KiB buffer; the largest here, the 5000-byte attachment, takes
    // 10 000 hex digits.
    char line[1 << 16];
    while (std::fgets(line, sizeof line, p)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n')
            l.pop_back();
        auto tab = l.find('\t');
        // Values are collected per key in print order, so a repeated key such as attachment keeps
        // all of them. Lines without a tab are dropped.
        if (tab != std::string::npos)
            fields[l.substr(0, tab)].push_back(unhex(l.substr(tab + 1)));
    }
    // A failed popen returns an empty map earlier, which makes every field read "<missing>"; a
    // nonzero exit of the script fails the test here.
    EXPECT_EQ(::pclose(p), 0) << "the Python inspector failed";
    return fields;
}

std::string field(const std::map<std::string, std::vector<std::string>>& f, const std::string& k)
{
    auto it = f.find(k);
    // Only the first value of a key is returned; "<missing>" stands for no value, so an absent
    // field fails comparisons visibly.
    return it == f.end() || it->second.empty() ? "<missing>" : it->second.front();
}

SmtpServer sinkServer(const testmail::SmtpSink& sink)
{
    // Only host, port and timeout are set; every other field keeps SmtpServer's defaults.
    SmtpServer s;
    s.host = "127.0.0.1";
    s.port = sink.port();
    s.timeout = std::chrono::seconds(20);
    return s;
}

MailMessage plainMessage()
{
    MailMessage m;
    m.from = "archive@example.test";
    m.to = "clerk@example.test";
    m.subject = "Notice";
    m.body = "Hello";
    return m;
}

// Header lines of a message, unfolded, up to the blank line.
std::vector<std::string> headerLines(const std::string& data)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    // Splits on CRLF only. A line starting with a space or tab is appended to the previous one,
    // blank included, so "Subject: a\r\n b\r\n\r\n" gives one line, "Subject: a b". The 998-byte
    // checks therefore measure whole headers.
    while (pos < data.size()) {
        size_t eol = data.find("\r\n", pos);
        std::string line = data.substr(pos, eol - pos);
        // npos marks a last line without CRLF; it is still processed, and then the loop ends.
        pos = eol == std::string::npos ? data.size() : eol + 2;
        if (line.empty())
            break;
        if ((line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back() += line;
        else
            lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(MailSender, ArabicMessageReachesToCcAndBccWithBccKeptOutOfTheHeaders)
{
    testmail::SmtpSink sink({{}, true, false});
    SmtpServer server = sinkServer(sink);
    server.password = "s3cret كلمة";
    // The message combines the hard cases: a non-ASCII display name and password, a quoted name
    // containing a comma, empty entries, both ";" and "," separators, two Bcc recipients, and a
    // long Arabic subject with an emoji.
    MailMessage m;
    m.from = "مكتب الأرشيف <archive@example.test>";
    m.to = "clerk@example.test; \"Smith, John\" <john@example.test>";
    m.cc = " , manager@example.test ;";
    m.bcc = "audit@example.test;hidden@example.test";
    m.subject = "إشعار: تم تحويل الوثيقة رقم 15 إليك للمراجعة والاعتماد قبل نهاية الأسبوع 📄";
    m.body = "السلام عليكم،\nتم تحويل الوثيقة إليك.\r\nمع التحية\n";

    SendResult r = MailSender(server).send(m);
    ASSERT_TRUE(r.ok) << r.status;
    // The status counts envelope recipients: 2 To + 1 Cc + 2 Bcc = 5.
    EXPECT_THAT(r.status, HasSubstr("5 recipients"));

    auto received = sink.messages();
    ASSERT_EQ(received.size(), 1u);
    const auto& got = received.front();
    // The login sent to the server equals the sender's address, and the non-ASCII password arrives
    // unchanged.
    EXPECT_EQ(got.login, "archive@example.test");
    EXPECT_EQ(got.password, "s3cret كلمة");
    EXPECT_EQ(got.mailFrom, "archive@example.test");
    // The envelope lists every address in To, Cc, Bcc order, while the message text must hold
    // neither Bcc address.
    EXPECT_THAT(got.recipients,
                ElementsAre("clerk@example.test", "john@example.test", "manager@example.test",
                            "audit@example.test", "hidden@example.test"));
    EXPECT_THAT(got.data, Not(HasSubstr("audit@example.test")));
    EXPECT_THAT(got.data, Not(HasSubstr("hidden@example.test")));
    for (const std::string& h : headerLines(got.data)) {
        EXPECT_FALSE(h.rfind("Bcc:", 0) == 0) << h;
        // Even unfolded, no header exceeds 998 bytes, the line limit of the mail format.
        EXPECT_LE(h.size(), 998u) << h;
    }

    auto f = inspect(got.data);
    // Decoded again, the subject and sender name equal the originals. The empty Cc entries are
    // gone, separators become ", ", and the body's mixed LF and CRLF ends all read as LF.
    EXPECT_EQ(field(f, "subject"), m.subject);
    EXPECT_EQ(field(f, "from_name"), "مكتب الأرشيف");
    EXPECT_EQ(field(f, "from_addr"), "archive@example.test");
    EXPECT_EQ(field(f, "to"), "clerk@example.test, \"Smith, John\" <john@example.test>");
    EXPECT_EQ(field(f, "cc"), "manager@example.test");
    EXPECT_EQ(field(f, "bcc"), "<none>");
    EXPECT_EQ(field(f, "body_type"), "text/plain");
    EXPECT_EQ(field(f, "body"), "السلام عليكم،\nتم تحويل الوثيقة إليك.\nمع التحية\n");
    // Message-ID is 32 lowercase hex digits at the sender's domain, and Date carries a zero UTC
    // offset.
    EXPECT_THAT(field(f, "message-id"), ::testing::MatchesRegex("<[0-9a-f]{32}@example\\.test>"));
    EXPECT_THAT(field(f, "date"), HasSubstr("+00:00"));
    // An empty defects field means Python found nothing malformed in any part or address header.
    EXPECT_EQ(field(f, "defects"), "");
}

TEST(MailSender, BodyKeepsDotsLongLinesSpacesAndEqualsSigns)
{
    testmail::SmtpSink sink;
    MailMessage m = plainMessage();
    const std::string longLine(1000, 'x');
    std::string arabicLine;
    for (int i = 0; i < 300; ++i)
        arabicLine += "ع";
    // The body probes the encoding with a lone ".", lines starting with dots, trailing spaces, "="
    // signs, a tab, a 1000-byte ASCII line and 300 two-byte letters. All of it must arrive
    // unchanged, apart from one final newline added because the last line had none.
    m.body = ".\n..two dots\n.leading dot\nline with trailing spaces   \n= 3D =\ttab\n" + longLine +
             "\n" + arabicLine + "\nlast line without break";
    SendResult r = MailSender(sinkServer(sink)).send(m);
    ASSERT_TRUE(r.ok) << r.status;
    auto received = sink.messages();
    ASSERT_EQ(received.size(), 1u);
    // The lone "." line reached the server dot-stuffed, so it did not end the message early.
    EXPECT_THAT(received[0].wire, HasSubstr("\r\n..\r\n"));
    for (const std::string& h : headerLines(received[0].data))
        EXPECT_LE(h.size(), 998u);
    auto f = inspect(received[0].data);
    EXPECT_EQ(field(f, "body"), m.body + "\n");
    EXPECT_EQ(field(f, "defects"), "");
}

TEST(MailSender, ShortAndEmptyBodiesArrive)
{
    testmail::SmtpSink sink;
    // Each body is sent as its own message. On read-back, a lone CR and a CRLF both become LF, a
    // body without a final line end gains one, and the empty body stays empty.
    for (std::string body : {"", "b", "\n", "\r\n", "ab", "a\r"}) {
        MailMessage m = plainMessage();
        m.body = body;
        SendResult r = MailSender(sinkServer(sink)).send(m);
        ASSERT_TRUE(r.ok) << r.status;
        std::string expected = body;
        if (expected == "a\r")
            expected = "a\n";
        else if (expected == "\r\n")
            expected = "\n";
        else if (!expected.empty() && expected.back() != '\n')
            expected += "\n";
        // back() is the message just sent, since the sink keeps the earlier ones too.
        EXPECT_EQ(field(inspect(sink.messages().back().data), "body"), expected) << body;
    }
}

TEST(MailSender, HtmlBodyAndAttachmentWithArabicName)
{
    testmail::SmtpSink sink;
    testenv::TempDir dir("mail");
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += static_cast<char>(i * 7 % 256);
    // The name has Arabic letters and a space, and it must decode back exactly.
    const auto path = dir / "تقرير الشهر.pdf";
    std::ofstream(path, std::ios::binary) << content;

    MailMessage m = plainMessage();
    m.format = BodyFormat::Html;
    m.body = "<p dir=\"rtl\">مرحبا <b>بكم</b></p>";
    m.attachment = path.string();
    SendResult r = MailSender(sinkServer(sink)).send(m);
    ASSERT_TRUE(r.ok) << r.status;
    ASSERT_EQ(sink.messages().size(), 1u);
    auto f = inspect(sink.messages()[0].data);
    EXPECT_EQ(field(f, "body_type"), "text/html");
    EXPECT_EQ(field(f, "body"), m.body); // the CRLF before a boundary belongs to it
    EXPECT_EQ(field(f, "attachment_name"), "تقرير الشهر.pdf");
    EXPECT_EQ(field(f, "attachment"), content);
    EXPECT_EQ(field(f, "defects"), "");
}

TEST(MailSender, LineBreaksInSubjectOrAddressesNeverMakeHeaders)
{
    testmail::SmtpSink sink;
    MailSender sender(sinkServer(sink));

    MailMessage m = plainMessage();
    // Each CRLF and each lone LF becomes one space, so the would-be headers stay inside the
    // Subject value and add no recipient.
    m.subject = "Hello\r\nBcc: evil@example.test\nX-Injected: yes";
    SendResult r = sender.send(m);
    ASSERT_TRUE(r.ok) << r.status;
    ASSERT_EQ(sink.messages().size(), 1u);
    const auto got = sink.messages()[0];
    EXPECT_THAT(got.recipients, ElementsAre("clerk@example.test"));
    for (const std::string& h : headerLines(got.data)) {
        EXPECT_FALSE(h.rfind("Bcc:", 0) == 0) << h;
        EXPECT_FALSE(h.rfind("X-Injected:", 0) == 0) << h;
    }
    EXPECT_EQ(field(inspect(got.data), "subject"), "Hello Bcc: evil@example.test X-Injected: yes");

    // In an address a line break is refused outright, and nothing is sent.
    for (auto set : {+[](MailMessage& x) { x.to = "clerk@example.test\r\nBcc: evil@example.test"; },
                     +[](MailMessage& x) { x.cc = "Boss\n <boss@example.test>"; },
                     +[](MailMessage& x) { x.from = "archive@example.test\r\nX-A: 1"; }}) {
        MailMessage bad = plainMessage();
        set(bad);
        SendResult refused = sender.send(bad);
        EXPECT_FALSE(refused.ok);
        EXPECT_THAT(refused.status, HasSubstr("line breaks"));
    }
    // The one session is the one opened by the subject test above; the refused messages never
    // opened a connection.
    EXPECT_EQ(sink.sessions().size(), 1u) << "refused messages must not reach the server";
}

TEST(MailSender, RefusedBeforeSendingWhenInputIsUnusable)
{
    testmail::SmtpSink sink;
    testenv::TempDir dir("mail");
    // Each case names the change, applies it through a plain function pointer, and gives text that
    // must appear in the status.
    struct Case {
        const char* what;
        void (*change)(MailMessage&, SmtpServer&);
        const char* status;
    };
    // A static local lets the captureless lambdas, which must convert to function pointers, reach
    // this run's path.
    static std::string missing;
    missing = (dir / "missing.pdf").string();
    const Case cases[] = {
        // A user without an address reaches the sender as the text "0".
        {"address 0", [](MailMessage& m, SmtpServer&) { m.to = "0"; }, "invalid e-mail address"},
        {"no recipient", [](MailMessage& m, SmtpServer&) { m.to = " ; , "; }, "no recipient"},
        {"bad cc", [](MailMessage& m, SmtpServer&) { m.cc = "ok@example.test, broken@"; },
         "invalid e-mail address"},
        {"bad bcc", [](MailMessage& m, SmtpServer&) { m.bcc = "two@@example.test"; },
         "invalid e-mail address"},
        {"non-ASCII address", [](MailMessage& m, SmtpServer&) { m.to = "أحمد@example.test"; },
         "invalid e-mail address"},
        {"no sender", [](MailMessage& m, SmtpServer&) { m.from = ""; }, "sender"},
        {"two senders",
         [](MailMessage& m, SmtpServer&) { m.from = "a@example.test;b@example.test"; }, "sender"},
        {"missing attachment", [](MailMessage& m, SmtpServer&) { m.attachment = missing; },
         "attachment"},
        {"no host", [](MailMessage&, SmtpServer& s) { s.host = ""; }, "host"},
        {"host with a path", [](MailMessage&, SmtpServer& s) { s.host = "evil.test/x?"; }, "host"},
        {"port 0", [](MailMessage&, SmtpServer& s) { s.port = 0; }, "port"},
    };
    // Every case starts from a valid message and server, so the status must point at the one field
    // that was changed.
    for (const Case& c : cases) {
        MailMessage m = plainMessage();
        SmtpServer s = sinkServer(sink);
        c.change(m, s);
        SendResult r = MailSender(s).send(m);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_THAT(r.status, HasSubstr(c.status)) << c.what;
    }
    // No case reached the network: the sink saw no session at all.
    EXPECT_THAT(sink.sessions(), IsEmpty());
}

TEST(MailSender, RefusedRecipientFailsTheSendAndNothingIsDelivered)
{
    // The sink refuses only the Cc address. The send still fails with the server's 550 reply even
    // though the To address was accepted, and no message is stored.
    testmail::SmtpSink sink({{"ghost@example.test"}, false, false});
    MailMessage m = plainMessage();
    m.cc = "ghost@example.test";
    SendResult r = MailSender(sinkServer(sink)).send(m);
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.status, HasSubstr("550"));
    EXPECT_THAT(sink.messages(), IsEmpty());
}

TEST(MailSender, DeadOrSilentServerGivesAnErrorWithinTheTimeout)
{
    // The sink in the inner block is destroyed at its end, so nothing listens on its port; the
    // second sink accepts connections but never answers.
    int closedPort;
    {
        testmail::SmtpSink gone;
        closedPort = gone.port();
    }
    testmail::SmtpSink silent({{}, false, true});
    for (int port : {closedPort, silent.port()}) {
        SmtpServer s;
        s.host = "127.0.0.1";
        s.port = port;
        s.connectTimeout = std::chrono::milliseconds(500);
        s.timeout = std::chrono::milliseconds(1000);
        auto start = std::chrono::steady_clock::now();
        SendResult r = MailSender(s).send(plainMessage());
        EXPECT_FALSE(r.ok);
        // The status names the host and port, so a user can tell which server failed.
        EXPECT_THAT(r.status, HasSubstr("127.0.0.1:" + std::to_string(port)));
        // A bound, not a speed measure: without the timeout the call never returns.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
}

TEST(MailSender, EncryptionFollowsThePortAndIsNeverSkippedWhenRequired)
{
    // 587 selects STARTTLS and 465 implicit TLS; each other port tested here gives plain SMTP.
    EXPECT_EQ(MailSender::tlsForPort(587), TlsMode::StartTls);
    EXPECT_EQ(MailSender::tlsForPort(465), TlsMode::Implicit);
    EXPECT_EQ(MailSender::tlsForPort(25), TlsMode::Plain);
    EXPECT_EQ(MailSender::tlsForPort(2525), TlsMode::Plain);

    // The sink offers no STARTTLS: a required one fails before the password leaves.
    testmail::SmtpSink sink({{}, true, false});
    for (TlsMode mode : {TlsMode::StartTls, TlsMode::Implicit}) {
        SmtpServer s = sinkServer(sink);
        s.tls = mode;
        s.password = "s3cret";
        s.timeout = std::chrono::seconds(5);
        SendResult r = MailSender(s).send(plainMessage());
        EXPECT_FALSE(r.ok) << r.status;
    }
    EXPECT_THAT(sink.messages(), IsEmpty());
    // No session recorded a password or a sender, so the exchange stopped before login and before
    // MAIL FROM.
    for (const auto& session : sink.sessions()) {
        EXPECT_EQ(session.password, "");
        EXPECT_EQ(session.mailFrom, "");
    }
}
