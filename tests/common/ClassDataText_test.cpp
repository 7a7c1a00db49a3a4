#include "common/ClassDataText.h"

#include <gtest/gtest.h>

TEST(ClassDataText, AnyValueReadsBackAsWritten)
{
    const std::vector<std::string> values = {"", "plain", "a;b", "a|b", "\\", "\\;", "x\\|y;|",
                                             "C:\\dir\\file", "نص;عربي|", " spaced "};
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        AppendClassData(text, std::to_string(i + 1), values[i]);
    const auto pieces = SplitClassData(text);
    ASSERT_EQ(pieces.size(), values.size()) << text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(pieces[i].fieldId, std::to_string(i + 1));
        EXPECT_EQ(pieces[i].value, values[i]) << text;
        EXPECT_TRUE(pieces[i].hasSeparator);
    }
}

TEST(ClassDataText, TextsWrittenBeforeEscapingReadAsBefore)
{
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    const Case cases[] = {
        {"3;Red|7;12/05/2019", {{"3", "Red"}, {"7", "12/05/2019"}}},
        {"|3;Blue||", {{"3", "Blue"}}},
        {"3;a;b", {{"3", "a"}}},          // the value ends at the next ";"
        {"4;C:\\dir", {{"4", "C:\\dir"}}}, // a backslash before a letter is kept
        {"  |5;", {{"5", ""}}},
    };
    for (const Case& c : cases) {
        const auto pieces = SplitClassData(c.text);
        ASSERT_EQ(pieces.size(), c.pairs.size()) << c.text;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].fieldId, c.pairs[i].first) << c.text;
            EXPECT_EQ(pieces[i].value, c.pairs[i].second) << c.text;
        }
    }
    const auto bad = SplitClassData("12");
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_FALSE(bad[0].hasSeparator);
}
