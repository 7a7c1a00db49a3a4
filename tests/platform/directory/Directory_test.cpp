// Runs against the throwaway slapd that scripts/services.sh starts (start_slapd), loaded with
// tests/support/services/slapd/directory.ldif.in; its users and passwords are listed there.
#include "platform/directory/Directory.h"
#include "support/DirectoryTestEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace platform::directory;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

using directorytest::DeadPort;
using directorytest::env;
using directorytest::testConfig;

// Flattens members to their names and marks each group member with " (group)", so one ElementsAre
// checks the names, their order and which members are nested groups.
std::vector<std::string> names(const std::vector<DirectoryMember>& members)
{
    std::vector<std::string> out;
    for (const auto& m : members)
        out.push_back(m.name + (m.isGroup ? " (group)" : ""));
    return out;
}

// Gives the enum a readable name so that a failed EXPECT_EQ prints words; "?" covers values
// outside the listed cases.
const char* outcomeName(AuthOutcome o)
{
    switch (o) {
    case AuthOutcome::Accepted:
        return "Accepted";
    case AuthOutcome::EmptyPassword:
        return "EmptyPassword";
    case AuthOutcome::UnknownUser:
        return "UnknownUser";
    case AuthOutcome::WrongPassword:
        return "WrongPassword";
    case AuthOutcome::Failed:
        return "Failed";
    }
    return "?";
}

} // namespace

TEST(DirectoryAuthenticate, OutcomeOfEachCredential)
{
    struct Case {
        std::string user, password;
        AuthOutcome expected;
    };
    // Login names match after blanks are trimmed and letter case is ignored, with or without the
    // test domain suffix, or as a full DN; the password must match exactly, including its case and
    // trailing blanks. An empty password gives EmptyPassword even for a name that does not exist,
    // so emptiness is checked before the user is looked up.
    const Case cases[] = {
        {"alice", "alice-pass", AuthOutcome::Accepted},
        {"alice@example.test", "alice-pass", AuthOutcome::Accepted},
        {"ALICE@Example.Test", "alice-pass", AuthOutcome::Accepted},
        {" alice ", "alice-pass", AuthOutcome::Accepted},
        {"uid=alice,ou=people,dc=example,dc=test", "alice-pass", AuthOutcome::Accepted},
        {"ahmad", "كلمة-سر", AuthOutcome::Accepted},
        {"سارة", "sara-pass", AuthOutcome::Accepted},
        {"alice", "wrong", AuthOutcome::WrongPassword},
        {"alice", "Alice-pass", AuthOutcome::WrongPassword},
        {"alice", "alice-pass ", AuthOutcome::WrongPassword},
        {"ahmad", "alice-pass", AuthOutcome::WrongPassword},
        {"alice", "", AuthOutcome::EmptyPassword},
        {"nobody", "", AuthOutcome::EmptyPassword},
        {"alice@other.test", "alice-pass", AuthOutcome::UnknownUser},
        {"nobody", "alice-pass", AuthOutcome::UnknownUser},
        {"", "alice-pass", AuthOutcome::UnknownUser},
        {"@example.test", "alice-pass", AuthOutcome::UnknownUser},
        // Filter text in a name matches only itself, never the first entry of a wildcard.
        {"*", "alice-pass", AuthOutcome::UnknownUser},
        {"a*", "alice-pass", AuthOutcome::UnknownUser},
        {"*)(uid=*", "alice-pass", AuthOutcome::UnknownUser},
        {"alice)(|(uid=*", "alice-pass", AuthOutcome::UnknownUser},
        {"b*", "bob-pass", AuthOutcome::UnknownUser},
        {"bob)(uid=*", "bob-pass", AuthOutcome::UnknownUser},
        // A DN must name a user entry.
        {"cn=Clerks,ou=groups,dc=example,dc=test", "alice-pass", AuthOutcome::UnknownUser},
        {"uid=ghost,ou=people,dc=example,dc=test", "alice-pass", AuthOutcome::UnknownUser},
    };
    Directory dir(testConfig());
    for (const Case& c : cases) {
        AuthResult r = dir.authenticate(c.user, c.password);
        // Outcomes are compared as names, so a failure prints both of them together with the user,
        // the password and the result's message.
        EXPECT_EQ(outcomeName(r.outcome), std::string(outcomeName(c.expected)))
            << "user \"" << c.user << "\" password \"" << c.password << "\": " << r.message;
    }
    EXPECT_FALSE(dir.isOpen()) << "authenticate leaves the object as it was";
}

