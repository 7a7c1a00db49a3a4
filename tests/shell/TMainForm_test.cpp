// The main page driven as a browser would: a fresh installation goes through the wizard, logs
// in as the new administrator and sees the category bar, the boxes and the tool bar with the
// screens the user may open; three failed logins close the login form; the language button
// restarts the session in the other language.
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/ini/IniFile.h"
#include "schema/SchemaInstaller.h"
#include "platform/web/Application.h"
#include "platform/web/Session.h"
#include "platform/web/testing/HeadlessDriver.h"
#include "security/PasswordHash.h"
#include "shell/TMainForm.h"
#include "database/ShellDbSupport.h"
#include "database/TOvikAdoConnection.h"
#include "database/TSelectNewConnectionForm.h"
#include "security/TLoginThrottle.h"
#include "shell/TUniMainModule.h"
#include "support/TestEnv.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace db = platform::db;
using namespace platform::web;
using platform::web::testing::HeadlessDriver;

namespace {

const std::string W = "SelectNewConnectionForm.";
const std::string M = "MainForm.";
const std::string L = "SecLogin.";

class MainPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearMainPageScreens();
        RegisterMainPageScreen("ShowDocAdminForm", [this] { ++archiveOpened; });
        RegisterMainPageScreen(
            "ShowDepTree", [] {}, "Dep_Tree");
        ApplicationOptions o;
        o.home = home.path();
        app = std::make_unique<Application>(o);
        app->setLogger([](const std::string&) {});
        app->setSessionFactory(MainFormSession);
        driver = std::make_unique<HeadlessDriver>(*app);
        driver->open();
    }
    void TearDown() override { ClearMainPageScreens(); }

    bool shown(const std::string& form) const
    {
        const auto f = driver->shownForms();
        return std::find(f.begin(), f.end(), form) != f.end();
    }

    // The wizard of a fresh installation makes the embedded database with "Admin".
    void createDatabase()
    {
        ASSERT_TRUE(shown("SelectNewConnectionForm"));
        driver->type(W + "Password1", "first-admin-pw");
        driver->type(W + "Password2", "first-admin-pw");
        driver->click(W + "btnNext");
        driver->type(W + "XDBDesc_A", "Main archive");
        driver->type(W + "xNewDBName_A", "Archive");
        driver->click(W + "btnFinish");
        ASSERT_FALSE(driver->hasDialog()) << driver->dialog().text;
        ASSERT_FALSE(shown("SelectNewConnectionForm"));
    }

    db::Connection database() const
    {
        return db::Connection(db::ConnectionParams::sqlite(home.path() / "files" / "Archive.db"));
    }

    void login(const std::string& name, const std::string& password)
    {
        driver->type(L + "XUserName", name);
        driver->type(L + "XPassword", password);
        driver->click(L + "btnOk");
    }

    std::string hint(const std::string& path) const
    {
        const auto& p = driver->props(path);
        return p.contains("hint") ? std::string(p.at("hint").as_string()) : std::string();
    }

    // The wizard, a login as the new administrator and no root folder this time.
    void loggedIn()
    {
        createDatabase();
        driver->click(M + "btnLogin");
        login("Admin", "first-admin-pw");
        if (driver->hasDialog())
            driver->answer(mrCancel);
        ASSERT_TRUE(driver->visible(M + "PF1"));
    }

    std::string boxText()
    {
        if (!driver->hasDialog())
            return "<no box>";
        std::string t = driver->dialog().text;
        driver->answer(mrOk);
        return t;
    }

    testenv::TempDir home{"qmmainpage"};
    std::unique_ptr<Application> app;
    std::unique_ptr<HeadlessDriver> driver;
    int archiveOpened = 0;
};

