// The login form of a session whose saved database is gone: the connection service's box, and
// no failed attempt counted. In the shell's program, where the session module's connection
// service connects the login (the login form's other cases are in tests/security/).
#include "common/SessionHarness.h"
#include "library/LibUtils.h"
#include "library/TMMConnectionSettings.h"
#include "library/Tx11AdoConnection.h"
#include "schema/SchemaInstaller.h"
#include "security/PasswordHash.h"
#include "security/TLoginThrottle.h"
#include "security/TSecLogin.h"
#include "support/DbFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

class SecLoginConnection : public testenv::DbTest {};
QM_DB_TEST_SUITE(SecLoginConnection);

TEST_P(SecLoginConnection, ADatabaseThatCannotBeOpenedIsNotAWrongPassword)
{
    for (TLoginThrottle* t : {&LoginThrottle(), &AccountLoginThrottle()})
        t->Clear();
    {
        Tx11AdoConnection c(database().params());
        c.Open();
        schema::SchemaInstaller::create(c);
        c.execute("Insert Into secUsers (User_id, Parent_id, User_name, User_pass) Values "
                  "(2, 0, 'Admin', ?)",
                  {HashPassword("admin-pw")});
    }
    sessiontest::SessionHarness h("10.6.6.6");
    h.connect(database().params());
    const bool server = database().params().engine != platform::db::Engine::SQLite;
    h.run([&] {
        TMMConnectionSettings st;
        st.DataFolder = CurrentSession().DataFolder;
        st.InitConn();
        st.DatabaseName = "GoneAway";
        st.EngineType = server ? etSQLServer : etAccess;
        st.SaveDBSettings();
        WriteIniValue("Connection", "DataSource", "GoneAway");
        CurrentSession().Conn.close();
    });
    h.run([] { SecLogin()->showModal([](int) {}); });
    h.takeDialogs(); // the boxes of showing the form on a database that cannot be opened
    h.driver->type("SecLogin.XUserName", "Admin");
    h.driver->type("SecLogin.XPassword", "admin-pw");
    h.driver->click("SecLogin.btnOk");
    const auto boxes = h.takeDialogs();
    ASSERT_FALSE(boxes.empty());
    EXPECT_THAT(boxes.front(), HasSubstr("Error in Datbase Connecttion."));
    int attempts = -1, user = -1;
    h.run([&] {
        attempts = SecLogin()->AttemptsLeft();
        user = CurrentSession().LoginUserInfo.User_id;
    });
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(user, 0);
    EXPECT_EQ(LoginThrottle().SecondsToWait("10.6.6.6"), 0);
}