TEST(DirectoryAuthenticate, EmptyPasswordIsRefusedWithoutContactingTheServer)
{
    // Nothing listens there: an attempt to bind would end in Failed, not EmptyPassword.
    DeadPort port(false);
    DirectoryConfig c = testConfig();
    c.url = port.url();
    Directory dir(c);
    // Both the short name and the DN form are refused before any connection attempt.
    EXPECT_EQ(dir.openAs("alice", "").outcome, AuthOutcome::EmptyPassword);
    EXPECT_EQ(dir.openAs("uid=alice,ou=people,dc=example,dc=test", "").outcome,
              AuthOutcome::EmptyPassword);
    // With bindAsTyped the name would be sent as typed, yet an empty password is still stopped
    // first.
    c.bindAsTyped = true;
    EXPECT_EQ(Directory(c).authenticate("alice@example.test", "").outcome,
              AuthOutcome::EmptyPassword);
}

TEST(DirectoryAuthenticate, OpenAsActsWithTheUsersRightsAndRefusalLeavesNothingOpen)
{
    Directory dir(testConfig());
    // A successful openAs leaves the directory bound as that user, so the findUser that follows
    // runs with that user's rights.
    ASSERT_TRUE(dir.openAs("ahmad@example.test", "كلمة-سر").accepted());
    EXPECT_TRUE(dir.isOpen());
    auto alice = dir.findUser("alice");
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->fullName, "Alice Smith");

    // A refused openAs also drops the bind that was open before, so nothing stays open under the
    // previous user.
    EXPECT_EQ(dir.openAs("ahmad", "wrong").outcome, AuthOutcome::WrongPassword);
    EXPECT_FALSE(dir.isOpen());
}

TEST(DirectoryAuthenticate, BindAsTypedSendsTheNameAsBindDn)
{
    DirectoryConfig c = testConfig();
    c.bindAsTyped = true;
    Directory dir(c);
    // The DN as typed is the bind name, so the right password binds and a wrong one gives
    // WrongPassword rather than UnknownUser.
    EXPECT_TRUE(dir.authenticate("uid=bob,ou=people,dc=example,dc=test", "bob-pass").accepted());
    EXPECT_EQ(dir.authenticate("uid=bob,ou=people,dc=example,dc=test", "x").outcome,
              AuthOutcome::WrongPassword);
}

TEST(DirectoryUsers, FindUserReadsArabicTextsGroupsAndFlags)
{
    Directory dir(testConfig());
    auto ahmad = dir.findUser("ahmad");
    ASSERT_TRUE(ahmad);
    EXPECT_EQ(ahmad->dn, "uid=ahmad,ou=people,dc=example,dc=test");
    EXPECT_EQ(ahmad->name, "ahmad");
    EXPECT_EQ(ahmad->fullName, "أحمد علي");
    EXPECT_EQ(ahmad->description, "محاسب أول");
    EXPECT_FALSE(ahmad->disabled);
    EXPECT_FALSE(ahmad->locked);
    // Membership is compared without regard to order; this user belongs to one Latin-named and one
    // Arabic-named group.
    EXPECT_THAT(ahmad->groups, UnorderedElementsAre("Clerks", "المحاسبة"));

    // Arabic login name; no displayName, so the full name is cn.
    auto sara = dir.findUser("سارة@example.test");
    ASSERT_TRUE(sara);
    EXPECT_EQ(sara->name, "سارة");
    EXPECT_EQ(sara->fullName, "سارة محمود");
    EXPECT_THAT(sara->groups, ElementsAre("المحاسبة"));

    auto dora = dir.findUser("dora");
    ASSERT_TRUE(dora);
    // A disabled account is still found, with its flag set.
    EXPECT_TRUE(dora->disabled);
    // findUser also accepts a DN and reports the entry's short login name.
    auto bob = dir.findUser("uid=bob,ou=people,dc=example,dc=test");
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->name, "bob");
    EXPECT_THAT(bob->groups, IsEmpty());

    // Unknown names, filter text, wildcards, a foreign domain, the empty name and group names or
    // DNs find no user.
    for (const char* name : {"nobody", "*", "*)(uid=*", "al*", "alice@other.test", "", "Clerks",
                             "cn=Clerks,ou=groups,dc=example,dc=test"})
        EXPECT_FALSE(dir.findUser(name)) << name;
}

