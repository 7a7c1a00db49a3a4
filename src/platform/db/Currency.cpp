/*
 * Keeps a currency amount as a 64-bit count of scaled units, Scale per whole unit, with four
 * decimal places as parse and toString use them. Each way in (whole units, doubles, text) and each
 * sum and difference checks the 64-bit range and throws ConversionError, or for parse returns
 * nullopt, instead of wrapping. parse reads plain decimals exactly and falls back to strtod and
 * fromDouble only when an exponent follows the digits.
 */
#include "platform/db/Currency.h"

#include "platform/db/Error.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform::db {

namespace {

bool isSpace(char c)
{
    // ASCII whitespace only, so trimming does not depend on the locale.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

Currency Currency::fromInt(std::int64_t units)
{
    std::int64_t r;
    if (__builtin_mul_overflow(units, Scale, &r))
        throw ConversionError("currency value out of range");
    return fromScaled(r);
}

Currency Currency::fromDouble(double value)
{
    // std::round rounds halves away from zero; 2^63 itself is rejected because no int64 holds it,
    // while -2^63 is accepted, and NaN or infinity fails the isfinite test.
    const double scaled = std::round(value * Scale);
    if (!std::isfinite(scaled) || scaled >= 9.2233720368547758e18 ||
        scaled < -9.2233720368547758e18)
        throw ConversionError("currency value out of range");
    return fromScaled(static_cast<std::int64_t>(scaled));
}

std::optional<Currency> Currency::parse(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b]))
        ++b;
    while (e > b && isSpace(text[e - 1]))
        --e;
    text = text.substr(b, e - b);
    if (text.empty())
        return std::nullopt;

    // Exact decimal reading first, so "0.1" is 1000 scaled units, not a binary approximation.
    std::size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    // Kept in 128 bits so the check after each digit catches whole units beyond the int64 maximum
    // before they can wrap.
    unsigned __int128 units = 0;
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool digits = false, roundUp = false, exponent = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            units = units * 10 + static_cast<unsigned>(c - '0');
            if (units > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()))
                return std::nullopt;
        } else
            break;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size(); ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                break;
            digits = true;
            // The first four fraction digits are kept, the fifth decides rounding and later ones
            // are dropped: "1.23456" gives 12346 units, "1.23449" gives 12344.
            if (fracDigits < 4) {
                frac = frac * 10 + (c - '0');
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = c >= '5';
                ++fracDigits;
            }
        }
    }
    // "5." and ".5" are accepted, while "." alone, or any character other than e or E after the
    // number, gives nullopt.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
        exponent = true;
    else if (i != text.size() || !digits)
        return std::nullopt;

    if (exponent) {
        // The whole trimmed text goes to strtod, which must consume all of it.
        std::string s(text);
        char* end = nullptr;
        const double d = std::strtod(s.c_str(), &end);
        if (end != s.c_str() + s.size())
            return std::nullopt;
        try {
            return fromDouble(d);
        } catch (const ConversionError&) {
            return std::nullopt;
        }
    }
    // Pads to four digits: "1.5" gives frac 5000.
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    unsigned __int128 scaled =
        units * Scale + static_cast<unsigned __int128>(frac) + (roundUp ? 1 : 0);
    // A negative amount may reach one more unit, the magnitude of the int64 minimum, and the
    // negation through __int128 converts it without overflow.
    const unsigned __int128 limit =
        static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) +
        (negative ? 1 : 0);
    if (scaled > limit)
        return std::nullopt;
    const std::int64_t v = negative ? static_cast<std::int64_t>(-static_cast<__int128>(scaled))
                                    : static_cast<std::int64_t>(scaled);
    return fromScaled(v);
}

std::int64_t Currency::roundToInt() const
{
    // Division truncates toward zero, so halves round away from zero: 25000 gives q 2, r 5000 and
    // so 3, and -25000 gives -3.
    const std::int64_t q = v_ / Scale, r = v_ % Scale;
    if (r >= Scale / 2)
        return q + 1;
    if (r <= -Scale / 2)
        return q - 1;
    return q;
}

std::string Currency::toString() const
{
    const bool negative = v_ < 0;
    // Negated as unsigned so the int64 minimum still has a magnitude.
    const unsigned long long mag =
        negative ? 0ULL - static_cast<unsigned long long>(v_) : static_cast<unsigned long long>(v_);
    std::string out = negative ? "-" : "";
    out += std::to_string(mag / Scale);
    unsigned long long frac = mag % Scale;
    if (frac != 0) {
        std::string f = std::to_string(frac);
        // Padded to four digits, then trailing zeros trimmed: 12050 gives "1.205", 10000 gives "1"
        // and -500 gives "-0.05".
        f.insert(0, 4 - f.size(), '0');
        while (!f.empty() && f.back() == '0')
            f.pop_back();
        out += '.';
        out += f;
    }
    return out;
}

Currency Currency::operator+(Currency o) const
{
    std::int64_t r;
    // The compiler builtin reports overflow instead of wrapping, and the same holds for the
    // difference below.
    if (__builtin_add_overflow(v_, o.v_, &r))
        throw ConversionError("currency value out of range");
    return fromScaled(r);
}

Currency Currency::operator-(Currency o) const
{
    std::int64_t r;
    if (__builtin_sub_overflow(v_, o.v_, &r))
        throw ConversionError("currency value out of range");
    return fromScaled(r);
}

} // namespace platform::db
