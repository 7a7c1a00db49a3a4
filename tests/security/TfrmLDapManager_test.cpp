// The directory import screen driven headless against the throwaway slapd, on both engines:
// listing users and groups with Arabic names, building the import list, importing into an
// existing and into a new group in one batch, re-imports that must not duplicate, an
// unreachable directory, and the imported account signing in through the directory only.
#include "SchemaTest.h"
#include "common/Permissions.h"
#include "common/SessionHarness.h"
#include "ldap/TADSI.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "schema/SchemaInstaller.h"
#include "security/TUserSecurity.h"
#include "security/TfrmLDapManager.h"
#include "support/DbFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;

namespace {

const std::string F = "frmLDapManager.";

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    EXPECT_TRUE(v && *v) << name << " is not set; run the tests through ./test.sh";
    return v ? v : "";
}

// A loopback port where nothing listens.
std::string deadUrl()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return "ldap://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

class LDapManagerTest : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        account(1, 0, "Staff", 63);
        account(2, 1, "Admin", 63);
        h.connect(database().params());
        directory(env("QM_TEST_LDAP_URL"));
        h.run([] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = 2;
            m.LoginUserInfo.Parent_ID = 1;
            SetUserFeatureBits(63, m.LoginUserInfo);
        });
    }
    void account(int id, int parent, const std::string& name, int features)
    {
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values "
                     "(?, ?, ?, ?)",
                     {id, parent, name, features});
    }
    void directory(const std::string& url)
    {
        h.run([&] {
            WriteIniValue("Directory", "URL", url);
            WriteIniValue("Directory", "BaseDN", env("QM_TEST_LDAP_BASE"));
            WriteIniValue("Directory", "Domain", "example.test");
            WriteIniValue("Directory", "DisabledAttribute", "employeeType");
            WriteIniValue("Directory", "DisabledValue", "disabled");
            WriteIniValue("Directory", "Timeout", "2");
        });
    }
    void arabic(bool on)
    {
        h.run([on] {
            CurrentSession().LangRTL = on;
            platform::web::Session::current().setArabic(on);
        });
    }
    void open()
    {
        h.run([] { ShowLDapManager(); });
        const auto f = h.driver->shownForms();
        ASSERT_NE(std::find(f.begin(), f.end(), "frmLDapManager"), f.end());
    }
    // Connect as the directory's reader (no other credentials); byGroup lists groups.
    std::vector<std::string> connect(bool byGroup, const std::string& domain = "example.test")
    {
        h.driver->type(F + "edtDomain", domain);
        h.driver->setChecked(F + "chbUseOpenObject", false);
        h.driver->select(F + "rgShow", byGroup ? 1 : 0);
        h.driver->click(F + "btnOk");
        return h.takeDialogs();
    }
    void pick(const std::string& user)
    {
        h.driver->selectNode(F + "trUser", user);
        h.driver->setChecked(F + "chAddOne", true);
    }
    std::vector<std::string> list() const { return h.driver->treeTexts(F + "chList"); }
    // Imports through the group picker into the group named.
    std::vector<std::string> importInto(const std::string& group)
    {
        h.driver->click(F + "btn_Add_ExistingGr");
        const auto rows = h.driver->gridRows("GeneralSearch.GValueList", 0, 50);
        int row = -1;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].size() > 1 && rows[i][1] == group)
                row = static_cast<int>(i);
        EXPECT_GE(row, 0) << group;
        h.driver->selectRow("GeneralSearch.GValueList", row);
        h.driver->click("GeneralSearch.btnOk");
        return h.takeDialogs();
    }
    struct Row {
        int id, parent, features;
        std::string pass;
    };
    std::map<std::string, Row> accounts(int parent)
    {
        std::map<std::string, Row> out;
        const auto r = dbc->query("Select User_id, Parent_id, User_name, User_pass, Features From "
                                  "secUsers Where Parent_id = ?",
                                  {parent});
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out[r.value(i, 2).toString()] = {
                r.value(i, 0).toInt(), r.value(i, 1).toInt(), r.value(i, 4).toInt(),
                r.value(i, 3).isNull() ? "" : r.value(i, 3).toString()};
        return out;
    }
    int count() { return dbc->query("Select Count(*) From secUsers").value(0, 0).toInt(); }

    sessiontest::SessionHarness h;
};

