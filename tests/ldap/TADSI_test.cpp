// The domain directory against the throwaway slapd (tests/support/services/slapd): reading a
// user with Arabic texts and groups, the authentication outcomes with credentials, the group
// test, the enumerations for the import, the settings read from the application ini, and the
// log lines of refused reads.
#include "common/SessionHarness.h"
#include "ldap/TADSI.h"
#include "library/LibUtils.h"
#include "platform/directory/DirectoryConfig.h"
#include "support/DirectoryTestEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

using directorytest::env;
using directorytest::testConfig;

const char* resultName(TADSIResult r)
{
    switch (r) {
    case TADSIResult::Ok:
        return "Ok";
    case TADSIResult::NotConfigured:
        return "NotConfigured";
    case TADSIResult::OtherDomain:
        return "OtherDomain";
    case TADSIResult::EmptyPassword:
        return "EmptyPassword";
    case TADSIResult::UnknownUser:
        return "UnknownUser";
    case TADSIResult::WrongPassword:
        return "WrongPassword";
    case TADSIResult::Disabled:
        return "Disabled";
    case TADSIResult::LockedOut:
        return "LockedOut";
    case TADSIResult::NotInGroup:
        return "NotInGroup";
    case TADSIResult::Failed:
        return "Failed";
    }
    return "?";
}

} // namespace

TEST(TADSI, GetUser2ReadsTheUserWithArabicTextsAndGroups)
{
    TADSI adsi(testConfig());
    adsi.FUserName = "ahmad@example.test";
    adsi.FPassword = "كلمة-سر";
    TADSIUserInfo u;
    ASSERT_TRUE(adsi.GetUser2("example.test", "ahmad", u)) << adsi.ErrorMsg;
    EXPECT_EQ(u.UID, "ahmad");
    EXPECT_EQ(u.UserName, "أحمد علي");
    EXPECT_EQ(u.Description, "محاسب أول");
    EXPECT_FALSE(u.Disabled);
    EXPECT_FALSE(u.LockedOut);
    EXPECT_TRUE(u.Groups == "Clerks,المحاسبة" || u.Groups == "المحاسبة,Clerks") << u.Groups;

    // Another user read on the same bind; an Arabic login name; the disabled state.
    ASSERT_TRUE(adsi.GetUser("", "سارة", u));
    EXPECT_EQ(u.UserName, "سارة محمود");
    EXPECT_EQ(u.Groups, "المحاسبة");
    ASSERT_TRUE(adsi.GetUser("EXAMPLE.TEST", "dora", u));
    EXPECT_TRUE(u.Disabled);

    // What reads nothing resets the record to its empty, disabled state.
    for (const auto& [domain, name] : std::vector<std::pair<std::string, std::string>>{
             {"example.test", "nobody"}, {"other.test", "alice"}, {"", ""}, {"", "*"}}) {
        EXPECT_FALSE(adsi.GetUser(domain, name, u)) << domain << "/" << name;
        EXPECT_EQ(u.UID, "");
        EXPECT_EQ(u.Groups, "");
        EXPECT_TRUE(u.Disabled);
        EXPECT_TRUE(u.LockedOut);
    }
}

TEST(TADSI, AuthenticateOutcomes)
{
    struct Case {
        std::string bindName, password, domain, user, group;
        bool ok;
        TADSIResult why;
    };
    const Case cases[] = {
        {"alice@example.test", "alice-pass", "example.test", "alice", "", true, TADSIResult::Ok},
        {"alice@example.test", "alice-pass", "example.test", "alice", "managers", true,
         TADSIResult::Ok},
        {"alice@example.test", "alice-pass", "example.test", "alice", "Accounts", false,
         TADSIResult::NotInGroup},
        {"ahmad@example.test", "كلمة-سر", "example.test", "ahmad", "المحاسبة", true,
         TADSIResult::Ok},
        {"سارة@example.test", "sara-pass", "example.test", "سارة", "", true, TADSIResult::Ok},
        {"alice@example.test", "wrong", "example.test", "alice", "", false,
         TADSIResult::WrongPassword},
        {"alice@example.test", "", "example.test", "alice", "", false, TADSIResult::EmptyPassword},
        {"ghost@example.test", "x", "example.test", "ghost", "", false, TADSIResult::UnknownUser},
        {"dora@example.test", "dora-pass", "example.test", "dora", "", false,
         TADSIResult::Disabled},
        {"alice@example.test", "alice-pass", "other.test", "alice", "", false,
         TADSIResult::OtherDomain},
        // Filter text in a name matches only itself.
        {"alice@example.test", "alice-pass", "example.test", "a*", "", false,
         TADSIResult::UnknownUser},
    };
    for (const Case& c : cases) {
        TADSI adsi(testConfig());
        adsi.FUserName = c.bindName;
        adsi.FPassword = c.password;
        EXPECT_EQ(adsi.Authenticate2(c.domain, c.user, c.group), c.ok)
            << c.bindName << " " << c.user << " " << c.group << ": " << adsi.ErrorMsg;
        EXPECT_STREQ(resultName(adsi.LastResult), resultName(c.why)) << c.bindName << " " << c.user;
    }

    // A locked-out account is refused like a disabled one.
    auto locked = testConfig();
    locked.locked = {"employeeType", "disabled", 0};
    locked.disabled = {};
    TADSI adsi(locked);
    EXPECT_FALSE(adsi.Authenticate("", "dora", ""));
    EXPECT_EQ(adsi.LastResult, TADSIResult::LockedOut);
    EXPECT_TRUE(adsi.Authenticate("", "bob", "")) << "without credentials the state counts";
}

