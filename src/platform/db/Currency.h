#pragma once
// Fixed-point money: a 64-bit integer scaled by 10^4, as the money columns and ids are stored.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::db {

class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromScaled(std::int64_t scaled)
    {
        Currency c;
        c.v_ = scaled;
        return c;
    }
    static Currency fromInt(std::int64_t units); // throws ConversionError on overflow
    // Rounded to four decimals, half away from zero; throws ConversionError when out of range.
    static Currency fromDouble(double value);
    // "12.5", "-0.0001", " 7 ", "1e3"; more than four decimals are rounded. Locale-free.
    static std::optional<Currency> parse(std::string_view text);

    constexpr std::int64_t scaled() const { return v_; }
    double toDouble() const { return static_cast<double>(v_) / Scale; }
    // Whole units, rounded half away from zero.
    std::int64_t roundToInt() const;
    bool isWhole() const { return v_ % Scale == 0; }
    // C locale, no trailing zeros: "12.5", "-0.0001", "3".
    std::string toString() const;

    Currency operator+(Currency o) const; // throw ConversionError on overflow
    Currency operator-(Currency o) const;
    Currency operator-() const { return fromScaled(-v_); }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    std::int64_t v_ = 0;
};

} // namespace platform::db
