// The login form driven headless on both engines: local logins with names and passwords that
// look like SQL or are Arabic, the three-attempt rule, domain logins against the throwaway
// slapd (right, wrong and empty passwords, a disabled account, Arabic names, no account, an
// unreachable directory), the per-address slow-down on an injected clock, and a login whose
// saved connection has gone, which ends only that session.
#include "common/SessionHarness.h"
#include "library/LibUtils.h"
#include "library/TMMConnectionSettings.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/web/Dialogs.h"
#include "schema/SchemaInstaller.h"
#include "security/PasswordHash.h"
#include "security/TLoginThrottle.h"
#include "security/TSecLogin.h"
#include "common/AppDBType.h"
#include "common/AppLog.h"
#include "support/DbFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using ::testing::HasSubstr;
using ::testing::Not;
namespace db = platform::db;

namespace {

const std::string L = "SecLogin.";

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    EXPECT_TRUE(v && *v) << name << " is not set; run the tests through ./test.sh";
    return v ? v : "";
}

// One browser session with the login form, on the test database.
struct LoginSession {
    LoginSession(const db::ConnectionParams& params, const std::string& address,
                 bool saveConnection, const std::string& ldapUrl)
        : h(address)
    {
        h.connect(params);
        h.run([&] {
            if (saveConnection) {
                TMMConnectionSettings s;
                s.DataFolder = CurrentSession().DataFolder;
                s.InitConn();
                s.DatabaseName = "LoginTest";
                s.EngineType = params.engine == db::Engine::SQLite ? etAccess : etSQLServer;
                s.SaveDBSettings();
                WriteIniValue("Connection", "DataSource", "LoginTest");
            }
            WriteIniValue("Directory", "URL", ldapUrl);
            WriteIniValue("Directory", "BaseDN", env("QM_TEST_LDAP_BASE"));
            WriteIniValue("Directory", "Domain", "example.test");
            WriteIniValue("Directory", "DisabledAttribute", "employeeType");
            WriteIniValue("Directory", "DisabledValue", "disabled");
            WriteIniValue("Directory", "Timeout", "2");
        });
        show();
    }

    void show()
    {
        h.run([this] { SecLogin()->showModal([this](int r) { result = r; }); });
    }
    bool shown() const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), "SecLogin") != f.end();
    }
    // Types and presses Ok; the text of the box shown, or "" when none.
    std::string login(const std::string& name, const std::string& password)
    {
        h.driver->type(L + "XUserName", name);
        h.driver->type(L + "XPassword", password);
        h.driver->click(L + "btnOk");
        const auto boxes = h.takeDialogs();
        return boxes.empty() ? std::string() : boxes.front();
    }
    int attemptsLeft()
    {
        int n = -1;
        h.run([&] { n = SecLogin()->AttemptsLeft(); });
        return n;
    }

    sessiontest::SessionHarness h;
    int result = 0;
};

const std::string kWrong = "Incorrect user name or password.";
const std::string kNotValid = "You are not valid to log in this domain ";

class SecLoginTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        for (TLoginThrottle* t : {&LoginThrottle(), &AccountLoginThrottle()}) {
            t->Clear();
            t->SetClock([this] { return now; });
        }
        dbc = std::make_unique<Tx11AdoConnection>(database().params());
        dbc->Open();
        schema::SchemaInstaller::create(*dbc);
        account(1, 0, "Staff", "");
        account(2, 1, "Admin", HashPassword("admin-pw"));
        account(3, 1, "عبد الله O'Neil", HashPassword("p;--@end'x كلمة"));
        account(4, 1, "legend", HashPassword("select * from table;"));
        // Domain accounts, imported with no password.
        account(10, 1, "alice@example.test", "");
        account(11, 1, "ahmad@example.test", "");
        account(12, 1, "سارة@example.test", "");
        account(13, 1, "dora@example.test", "");
    }
    void TearDown() override
    {
        for (TLoginThrottle* t : {&LoginThrottle(), &AccountLoginThrottle()}) {
            t->SetClock([] { return TLoginThrottle::Clock::now(); });
            t->Clear();
        }
        dbc.reset();
        DbTest::TearDown();
    }
    void account(int id, int parent, const std::string& name, const std::string& pass)
    {
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, User_pass) Values "
                     "(?, ?, ?, ?)",
                     {id, parent, name, pass});
    }
    std::unique_ptr<LoginSession> session(const std::string& address = "10.1.1.1",
                                          bool saveConnection = true, std::string ldapUrl = {})
    {
        return std::make_unique<LoginSession>(database().params(), address, saveConnection,
                                              ldapUrl.empty() ? env("QM_TEST_LDAP_URL") : ldapUrl);
    }
    static std::string logText(LoginSession& s)
    {
        std::string file;
        s.h.run([&] { file = AppLogFileName(); });
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    int loggedInId(LoginSession& s)
    {
        int id = -1;
        s.h.run([&] { id = CurrentSession().LoginUserInfo.User_id; });
        return id;
    }
    // The user-log rows of logins, oldest first, as "user id|remark".
    std::vector<std::string> loginRows()
    {
        const db::QueryResult r = dbc->query("Select User_id, OP_Remarks From secLog Where "
                                             "Op_security = 128 Order By Log_date, Log_time");
        std::vector<std::string> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out.push_back(r.value(i, 0).toString() + "|" + r.value(i, 1).toString());
        return out;
    }

    TLoginThrottle::Clock::time_point now{std::chrono::hours(1000)};
    std::unique_ptr<Tx11AdoConnection> dbc;
};

