/*
 * Implements the conversions, number text formatting and parsing, and ordering of Variant values.
 * Each to* conversion switches on the stored kind: empty and null yield a zero value and numeric
 * kinds convert directly. Text is parsed with the locale-free parseInt64 and parseDouble helpers,
 * and kinds with no sensible reading go to cannotConvert, which always throws ConversionError.
 * Float-to-integer conversions share roundHalfEven, and compare decides for each pair of kinds
 * whether to order by integer, currency, floating point, bytes or text.
 */
#include "platform/db/Variant.h"

#include "platform/base/Text.h"
#include "platform/db/Error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace platform::db {

namespace {

[[noreturn]] void cannotConvert(const Variant& v, std::string_view to)
{
    // Text values are quoted in the message so an empty or blank text stays visible; other kinds
    // appear by their kind name.
    std::string text = v.kind() == VariantKind::Text ? "'" + v.asText() + "'"
                                                     : std::string(variantKindName(v.kind()));
    throw ConversionError(text + " is not a valid " + std::string(to) + " value");
}

std::int64_t roundHalfEven(double d, const Variant& v)
{
    // E.g. 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(d); // default rounding mode: to nearest, ties to even
    // The bounds are ±2^63: a rounded value at or above 2^63 cannot be held in int64 while -2^63
    // itself can, hence the uneven comparisons; NaN and infinities fail as well.
    if (!std::isfinite(r) || r >= 9.2233720368547758e18 || r < -9.2233720368547758e18)
        cannotConvert(v, "integer");
    return static_cast<std::int64_t>(r);
}

} // namespace

std::string_view variantKindName(VariantKind kind)
{
    switch (kind) {
    case VariantKind::Empty:
        return "Empty";
    case VariantKind::Null:
        return "Null";
    case VariantKind::Integer:
        return "Integer";
    case VariantKind::Float:
        return "Float";
    case VariantKind::Currency:
        return "Currency";
    case VariantKind::Text:
        return "Text";
    case VariantKind::Boolean:
        return "Boolean";
    case VariantKind::Blob:
        return "Blob";
    }
    // Reached only for a value outside the enumerators.
    return "Unknown";
}

std::string formatFloat(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buf[40];
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as "0.3"; %G drops
    // trailing zeros and switches to exponent form for very large or small magnitudes.
    std::snprintf(buf, sizeof buf, "%.15G", value); // %G is locale-free in the C library's "C"
    std::string s(buf);
    // Locale safety: snprintf honours LC_NUMERIC; normalise any decimal comma.
    std::replace(s.begin(), s.end(), ',', '.');
    // "1.5E+20" -> "1.5E20", "1E-05" -> "1E-5"
    auto e = s.find('E');
    // Trims the exponent: a '+' and leading zeros go, a '-' is kept and at least one digit
    // remains, so "1E-05" becomes "1E-5".
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e), exp = s.substr(e + 1);
        bool neg = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-'))
            exp.erase(0, 1);
        while (exp.size() > 1 && exp[0] == '0')
            exp.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + exp;
    }
    // A negative zero prints as "-0"; it is shown as plain zero.
    if (s == "-0")
        s = "0";
    return s;
}

bool parseInt64(std::string_view text, std::int64_t& out)
{
    text = trimAsciiSpace(text);
    // from_chars accepts a leading '-' but not '+', so a '+' is removed here; a text that is empty
    // after trimming is not a number.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed, so "12abc" fails; out-of-range input fails through the
    // error code.
    return ec == std::errc() && p == text.data() + text.size();
}

