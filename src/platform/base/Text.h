#pragma once
// Small text helpers every layer shares, byte-wise and locale-free: ASCII letter case and
// blanks, UTF-8 encoding.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-blind equality of names (ASCII letters only; other bytes, UTF-8 included, compare as
// they are): field, control, key, header and setting names throughout the program.
inline bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// Space, tab, CR, LF, VT or FF.
inline bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

inline std::string_view trimAsciiSpace(std::string_view s)
{
    while (!s.empty() && isAsciiSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isAsciiSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// An integer text without blanks: an optional sign, then decimal digits, or hexadecimal ones
// after "$" or "0x". Empty when it is none or its digits pass 64 bits; the range of the
// caller's type is the caller's to check.
struct IntegerText {
    bool negative = false;
    bool hex = false;
    unsigned long long magnitude = 0;
};

inline std::optional<IntegerText> parseIntegerText(std::string_view s)
{
    IntegerText r;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        r.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (!s.empty() && s.front() == '$') {
        r.hex = true;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        r.hex = true;
        s.remove_prefix(2);
    }
    if (s.empty())
        return std::nullopt;
    const unsigned base = r.hex ? 16 : 10;
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (r.hex && c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (r.hex && c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        if (r.magnitude > (~0ULL - d) / base)
            return std::nullopt;
        r.magnitude = r.magnitude * base + d;
    }
    return r;
}

// Appends the UTF-8 bytes of a code point below 0x110000 (surrogates are not checked).
inline void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace platform