TEST_P(SecLoginTest, LocalNamesAndPasswordsAreTakenAsTyped)
{
    struct Case {
        std::string name, password;
        int id; // 0: refused
    };
    const Case cases[] = {
        {"Admin", "admin-pw", 2},
        {"عبد الله O'Neil", "p;--@end'x كلمة", 3}, // Arabic, an apostrophe, SQL tokens
        {"legend", "select * from table;", 4},
        {"Admin' or '1'='1", "x' or '1'='1", 0},
        {"Staff", "", 0}, // a group (and a blank password)
    };
    for (const Case& c : cases) {
        auto s = session();
        const std::string box = s->login(c.name, c.password);
        if (c.id) {
            EXPECT_EQ(box, "") << c.name;
            EXPECT_EQ(s->result, platform::web::mrOk) << c.name;
            EXPECT_EQ(loggedInId(*s), c.id) << c.name;
            std::string last;
            s->h.run([&] { last = ReadIniValue("Login", "User name", ""); });
            EXPECT_EQ(last, c.name);
        } else {
            EXPECT_TRUE(s->shown()) << c.name;
            EXPECT_EQ(loggedInId(*s), 0) << c.name;
            EXPECT_EQ(s->h.driver->text(L + "XPassword"), "") << "no password goes back";
        }
    }
}

TEST_P(SecLoginTest, ThreeFailuresCloseTheFormTwoThenTheRightOneLogIn)
{
    auto s = session();
    EXPECT_EQ(s->login("Admin", "  "), "Invalid Password");
    EXPECT_EQ(s->attemptsLeft(), 3) << "a blank password is no attempt";
    EXPECT_EQ(s->login("Admin", "x"), kWrong);
    EXPECT_EQ(s->login("Nobody", "x"), kWrong);
    EXPECT_TRUE(s->shown());
    EXPECT_EQ(s->attemptsLeft(), 1);
    EXPECT_EQ(s->login("Admin", "Admin-pw"), kWrong);
    EXPECT_FALSE(s->shown());
    EXPECT_EQ(s->result, platform::web::mrCancel);
    EXPECT_EQ(loggedInId(*s), 0);

    s->show();
    EXPECT_EQ(s->attemptsLeft(), 3);
    EXPECT_EQ(s->login("Admin", "x"), kWrong);
    EXPECT_EQ(s->login("Admin", "y"), kWrong);
    EXPECT_EQ(s->login("Admin", "admin-pw"), "");
    EXPECT_EQ(s->result, platform::web::mrOk);
    EXPECT_EQ(loggedInId(*s), 2);
}