bool parseDouble(std::string_view text, double& out)
{
    text = trimAsciiSpace(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    auto [p, ec] =
        std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
    // Rejecting non-finite results keeps texts such as "inf" and "nan" from reading as numbers.
    return ec == std::errc() && p == text.data() + text.size() && std::isfinite(out);
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return iequals(a, b);
}

int compareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Lowered bytes compare as unsigned, so bytes above 127 sort after ASCII.
        const auto ca = static_cast<unsigned char>(lowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(lowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one string is a prefix of the other, the shorter sorts first: "ab" before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool Variant::isNumeric() const
{
    const auto k = kind();
    return k == VariantKind::Integer || k == VariantKind::Float || k == VariantKind::Currency;
}

std::string Variant::toString() const
{
    switch (kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
        return {};
    case VariantKind::Integer:
        return std::to_string(asInt64());
    case VariantKind::Float:
        return formatFloat(asDouble());
    case VariantKind::Currency:
        return asCurrency().toString();
    case VariantKind::Text:
        return asText();
    case VariantKind::Boolean:
        return asBool() ? "True" : "False";
    case VariantKind::Blob:
        return std::string(asBlob().begin(), asBlob().end());
    }
    return {};
}

std::int64_t Variant::toInt64() const
{
    switch (kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
        return 0;
    case VariantKind::Integer:
        return asInt64();
    case VariantKind::Float:
        return roundHalfEven(asDouble(), *this);
    // q is truncated toward zero and r keeps the sign of the scaled value, so the first test
    // handles positive values and the second negative ones: with r exactly half, q = 2 stays 2, q
    // = 3 becomes 4 and q = -3 becomes -4.
    case VariantKind::Currency: {
        // Half to even on the scaled value, like the float path.
        const std::int64_t v = asCurrency().scaled(), q = v / Currency::Scale,
                           r = v % Currency::Scale;
        const std::int64_t half = Currency::Scale / 2;
        if (r > half || (r == half && (q % 2 != 0)))
            return q + 1;
        if (r < -half || (r == -half && (q % 2 != 0)))
            return q - 1;
        return q;
    }
    case VariantKind::Text: {
        std::int64_t i;
        // Integer text is tried first so large whole numbers keep full precision; otherwise it is
        // read as a double and rounded, so "2.5" gives 2 and "1e3" gives 1000.
        if (parseInt64(asText(), i))
            return i;
        double d;
        if (parseDouble(asText(), d))
            return roundHalfEven(d, *this);
        // cannotConvert never returns, so control does not fall into the Boolean case.
        cannotConvert(*this, "integer");
    }
    case VariantKind::Boolean:
        return asBool() ? 1 : 0;
    case VariantKind::Blob:
        cannotConvert(*this, "integer");
    }
    return 0;
}

int Variant::toInt() const
{
    const std::int64_t v = toInt64();
    // The range check runs on the 64-bit result, so 3000000000 throws even though toInt64 accepts
    // it.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw ConversionError(toString() + " is not a valid integer value");
    return static_cast<int>(v);
}

double Variant::toDouble() const
{
    switch (kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
        return 0;
    case VariantKind::Integer:
        return static_cast<double>(asInt64());
    case VariantKind::Float:
        return asDouble();
    case VariantKind::Currency:
        return asCurrency().toDouble();
    case VariantKind::Text: {
        double d;
        // Decimals and exponents are accepted; "abc" or an empty text throws.
        if (parseDouble(asText(), d))
            return d;
        cannotConvert(*this, "floating point");
    }
    case VariantKind::Boolean:
        return asBool() ? 1 : 0;
    case VariantKind::Blob:
        cannotConvert(*this, "floating point");
    }
    return 0;
}

Currency Variant::toCurrency() const
{
    switch (kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
        return {};
    case VariantKind::Integer:
        return Currency::fromInt(asInt64());
    case VariantKind::Float:
        return Currency::fromDouble(asDouble());
    case VariantKind::Currency:
        return asCurrency();
    case VariantKind::Text: {
        if (auto c = Currency::parse(asText()))
            return *c;
        cannotConvert(*this, "currency");
    }
    case VariantKind::Boolean:
        return Currency::fromInt(asBool() ? 1 : 0);
    case VariantKind::Blob:
        cannotConvert(*this, "currency");
    }
    return {};
}

bool Variant::toBool() const
{
    switch (kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
        return false;
    case VariantKind::Integer:
        return asInt64() != 0;
    case VariantKind::Float:
        return asDouble() != 0;
    case VariantKind::Currency:
        return asCurrency().scaled() != 0;
    case VariantKind::Text: {
        // Text is trimmed before matching, so " TRUE " is true; other text is read as a number,
        // "0.0" being false and "2" true, and anything else such as "yes" throws.
        const std::string_view t = trimAsciiSpace(asText());
        if (equalsNoCase(t, "true"))
            return true;
        if (equalsNoCase(t, "false"))
            return false;
        double d;
        if (parseDouble(t, d))
            return d != 0;
        cannotConvert(*this, "Boolean");
    }
    case VariantKind::Boolean:
        return asBool();
    case VariantKind::Blob:
        cannotConvert(*this, "Boolean");
    }
    return false;
}

Blob Variant::toBlob() const
{
    switch (kind()) {
    case VariantKind::Blob:
        return asBlob();
    case VariantKind::Empty:
    case VariantKind::Null:
        return {};
    // Other kinds become the bytes of their toString text: Integer 42 gives '4','2' and Boolean
    // true gives "True".
    default: {
        const std::string s = toString();
        return Blob(s.begin(), s.end());
    }
    }
}

int Variant::compare(const Variant& a, const Variant& b, bool caseInsensitive)
{
    // Null and empty are equal to each other and sort before every other value.
    const bool an = a.isNullOrEmpty(), bn = b.isNullOrEmpty();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const auto ka = a.kind(), kb = b.kind();
    auto numeric = [](VariantKind k) {
        return k == VariantKind::Integer || k == VariantKind::Float || k == VariantKind::Currency ||
               k == VariantKind::Boolean;
    };
    auto cmp3 = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // Boolean counts as a number here (1 or 0), so true against Integer 1 compares equal.
    if (numeric(ka) || numeric(kb)) {
        const Variant* text = nullptr;
        if (ka == VariantKind::Text)
            text = &a;
        else if (kb == VariantKind::Text)
            text = &b;
        double probe;
        // Text that does not read as a number turns the whole comparison into a text one: Integer
        // 5 against "abc" compares "5" with "abc".
        if (text && !parseDouble(text->asText(), probe)) {
            // A number against text that is not one: compare as texts.
            const std::string sa = a.toString(), sb = b.toString();
            return caseInsensitive ? compareNoCase(sa, sb) : cmp3(sa, sb);
        }
        if (ka == VariantKind::Blob || kb == VariantKind::Blob)
            return cmp3(a.toString(), b.toString());
        if (ka == VariantKind::Currency && kb == VariantKind::Currency)
            return cmp3(a.asCurrency(), b.asCurrency());
        // Integer and Boolean pairs compare as int64, so values beyond 2^53 are not merged by a
        // round trip through double.
        if ((ka == VariantKind::Integer || ka == VariantKind::Boolean) &&
            (kb == VariantKind::Integer || kb == VariantKind::Boolean))
            return cmp3(a.toInt64(), b.toInt64());
        // The remaining mixes, including text that reads as a number, compare as doubles: "10"
        // against 9 gives 1.
        return cmp3(a.toDouble(), b.toDouble());
    }
    if (ka == VariantKind::Blob && kb == VariantKind::Blob)
        return cmp3(a.asBlob(), b.asBlob());
    // Two texts, or text against a blob, compare by their string forms.
    const std::string sa = a.toString(), sb = b.toString();
    if (caseInsensitive)
        return compareNoCase(sa, sb);
    const int c = sa.compare(sb);
    // std::string::compare may return any magnitude; it is folded to -1, 0 or 1 like the other
    // paths.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool Variant::operator==(const Variant& o) const
{
    return v_ == o.v_;
}

} // namespace platform::db
