/*
 * Checks that Currency stores an amount as a 64-bit integer scaled by 10000, which gives four
 * decimal places. It also checks that Currency parses and prints text the same way whatever the
 * process locale, rounds ties away from zero, and throws ConversionError on overflow. Each parse
 * case gives the input text and whether parsing should succeed. On success it also gives the
 * expected scaled integer and printed form.
 */
#include "platform/db/Currency.h"
#include "platform/db/Error.h"

#include <gtest/gtest.h>

#include <clocale>

using platform::db::ConversionError;
using platform::db::Currency;

namespace {

struct ParseCase {
    const char* text;
    bool ok;
    // The amount times 10000, so "12.5" is 125000 and "-0.0001" is -1.
    std::int64_t scaled;
    const char* printed;
};

TEST(Currency, ParsesAndPrintsWithoutTrailingZeros)
{
    const ParseCase cases[] = {
        {"0", true, 0, "0"},
        {"12.5", true, 125000, "12.5"},
        {"12.50", true, 125000, "12.5"},
        {"-0.0001", true, -1, "-0.0001"},
        {" 7 ", true, 70000, "7"},
        {"+3", true, 30000, "3"},
        {"12.34567", true, 123457, "12.3457"}, // rounded to four decimals
        {"-12.34565", true, -123457, "-12.3457"},
        {".5", true, 5000, "0.5"},
        {"1e3", true, 10000000, "1000"},
        {"922337203685477.5807", true, INT64_MAX, "922337203685477.5807"},
        {"922337203685477.5808", false, 0, ""},
        {"", false, 0, ""},
        {"abc", false, 0, ""},
        {"1,5", false, 0, ""}, // never the decimal comma of a locale
        {"1.2.3", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = Currency::parse(c.text);
        ASSERT_EQ(v.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(v->scaled(), c.scaled);
            EXPECT_EQ(v->toString(), c.printed);
        }
    }
}

TEST(Currency, PrintsInTheCLocaleWhateverTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // The checks run only when a comma-decimal locale is installed; otherwise the test passes with
    // nothing asserted, and the saved locale is restored either way.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(Currency::fromScaled(125000).toString(), "12.5");
        EXPECT_EQ(Currency::parse("12.5")->scaled(), 125000);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Currency, ArithmeticRoundingAndOverflow)
{
    EXPECT_EQ((Currency::fromInt(41) + Currency::fromInt(1)).toString(), "42");
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).toString(), "0.3");
    EXPECT_EQ(Currency::fromDouble(-2.5).roundToInt(), -3);
    EXPECT_EQ(Currency::fromDouble(2.4999).roundToInt(), 2);
    EXPECT_THROW(Currency::fromScaled(INT64_MAX) + Currency::fromScaled(1), ConversionError);
    EXPECT_THROW(Currency::fromDouble(1e300), ConversionError);
    // Scaling INT64_MAX / 100 by 10000 would exceed the int64 range.
    EXPECT_THROW(Currency::fromInt(INT64_MAX / 100), ConversionError);
}

} // namespace