TEST_P(SecLoginTest, DomainLogins)
{
    struct Case {
        std::string name, password;
        std::string box; // "" for a login
        int id;          // the account logged in
        int attemptsLeft;
    };
    const Case cases[] = {
        {"alice@example.test", "alice-pass", "", 10, 3},
        {"ALICE@Example.Test", "alice-pass", "", 10, 3}, // the directory ignores case
        {"ahmad@example.test", "كلمة-سر", "", 11, 3},
        {"سارة@example.test", "sara-pass", "", 12, 3},
        {"alice@example.test", "wrong", kWrong, 0, 2},
        {"alice@example.test", "Alice-pass", kWrong, 0, 2},
        {"ghost@example.test", "x", kWrong, 0, 2},
        {"bob@example.test", "bob-pass", kWrong, 0, 2}, // in the directory, no account here
        {"alice@example.test", "", "Invalid Password", 0, 3},
        {"dora@example.test", "dora-pass", kNotValid, 0, 3},
        {"alice@other.test", "alice-pass", kNotValid, 0, 3},
        {"*@example.test", "alice-pass", kWrong, 0, 2},
    };
    for (const Case& c : cases) {
        LoginThrottle().Clear();
        AccountLoginThrottle().Clear();
        auto s = session();
        EXPECT_EQ(s->login(c.name, c.password), c.box) << c.name << " / " << c.password;
        EXPECT_EQ(loggedInId(*s), c.id) << c.name;
        if (c.id == 0)
            EXPECT_EQ(s->attemptsLeft(), c.attemptsLeft) << c.name;
        else
            EXPECT_EQ(s->result, platform::web::mrOk);
    }
    LoginThrottle().Clear();
    AccountLoginThrottle().Clear();

    // A directory user with no account here is refused like a wrong password, but the
    // application log tells the administrator why; a wrong password leaves no such line.
    {
        auto b = session();
        const auto linesAfter = [&](std::size_t from) { return logText(*b).substr(from); };
        std::size_t from = logText(*b).size();
        EXPECT_EQ(b->login("bob@example.test", "wrong"), kWrong);
        EXPECT_THAT(linesAfter(from), Not(HasSubstr("bob@example.test")));
        from = logText(*b).size();
        EXPECT_EQ(b->login("bob@example.test", "bob-pass"), kWrong);
        EXPECT_THAT(linesAfter(from),
                    HasSubstr("the directory accepted the password of bob@example.test, but no "
                              "user of that name exists"));
        EXPECT_THAT(linesAfter(from), Not(HasSubstr("bob-pass")));
    }
    LoginThrottle().Clear();
    AccountLoginThrottle().Clear();

    // The user log reads as for local logins: the account's id and name on success, user 0
    // and the typed name on failure.
    dbc->execute("Delete From secLog");
    auto s = session();
    s->login("alice@example.test", "wrong");
    s->login("Ahmad@example.test", "كلمة-سر");
    // Unordered: the stored time adds milliseconds to second*100, so two rows a few hundred
    // milliseconds apart across a second's edge can sort either way.
    EXPECT_THAT(loginRows(), ::testing::UnorderedElementsAre(
                                 "0|Log in Failed of User Name :alice@example.test",
                                 "11|Log in  success of User Name :ahmad@example.test"));
    std::string account, last;
    s->h.run([&] {
        account = CurrentSession().LoginUserInfo.User_name;
        last = ReadIniValue("Login", "User name", "");
    });
    EXPECT_EQ(account, "ahmad@example.test");
    EXPECT_EQ(last, "ahmad@example.test");
}

TEST_P(SecLoginTest, DomainLoginWithoutAReachableDirectory)
{
    auto none = session("10.1.1.1", true, " ");
    EXPECT_EQ(none->login("alice@example.test", "alice-pass"),
              "Windows domain login is not available on this server.");
    EXPECT_EQ(none->attemptsLeft(), 3);

    auto dead = session("10.1.1.1", true, "ldap://127.0.0.1:1");
    EXPECT_THAT(dead->login("alice@example.test", "alice-pass"),
                HasSubstr("The domain directory could not be reached."));
    EXPECT_EQ(dead->attemptsLeft(), 3);
    EXPECT_EQ(loggedInId(*dead), 0);
}

TEST_P(SecLoginTest, RepeatedFailuresFromOneAddressAreSlowedDownForEverySession)
{
    // Five free failures, spread over two sessions of the same address.
    auto a = session("10.2.2.2");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a->login("Admin", "x"), kWrong);
    auto b = session("10.2.2.2");
    EXPECT_EQ(b->login("Admin", "x"), kWrong);
    EXPECT_EQ(b->login("alice@example.test", "x"), kWrong) << "domain failures count too";
    EXPECT_EQ(LoginThrottle().Failures("10.2.2.2"), 5);
    EXPECT_EQ(LoginThrottle().SecondsToWait("10.2.2.2"), 0);

    // The sixth makes the address wait a second, the seventh two.
    auto d = session("10.2.2.2");
    EXPECT_EQ(d->login("Admin", "x"), kWrong);
    EXPECT_EQ(d->login("Admin", "admin-pw"),
              "Too many failed logins from this address. Try again in 1 seconds.");
    EXPECT_EQ(d->attemptsLeft(), 2) << "a refusal for waiting is no attempt";
    EXPECT_EQ(loggedInId(*d), 0) << "not even the right password gets in while waiting";

    // Another address is not concerned.
    auto other = session("10.3.3.3");
    EXPECT_EQ(other->login("Admin", "admin-pw"), "");
    EXPECT_EQ(loggedInId(*other), 2);

    now += std::chrono::seconds(1);
    EXPECT_EQ(d->login("Admin", "y"), kWrong);
    auto c = session("10.2.2.2");
    c->h.run([] {
        CurrentSession().LangRTL = true;
        CurrentSession().session().setArabic(true);
    });
    EXPECT_EQ(c->login("Admin", "admin-pw"),
              "محاولات دخول فاشلة كثيرة من هذا العنوان. حاول مرة أخرى بعد 2 ثانية.");
    now += std::chrono::seconds(2);
    EXPECT_EQ(c->login("Admin", "admin-pw"), "");
    EXPECT_EQ(loggedInId(*c), 2);
}

