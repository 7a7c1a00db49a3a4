#pragma once
// One e-mail as the application hands it over: addresses, subject and body in UTF-8.
#include <string>

namespace platform::mail {

enum class BodyFormat { Text, Html };

struct MailMessage {
    // "user@example.com" or "Display Name <user@example.com>"; also the login name at the
    // server when a password is given.
    std::string from;
    // Address lists: entries separated by "," or ";", blanks around them and empty entries
    // ignored. Blind copies go to the server only, never into the headers.
    std::string to;
    std::string cc;
    std::string bcc;
    std::string subject;
    std::string body;
    BodyFormat format = BodyFormat::Text;
    // Path of a file sent as an attachment under its own name; empty: none.
    std::string attachment;
};

} // namespace platform::mail
