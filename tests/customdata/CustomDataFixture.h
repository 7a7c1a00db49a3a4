#pragma once
// A database with the whole schema on each engine, a library connection `dbc` for the
// fixture's own rows and checks, and a headless session logged in as user 2 (no screen
// rights stored: every screen allowed) whose events run the screens of custom data.
#include "common/Permissions.h"
#include "customdata/TMigrateDb.h"
#include "customdata/TSetupClasses.h"
#include "customdata/TSetupProperitiesForm.h"
#include "customdata/TSetupValueList.h"
#include "common/SessionHarness.h"
#include "platform/web/FrameRegistry.h"
#include "platform/web/Session.h"
#include "security/SchemaTest.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <string>
#include <vector>

namespace customdatatest {

// The frames register themselves by class name from their own objects, which a test program
// (linked without whole archives) keeps only when something refers to them.
inline void (*volatile kLinkedFrames[])(platform::web::TabSheet*) = {
    &HostSetupValueList, &HostSetupProperitiesForm, &HostSetupClasses, &HostMigrateForm};

class CustomDataTest : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values "
                     "(2, 0, 'Admin', 63)");
        h.connect(database().params());
        login();
        ASSERT_NE(kLinkedFrames[0], nullptr);
        ASSERT_TRUE(platform::web::frameClassRegistered(TSetupValueList::kClassName));
    }
    void login(TScreenRights rights = {}, bool arabic = false, int userId = 2)
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = userId;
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
    // Clicks a control; the text of the first box it showed (each answered with its first
    // button), or "error: ..." when the click raised.
    std::string click(const std::string& control)
    {
        try {
            h.driver->click(control);
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
        const auto boxes = h.takeDialogs();
        return boxes.empty() ? std::string() : boxes.front();
    }
    int count(const std::string& table, const std::string& where = "1=1")
    {
        return dbc->scalar("Select Count(*) From " + table + " Where " + where).toInt();
    }

    sessiontest::SessionHarness h;
};

} // namespace customdatatest
