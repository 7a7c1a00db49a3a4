// Account passwords: hashed with a salt, verified exactly, the older encoding recognised once,
// and empty values never matching.
#include "library/LibUtils.h"
#include "security/PasswordHash.h"
#include "security/TSecLogin.h"

#include <gtest/gtest.h>

TEST(PasswordHash, HashesAreSaltedAndVerifyExactly)
{
    const std::string a = HashPassword("Secret-1 كلمة");
    const std::string b = HashPassword("Secret-1 كلمة");
    EXPECT_TRUE(IsPasswordHash(a));
    EXPECT_EQ(a.rfind("$argon2id$", 0), 0u);
    EXPECT_NE(a, b); // a new salt each time
    EXPECT_EQ(CheckPassword(a, "Secret-1 كلمة"), TPasswordMatch::Match);
    EXPECT_EQ(CheckPassword(b, "Secret-1 كلمة"), TPasswordMatch::Match);
    EXPECT_EQ(CheckPassword(a, "secret-1 كلمة"), TPasswordMatch::NoMatch); // case counts
    EXPECT_EQ(CheckPassword(a, "Secret-1"), TPasswordMatch::NoMatch);
}

TEST(PasswordHash, LegacyEncodingMatchesAsLegacy)
{
    const std::string old = LetterPairEncode("846;@end");
    EXPECT_FALSE(IsPasswordHash(old));
    EXPECT_EQ(CheckPassword(old, "846;@end"), TPasswordMatch::LegacyMatch);
    EXPECT_EQ(CheckPassword(old, "846;@En"), TPasswordMatch::NoMatch);
}

TEST(PasswordHash, EmptyValuesNeverMatch)
{
    EXPECT_EQ(CheckPassword("", ""), TPasswordMatch::NoMatch);
    EXPECT_EQ(CheckPassword("", "x"), TPasswordMatch::NoMatch);
    EXPECT_EQ(CheckPassword(HashPassword("x"), ""), TPasswordMatch::NoMatch);
}

TEST(PasswordHash, SqlTokenCheckStillAnswersAsBefore)
{
    EXPECT_TRUE(IsSQLSafeText("Ahmed"));
    for (const char* s : {"legend", "a;b", "x@y", "Drop", "systems"})
        EXPECT_FALSE(IsSQLSafeText(s)) << s;
}
