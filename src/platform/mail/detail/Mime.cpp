/*
 * Builds the pieces of an RFC 5322 / MIME message for the sender. It splits and checks address
 * lists, escapes or encodes display names and attachment names, and folds RFC 2047 encoded words
 * to the header line limit. It also encodes bodies as quoted-printable and attachments as base64
 * lines, and makes dates and message ids. The public functions share the unnamed-namespace
 * helpers: trim, the character-class tests, a base64 encoder and the encoded-word folder. Only
 * newMessageId keeps state, a random generator per thread; every other function depends on its
 * arguments alone.
 */
#include "platform/mail/detail/Mime.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <random>

namespace platform::mail::detail {

namespace {

// The standard RFC 4648 base64 alphabet, and uppercase hex digits as quoted-printable and
// percent-encoding use.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHex[] = "0123456789ABCDEF";

// Strips only spaces and tabs; an all-blank input gives an empty view.
std::string_view trim(std::string_view s)
{
    const char* ws = " \t";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

bool isControl(unsigned char c)
{
    // C0 controls and DEL only; bytes of 0x80 and above pass, so UTF-8 text is kept.
    return c < 0x20 || c == 0x7f;
}

bool isPrintableAscii(std::string_view s)
{
    // Tab and every byte of 0x80 and above count as non-printable here.
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

// RFC 5322 atext, the characters a local part may hold unquoted.
bool isAtext(unsigned char c)
{
    // The c < 0x80 test keeps locale-dependent letters above ASCII out of the unquoted set.
    if (std::isalnum(c) && c < 0x80)
        return true;
    return std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

bool validDotAtom(std::string_view s, bool domain)
{
    if (s.empty() || s.front() == '.' || s.back() == '.' || s.find("..") != std::string_view::npos)
        return false;
    for (unsigned char c : s) {
        if (c == '.')
            continue;
        // Domain labels may hold only ASCII letters, digits and hyphens; a local part may hold any
        // atext character.
        if (domain ? !((std::isalnum(c) && c < 0x80) || c == '-') : !isAtext(c))
            return false;
    }
    return true;
}

bool validAddress(std::string_view a)
{
    auto at = a.rfind('@');
    // 64 is the longest local part and 254 the longest address. "@x.org", "a@" and any address
    // without '@' fail.
    if (at == std::string_view::npos || at == 0 || at + 1 == a.size() || at > 64 || a.size() > 254)
        return false;
    return validDotAtom(a.substr(0, at), false) && validDotAtom(a.substr(at + 1), true);
}

std::string base64(std::string_view data)
{
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    // Encodes full 3-byte groups. A tail of one or two bytes is padded below, e.g. "Ma" becomes
    // "TWE=".
    for (; i + 2 < data.size(); i += 3) {
        uint32_t n = (uint8_t(data[i]) << 16) | (uint8_t(data[i + 1]) << 8) | uint8_t(data[i + 2]);
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += kBase64[(n >> 6) & 63];
        out += kBase64[n & 63];
    }
    if (i < data.size()) {
        uint32_t n = uint8_t(data[i]) << 16;
        if (i + 1 < data.size())
            n |= uint8_t(data[i + 1]) << 8;
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += i + 1 < data.size() ? kBase64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Encoded words for `text`, the first fitting in `firstRoom` characters, the others in a
// continuation line (a leading space, 78 characters at most); joined by CRLF SP.
std::string foldedWords(std::string_view text, size_t firstRoom)
{
    // "=?UTF-8?B?" is 10 characters and "?=" is 2.
    constexpr size_t overhead = 12; // "=?UTF-8?B?" + "?="
    std::string out;
    size_t room = firstRoom;
    size_t pos = 0;
    while (pos < text.size()) {
        if (room > 75)
            room = 75; // RFC 2047 limit of one encoded word
        // Base64 turns each 3 bytes into 4 characters. With room 75 that is (75-12)/4*3 = 45
        // bytes, 60 characters, a 72-character word. Room of 16 or less still takes 3 bytes.
        size_t maxBytes = room > overhead + 4 ? (room - overhead) / 4 * 3 : 3;
        size_t n = std::min(maxBytes, text.size() - pos);
        // Never cut a UTF-8 sequence: each word must decode on its own.
        while (n > 0 && pos + n < text.size() && (uint8_t(text[pos + n]) & 0xC0) == 0x80)
            --n;
        // Happens when even the first character is wider than the room, e.g. a 4-byte character
        // with room for 3 bytes. That whole character is taken, so the loop always advances.
        if (n == 0)
            n = std::min<size_t>(4, text.size() - pos);
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?";
        out += base64(text.substr(pos, n));
        out += "?=";
        pos += n;
        // A continuation line has 77 characters after its leading space, and the clamp above cuts
        // that to 75.
        room = 77;
    }
    return out;
}

bool needsQuoting(std::string_view phrase)
{
    for (unsigned char c : phrase)
        if (!isAtext(c) && c != ' ')
            return true;
    return false;
}

} // namespace

std::vector<std::string> splitAddressList(std::string_view list)
{
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    bool angle = false;
    auto flush = [&] {
        std::string_view t = trim(current);
        if (!t.empty())
            out.emplace_back(t);
        current.clear();
    };
    for (size_t i = 0; i < list.size(); ++i) {
        char c = list[i];
        // Inside quotes a backslash and the next character are copied together, so \" does not end
        // the quoted part.
        if (quoted && c == '\\' && i + 1 < list.size()) {
            current += c;
            current += list[++i];
            continue;
        }
        if (c == '"' && !angle)
            quoted = !quoted;
        else if (c == '<' && !quoted)
            angle = true;
        else if (c == '>' && !quoted)
            angle = false;
        else if ((c == ',' || c == ';') && !quoted && !angle) {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return out;
}

std::optional<Address> parseAddress(std::string_view entry, std::string& error)
{
    std::string_view text = trim(entry);
    // Rejected before any other parsing, so a CR or LF can never reach a header through an
    // address.
    for (unsigned char c : text) {
        if (isControl(c)) {
            error = "line breaks and control characters are not allowed in an address";
            return std::nullopt;
        }
    }
    Address result;
    std::string_view addr = text;
    // The last '<' splits name from address; the text must then end with '>'.
    if (auto open = text.rfind('<'); open != std::string_view::npos) {
        if (text.back() != '>') {
            error = "invalid e-mail address \"" + std::string(text) + "\"";
            return std::nullopt;
        }
        addr = trim(text.substr(open + 1, text.size() - open - 2));
        std::string_view name = trim(text.substr(0, open));
        // For a quoted name the quotes are removed and each backslash escape keeps only the
        // escaped character.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            name = name.substr(1, name.size() - 2);
            for (size_t i = 0; i < name.size(); ++i) {
                if (name[i] == '\\' && i + 1 < name.size())
                    ++i;
                result.displayName += name[i];
            }
        } else {
            result.displayName = std::string(name);
        }
    }
    if (!validAddress(addr)) {
        error = "invalid e-mail address \"" + std::string(text) + "\"";
        return std::nullopt;
    }
    result.address = std::string(addr);
    return result;
}

std::string formatAddress(const Address& address)
{
    if (address.displayName.empty())
        return address.address;
    // The name is cleaned first, so CR or LF in a stored display name cannot split the header.
    std::string name = sanitizeHeaderText(address.displayName);
    std::string phrase;
    // Three forms: non-ASCII gives encoded words, ASCII with specials is quoted with backslash
    // escapes, plain atext and spaces go as they are.
    if (!isPrintableAscii(name)) {
        phrase = encodeWords(name);
    } else if (needsQuoting(name)) {
        phrase = "\"";
        for (char c : name) {
            if (c == '"' || c == '\\')
                phrase += '\\';
            phrase += c;
        }
        phrase += '"';
    } else {
        phrase = name;
    }
    return phrase + " <" + address.address + ">";
}

std::string sanitizeHeaderText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c == '\r' || c == '\n') {
            // A CRLF pair becomes one space, as does a lone CR or LF; bytes of 0x80 and above are
            // kept.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += ' ';
        } else if (c == '\t') {
            out += ' ';
        } else if (!isControl(c)) {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string encodedHeader(std::string_view name, std::string_view value)
{
    std::string clean = sanitizeHeaderText(value);
    std::string out(name);
    out += ": ";
    // "Subject: Hi" goes out as it is. A non-ASCII value, or an ASCII one too long for one line,
    // is encoded with 78 - 9 = 69 characters of room after "Subject: ".
    if (isPrintableAscii(clean) && out.size() + clean.size() <= 78)
        return out + clean;
    return out + foldedWords(clean, 78 - out.size());
}

std::string encodeWords(std::string_view text)
{
    // Without a header name in front, the first word gets the full 75-character room.
    return foldedWords(text, 75);
}

std::string quotedPrintable(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 3 / 2);
    size_t lineLen = 0;
    // A token never straddles a soft break ("=\r\n"), so an "=XX" escape is never split and lines
    // stay within 76 characters.
    auto put = [&](std::string_view token) {
        if (lineLen + token.size() > 75) {
            out += "=\r\n";
            lineLen = 0;
        }
        out += token;
        lineLen += token.size();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c == '\r' || c == '\n') {
            // CRLF, a lone CR and a lone LF each become one CRLF and start a new line count.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
            lineLen = 0;
            continue;
        }
        bool lineEnd = i + 1 == text.size() || text[i + 1] == '\r' || text[i + 1] == '\n';
        // A space or tab at the end of a line or of the text is escaped (=20, =09), so it survives
        // transports that strip trailing blanks.
        if ((c == ' ' || c == '\t') && !lineEnd) {
            put(std::string_view(reinterpret_cast<const char*>(&text[i]), 1));
        } else if (c >= 33 && c <= 126 && c != '=') {
            put(std::string_view(reinterpret_cast<const char*>(&text[i]), 1));
        } else {
            // Every other byte, including '=', becomes =XX: '=' gives "=3D" and "é" (C3 A9) gives
            // "=C3=A9".
            char esc[3] = {'=', kHex[c >> 4], kHex[c & 15]};
            put(std::string_view(esc, 3));
        }
    }
    return out;
}

std::string base64Lines(std::string_view data)
{
    std::string encoded = base64(data);
    std::string out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    // Each line, the last included, ends in CRLF; empty data gives an empty string.
    for (size_t i = 0; i < encoded.size(); i += 76) {
        out.append(encoded, i, 76);
        out += "\r\n";
    }
    return out;
}

std::string rfc5322Date(std::time_t when)
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    gmtime_r(&when, &t);
    char buf[64];
    // tm_wday counts from Sunday = 0 and tm_mon from January = 0, matching the two tables.
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[t.tm_wday],
                  t.tm_mday, months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string newMessageId(std::string_view domain)
{
    // Seeded once per thread from two random_device draws, so threads never share generator state.
    static thread_local std::mt19937_64 rng{std::random_device{}() ^
                                            (uint64_t(std::random_device{}()) << 32)};
    std::string id;
    for (int i = 0; i < 2; ++i) {
        uint64_t v = rng();
        // Two 64-bit draws give 32 lowercase hex digits, each draw written lowest nibble first.
        for (int b = 0; b < 16; ++b, v >>= 4)
            id += static_cast<char>(std::tolower(kHex[v & 15]));
    }
    std::string host(domain);
    // An empty or invalid domain, e.g. from a sender with an odd domain part, falls back to
    // "localhost".
    if (!validDotAtom(host, true))
        host = "localhost";
    return "<" + id + "@" + host + ">";
}

std::string attachmentDisposition(std::string_view fileName)
{
    std::string name = sanitizeHeaderText(fileName);
    // A name that is empty after cleaning is sent as "attachment".
    if (name.empty())
        name = "attachment";
    // Printable ASCII names are quoted with backslash escapes; other names are percent-encoded
    // UTF-8 bytes under RFC 2231, e.g. "ä.pdf" gives "%C3%A4.pdf".
    if (isPrintableAscii(name)) {
        std::string quoted;
        for (char c : name) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return "attachment; filename=\"" + quoted + "\"";
    }
    std::string encoded;
    for (unsigned char c : name) {
        if ((std::isalnum(c) && c < 0x80) ||
            std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return "attachment; filename*=UTF-8''" + encoded;
}

} // namespace platform::mail::detail
