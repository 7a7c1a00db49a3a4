/*
 * Tests Variant's conversions between its kinds without a database. A table gives each value's
 * text, integer, float and Boolean readings, and attempt turns a ConversionError into "!" so that
 * accepted and refused conversions share one column. Further tests cover conversion to Currency,
 * the int range check, independence from LC_NUMERIC, ordering by compare and kind-aware equality.
 */
#include "platform/db/Error.h"
#include "platform/db/Variant.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace platform::db;

namespace {

// One line per value: its text, integer, float and Boolean readings ("!" = ConversionError).
struct Row {
    Variant value;
    const char* text;
    const char* integer;
    const char* real;
    const char* boolean;
};

// Only ConversionError is caught, so any other exception escapes and fails the test instead of
// matching a "!" column.
std::string attempt(auto fn)
{
    try {
        return fn();
    } catch (const ConversionError&) {
        return "!";
    }
}

TEST(Variant, ConversionsBetweenKinds)
{
    // Worked readings: 1.5e20 is above the int64 range of about 9.2e18, so its integer reading
    // fails. Currency::fromScaled(123450) reads as 12.345, which means four decimal places. Padded
    // text ' 17 ' keeps its blanks as text but reads as 17. "1,5" and "" are refused as numbers.
    // Boolean words are read regardless of letter case but are not numbers.
    const Row rows[] = {
        {Variant(), "", "0", "0", "False"},
        {Variant::null(), "", "0", "0", "False"},
        {Variant(42), "42", "42", "42", "True"},
        {Variant(-7), "-7", "-7", "-7", "True"},
        {Variant(0), "0", "0", "0", "False"},
        {Variant(2.5), "2.5", "2", "2.5", "True"}, // half to even
        {Variant(3.5), "3.5", "4", "3.5", "True"},
        {Variant(0.1 + 0.2), "0.3", "0", "0.3", "True"},
        {Variant(42.0), "42", "42", "42", "True"},
        {Variant(1.5e20), "1.5E20", "!", "1.5E20", "True"},
        {Variant(Currency::fromScaled(123450)), "12.345", "12", "12.345", "True"},
        {Variant(Currency::fromScaled(25000)), "2.5", "2", "2.5", "True"},
        {Variant(true), "True", "1", "1", "True"},
        {Variant(false), "False", "0", "0", "False"},
        {Variant("17"), "17", "17", "17", "True"},
        {Variant(" 17 "), " 17 ", "17", "17", "True"},
        {Variant("2.5"), "2.5", "2", "2.5", "True"},
        {Variant("-1e2"), "-1e2", "-100", "-100", "True"},
        {Variant("abc"), "abc", "!", "!", "!"},
        {Variant(""), "", "!", "!", "!"},
        {Variant("TRUE"), "TRUE", "!", "!", "True"},
        {Variant("false"), "false", "!", "!", "False"},
        {Variant("1,5"), "1,5", "!", "!", "!"},
        {Variant(Blob{'h', 'i'}), "hi", "!", "!", "!"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(variantKindName(r.value.kind())) + " " + r.text);
        EXPECT_EQ(r.value.toString(), r.text);
        EXPECT_EQ(attempt([&] { return std::to_string(r.value.toInt64()); }), r.integer);
        EXPECT_EQ(attempt([&] { return formatFloat(r.value.toDouble()); }), r.real);
        EXPECT_EQ(attempt([&] { return std::string(r.value.toBool() ? "True" : "False"); }),
                  r.boolean);
    }
}

TEST(Variant, CurrencyFromOtherKinds)
{
    // Currency keeps four decimals, so 12.34567 rounds to 12.3457; null becomes zero rather than
    // an error.
    EXPECT_EQ(Variant("12.34567").toCurrency().toString(), "12.3457");
    EXPECT_EQ(Variant(7).toCurrency().toString(), "7");
    EXPECT_EQ(Variant(0.1).toCurrency().toString(), "0.1");
    EXPECT_EQ(Variant(true).toCurrency().toString(), "1");
    EXPECT_EQ(Variant::null().toCurrency().scaled(), 0);
    EXPECT_THROW(Variant("x").toCurrency(), ConversionError);
}

TEST(Variant, IntRangeIsChecked)
{
    EXPECT_EQ(Variant(2147483647).toInt(), 2147483647);
    // 2^40 is 1099511627776, beyond the 32-bit int maximum accepted above.
    EXPECT_THROW(Variant(std::int64_t{1} << 40).toInt(), ConversionError);
}

TEST(Variant, ConversionsIgnoreTheProcessLocale)
{
    // The LC_NUMERIC name is copied before setlocale changes it and is restored at the end.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale unchanged, so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(Variant(2.5).toString(), "2.5");
    EXPECT_EQ(Variant("2.5").toDouble(), 2.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Variant, CompareOrdersNullsFirstAndNumbersByValue)
{
    EXPECT_LT(Variant::compare(Variant::null(), Variant(0)), 0);
    EXPECT_EQ(Variant::compare(Variant(), Variant::null()), 0);
    // compare treats 1 and 1.0 as equal and reads numeric text as a number when it is set against
    // a number, while == below still tells the kinds apart.
    EXPECT_EQ(Variant::compare(Variant(1), Variant(1.0)), 0);
    EXPECT_EQ(Variant::compare(Variant(5), Variant(Currency::fromInt(5))), 0);
    EXPECT_LT(Variant::compare(Variant(9), Variant(10)), 0);
    EXPECT_EQ(Variant::compare(Variant("10"), Variant(10)), 0);  // text that reads as a number
    EXPECT_LT(Variant::compare(Variant("10"), Variant("9")), 0); // texts compare as texts
    EXPECT_NE(Variant::compare(Variant("abc"), Variant("ABC")), 0);
    // With the third argument true, texts that differ only in letter case compare equal.
    EXPECT_EQ(Variant::compare(Variant("abc"), Variant("ABC"), true), 0);
    EXPECT_EQ(Variant::compare(Variant(true), Variant(1)), 0);
}

TEST(Variant, EqualityIsKindAware)
{
    EXPECT_EQ(Variant(1), Variant(1));
    EXPECT_FALSE(Variant(1) == Variant(1.0));
    EXPECT_FALSE(Variant() == Variant::null());
    EXPECT_EQ(Variant("a"), Variant(std::string("a")));
}

} // namespace