TEST_P(LDapManagerTest, ListsUsersAndGroupsWithArabicNames)
{
    open();
    EXPECT_THAT(connect(false), ElementsAre());
    EXPECT_EQ(h.driver->caption(F + "lblmsg"), "");
    EXPECT_FALSE(h.driver->visible(F + "pnlGroups"));
    EXPECT_THAT(h.driver->treeTexts(F + "trUser"),
                IsSupersetOf({"alice", "ahmad", "سارة", "dora", "bob"}));

    // A user's details, with Arabic full name and groups.
    h.driver->selectNode(F + "trUser", "ahmad");
    EXPECT_EQ(h.driver->caption(F + "lblUserName"), "ahmad");
    EXPECT_EQ(h.driver->caption(F + "lblFullName"), "أحمد علي");
    EXPECT_EQ(h.driver->caption(F + "lblDescription"), "محاسب أول");
    EXPECT_FALSE(h.driver->checked(F + "chDisabled"));
    EXPECT_THAT(h.driver->treeTexts(F + "lbUsersGroups"),
                ::testing::UnorderedElementsAre("Clerks :Unknown", "المحاسبة :Unknown"));
    h.driver->selectNode(F + "trUser", "dora");
    EXPECT_TRUE(h.driver->checked(F + "chDisabled"));

    // Groups, and the user members of one (a nested group is no account to import).
    EXPECT_THAT(connect(true), ElementsAre());
    EXPECT_TRUE(h.driver->visible(F + "pnlGroups"));
    EXPECT_THAT(h.driver->treeTexts(F + "lbGroups"),
                ::testing::UnorderedElementsAre("Clerks :Unknown", "Managers :Unknown",
                                                "المحاسبة :Unknown"));
    h.driver->dblClickNode(F + "lbGroups", "المحاسبة :Unknown");
    EXPECT_EQ(h.driver->caption(F + "lblGroupName"), "المحاسبة");
    EXPECT_EQ(h.driver->caption(F + "lblGroupType"), "Unknown");
    EXPECT_EQ(h.driver->caption(F + "lblGroupDesc"), "قسم المحاسبة");
    EXPECT_THAT(h.driver->treeTexts(F + "trUser"),
                ::testing::UnorderedElementsAre("ahmad", "سارة"));
    h.driver->dblClickNode(F + "lbGroups", "Managers :Unknown");
    EXPECT_THAT(h.driver->treeTexts(F + "trUser"), ElementsAre("alice"));
}

TEST_P(LDapManagerTest, ConnectionIsRefusedWithoutDomainOrUserName)
{
    open();
    h.driver->click(F + "btnOk");
    EXPECT_THAT(h.takeDialogs(), ElementsAre(HasSubstr("Select a domain")));
    h.driver->type(F + "edtDomain", "example.test");
    EXPECT_TRUE(h.driver->checked(F + "chbUseOpenObject"));
    h.driver->click(F + "btnOk");
    EXPECT_THAT(h.takeDialogs(), ElementsAre(HasSubstr("User name required")));

    // Refused credentials: the directory's reason, nothing listed.
    h.driver->type(F + "edtNewUser", "alice@example.test");
    h.driver->type(F + "edtPassword", "wrong");
    h.driver->click(F + "btnOk");
    EXPECT_THAT(h.driver->caption(F + "lblmsg"), HasSubstr("refused"));
    EXPECT_THAT(h.driver->treeTexts(F + "trUser"), ElementsAre());
    // Accepted credentials list as that user.
    h.driver->type(F + "edtPassword", "alice-pass");
    h.driver->click(F + "btnOk");
    EXPECT_EQ(h.driver->caption(F + "lblmsg"), "");
    EXPECT_THAT(h.driver->treeTexts(F + "trUser"), IsSupersetOf({"alice", "سارة"}));
}

