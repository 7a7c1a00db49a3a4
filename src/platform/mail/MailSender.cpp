/*
 * Checks the server settings and parses the sender and recipient lists, builds the complete
 * message text in memory with the detail MIME helpers, then hands it to a libcurl SMTP transfer
 * that pulls the text through readUpload. Every check runs before libcurl is touched, so a bad
 * address or an unreadable attachment fails without any network traffic. Each refusal or error
 * comes back as a SendResult made by failure(), not as an exception. The only state shared between
 * calls is the process-wide libcurl initialisation flag.
 */
#include "platform/mail/MailSender.h"

#include "platform/mail/detail/Mime.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::mail {

namespace {

using detail::Address;

// Every failure status starts with the same prefix, so a log line shows at once that nothing was
// sent.
SendResult failure(std::string why)
{
    return {false, "Mail not sent: " + std::move(why)};
}

// libcurl must be set up once per process before its first use from any thread.
void initCurlOnce()
{
    // A function-local static is initialised exactly once, even when several threads call send at
    // the same time, which gives the once-per-process setup libcurl needs.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

// Checks the character set and length only: names, IPv4 and IPv6 literals (bare or bracketed)
// pass. 253 is the longest DNS name.
bool validHost(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' ||
              c == ']'))
            return false;
    return true;
}

// The name this machine greets the server with; servers refuse some, so only a plain host
// name is used, else "localhost".
std::string greetingName()
{
    // The buffer starts zeroed and gethostname gets one byte less than its size, so the name stays
    // NUL-terminated even if it is cut short.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0 || !*buf)
        return "localhost";
    // Any other character, for example an underscore, makes the whole name fall back to
    // "localhost".
    for (const char* p = buf; *p; ++p)
        if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-'))
            return "localhost";
    return buf;
}

// Parses one address list; on a bad entry fills `error` and returns false.
bool parseList(const std::string& list, const char* field, std::vector<Address>& out,
               std::string& error)
{
    // Stops at the first bad entry; addresses parsed before it stay in `out`. An empty list adds
    // nothing and still succeeds.
    for (const std::string& entry : detail::splitAddressList(list)) {
        std::string why;
        auto a = detail::parseAddress(entry, why);
        if (!a) {
            // Produces, for example, "To: invalid e-mail address \"x\"", which failure() then
            // prefixes.
            error = std::string(field) + ": " + why;
            return false;
        }
        out.push_back(std::move(*a));
    }
    return true;
}

std::string joinAddresses(const std::vector<Address>& list)
{
    std::string out;
    for (const Address& a : list) {
        // A comma, then CRLF and a space, puts each further address on a folded continuation line,
        // so a long To or Cc header never grows into one overlong line.
        if (!out.empty())
            out += ",\r\n ";
        out += detail::formatAddress(a);
    }
    return out;
}

std::string boundary()
{
    std::random_device rd;
    std::ostringstream s;
    // Three random_device draws in hex are joined without separators to make the unique part of
    // the boundary.
    s << "=_qm_" << std::hex << rd() << rd() << rd();
    return s.str(); // "=_" never occurs in quoted-printable or base64 text
}

// A read cursor over the finished message text; `data` must outlive the transfer.
struct Upload {
    const std::string* data;
    size_t pos = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    // Copies at most size*count bytes per call. Once pos reaches the end it returns 0, which tells
    // libcurl the upload is complete. Example: a 10000-byte text with a 65536-byte buffer returns
    // 10000, then 0.
    size_t n = std::min(size * count, up->data->size() - up->pos);
    std::copy_n(up->data->data() + up->pos, n, buffer);
    up->pos += n;
    return n;
}

} // namespace

MailSender::MailSender(SmtpServer server) : server_(std::move(server)) {}

TlsMode MailSender::tlsForPort(int port)
{
    if (port == 587)
        return TlsMode::StartTls;
    if (port == 465)
        return TlsMode::Implicit;
    // Port 25 and every other port not listed above get no encryption.
    return TlsMode::Plain;
}