TEST_F(MainPageTest, FreshInstallationToLoggedInMainPage)
{
    // Before login: the header works, nothing can be opened.
    EXPECT_TRUE(driver->visible(M + "btnLogin"));
    EXPECT_EQ(driver->caption(M + "btnLogin"), "Log  in ");
    EXPECT_FALSE(driver->visible(M + "PF1"));
    EXPECT_FALSE(driver->visible(M + "ToolBar"));
    createDatabase();

    driver->click(M + "btnLogin");
    ASSERT_TRUE(shown("SecLogin"));
    EXPECT_TRUE(driver->modal("SecLogin"));
    EXPECT_FALSE(driver->visible(L + "ch_EmpLog"));
    login("Admin", "first-admin-pw");
    EXPECT_FALSE(shown("SecLogin"));

    // The archive has no folder yet: its name is asked for and the root folder made.
    ASSERT_TRUE(driver->hasDialog());
    // Its title names the folder; its text says what the name is for.
    EXPECT_EQ(driver->dialog().title, "Main Archive name ");
    EXPECT_NE(driver->dialog().text.find("main folder, which will hold all other folders"),
              std::string::npos)
        << driver->dialog().text;
    driver->answer(mrOk, "Main");
    ASSERT_FALSE(driver->hasDialog()) << driver->dialog().text;

    EXPECT_TRUE(driver->visible(M + "PF1"));
    EXPECT_TRUE(driver->visible(M + "ToolBar"));
    EXPECT_TRUE(driver->checked(M + "xShowToolBar"));
    EXPECT_EQ(driver->caption(M + "xLogedin"), "User logged in :Admin");

    // The boxes: one at a time.
    driver->click(M + "btnc_Transactions");
    EXPECT_TRUE(driver->visible(M + "scr3"));
    driver->click(M + "btnc_Setupdata");
    EXPECT_TRUE(driver->visible(M + "scr2"));
    EXPECT_FALSE(driver->visible(M + "scr3"));

    // Registered screens open; screens not built yet stay disabled and say so.
    EXPECT_TRUE(driver->enabled(M + "btnMain"));
    EXPECT_TRUE(driver->enabled(M + "btn_Departments"));
    EXPECT_EQ(hint(M + "btn_Departments"), "Departments");
    EXPECT_FALSE(driver->enabled(M + "btncUsers"));
    EXPECT_EQ(hint(M + "btncUsers"), "Not available yet");
    EXPECT_FALSE(driver->enabled(M + "btnTreatement"));
    EXPECT_EQ(hint(M + "btnTreatement"), "Not available yet");

    // The page's layout: bars that flow along the top, the box filling the rest with tiles.
    for (const char* bar : {"pnlHeader", "PF1", "ToolBar"}) {
        EXPECT_EQ(driver->props(M + bar).at("align").as_string(), "top") << bar;
        EXPECT_EQ(driver->props(M + bar).at("layout").as_string(), "flow") << bar;
    }
    EXPECT_EQ(driver->props(M + "pnlFooter").at("align").as_string(), "bottom");
    for (const char* box : {"scr2", "scr3", "scr4", "scr5", "Scf5"}) {
        EXPECT_EQ(driver->props(M + box).at("align").as_string(), "client") << box;
        EXPECT_EQ(driver->props(M + box).at("layout").as_string(), "grid") << box;
    }
    EXPECT_EQ(driver->caption(M + "scr2"), "Setup data");
    driver->click(M + "btnMain");
    EXPECT_EQ(archiveOpened, 1);

    // The tool bar follows its check box.
    driver->setChecked(M + "xShowToolBar", false);
    EXPECT_FALSE(driver->visible(M + "ToolBar"));

    auto c = database();
    c.open();
    EXPECT_EQ(c.scalar("Select Count(*) From Folders").toInt64(), 1);
    EXPECT_TRUE(IsPasswordHash(
        c.scalar("Select User_pass From secUsers Where User_name = 'Admin'").toString()));
    EXPECT_GE(c.scalar("Select Count(*) From secLog Where Op_security = 128").toInt64(), 1);
}

TEST_F(MainPageTest, ScreenRightsFilterTheButtons)
{
    createDatabase();
    {
        auto c = database();
        c.open();
        c.execute("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) "
                  "Select User_id, 1, 'Doc_Admin_Form', 0 From secUsers Where User_name = 'Admin'");
        c.execute("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) "
                  "Select User_id, 2, 'Dep_Tree', 1 From secUsers Where User_name = 'Admin'");
    }
    driver->click(M + "btnLogin");
    login("Admin", "first-admin-pw");
    if (driver->hasDialog())
        driver->answer(mrCancel); // no archive name this time: asked again next login
    EXPECT_FALSE(driver->enabled(M + "btnMain"));
    EXPECT_FALSE(driver->enabled(M + "btnc_Archive"));
    EXPECT_EQ(hint(M + "btnc_Archive"), "You do not have permission to do this task");
    EXPECT_TRUE(driver->enabled(M + "btn_Departments"));
}