TEST_P(LDapManagerTest, GroupTypeTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2", "Global Group"},
        {"4", "Local Group"},
        {"8", "Unknown"},
        {"", "Unknown"},
        {"x", "Unknown"},
        {"-2147483646", "Global Group"},
        {"-2147483644", "Local Group"},
        {"0", "Unknown"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(TfrmLDapManager::GroupTypeText(value), text) << value;

    // A user's groups take their types from the domain's groups, found by name in any case.
    const std::map<std::string, std::string> types{
        {"domain users", "-2147483646"}, {"printers", "4"}, {"المحاسبة", ""}};
    EXPECT_THAT(TfrmLDapManager::UserGroupLines("Domain Users,PRINTERS,المحاسبة,Gone", types),
                ElementsAre("Domain Users :Global Group", "PRINTERS :Local Group",
                            "المحاسبة :Unknown", "Gone :Unknown"));
    EXPECT_THAT(TfrmLDapManager::UserGroupLines("", types), ElementsAre());
}

TEST_P(LDapManagerTest, ShownGroupAndUserCarryTheirCaptionsInBothLanguages)
{
    struct Case {
        const char* label;
        std::string english, arabic;
    };
    const std::vector<Case> cases = {
        {"lbGroupNameCap", "Group Name:", "اسم المجموعة :"},
        {"lbGroupTypeCap", "Group Type:", "نوع المجموعة :"},
        {"lbGroupDescCap", "Description :", "الوصف :"},
        {"lbUserNameCap", "User Name:", "اسم المستخدم :"},
        {"lbFullNameCap", "Full Name:", "الاسم الكامل :"},
        {"lbDescriptionCap", "Description:", "الوصف :"},
        {"lblUsersGroups", "Groups", "المجموعات"},
    };
    for (bool ar : {false, true}) {
        arabic(ar);
        open();
        for (const Case& c : cases)
            EXPECT_EQ(h.driver->caption(F + c.label), ar ? c.arabic : c.english) << c.label;
        h.driver->click(F + "btnClose");
    }
}

TEST_P(LDapManagerTest, ImportsChosenUsersIntoAnExistingGroup)
{
    open();
    connect(false);
    pick("alice");
    pick("سارة");
    pick("alice"); // already listed: one entry
    EXPECT_THAT(list(), ElementsAre("alice@example.test", "سارة@example.test"));
    h.driver->setChecked(F + "chAddAll", true);
    EXPECT_THAT(list(), ::testing::UnorderedElementsAre("alice@example.test", "سارة@example.test",
                                                        "ahmad@example.test", "dora@example.test",
                                                        "bob@example.test"));
    h.driver->selectNode(F + "chList", "dora@example.test");
    h.driver->click(F + "btn_Delete");
    h.driver->selectNode(F + "chList", "bob@example.test");
    h.driver->click(F + "btn_Delete");
    EXPECT_EQ(list().size(), 3u);

    EXPECT_THAT(importInto("Staff"), ElementsAre());
    const auto rows = accounts(1);
    ASSERT_EQ(rows.size(), 4u); // Admin and the three imported
    std::vector<int> ids;
    for (const std::string& name : list()) {
        ASSERT_TRUE(rows.count(name)) << name;
        const Row& r = rows.at(name);
        EXPECT_EQ(r.parent, 1);
        EXPECT_EQ(r.features, 63);
        EXPECT_EQ(r.pass, "");
        ids.push_back(r.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 5})) << "consecutive keys in list order";
    EXPECT_EQ(h.driver->props(F + "pbProgress").at("position").as_int64(), 3);
}

TEST_P(LDapManagerTest, ImportsAGroupWithItsMembersIntoANewGroup)
{
    open();
    connect(true);
    h.driver->dblClickNode(F + "lbGroups", "المحاسبة :Unknown");
    h.driver->setChecked(F + "chAddAll", true);
    EXPECT_THAT(list(), ::testing::UnorderedElementsAre("ahmad@example.test", "سارة@example.test"));

    h.driver->click(F + "btn_Add_Group");
    h.driver->type("GroupDetails.xUser_name", "المحاسبة");
    h.driver->setChecked("GroupDetails.xGDeleteUser", false);
    h.driver->click("GroupDetails.btnSave");
    EXPECT_THAT(h.takeDialogs(), ElementsAre());
    const int group =
        dbc->query("Select User_id From secUsers Where User_name = ? And Parent_id = 0",
                   {std::string("المحاسبة")})
            .value(0, 0)
            .toInt();
    ASSERT_GT(group, 0);
    const auto rows = accounts(group);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& [name, r] : rows) {
        EXPECT_EQ(r.features, 63 - 8) << name; // as the editor saved the group
        EXPECT_EQ(r.pass, "");
    }
    EXPECT_TRUE(rows.count("سارة@example.test"));

    // Cancelling the group editor imports nothing.
    const int before = count();
    h.driver->click(F + "btn_Add_Group");
    h.driver->click("GroupDetails.btnCancel");
    EXPECT_EQ(count(), before);
}