TEST(TADSI, GroupMatch)
{
    struct Case {
        const char *group, *groups;
        bool match;
    };
    const Case cases[] = {
        {"Clerks", "users,clerks", true},
        {"Clerks", "CLERKS", true},
        {"Clerks", "clerkship", false},
        {"Clerks", "users,clerkship", false},
        {" clerks ", "Users,Clerks", true},
        {"", "users", false},
        {"Clerks", "", false},
        {"", "", false},
        {"المحاسبة", "Clerks,المحاسبة", true},
        {"a,b", "a,b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ADSIGroupMatch(c.group, c.groups), c.match) << c.group << " in " << c.groups;
}

TEST(TADSI, EnumeratesUsersGroupsAndMembers)
{
    TADSI adsi(testConfig());
    std::map<std::string, TADSIObject> users;
    ASSERT_TRUE(adsi.EnumerateContainer("example.test", TADSIClass::User,
                                        [&](const TADSIObject& o) { users[o.Name] = o; }));
    EXPECT_EQ(users.size(), 5u);
    EXPECT_EQ(users["ahmad"].FullName, "أحمد علي");
    EXPECT_EQ(users["ahmad"].Path, "uid=ahmad,ou=people,dc=example,dc=test");
    EXPECT_TRUE(users["dora"].Disabled);
    EXPECT_EQ(users["سارة"].Groups, "المحاسبة");

    std::vector<std::string> groups;
    ASSERT_TRUE(adsi.EnumerateContainer("", TADSIClass::Group, [&](const TADSIObject& o) {
        EXPECT_EQ(o.Class, TADSIClass::Group);
        groups.push_back(o.Name);
    }));
    EXPECT_THAT(groups, UnorderedElementsAre("Clerks", "Managers", "المحاسبة"));

    std::vector<std::string> members;
    ASSERT_TRUE(adsi.EnumerateMembers("", "Managers", [&](const TADSIObject& o) {
        members.push_back(o.Name + (o.Class == TADSIClass::Group ? " (group)" : ""));
    }));
    EXPECT_THAT(members, ElementsAre("alice", "Clerks (group)"));

    // Refused credentials, another domain, an unknown group or a dead server: nothing listed.
    int calls = 0;
    const auto count = [&](const TADSIObject&) { ++calls; };
    TADSI refused(testConfig());
    refused.FUserName = "alice";
    refused.FPassword = "wrong";
    EXPECT_FALSE(refused.EnumerateContainer("", TADSIClass::User, count));
    EXPECT_EQ(refused.LastResult, TADSIResult::WrongPassword);
    EXPECT_FALSE(adsi.EnumerateContainer("other.test", TADSIClass::User, count));
    EXPECT_FALSE(adsi.EnumerateMembers("", "NoSuchGroup", count));
    auto dead = testConfig();
    dead.url = directorytest::DeadPort(false).url();
    dead.timeout = std::chrono::milliseconds(500);
    TADSI unreachable(dead);
    EXPECT_FALSE(unreachable.EnumerateContainer("", TADSIClass::Group, count));
    EXPECT_EQ(unreachable.LastResult, TADSIResult::Failed);
    EXPECT_EQ(calls, 0);
}

TEST(TADSI, SettingsComeFromTheApplicationIni)
{
    sessiontest::SessionHarness h;
    h.run([] {
        EXPECT_FALSE(TADSI().Configured()) << "no [Directory] URL: no domain";
        WriteIniValue("Directory", "URL", env("QM_TEST_LDAP_URL"));
        WriteIniValue("Directory", "BaseDN", env("QM_TEST_LDAP_BASE"));
        WriteIniValue("Directory", "Domain", "example.test");
        WriteIniValue("Directory", "DisabledAttribute", "employeeType");
        WriteIniValue("Directory", "DisabledValue", "disabled");
        TADSI adsi;
        ASSERT_TRUE(adsi.Configured());
        EXPECT_EQ(adsi.DomainName(), "example.test");
        adsi.FUserName = "dora@example.test";
        adsi.FPassword = "dora-pass";
        EXPECT_FALSE(adsi.Authenticate2("", "dora", ""));
        EXPECT_EQ(adsi.LastResult, TADSIResult::Disabled);

        WriteIniValue("Directory", "Kind", "ActiveDirectory");
        WriteIniValue("Directory", "Timeout", "3");
        const auto ad = ReadDirectorySettings();
        EXPECT_EQ(ad.userNameAttribute, "sAMAccountName");
        EXPECT_EQ(ad.disabled.attribute, "userAccountControl");
        EXPECT_EQ(ad.disabled.bits, 0x2u);
        EXPECT_TRUE(ad.bindAsTyped);
        EXPECT_EQ(ad.timeout, std::chrono::seconds(3));
    });
}

TEST(TADSI, RefusedReadsAreLoggedWithTheirPrefix)
{
    sessiontest::SessionHarness h;
    h.run([] {
        TADSI adsi(testConfig());
        adsi.FUserName = "alice@example.test";
        adsi.FPassword = "wrong";
        TADSIUserInfo u;
        EXPECT_FALSE(adsi.GetUser2("", "alice", u));
        adsi.FUserName.clear();
        EXPECT_FALSE(adsi.GetUser("", "nobody", u));
    });
    const std::string log = h.logFileText();
    EXPECT_THAT(log, HasSubstr("GetUser2:"));
    EXPECT_THAT(log, HasSubstr("Invalid credentials"));
    EXPECT_THAT(log, HasSubstr("GetUser:no single user named \"nobody\""));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("wrong"))) << "no password in the log";
}