TEST(DirectoryUsers, EnumeratesEveryUserWithGroupsAcrossPages)
{
    // A page size of 2 splits the five users into pages of 2, 2 and 1, so the same expectations
    // show that paging neither loses nor repeats an entry; 500 fetches all of them in one page.
    for (int pageSize : {500, 2}) {
        DirectoryConfig c = testConfig();
        c.pageSize = pageSize;
        Directory dir(c);
        auto users = dir.users();
        std::map<std::string, DirectoryUser> byName;
        for (auto& u : users)
            byName[u.name] = u;
        // Both size checks together confirm five distinct names: a repeated entry would make users
        // hold more entries than byName.
        ASSERT_EQ(users.size(), 5u) << "page size " << pageSize;
        EXPECT_EQ(byName.size(), 5u);
        EXPECT_THAT(byName["alice"].groups, UnorderedElementsAre("Clerks", "Managers"));
        EXPECT_THAT(byName["ahmad"].groups, UnorderedElementsAre("Clerks", "المحاسبة"));
        EXPECT_EQ(byName["ahmad"].fullName, "أحمد علي");
        EXPECT_THAT(byName["سارة"].groups, ElementsAre("المحاسبة"));
        EXPECT_THAT(byName["bob"].groups, IsEmpty());
        EXPECT_TRUE(byName["dora"].disabled);
        EXPECT_FALSE(byName["alice"].disabled);
    }
}

TEST(DirectoryGroups, EnumeratesGroupsWithAndWithoutMembers)
{
    Directory dir(testConfig());
    // When members are not requested, each of the three groups comes back with an empty member
    // list.
    auto plain = dir.groups(false);
    ASSERT_EQ(plain.size(), 3u);
    for (const auto& g : plain)
        EXPECT_THAT(g.members, IsEmpty()) << g.name;

    auto groups = dir.groups(true);
    std::map<std::string, DirectoryGroup> byName;
    for (auto& g : groups)
        byName[g.name] = g;
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName["Clerks"].description, "Registry clerks");
    EXPECT_THAT(names(byName["Clerks"].members), ElementsAre("alice", "ahmad"));
    // A nested group appears as a member in its own right and is not expanded into its users.
    EXPECT_THAT(names(byName["Managers"].members), ElementsAre("alice", "Clerks (group)"));
    EXPECT_EQ(byName["المحاسبة"].description, "قسم المحاسبة");
    EXPECT_EQ(byName["المحاسبة"].dn, "cn=المحاسبة,ou=groups,dc=example,dc=test");
    EXPECT_THAT(names(byName["المحاسبة"].members), ElementsAre("ahmad", "سارة"));
    EXPECT_EQ(byName["Clerks"].type, "") << "plain LDAP groups have no type";
}

TEST(DirectoryGroups, FindGroupResolvesMembersByReadingThem)
{
    Directory dir(testConfig());
    // Group lookup ignores letter case: "managers" finds the group and reports its stored name
    // "Managers".
    auto managers = dir.findGroup("managers");
    ASSERT_TRUE(managers);
    EXPECT_EQ(managers->name, "Managers");
    EXPECT_THAT(names(managers->members), ElementsAre("alice", "Clerks (group)"));
    // The nested member carries the DN of the group entry it refers to.
    EXPECT_EQ(managers->members[1].dn, "cn=Clerks,ou=groups,dc=example,dc=test");

    auto accounts = dir.findGroup("المحاسبة");
    ASSERT_TRUE(accounts);
    EXPECT_THAT(names(accounts->members), ElementsAre("ahmad", "سارة"));

    // Filter text, an unknown name and a user's name find no group.
    for (const char* name : {"*", "Clerks)(cn=*", "nogroup", "alice"})
        EXPECT_FALSE(dir.findGroup(name)) << name;
}

TEST(DirectoryService, BindsAsTheServiceAccountAndReportsItsRefusal)
{
    DirectoryConfig c = testConfig();
    // The service credentials come from the environment through env.
    c.serviceDn = env("QM_TEST_LDAP_ADMIN_DN");
    c.servicePassword = env("QM_TEST_LDAP_ADMIN_PASSWORD");
    Directory dir(c);
    dir.open();
    EXPECT_TRUE(dir.isOpen());
    EXPECT_TRUE(dir.findUser("alice"));
    EXPECT_TRUE(dir.authenticate("alice", "alice-pass").accepted());

    c.servicePassword = "";
    EXPECT_THROW(Directory(c).open(), DirectoryError) << "a service account never binds blank";

    c.servicePassword = "wrong";
    Directory refused(c);
    try {
        refused.open();
        ADD_FAILURE() << "a wrong service password opened the directory";
    } catch (const DirectoryError& e) {
        // The error carries the server's result code and message text, not a generic failure.
        EXPECT_EQ(e.code(), 49);
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Invalid credentials"));
    }
    EXPECT_FALSE(refused.isOpen());
    // When the service bind cannot be made, authenticate reports Failed rather than a verdict on
    // the user's password.
    EXPECT_EQ(refused.authenticate("alice", "alice-pass").outcome, AuthOutcome::Failed);
}