TEST_P(LDapManagerTest, ReImportDoesNotDuplicate)
{
    account(7, 1, "BOB@Example.Test", 63); // an account differing only in case
    open();
    connect(false);
    h.driver->selectNode(F + "trUser", "bob");
    h.driver->setChecked(F + "chAddOne", true);
    EXPECT_THAT(h.takeDialogs(), ElementsAre("User Name Already exist"));
    EXPECT_THAT(list(), ElementsAre());

    pick("alice");
    pick("ahmad");
    EXPECT_THAT(importInto("Staff"), ElementsAre());
    const int after = count();

    // The same list again: refused as a whole, nothing written.
    EXPECT_THAT(importInto("Staff"), ElementsAre(HasSubstr("Group name already exist")));
    EXPECT_EQ(count(), after);

    // A list where only the last name exists meanwhile: none of it is written.
    h.driver->selectNode(F + "chList", "alice@example.test");
    h.driver->click(F + "btn_Delete");
    h.driver->selectNode(F + "chList", "ahmad@example.test");
    h.driver->click(F + "btn_Delete");
    pick("dora");
    pick("سارة");
    account(20, 1, "سارة@example.test", 0);
    EXPECT_THAT(importInto("Staff"), ElementsAre(HasSubstr("سارة@example.test")));
    EXPECT_EQ(count(), after + 1);
    EXPECT_TRUE(accounts(1).count("dora@example.test") == 0);

    // "Add All" leaves out every name that already has an account.
    h.driver->selectNode(F + "chList", "dora@example.test");
    h.driver->click(F + "btn_Delete");
    h.driver->selectNode(F + "chList", "سارة@example.test");
    h.driver->click(F + "btn_Delete");
    h.driver->setChecked(F + "chAddAll", true);
    EXPECT_THAT(list(), ElementsAre("dora@example.test"));
}

TEST_P(LDapManagerTest, UnreachableDirectoryGivesAClearMessageInBothLanguages)
{
    directory(deadUrl());
    open();
    EXPECT_THAT(connect(false), ElementsAre());
    EXPECT_EQ(h.driver->caption(F + "lblmsg"),
              "The domain directory could not be reached. Try again later or ask your "
              "administrator.");
    EXPECT_THAT(h.driver->treeTexts(F + "trUser"), ElementsAre());

    arabic(true);
    h.driver->click(F + "btnOk");
    EXPECT_EQ(h.driver->caption(F + "lblmsg"),
              "تعذر الاتصال بدليل النطاق. حاول مرة أخرى لاحقا أو راجع مسؤول النظام.");
}

TEST_P(LDapManagerTest, ImportedUserSignsInThroughTheDirectoryOnly)
{
    open();
    connect(false);
    pick("alice");
    ASSERT_THAT(importInto("Staff"), ElementsAre());

    h.run([] {
        SessionContext& m = CurrentSession();
        TADSI adsi;
        adsi.FUserName = "alice@example.test";
        adsi.FPassword = "alice-pass";
        EXPECT_TRUE(adsi.Authenticate2("example.test", "alice", "")) << adsi.ErrorMsg;
        TUserSecurity sec(m.Conn);
        std::string stored;
        EXPECT_TRUE(sec.Login_DomainUser(m.Conn, "alice@example.test", stored));
        EXPECT_EQ(stored, "alice@example.test");
        // No local password opens the account, not even an empty one.
        for (const char* password : {"", "alice-pass", " "})
            EXPECT_FALSE(sec.Login_User(m.Conn, "alice@example.test", password)) << password;
    });
}

QM_DB_TEST_SUITE(LDapManagerTest);

} // namespace