SendResult MailSender::send(const MailMessage& message) const
{
    const SmtpServer& s = server_;
    if (!validHost(s.host))
        return failure("invalid SMTP host \"" + detail::sanitizeHeaderText(s.host) + "\"");
    if (s.port < 1 || s.port > 65535)
        return failure("invalid SMTP port " + std::to_string(s.port));

    std::string error;
    std::vector<Address> from, to, cc, bcc;
    if (!parseList(message.from, "sender", from, error))
        return failure(error);
    // Parsing the sender as a list lets "a@x, b@y" be caught here; an empty sender yields zero
    // addresses and is rejected too.
    if (from.size() != 1)
        return failure("the sender must be one address");
    if (!parseList(message.to, "To", to, error) || !parseList(message.cc, "Cc", cc, error) ||
        !parseList(message.bcc, "Bcc", bcc, error))
        return failure(error);

    // One RCPT per distinct address, in the order To, Cc, Bcc.
    std::vector<std::string> recipients;
    std::set<std::string> seen;
    for (const auto* list : {&to, &cc, &bcc}) {
        for (const Address& a : *list) {
            std::string key = a.address;
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (seen.insert(key).second)
                recipients.push_back(a.address);
        }
    }
    // Reached when To, Cc and Bcc are all empty after parsing.
    if (recipients.empty())
        return failure("no recipient");

    std::string attachment;
    std::string attachmentName;
    if (!message.attachment.empty()) {
        std::ifstream in(message.attachment, std::ios::binary);
        if (!in)
            return failure("cannot read the attachment \"" + message.attachment + "\"");
        attachment.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Stopping at end of file is normal; only bad() marks a real read error.
        if (in.bad())
            return failure("cannot read the attachment \"" + message.attachment + "\"");
        // Only the last path component is given to the receiver as the file name.
        attachmentName = std::filesystem::path(message.attachment).filename().string();
    }

    // The message. Bcc appears in no header: its addresses only go to RCPT.
    const std::string& sender = from.front().address;
    std::string text;
    text += "Date: " + detail::rfc5322Date(std::time(nullptr)) + "\r\n";
    text += "From: " + detail::formatAddress(from.front()) + "\r\n";
    if (!to.empty())
        text += "To: " + joinAddresses(to) + "\r\n";
    if (!cc.empty())
        text += "Cc: " + joinAddresses(cc) + "\r\n";
    // With only Bcc recipients, an empty group stands in for the To header.
    if (to.empty() && cc.empty())
        text += "To: undisclosed-recipients:;\r\n";
    text += detail::encodedHeader("Subject", message.subject) + "\r\n";
    // The Message-ID domain is whatever follows the sender's last '@'. newMessageId replaces an
    // invalid one.
    text += "Message-ID: " + detail::newMessageId(sender.substr(sender.rfind('@') + 1)) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    const std::string bodyType =
        std::string("Content-Type: ") +
        (message.format == BodyFormat::Html ? "text/html" : "text/plain") +
        "; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n";
    std::string body = detail::quotedPrintable(message.body);
    // A non-empty body is made to end in CRLF, so the boundary line after it starts on a line of
    // its own. An empty body stays empty.
    if (!body.empty() && !(body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0))
        body += "\r\n";
    if (message.attachment.empty()) {
        text += bodyType + "\r\n" + body;
    } else {
        const std::string b = boundary();
        // Layout: a text part, then the file as base64 application/octet-stream, then the closing
        // delimiter with two trailing dashes.
        text += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n";
        text += "--" + b + "\r\n" + bodyType + "\r\n" + body;
        text += "--" + b + "\r\n";
        text += "Content-Type: application/octet-stream\r\n";
        text += "Content-Transfer-Encoding: base64\r\n";
        text +=
            "Content-Disposition: " + detail::attachmentDisposition(attachmentName) + "\r\n\r\n";
        text += detail::base64Lines(attachment);
        text += "--" + b + "--\r\n";
    }

    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl)
        return failure("cannot start the mail library");

    // ByPort is resolved here, so the code below only sees Plain, StartTls or Implicit.
    TlsMode tls = s.tls == TlsMode::ByPort ? tlsForPort(s.port) : s.tls;
    std::string host = s.host;
    // A bare IPv6 literal must be bracketed inside the URL: "::1" becomes "[::1]".
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    // libcurl sends the URL's path part as the name in EHLO or HELO, hence greetingName() there.
    std::string url = std::string(tls == TlsMode::Implicit ? "smtps://" : "smtp://") + host + ":" +
                      std::to_string(s.port) + "/" + greetingName();
    std::string mailFrom = "<" + sender + ">";
    curl_slist* rcpt = nullptr;
    for (const std::string& r : recipients)
        rcpt = curl_slist_append(rcpt, ("<" + r + ">").c_str());

    // The cursor points into `text`, which lives until after curl_easy_perform returns.
    Upload upload{&text};
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which matters when several threads send
    // at once.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(s.timeout.count()));
    // StartTls makes the send fail if the server does not offer STARTTLS. Implicit TLS comes from
    // the smtps scheme, so no upgrade is asked for here.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     tls == TlsMode::StartTls ? static_cast<long>(CURLUSESSL_ALL)
                                              : static_cast<long>(CURLUSESSL_NONE));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, s.verifyPeer ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, s.verifyPeer ? 2L : 0L);
    if (!s.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, s.caFile.c_str());
    // A login happens only when a password is set, and the user name is the sender's bare address.
    if (!s.password.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, sender.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, s.password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));

    CURLcode rc = curl_easy_perform(curl);
    long reply = 0;
    // The last server reply code must be read before cleanup frees the handle; it stays 0 if no
    // reply arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);

    // Builds a status such as "<libcurl error>: <detail> (server reply 550) [host:port]". The
    // reply code is added only for a 4xx or 5xx reply.
    if (rc != CURLE_OK) {
        std::string why = curl_easy_strerror(rc);
        if (*errbuf)
            why += std::string(": ") + errbuf;
        if (reply >= 400)
            why += " (server reply " + std::to_string(reply) + ")";
        return failure(why + " [" + s.host + ":" + std::to_string(s.port) + "]");
    }
    // For example "Sent to 3 recipients (250)", with the reply code left out when it is 0.
    return {true, "Sent to " + std::to_string(recipients.size()) +
                      (recipients.size() == 1 ? " recipient" : " recipients") +
                      (reply ? " (" + std::to_string(reply) + ")" : std::string())};
}

} // namespace platform::mail