// Every button of the page calls its own show procedure by name once the procedure is
// registered; the layout's hidden buttons are there but hidden.
TEST_F(MainPageTest, EachButtonCallsItsShowProcedure)
{
    struct Case {
        const char *category, *button, *proc;
    } cases[] = {
        {"btnc_Setupdata", "btncOptions", "ShowSetupOptionGeneral"},
        {"btnc_Setupdata", "btncUsers", "ShowGroupsUsersSec"},
        {"btnc_Setupdata", "btn_Departments", "ShowDepTree"},
        {"btnc_Setupdata", "btn_WorkFlowEdit", "ShowWorkFlowEdit"},
        {"btnc_Setupdata", "btn_StateEdit", "ShowStateEdit"},
        {"btnc_Setupdata", "btn_Employees", "ShowEmpList"},
        {"btnc_Setupdata", "btn__MainSetup", "ShowMainSetup"},
        {"btnc_Transactions", "btnc_Sender", "ShowMailSender"},
        {"btnc_Transactions", "btn_TreatmentBarcodePrinting", "ShowTreatmentBarcodePrint"},
        {"btnc_Transactions", "btn_Barcodeprinting", "ShowDocBarcodePrint"},
        {"btnc_Transactions", "btn_Treatmentslate", "ShowTreatmentLate"},
        {"btnc_Transactions", "btn_Treatments", "ShowDocTreatmentAdmin"},
        {"btnc_Transactions", "btn_ShowGeneralTableForms", "ShowGeneralTableForms"},
        {"btnc_Transactions", "btnc_TreatmentAssigned", "ShowDocTreatmentAssigned"},
        {"btnc_Transactions", "btnc_Archive", "ShowDocAdminForm"},
        {"btn_Reports", "btn_Folderdetails", "ShowRepFolderDocuments"},
        {"btn_Reports", "btn_UserPerformance", "ShowRepUserPerformance"},
        {"btn_Reports", "btn_LateDocument", "ShowRepLateDocument"},
        {"btn_Reports", "btn_AssignedDocumenttouser", "ShowRepAssignmentDocuments"},
        {nullptr, "btnMain", "ShowDocAdminForm"},
        {nullptr, "btnNotification", "ShowNotificationViewEdit"},
        {nullptr, "UniSpeedButton2", "ShowAssignmentListEdit"},
        {nullptr, "btnTreatement", "ShowDocTreatmentAdmin"},
        {nullptr, "btnTreatmentAssignedtoMe", "ShowDocTreatmentAssigned"},
        {nullptr, "btnTreatmentLate", "ShowTreatmentLate"},
    };
    std::vector<std::string> called;
    for (const auto& c : cases) {
        const std::string proc = c.proc;
        RegisterMainPageScreen(proc, [&called, proc] { called.push_back(proc); });
    }
    loggedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        if (c.category)
            driver->click(M + c.category);
        ASSERT_TRUE(driver->visible(M + c.button));
        ASSERT_TRUE(driver->enabled(M + c.button));
        called.clear();
        driver->click(M + c.button);
        EXPECT_EQ(called, std::vector<std::string>{c.proc});
        if (c.category) // the box hides once its button acts
            EXPECT_FALSE(driver->visible(M + c.button));
    }
    for (const char* hidden : {"btnProgramList", "btnAssignedtome", "btnNotifications",
                               "btncChangeUser", "btn_RepairDB"}) {
        EXPECT_TRUE(driver->exists(M + hidden)) << hidden;
        EXPECT_FALSE(driver->props(M + hidden).at("visible").as_bool()) << hidden;
    }
}

