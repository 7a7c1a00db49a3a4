#pragma once
// A database value as the screens pass it around: empty (unassigned), null, integer, float,
// currency, text, Boolean or blob. Conversions follow variant rules, never the process locale.
#include "platform/db/Currency.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform::db {

using Blob = std::vector<std::uint8_t>;

enum class VariantKind : std::uint8_t {
    Empty,
    Null,
    Integer,
    Float,
    Currency,
    Text,
    Boolean,
    Blob
};

class Variant {
public:
    Variant() = default; // empty
    static Variant null()
    {
        Variant v;
        v.v_ = NullTag{};
        return v;
    }
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
        Variant(T v)
        : v_(static_cast<std::int64_t>(v))
    {
    }
    Variant(bool v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(Currency v) : v_(v) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(std::string_view v) : v_(std::string(v)) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(Blob v) : v_(std::move(v)) {}

    VariantKind kind() const { return static_cast<VariantKind>(v_.index()); }
    bool isEmpty() const { return kind() == VariantKind::Empty; }
    bool isNull() const { return kind() == VariantKind::Null; }
    bool isNullOrEmpty() const { return isEmpty() || isNull(); }
    bool isNumeric() const; // Integer, Float or Currency

    // Empty and null give "", false, 0. Text that is not a number (or not a Boolean) throws
    // ConversionError. Float to integer rounds half to even, as variants do; Boolean is 1 or 0.
    std::string toString() const;
    std::int64_t toInt64() const;
    int toInt() const; // throws ConversionError outside 32 bits
    double toDouble() const;
    Currency toCurrency() const;
    bool toBool() const; // "True"/"False" (any case) or a number (non-zero is true)
    Blob toBlob() const;

    // The stored alternative; precondition: kind() matches.
    std::int64_t asInt64() const { return std::get<std::int64_t>(v_); }
    double asDouble() const { return std::get<double>(v_); }
    Currency asCurrency() const { return std::get<Currency>(v_); }
    const std::string& asText() const { return std::get<std::string>(v_); }
    bool asBool() const { return std::get<bool>(v_); }
    const Blob& asBlob() const { return std::get<Blob>(v_); }

    // Ordering for sorting and locating: empty and null first, numbers (and Booleans, and text
    // that reads as a number when compared with a number) by value, text byte-wise or ignoring
    // ASCII case, blobs byte-wise.
    static int compare(const Variant& a, const Variant& b, bool caseInsensitive = false);
    // Same kind and same value (1 and 1.0 differ); for tests and change detection.
    bool operator==(const Variant& o) const;

private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    std::variant<std::monostate, NullTag, std::int64_t, double, Currency, std::string, bool, Blob>
        v_;
};

std::string_view variantKindName(VariantKind kind);

// Number text in the C locale: integers plainly, floats with up to 15 significant digits and no
// trailing zeros ("0.3", "42", "1.5E20").
std::string formatFloat(double value);
// Trimmed text to number; nullopt when it is not one. Accepts a sign, decimals and an exponent.
bool parseInt64(std::string_view text, std::int64_t& out);
bool parseDouble(std::string_view text, double& out);
// ASCII case-insensitive comparison of names (identifiers, field names).
bool equalsNoCase(std::string_view a, std::string_view b);
int compareNoCase(std::string_view a, std::string_view b);

} // namespace platform::db