TEST(DirectoryAuthenticate, SessionsAuthenticateInParallel)
{
    const DirectoryConfig c = testConfig();
    std::atomic<int> accepted{0}, refused{0};
    std::vector<std::thread> threads;
    // Eight threads each own a Directory and make ten attempts. Even threads use one user and odd
    // threads the other, and the password is right when t + i is even, so t = 1, i = 0 tries a
    // wrong one and expects WrongPassword. accepted counts outcomes that matched the expectation
    // and refused counts mismatches, so the test passes with 8 × 10 = 80 matches and no mismatch.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            Directory dir(c);
            for (int i = 0; i < 10; ++i) {
                bool right = (t + i) % 2 == 0;
                AuthResult r = dir.authenticate(t % 2 ? "ahmad" : "alice",
                                                right ? (t % 2 ? "كلمة-سر" : "alice-pass") : "x");
                (r.outcome == (right ? AuthOutcome::Accepted : AuthOutcome::WrongPassword)
                     ? accepted
                     : refused)++;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(accepted.load(), 80);
    EXPECT_EQ(refused.load(), 0);
}

TEST(DirectoryFailures, DeadOrSilentServerEndsWithAnErrorWithinTheTimeout)
{
    DeadPort closed(false);
    DeadPort silent(true);
    // The two DeadPort modes, closed and silent, must each end in Failed and DirectoryError rather
    // than a hang.
    for (const DeadPort* port : {&closed, &silent}) {
        DirectoryConfig c = testConfig();
        c.url = port->url();
        // With a 500 ms timeout, the three calls below stay far under the 20 s bound checked at
        // the end.
        c.timeout = std::chrono::milliseconds(500);
        Directory dir(c);
        auto start = std::chrono::steady_clock::now();
        AuthResult r = dir.authenticate("alice", "alice-pass");
        EXPECT_EQ(r.outcome, AuthOutcome::Failed) << r.message;
        EXPECT_FALSE(r.message.empty());
        // After authenticate fails, searches do not quietly return nothing: they throw
        // DirectoryError.
        EXPECT_THROW(dir.findUser("alice"), DirectoryError);
        EXPECT_THROW(dir.users(), DirectoryError);
        // A bound, not a speed measure: without the timeout these calls never return.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
}

TEST(DirectoryFailures, BadUrlIsADirectoryError)
{
    // An empty URL, a scheme other than LDAP and an unclosed IPv6 bracket each make open throw
    // DirectoryError and make authenticate report Failed.
    for (const char* url : {"", "http://127.0.0.1:1", "ldap://[bad"}) {
        DirectoryConfig c = testConfig();
        c.url = url;
        Directory dir(c);
        EXPECT_THROW(dir.open(), DirectoryError) << url;
        EXPECT_EQ(dir.authenticate("alice", "alice-pass").outcome, AuthOutcome::Failed) << url;
    }
}

TEST(DirectoryFlagRule, ReadsAccountStatesFromAnAttribute)
{
    struct Case {
        FlagRule rule;
        std::vector<std::string> values;
        bool expected;
    };
    // Each rule holds an attribute, an expected value and a bit mask. A rule with an empty
    // attribute does not apply, even to "disabled". A value rule matches any one of several values
    // and ignores case. With mask 0x2, 514 is 0x202 and has the bit set, so the rule applies,
    // while 512 is 0x200 and does not; hex text "0x202" is read as well, and junk counts as not
    // set. A lockoutTime of 0 does not apply but a nonzero time does, pwdAccountLockedTime applies
    // whenever it is present, and locked follows its TRUE or FALSE text.
    const Case cases[] = {
        {{"", "", 0}, {"disabled"}, false},
        {{"employeeType", "disabled", 0}, {"Disabled"}, true},
        {{"employeeType", "disabled", 0}, {"staff", "disabled"}, true},
        {{"employeeType", "disabled", 0}, {"staff"}, false},
        {{"employeeType", "disabled", 0}, {}, false},
        {{"userAccountControl", "", 0x2}, {"514"}, true},
        {{"userAccountControl", "", 0x2}, {"512"}, false},
        {{"userAccountControl", "", 0x2}, {"0x202"}, true},
        {{"userAccountControl", "", 0x2}, {"junk"}, false},
        {{"lockoutTime", "", 0}, {"0"}, false},
        {{"lockoutTime", "", 0}, {"133497123456789012"}, true},
        {{"pwdAccountLockedTime", "", 0}, {"20260101000000Z"}, true},
        {{"pwdAccountLockedTime", "", 0}, {}, false},
        {{"locked", "", 0}, {"FALSE"}, false},
        {{"locked", "", 0}, {"TRUE"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rule.applies(c.values), c.expected)
            << c.rule.attribute << " " << c.rule.value << " " << c.rule.bits;
}