TEST_P(SecLoginTest, GuessesAtOneAccountFromManyAddressesAreSlowedDown)
{
    // Each address fails once only, so the per-address count never bites; the account's does.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(session("10.5.0." + std::to_string(i))->login(" ADMIN ", "x"), kWrong);
    EXPECT_EQ(AccountLoginThrottle().Failures(LoginAccountKey("admin", false)), 6);
    auto s = session("10.5.1.1");
    EXPECT_EQ(s->login("Admin", "admin-pw"),
              "Too many failed logins for this account. Try again in 1 seconds.");
    EXPECT_EQ(s->attemptsLeft(), 3) << "a refusal for waiting is no attempt";
    EXPECT_EQ(loggedInId(*s), 0);
    s->h.run([] {
        CurrentSession().LangRTL = true;
        CurrentSession().session().setArabic(true);
    });
    EXPECT_EQ(s->login("Admin", "admin-pw"),
              "محاولات دخول فاشلة كثيرة لهذا الحساب. حاول مرة أخرى بعد 1 ثانية.");
    // Another account of the same addresses is not concerned; employee numbers are apart.
    auto other = session("10.5.0.1");
    EXPECT_EQ(other->login("legend", "select * from table;"), "");
    EXPECT_EQ(LoginAccountKey("12", true), "emp:12");
    EXPECT_NE(LoginAccountKey("12", true), LoginAccountKey("12", false));

    now += std::chrono::seconds(1);
    auto later = session("10.5.1.1");
    EXPECT_EQ(later->login("Admin", "admin-pw"), "");
    EXPECT_EQ(loggedInId(*later), 2);
}

TEST_P(SecLoginTest, ADatabaseThatCannotAnswerIsNotAWrongPassword)
{
    const auto counted = [] {
        return LoginThrottle().Failures("10.6.6.6") +
               AccountLoginThrottle().Failures(LoginAccountKey("Admin", false));
    };
    // The lookup fails (here: its table is away).
    auto s = session("10.6.6.6");
    dbc->execute("ALTER TABLE secUsers RENAME TO secUsers_away");
    EXPECT_EQ(s->login("Admin", "admin-pw"),
              "The login could not be checked: the database cannot be reached now. Try again "
              "later.");
    dbc->execute("ALTER TABLE secUsers_away RENAME TO secUsers");
    EXPECT_EQ(s->attemptsLeft(), 3);
    EXPECT_EQ(counted(), 0);
    EXPECT_EQ(s->login("Admin", "admin-pw"), "");
    EXPECT_EQ(loggedInId(*s), 2);

    // A connection that cannot be opened at all needs the connection service: see
    // tests/shell/SecLoginConnection_test.cpp.
}

TEST_P(SecLoginTest, WithoutASavedConnectionOnlyTheSessionEnds)
{
    auto s = session("10.4.4.4", false);
    EXPECT_EQ(s->login("Admin", "admin-pw"), "");
    EXPECT_TRUE(s->h.driver->reloadRequested());
    EXPECT_THAT(s->h.driver->reloadReason(), HasSubstr("No saved database connection"));
    std::ifstream log(s->h.home.path() / "files" / "Velmora.LOG");
    EXPECT_THAT(std::string(std::istreambuf_iterator<char>(log), {}),
                HasSubstr("no saved database connection"));

    // The server goes on: a new session of the same application starts and logs in.
    s->h.driver->reopen();
    s->h.connect(database().params());
    s->h.run([&] {
        TMMConnectionSettings st;
        st.DataFolder = CurrentSession().DataFolder;
        st.InitConn();
        st.DatabaseName = "LoginTest";
        st.EngineType = isPostgres() ? etSQLServer : etAccess;
        st.SaveDBSettings();
        WriteIniValue("Connection", "DataSource", "LoginTest");
    });
    s->show();
    EXPECT_EQ(s->login("Admin", "admin-pw"), "");
    EXPECT_FALSE(s->h.driver->reloadRequested());
    EXPECT_EQ(loggedInId(*s), 2);
    EXPECT_EQ(AppIsAccess.load(), !isPostgres());
    std::string type;
    s->h.run([&] { type = ReadIniValue("AppDBType", "DBType", ""); });
    EXPECT_EQ(type, isPostgres() ? "2" : "1");
}

QM_DB_TEST_SUITE(SecLoginTest);

} // namespace