TEST_F(MainPageTest, AboutBoxInBothLanguages)
{
    loggedIn();
    driver->click(M + "btnc_Systemcontrol");
    driver->click(M + "btncAbout");
    ASSERT_TRUE(shown("AppAbout"));
    EXPECT_TRUE(driver->modal("AppAbout"));
    EXPECT_FALSE(driver->visible(M + "scr4"));
    EXPECT_EQ(driver->caption("AppAbout"), "About");
    EXPECT_EQ(driver->caption("AppAbout.LVer"), "Ver: 1.0.47");
    EXPECT_EQ(hint("AppAbout.LVer"), "Version: 1.0.47");
    driver->key("AppAbout.btnOk", "Escape");
    EXPECT_FALSE(shown("AppAbout"));

    driver->click(M + "btnc_Systemcontrol");
    driver->click(M + "btncLang"); // the second language button
    ASSERT_TRUE(driver->reloadRequested());
    driver->open();
    ASSERT_TRUE(driver->rtl());
    EXPECT_EQ(hint(M + "btncUsers"), "غير متاح بعد");
    driver->click(M + "btnLogin");
    login("Admin", "first-admin-pw");
    driver->click(M + "btnc_Systemcontrol");
    driver->click(M + "btncAbout");
    ASSERT_TRUE(shown("AppAbout"));
    EXPECT_EQ(driver->caption("AppAbout"), "معلومات");
    EXPECT_EQ(driver->caption("AppAbout.LVer"), "الإصدار: 1.0.47");
    EXPECT_EQ(driver->caption("AppAbout.btnOk"), "موافق");
    driver->click("AppAbout.btnOk");
    EXPECT_FALSE(shown("AppAbout"));
}

// What the page says about the login, before, during and after it.
TEST_F(MainPageTest, LoginStateTexts)
{
    createDatabase();
    // Before login the page says what it is and offers the login as its primary action.
    EXPECT_TRUE(driver->visible(M + "pnlWelcome"));
    EXPECT_TRUE(driver->props(M + "btnWelcomeLogin").at("default").as_bool());
    driver->click(M + "btnWelcomeLogin");
    ASSERT_TRUE(shown("SecLogin"));
    EXPECT_TRUE(driver->props(L + "btnOk").at("default").as_bool()) << "Ok is the primary";
    driver->click(L + "btnCancel");
    EXPECT_EQ(driver->caption(M + "xLogedin"), "");
    EXPECT_TRUE(driver->visible(M + "btnLogin"));

    driver->click(M + "btnLogin");
    login("Admin", "first-admin-pw");
    if (driver->hasDialog())
        driver->answer(mrCancel);
    EXPECT_EQ(driver->caption(M + "xLogedin"), "User logged in :Admin");
    // Logged in: no login offered any more, so the state text cannot be blanked by one.
    EXPECT_FALSE(driver->visible(M + "btnLogin"));
    EXPECT_FALSE(driver->visible(M + "pnlWelcome"));
}

// Captions and hints of the page and its dialogs are in the session's language.
TEST_F(MainPageTest, HintsFollowTheSessionLanguage)
{
    struct Case {
        const char* path;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {"MainForm.btnLogin", "Log in", "دخول "},
        {"MainForm.btnc_Setupdata", "Setup data", "التجهيز"},
        {"MainForm.btnc_Systemcontrol", "System control", "اعدادت عامة"},
        {"MainForm.btn_Reports", "Reports", "التقارير"},
        {"MainForm.btncAbout", "About Program", "عن البرنامج"},
        {"MainForm.btnc_Archive", "Archive", "الارشيف"},
        {"MainForm.UniSpeedButton1", "Switch to Arabic", "التبديل إلى الإنجليزية"},
    };
    createDatabase();
    for (const Case& c : cases)
        EXPECT_EQ(hint(c.path), c.english) << c.path;
    driver->click(M + "UniSpeedButton1");
    ASSERT_TRUE(driver->reloadRequested());
    driver->open();
    ASSERT_TRUE(driver->rtl());
    for (const Case& c : cases)
        EXPECT_EQ(hint(c.path), c.arabic) << c.path;
    driver->click(M + "btnLogin");
    EXPECT_EQ(driver->caption(L + "btnOk"), "موافق");
    EXPECT_EQ(driver->caption(L + "xuser"), "اسم المستخدم");
}

