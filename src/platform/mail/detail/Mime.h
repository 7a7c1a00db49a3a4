#pragma once
// Building an RFC 5322 / MIME message: address lists, encoded words, body encodings.
// Separate from the sender so that the texts can be checked without a server.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::mail::detail {

struct Address {
    std::string displayName; // UTF-8, may be empty
    std::string address;     // "local@domain", ASCII
};

// Splits a list on "," and ";" outside quotes and angle brackets, trims each entry and drops
// empty ones.
std::vector<std::string> splitAddressList(std::string_view list);

// Parses "addr", "<addr>", "Name <addr>" or "\"Name\" <addr>". Returns nullopt and sets
// `error` for anything else, in particular for CR, LF or other control characters, which
// could start a header of their own.
std::optional<Address> parseAddress(std::string_view entry, std::string& error);

// The header form of an address; a non-ASCII display name becomes encoded words.
std::string formatAddress(const Address& address);

// A header value made safe: CR and LF become spaces, other control characters go.
std::string sanitizeHeaderText(std::string_view text);

// `name: value` folded to lines of at most 78 characters; the value is sent as it stands
// when it is printable ASCII and fits, otherwise as RFC 2047 UTF-8 "B" encoded words, split
// on character boundaries.
std::string encodedHeader(std::string_view name, std::string_view value);

// RFC 2047 encoded words for a phrase (display name), joined by folding whitespace.
std::string encodeWords(std::string_view text);

// Quoted-printable (RFC 2045) of a text whose line breaks, of any style, become CRLF.
std::string quotedPrintable(std::string_view text);

// Base64 in lines of 76 characters, each ended by CRLF.
std::string base64Lines(std::string_view data);

// RFC 5322 date in UTC: "Sat, 12 Dec 2026 08:13:55 +0000".
std::string rfc5322Date(std::time_t when);

// A fresh "<random@domain>".
std::string newMessageId(std::string_view domain);

// Content-Disposition value for an attachment file name (RFC 2231 for non-ASCII names).
std::string attachmentDisposition(std::string_view fileName);

} // namespace platform::mail::detail
