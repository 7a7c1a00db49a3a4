#pragma once
// The administration screens driven headless on the real schema: a session connected to the
// test database, a logged-in user whose administration flags and screen rights each test sets,
// and helpers to put accounts in place and read them back.
#include "SchemaTest.h"
#include "common/Permissions.h"
#include "common/SessionHarness.h"
#include "platform/db/QueryResult.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <string>
#include <vector>

class AdminScreenTest : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        h.connect(database().params());
    }

    // A secUsers row; parent 0 makes a group.
    void account(int id, int parent, const std::string& name, int features = 63,
                 const std::string& pass = {})
    {
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Features, User_pass) "
                     "Values (?, ?, ?, ?, ?)",
                     {id, parent, name, features, pass});
    }
    // The logged-in user: userId with the given administration flags and screen rights.
    void login(int userId, int features, TScreenRights rights = {}, bool arabic = false)
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo = {};
            m.LoginUserInfo.User_id = userId;
            SetUserFeatureBits(features, m.LoginUserInfo);
            m.ScreenRights = rights;
            m.LangRTL = arabic;
            platform::web::Session::current().setArabic(arabic);
        });
    }
    bool shown(const std::string& form) const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), form) != f.end();
    }
    // The first box's text ("" for none); every box is answered with its first button.
    std::string box() { return firstOf(h.takeDialogs()); }
    static std::string firstOf(const std::vector<std::string>& v)
    {
        return v.empty() ? std::string() : v.front();
    }
    int count(const std::string& table, const std::string& where = "1 = 1")
    {
        return static_cast<int>(
            dbc->scalar("Select Count(*) From " + table + " Where " + where).toInt64());
    }
    std::string text(const std::string& sql)
    {
        const auto r = dbc->query(sql);
        return r.rowCount() == 0 ? std::string("<none>") : r.value(0, 0).toString();
    }
    // A trigger that makes every insert into table fail.
    void refuseInserts(const std::string& table)
    {
        if (isPostgres()) {
            dbc->execute("Create Function refuse_insert() Returns trigger As $$ Begin Raise "
                         "Exception 'insert refused'; End $$ Language plpgsql");
            dbc->execute("Create Trigger refuse Before Insert On " + table +
                         " For Each Row Execute Function refuse_insert()");
        } else {
            dbc->execute("Create Trigger refuse Before Insert On " + table +
                         " Begin Select Raise(Abort, 'insert refused'); End");
        }
    }

    sessiontest::SessionHarness h;
};