TEST_F(MainPageTest, ThreeFailedAttemptsCloseTheLoginForm)
{
    createDatabase();
    driver->click(M + "btnLogin");

    // Blank password: a message, no attempt used.
    login("Admin", "   ");
    EXPECT_EQ(boxText(), "Invalid Password");
    for (int i = 0; i < 2; ++i) {
        login("Admin", "wrong");
        EXPECT_EQ(boxText(), "Incorrect user name or password.");
        EXPECT_TRUE(shown("SecLogin"));
        EXPECT_EQ(driver->text(L + "XPassword"), "") << "no password goes back to the browser";
    }
    login("Admin", "wrong");
    EXPECT_EQ(boxText(), "Incorrect user name or password.");
    EXPECT_FALSE(shown("SecLogin"));
    EXPECT_EQ(driver->caption(M + "xLogedin"), "");
    EXPECT_FALSE(driver->visible(M + "PF1"));

    // Shown again, a new count: two wrong ones, then the right one.
    driver->click(M + "btnLogin");
    login("Admin", "wrong");
    boxText();
    login("Admin", "wrong");
    boxText();
    login("Admin", "first-admin-pw");
    EXPECT_FALSE(shown("SecLogin"));
    if (driver->hasDialog())
        driver->answer(mrCancel);
    EXPECT_TRUE(driver->visible(M + "PF1"));
}

TEST_F(MainPageTest, LanguageSwitchRestartsTheSession)
{
    createDatabase();
    EXPECT_FALSE(driver->rtl());
    driver->click(M + "UniSpeedButton1");
    EXPECT_TRUE(driver->reloadRequested());
    driver->open();
    EXPECT_TRUE(driver->rtl());
    EXPECT_EQ(driver->caption(M + "btnLogin"), "دخول ");
    EXPECT_FALSE(driver->visible(M + "PF1"));
    EXPECT_FALSE(shown("SelectNewConnectionForm")); // the saved connection is used

    driver->click(M + "UniSpeedButton1");
    driver->open();
    EXPECT_FALSE(driver->rtl());
}

// A configured server whose database is gone (the file moved away, the server database out
// of reach) and back again, on each engine: visitors' pages open no connection, a visitor is
// told the database cannot be opened and is offered nothing else, his attempts are no failed
// logins, and once the database is back the real administrator logs in.
class TakeoverTest : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        ClearMainPageScreens();
        LoginThrottle().Clear();
        AccountLoginThrottle().Clear();
        SetConnectionSetupCode({});
        shelltest::useStartFolder(home.path());
        std::filesystem::create_directories(dataFolder);
        TMMConnectionSettings s;
        s.DataFolder = dataFolder;
        s.DatabaseName = name;
        s.Description = "Archive";
        schema::InitialData admin{"Admins", "Admin", HashNewPassword("real-admin-pw"), dataFolder};
        if (server()) {
            login = shelltest::serverLogin();
            s.EngineType = etSQLServer;
            s.ConnectionType = dbctServer;
            s.ServerName = login.ServerName();
            s.SQLUsr = login.user;
            s.SQlpasswrd = login.password;
            guard.login = login;
            guard.name = name;
            CreateServerDatabase(login, name, &admin);
        } else {
            s.EngineType = etAccess;
            CreateEmbeddedDatabase(dataFolder + name + ".db", &admin);
        }
        ASSERT_TRUE(s.SaveDBSettings());
        WriteIniValue("Connection", "DataSource", name);

        ApplicationOptions o;
        o.home = home.path();
        app = std::make_unique<Application>(o);
        app->setLogger([](const std::string&) {});
        app->setSessionFactory([this](Session& session) {
            MainFormSession(session);
            modules.push_back(dynamic_cast<TUniMainModule*>(session.module()));
        });
    }
    void TearDown() override
    {
        app.reset();
        LoginThrottle().Clear();
        AccountLoginThrottle().Clear();
        ClearMainPageScreens();
    }

    bool server() const { return GetParam() == db::Engine::PostgreSQL; }

    // The database out of reach, and back.
    void databaseGone(bool gone)
    {
        if (server()) {
            db::Connection c(login.Params(""));
            c.open();
            const std::string from = gone ? name : name + "_away";
            const std::string to = gone ? name + "_away" : name;
            c.execute("ALTER DATABASE " + from + " RENAME TO " + to);
            guard.name = to;
        } else {
            const std::string file = dataFolder + name + ".db";
            gone ? std::filesystem::rename(file, file + ".away")
                 : std::filesystem::rename(file + ".away", file);
        }
    }

    std::unique_ptr<HeadlessDriver> visitor(const std::string& address)
    {
        auto d = std::make_unique<HeadlessDriver>(*app, address);
        d->open();
        return d;
    }

    static bool shownIn(const HeadlessDriver& d, const std::string& form)
    {
        const auto f = d.shownForms();
        return std::find(f.begin(), f.end(), form) != f.end();
    }

    // Every box the visitor has, dismissed.
    static std::vector<std::string> boxes(HeadlessDriver& d)
    {
        std::vector<std::string> out;
        while (d.hasDialog()) {
            out.push_back(d.dialog().text);
            d.answer(mrOk);
        }
        return out;
    }

    static void typeLogin(HeadlessDriver& d, const std::string& user, const std::string& pw)
    {
        d.type(L + "XUserName", user);
        d.type(L + "XPassword", pw);
        d.click(L + "btnOk");
    }

    testenv::TempDir home{"qmtakeover"};
    std::string dataFolder = (home / "files").string() + "/";
    std::string name = testenv::uniqueName("qm_take");
    TServerLogin login;
    shelltest::ServerDbGuard guard;
    std::unique_ptr<Application> app;
    std::vector<TUniMainModule*> modules;
};

