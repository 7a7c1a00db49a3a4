#pragma once
// Sends e-mail over SMTP. A refused or failed send is an ordinary result with a status text
// for the log, never an exception.
#include "platform/mail/MailMessage.h"

#include <chrono>
#include <string>

namespace platform::mail {

enum class TlsMode {
    ByPort,   // 587: StartTls, 465: Implicit, any other port: Plain
    Plain,    // no encryption (local relays, tests)
    StartTls, // STARTTLS required; the send fails before any login if the server lacks it
    Implicit, // TLS from the first byte (smtps)
};

struct SmtpServer {
    std::string host;
    int port = 25;
    // Logs in as the sender's address with this password; empty: no login.
    std::string password;
    TlsMode tls = TlsMode::ByPort;
    bool verifyPeer = true; // check the server's certificate and name
    std::string caFile;     // extra CA bundle; empty: the system's
    // Bounds connecting and the whole conversation, so a dead server never holds a session.
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds timeout{60000};
};

struct SendResult {
    bool ok = false;
    std::string status; // English: "Sent to 3 recipients (250 ...)" or why it failed
};

class MailSender {
public:
    explicit MailSender(SmtpServer server);

    // The encryption a port gets under TlsMode::ByPort.
    static TlsMode tlsForPort(int port);

    SendResult send(const MailMessage& message) const;

private:
    SmtpServer server_;
};

} // namespace platform::mail