TEST_P(TakeoverTest, VisitorsOfAConfiguredServerWhoseDatabaseIsGoneGetNoWizard)
{
    // Visitors' pages open no database connection.
    std::vector<std::unique_ptr<HeadlessDriver>> pages;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(visitor("10.7.0." + std::to_string(i)));
        EXPECT_FALSE(pages.back()->hasDialog());
    }
    for (TUniMainModule* m : modules)
        EXPECT_FALSE(m->Conn.isOpen());
    pages.clear();

    databaseGone(true);
    auto v = visitor("10.7.1.1");
    EXPECT_FALSE(v->hasDialog()) << "the page itself needs no database";
    v->click(M + "btnLogin");
    const auto first = boxes(*v);
    ASSERT_EQ(first.size(), 1u) << "the error and nothing else";
    EXPECT_EQ(first[0].rfind("Error in Datbase Connecttion.\n", 0), 0u) << first[0];
    for (const std::string& secret : {home.path().string(), name, std::string(".db")})
        EXPECT_EQ(first[0].find(secret), std::string::npos) << first[0];
    EXPECT_FALSE(shownIn(*v, "SelectNewConnectionForm"));

    // Trying to log in meanwhile: the same error, no failed login counted.
    typeLogin(*v, "Admin", "real-admin-pw");
    const auto second = boxes(*v);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], first[0]);
    EXPECT_FALSE(shownIn(*v, "SelectNewConnectionForm"));
    EXPECT_EQ(LoginThrottle().Failures("10.7.1.1"), 0);
    EXPECT_EQ(ReadIniValue("Connection", "DataSource", ""), name);

    // Back again: the real administrator logs in; nothing was replaced.
    databaseGone(false);
    typeLogin(*v, "Admin", "real-admin-pw");
    if (v->hasDialog())
        v->answer(mrCancel); // the archive's name
    EXPECT_FALSE(shownIn(*v, "SecLogin"));
    EXPECT_TRUE(v->visible(M + "PF1"));
    EXPECT_EQ(v->caption(M + "xLogedin"), "User logged in :Admin");
    EXPECT_EQ(ReadIniValue("Connection", "DataSource", ""), name);
}

INSTANTIATE_TEST_SUITE_P(Db, TakeoverTest,
                         ::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                         [](const auto& info) { return std::string(db::engineName(info.param)); });

} // namespace
