// The new-connection wizard driven as a browser would: a fresh installation shows it, it makes
// an embedded and a server database with the first group and administrator, refuses what it
// must (existing names, bad names and folders, mismatched passwords, a wrong server, foreign
// files), adopts an uploaded file into the data folder and migrates one into PostgreSQL.
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/ini/IniFile.h"
#include "platform/web/Application.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "platform/web/testing/HeadlessDriver.h"
#include "schema/SchemaInstaller.h"
#include "database/DatabaseMigration.h"
#include "platform/db/Dialect.h"
#include "database/ShellDbSupport.h"
#include "database/TOvikAdoConnection.h"
#include "database/TSelectNewConnectionForm.h"
#include "session/SessionContext.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace db = platform::db;
namespace fs = std::filesystem;
using namespace platform::web;
using platform::web::testing::HeadlessDriver;

namespace {

// Every control id is qualified with the wizard's form name, so each driver call joins W with a
// control name, e.g. W + "btnNext".
const std::string W = "SelectNewConnectionForm.";

// A bare form registered as "MainForm", so each session has a main form shown before the
// connection service runs and the wizard has a page to open over.
class TestMainPage : public Form {
public:
    explicit TestMainPage(Session& s) : Form(s, "MainForm") {}
};

// Each test gets its own temporary home, an Application and a HeadlessDriver; opening the driver
// starts a session whose factory calls DoConnectDB, which in a fresh home brings up the wizard.
// Roles recorded by expectOwnRole are dropped in TearDown.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ApplicationOptions o;
        o.home = home.path();
        app = std::make_unique<Application>(o);
        // Log lines handed to this logger are discarded, so the tests read the program's own log
        // file instead.
        app->setLogger([](const std::string&) {});
        // The main page's connect: no saved connection, so the wizard comes up.
        app->setSessionFactory([](Session& s) {
            SessionContext& m = CreateSessionContext(s);
            auto* page = s.create<TestMainPage>();
            s.setMainForm(page);
            page->show();
            m.ConnectionService = std::make_shared<TOvikAdoConnection>();
            // BiDiMode is set before DoConnectDB so any error text it produces is in the session's
            // language.
            m.ConnectionService->BiDiMode = m.LangRTL;
            m.ConnectionService->DoConnectDB();
        });
        driver = std::make_unique<HeadlessDriver>(*app);
        // The first session opens here, and every test starts with whatever that connect left on
        // screen.
        driver->open();
    }

    // Ends in a slash so file names can be appended directly, e.g. dataFolder() + "Archive.db".
    std::string dataFolder() const { return (home / "files").string() + "/"; }

    // An empty pw2 means the same as pw1: chooseAdmin() types "first-admin-pw" twice, while
    // chooseAdmin("a", "b") makes a mismatch. The fields are on the engine page, so call this
    // before moving on with btnNext.
    void chooseAdmin(const std::string& pw1 = "first-admin-pw", const std::string& pw2 = "")
    {
        driver->type(W + "Password1", pw1);
        driver->type(W + "Password2", pw2.empty() ? pw1 : pw2);
    }

    // Starts from the engine page: choose the server engine, fill the test server's login on
    // tsServer and move on. It requires that no error box appeared and that the database page is
    // showing.
    void toServerDatabasePage()
    {
        driver->select(W + "rgEngine", TSelectNewConnectionForm::engServer);
        driver->click(W + "btnNext");
        ASSERT_TRUE(driver->visible(W + "tsServer"));
        const TServerLogin l = shelltest::serverLogin();
        driver->type(W + "CbSqlServersList", l.host);
        driver->type(W + "ePort", l.port);
        driver->type(W + "eUserName", l.user);
        driver->type(W + "ePassword", l.password);
        driver->click(W + "btnNext");
        ASSERT_FALSE(driver->hasDialog()) << driver->dialog().text;
        ASSERT_TRUE(driver->visible(W + "tsDatabase"));
    }

    // The error box's text, dismissed.
    std::string refusal()
    {
        // Returning "<no box>" lets a caller's find() fail with a readable value when nothing was
        // refused.
        if (!driver->hasDialog())
            return "<no box>";
        const std::string t = driver->dialog().text;
        // The box is answered so that the next click is not blocked by it.
        driver->answer(mrOk);
        return t;
    }

    std::string iniValue(const char* section, const char* key)
    {
        // The empty default makes a missing key and an empty value look the same to the tests.
        return platform::ini::IniFile(home / "Quarrimel.ini").readString(section, key, "");
    }

    bool wizardShown() const
    {
        // The wizard is found by form name among the session's shown forms; its modality is
        // checked separately.
        const auto f = driver->shownForms();
        return std::find(f.begin(), f.end(), "SelectNewConnectionForm") != f.end();
    }

    std::vector<fs::path> tempFiles() const
    {
        std::vector<fs::path> out;
        std::error_code ec;
        // The error_code overload makes a missing files/Temp give an empty list instead of
        // throwing.
        for (const auto& e : fs::directory_iterator(home / "files/Temp", ec))
            out.push_back(e.path());
        return out;
    }

    static std::string bytesOf(const fs::path& p)
    {
        // Read in binary so the copy of a database file can be compared byte for byte.
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void expectFirstAdmin(db::Connection& c)
    {
        // Ordered by User_id, the group comes first and its administrator second; exactly two rows
        // are expected from a new database.
        const auto r = c.query("SELECT User_name, User_pass FROM secUsers ORDER BY User_id");
        ASSERT_EQ(r.rowCount(), 2u);
        EXPECT_EQ(r.value(0, 0).toString(), "Administrators المديرين");
        EXPECT_EQ(r.value(1, 0).toString(), "Admin");
        // The stored password is checked through VerifyStoredPassword, not compared as text, so
        // the column never has to hold the typed password.
        EXPECT_TRUE(VerifyStoredPassword(r.value(1, 1).toString(), "first-admin-pw"));
    }

    // The saved connection uses a role of its own: it owns the database and its tables, is no
    // superuser, and its password is not the wizard's login.
    void expectOwnRole(const std::string& name)
    {
        TMMConnectionSettings saved;
        saved.DataFolder = dataFolder();
        ASSERT_TRUE(saved.ReadDBSettings(name));
        const TServerLogin l = shelltest::serverLogin();
        // rfind with position 0 is a prefix test: the saved role name must start with "qm_".
        EXPECT_EQ(saved.SQLUsr.rfind("qm_", 0), 0u) << saved.SQLUsr;
        EXPECT_NE(saved.SQLUsr, l.user);
        // A generated password of at least 32 characters, unlike the short one typed for the
        // server login.
        EXPECT_GE(saved.SQlpasswrd.size(), 32u);
        // The role is recorded before the checks below, so TearDown drops it even when one of them
        // fails.
        roles.push_back(saved.SQLUsr);
        // This connects with the saved credentials, not the test login, so current_user below is
        // the saved role.
        db::Connection c(TServerLogin::FromSettings(saved).Params(name));
        c.open();
        EXPECT_EQ(c.scalar("SELECT current_user").toString(), saved.SQLUsr);
        // All three attributes must be false: no superuser, no creating databases, no creating
        // roles.
        EXPECT_FALSE(c.scalar("SELECT rolsuper OR rolcreatedb OR rolcreaterole FROM pg_roles "
                              "WHERE rolname = current_user")
                         .toBool());
        EXPECT_EQ(c.scalar("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = "
                           "current_database()")
                      .toString(),
                  saved.SQLUsr);
        // A count of zero means every table in the public schema belongs to the saved role.
        EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public' AND "
                           "tableowner <> current_user")
                      .toInt64(),
                  0);
        // Setting Features to itself changes no data but needs write rights on secUsers; an error
        // there fails the test.
        c.execute("UPDATE secUsers SET Features = Features WHERE User_id = 2");
    }
    // Each role gets its own maintenance connection. DROP OWNED comes before DROP ROLE because
    // PostgreSQL refuses to drop a role that still owns objects. Errors are swallowed so one
    // failing role does not stop the rest.
    void TearDown() override
    {
        // The databases go with their guards; their roles are dropped after them.
        for (const std::string& r : roles)
            try {
                db::Connection c(shelltest::serverLogin().Params(kServerMaintenanceDb));
                c.open();
                c.execute("DROP OWNED BY " + db::quoteExact(r));
                c.execute("DROP ROLE IF EXISTS " + db::quoteExact(r));
            } catch (...) {
            }
    }

    // Saved roles collected by expectOwnRole, for TearDown to drop.
    std::vector<std::string> roles;
    // Every file of the test lives under this folder, including the data folder "files" and
    // Quarrimel.ini.
    testenv::TempDir home{"qmwizard"};
    std::unique_ptr<Application> app;
    std::unique_ptr<HeadlessDriver> driver;
};

} // namespace

TEST_F(WizardTest, FreshInstallationCreatesAnEmbeddedDatabase)
{
    // SetUp's connect found no saved connection, so the wizard is already up as a modal form.
    ASSERT_TRUE(wizardShown());
    EXPECT_TRUE(driver->modal("SelectNewConnectionForm"));
    EXPECT_TRUE(driver->visible(W + "tsEngine"));
    EXPECT_EQ(driver->itemIndex(W + "rgEngine"), TSelectNewConnectionForm::engEmbedded);
    EXPECT_FALSE(driver->enabled(W + "btnPrev"));
    EXPECT_EQ(driver->text(W + "Password1"), ""); // never a fixed default

    // The mismatch is typed now but only caught at Finish: Next still leads on to the embedded
    // page.
    chooseAdmin("first-admin-pw", "other-pw");
    driver->click(W + "btnNext");
    ASSERT_TRUE(driver->visible(W + "tsAccess"));
    EXPECT_TRUE(driver->visible(W + "btnFinish"));
    EXPECT_FALSE(driver->visible(W + "btnNext"));
    driver->type(W + "XDBDesc_A", "Main archive");
    driver->type(W + "xNewDBName_A", "Archive");

    // Mismatched passwords, then a short one: refused, the wizard stays.
    driver->click(W + "btnFinish");
    EXPECT_NE(refusal().find("The two passwords differ"), std::string::npos);
    // The wizard returns to the engine page to retype the passwords. The embedded page's fields
    // are then typed again before each Finish.
    driver->click(W + "btnPrev");
    chooseAdmin("short");
    driver->click(W + "btnNext");
    driver->type(W + "XDBDesc_A", "Main archive");
    driver->type(W + "xNewDBName_A", "Archive");
    driver->click(W + "btnFinish");
    // "short" has five characters, one below the six required.
    EXPECT_NE(refusal().find("at least 6 characters"), std::string::npos);
    // Neither refusal created the database file.
    EXPECT_FALSE(fs::exists(dataFolder() + "Archive.db"));

    driver->click(W + "btnPrev");
    chooseAdmin();
    driver->click(W + "btnNext");
    driver->type(W + "XDBDesc_A", "Main archive");
    driver->type(W + "xNewDBName_A", "Archive");
    // A relative folder "Data" puts the file at Data/Archive.db under the data folder.
    driver->type(W + "xDBPath_A", "Data");
    driver->click(W + "btnFinish");
    ASSERT_FALSE(driver->hasDialog()) << driver->dialog().text;
    EXPECT_FALSE(wizardShown());

    const fs::path file = dataFolder() + "Data/Archive.db";
    ASSERT_TRUE(fs::exists(file));
    db::Connection c(db::ConnectionParams::sqlite(file));
    c.open();
    expectFirstAdmin(c);
    EXPECT_EQ(iniValue("Connection", "DataSource"), "Archive");
    platform::ini::IniFile dbIni(dataFolder() + "Database.ini");
    // The embedded engine is saved as "1" under the database's own section.
    EXPECT_EQ(dbIni.readString("Archive", "Engine", ""), "1");
    EXPECT_EQ(dbIni.readString("Archive", "DataPath", ""), "Data/"); // relative to the data folder
    // The raw bytes are searched, so neither the plain password nor any part of the file's text
    // may contain it.
    EXPECT_EQ(bytesOf(dataFolder() + "Database.ini").find("first-admin-pw"), std::string::npos);

    // The next session connects with it, without the wizard.
    driver->open();
    EXPECT_FALSE(wizardShown());
}

TEST_F(WizardTest, EmbeddedRefusalsLeaveNothingBehind)
{
    chooseAdmin();
    driver->click(W + "btnNext");
    // The description is typed once and kept for every case below.
    driver->type(W + "XDBDesc_A", "x");
    // Each case pairs a database name and folder with the piece of the refusal it must produce.
    // Two names carry characters a file name must not have, and two folders point outside the data
    // folder.
    struct Case {
        const char *name, *folder, *message;
    } cases[] = {
        {"", "", "Please Fill The Database Name."},
        {"a;b", "", "Invalid database name"},
        {"../../etc/x", "", "Invalid database name"},
        {"Archive", "../outside", "inside the data folder"},
        {"Archive", "/tmp", "inside the data folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" / ") + c.folder);
        driver->type(W + "xNewDBName_A", c.name);
        driver->type(W + "xDBPath_A", c.folder);
        driver->click(W + "btnFinish");
        EXPECT_NE(refusal().find(c.message), std::string::npos);
        EXPECT_TRUE(wizardShown());
    }
    // The refused "../outside" folder was not created on the way.
    EXPECT_FALSE(fs::exists(home / "outside"));
    // An existing file is refused and kept.
    fs::create_directories(dataFolder());
    {
        // A non-database file with known contents, so any overwrite would show in its bytes.
        std::ofstream(dataFolder() + "Archive.db") << "keep me";
    }
    driver->type(W + "xNewDBName_A", "Archive");
    driver->type(W + "xDBPath_A", "");
    driver->click(W + "btnFinish");
    EXPECT_EQ(refusal(), "File Already Exists.");
    EXPECT_EQ(bytesOf(dataFolder() + "Archive.db"), "keep me");
    // The refusal saved no connection.
    EXPECT_EQ(iniValue("Connection", "DataSource"), "");
    // Cancel saves nothing.
    driver->click(W + "btnCancel");
    EXPECT_FALSE(wizardShown());
    // No refused attempt and no cancel wrote Database.ini.
    EXPECT_FALSE(fs::exists(dataFolder() + "Database.ini"));
}

TEST_F(WizardTest, CreatesAServerDatabase)
{
    chooseAdmin();
    // A server that does not answer keeps the wizard on the server page.
    driver->select(W + "rgEngine", TSelectNewConnectionForm::engServer);
    driver->click(W + "btnNext");
    // The login choice starts at index 1 when the server page opens.
    EXPECT_EQ(driver->itemIndex(W + "rgLogin"), 1);
    driver->type(W + "CbSqlServersList", "127.0.0.1");
    // Port 1 is expected not to answer, yet the refusal's text starts with the login message.
    driver->type(W + "ePort", "1");
    driver->click(W + "btnNext");
    EXPECT_EQ(refusal().rfind("Invalid user name or password", 0), 0u);
    EXPECT_TRUE(driver->visible(W + "tsServer"));
    // Back to the engine page, where toServerDatabasePage begins.
    driver->click(W + "btnPrev");
    toServerDatabasePage();

    const TServerLogin l = shelltest::serverLogin();
    const std::string name = testenv::uniqueName("qm_wiz");
    // The guard removes the database under this name when the test ends, whether or not it was
    // created.
    shelltest::ServerDbGuard guard{l, name};
    driver->type(W + "XDBDesc", "Server archive");
    // A name shaped like an SQL statement is refused by the name check before anything reaches the
    // server.
    driver->type(W + "xNewDBName", "x\"; DROP DATABASE postgres; --");
    driver->click(W + "btnFinish");
    EXPECT_NE(refusal().find("Invalid database name"), std::string::npos);
    driver->type(W + "xNewDBName", name);
    driver->click(W + "btnFinish");
    ASSERT_FALSE(driver->hasDialog()) << driver->dialog().text;
    EXPECT_FALSE(wizardShown());
    {
        db::Connection c(l.Params(name));
        c.open();
        expectFirstAdmin(c);
    }
    EXPECT_EQ(iniValue("Connection", "DataSource"), name);
    // Database.ini holds server credentials, so only its owner may read or write it.
    EXPECT_EQ(fs::status(dataFolder() + "Database.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(bytesOf(dataFolder() + "Database.ini").find("first-admin-pw"), std::string::npos);
    expectOwnRole(name);

    // The same name again (a new wizard): refused, and the database keeps its rows.
    driver->open(); // connects, so no wizard
    EXPECT_FALSE(wizardShown());
    // A fresh program folder again (the saved connection forgotten), on the same server.
    platform::ini::IniFile(home / "Quarrimel.ini").writeString("Connection", "DataSource", "");
    fs::remove(dataFolder() + "Database.ini");
    driver->open();
    ASSERT_TRUE(wizardShown());
    chooseAdmin();
    toServerDatabasePage();
    driver->type(W + "XDBDesc", "again");
    driver->type(W + "xNewDBName", name);
    driver->click(W + "btnFinish");
    // The existing database is refused rather than reused; expectFirstAdmin below shows that its
    // rows are intact.
    EXPECT_NE(refusal().find("Database Already Exists."), std::string::npos);
    db::Connection c(l.Params(name));
    c.open();
    expectFirstAdmin(c);

    // Choosing it from the server's list works; nothing chosen is refused.
    driver->select(W + "rgDbChoice", TSelectNewConnectionForm::chExisting);
    // The list is read from the server and must include the database created above.
    const auto listed = driver->items(W + "ExistingSQLDbName");
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end());
    driver->click(W + "btnFinish");
    EXPECT_EQ(refusal(), "Please Specify the Database.");
    // Attaching files says it has no PostgreSQL equivalent.
    driver->select(W + "rgDbChoice", TSelectNewConnectionForm::chAttach);
    driver->click(W + "btnFinish");
    EXPECT_NE(refusal().find("cannot be attached"), std::string::npos);
    driver->select(W + "rgDbChoice", TSelectNewConnectionForm::chExisting);
    // The name is now picked from the list, and Finish saves it as the connection.
    driver->selectText(W + "ExistingSQLDbName", name);
    driver->click(W + "btnFinish");
    ASSERT_FALSE(driver->hasDialog()) << driver->dialog().text;
    EXPECT_EQ(iniValue("Connection", "DataSource"), name);
}

TEST_F(WizardTest, AdoptsAnUploadedFileAndRefusesForeignOnes)
{
    testenv::TempDir src("qmsrc");
    // The space in the file name becomes an underscore in the suggested name, and the extension is
    // dropped: "old archive.db" gives "old_archive".
    const fs::path good = src / "old archive.db";
    schema::InitialData admin{"Administrators المديرين", "Admin", HashNewPassword("first-admin-pw"),
                              ""};
    CreateEmbeddedDatabase(good, &admin);
    // A valid SQLite file without the system's tables, used to test that foreign files are
    // refused.
    const fs::path foreign = src / "foreign.db";
    {
        db::Connection c(db::ConnectionParams::sqlite(foreign));
        c.open();
        c.execute("CREATE TABLE notes (id integer)");
    }

    driver->click(W + "btnNext");
    driver->type(W + "XDBDesc_A", "Adopted");
    driver->select(W + "rgDbChoice_A", TSelectNewConnectionForm::chExisting);
    driver->upload(W + "fuExisted_A", {{"foreign.db", bytesOf(foreign)}});
    EXPECT_EQ(driver->text(W + "xAdoptDBName_A"), "foreign");
    driver->click(W + "btnFinish");
    EXPECT_NE(refusal().find("not a database of this system"), std::string::npos);
    // The refused upload was not copied into the data folder.
    EXPECT_FALSE(fs::exists(dataFolder() + "foreign.db"));

    driver->upload(W + "fuExisted_A", {{"old archive.db", bytesOf(good)}});
    EXPECT_EQ(tempFiles().size(), 1u); // the earlier upload went at once
    EXPECT_EQ(driver->text(W + "xAdoptDBName_A"), "old_archive");
    driver->click(W + "btnFinish");
    ASSERT_FALSE(driver->hasDialog()) << driver->dialog().text;
    EXPECT_FALSE(wizardShown());
    const fs::path adopted = dataFolder() + "old_archive.db";
    ASSERT_TRUE(fs::exists(adopted));
    // The adopted file is a byte-for-byte copy of the upload.
    EXPECT_EQ(bytesOf(adopted), bytesOf(good));
    EXPECT_TRUE(tempFiles().empty()); // nothing is left in files/Temp
    EXPECT_EQ(iniValue("Connection", "DataSource"), "old_archive");
    driver->open();
    EXPECT_FALSE(wizardShown());
}

TEST_F(WizardTest, MigratesAnUploadedFileIntoPostgreSQL)
{
    testenv::TempDir src("qmsrc");
    const fs::path source = src / "filled.db";
    schema::InitialData admin{"Administrators المديرين", "Admin", HashNewPassword("first-admin-pw"),
                              ""};
    CreateEmbeddedDatabase(source, &admin);
    {
        db::Connection c(db::ConnectionParams::sqlite(source));
        c.open();
        // 298 folders with Arabic captions (ids 2 to 299) and a third user fill the source, so the
        // sums compare real data.
        for (int i = 2; i < 300; ++i)
            c.execute("INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (?, 1, ?)",
                      {i, "مجلد " + std::to_string(i)});
        c.execute("INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass) VALUES "
                  "(3, 1, 'Clerk', ?)",
                  {HashNewPassword("clerk-pw")});
    }
    // The sums are read through a new connection after the inserting one was closed.
    std::map<std::string, shelltest::TableSum> before;
    {
        db::Connection c(db::ConnectionParams::sqlite(source));
        c.open();
        before = shelltest::databaseSums(c);
    }

    toServerDatabasePage();
    const TServerLogin l = shelltest::serverLogin();
    const std::string name = testenv::uniqueName("qm_wizmig");
    shelltest::ServerDbGuard guard{l, name};
    driver->type(W + "XDBDesc", "Migrated");
    driver->select(W + "rgDbChoice", TSelectNewConnectionForm::chMigrate);
    driver->upload(W + "fuMigration", {{"filled.db", bytesOf(source)}});
    driver->type(W + "MigrationSQLDBName", name);
    driver->type(W + "MigrationAccessAdminPassword", "wrong");
    driver->click(W + "btnFinish");
    // A wrong administrator password of the uploaded file stops the migration before a database
    // exists on the server.
    EXPECT_EQ(refusal(), "Invalid Admin Password.");
    EXPECT_FALSE(shelltest::serverHas(l, name));

    driver->type(W + "MigrationAccessAdminPassword", "first-admin-pw");
    driver->click(W + "btnFinish");
    // A successful migration reports with one box, answered below.
    ASSERT_TRUE(driver->hasDialog());
    EXPECT_EQ(driver->dialog().text, "Migration process completed");
    driver->answer(mrOk);
    EXPECT_FALSE(wizardShown());
    EXPECT_TRUE(tempFiles().empty());

    db::Connection c(l.Params(name));
    c.open();
    const auto after = shelltest::databaseSums(c);
    // Every table of the source must be in the target with an equal sum; at() throws, and so fails
    // the test, if a table is missing.
    for (const auto& [table, sum] : before) {
        SCOPED_TRACE(table);
        EXPECT_EQ(after.at(table), sum);
    }
    // Three users: the group, Admin and Clerk.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM secUsers").toInt(), 3); // the users as they were
    // Every migration line with its row count is in the application log.
    const std::string log = bytesOf(dataFolder() + "Velmora.LOG");
    // The log's table name is lower case, as in the sums' keys, and the count comes from the
    // source's own sum.
    EXPECT_NE(log.find("Filling table folders Completed (" +
                       std::to_string(before.at("folders").rows) + " rows)"),
              std::string::npos);
    EXPECT_NE(log.find("Migration process completed"), std::string::npos);
    EXPECT_EQ(iniValue("Connection", "DataSource"), name);
    c.close();
    // The role check opens its own connection with the saved credentials.
    expectOwnRole(name);
}

// This test has its own Application: its saved connection must fail instead of leaving the wizard
// to a fresh folder.
TEST(WizardFromAFailedConnect, OnlyTheSetupCodeOfTheStartOptionOpensIt)
{
    testenv::TempDir home("qmwizard");
    // A saved embedded connection whose file is gone.
    TMMConnectionSettings s;
    s.DataFolder = (home / "files").string() + "/";
    fs::create_directories(s.DataFolder);
    s.DatabaseName = "Gone";
    s.EngineType = etAccess;
    ASSERT_TRUE(s.SaveDBSettings());
    platform::ini::IniFile(home / "Quarrimel.ini").writeString("Connection", "DataSource", "Gone");

    ApplicationOptions o;
    o.home = home.path();
    Application app(o);
    app.setLogger([](const std::string&) {});
    app.setSessionFactory([](Session& session) {
        SessionContext& m = CreateSessionContext(session);
        auto* page = session.create<TestMainPage>();
        session.setMainForm(page);
        page->show();
        m.ConnectionService = std::make_shared<TOvikAdoConnection>();
        // The factory itself requires that this connect fails.
        EXPECT_FALSE(m.ConnectionService->DoConnectDB());
    });
    const auto wizardShown = [](const HeadlessDriver& d) {
        const auto f = d.shownForms();
        return std::find(f.begin(), f.end(), "SelectNewConnectionForm") != f.end();
    };

    // Without the start option a visitor is told, and offered nothing.
    SetConnectionSetupCode({});
    HeadlessDriver visitor(app);
    visitor.open();
    // One box only: the error, with no offer of a new connection.
    ASSERT_EQ(visitor.dialogCount(), 1u);
    EXPECT_EQ(visitor.dialog().text,
              "Error in Datbase Connecttion.\nThe database file does not exist. Ask your "
              "administrator.");
    visitor.answer(mrOk);
    EXPECT_FALSE(visitor.hasDialog());
    EXPECT_FALSE(wizardShown(visitor));

    // With it: the question, then the code; a wrong code opens nothing.
    const std::string code = NewConnectionSetupCode();
    SetConnectionSetupCode(code);
    HeadlessDriver guesser(app);
    guesser.open();
    // With a code set there are two boxes: the question above the error box.
    ASSERT_EQ(guesser.dialogCount(), 2u);
    EXPECT_EQ(guesser.dialog().text, "Create new connection ");
    guesser.answer(mrYes);
    ASSERT_TRUE(guesser.hasDialog());
    EXPECT_EQ(guesser.dialog().text, "Type the setup code shown on the server's console:");
    // A wrong code of the same 26-character length as a real one is still refused.
    guesser.answer(mrOk, "ABCDEFGHJKLMNPQRSTUVWXYZ23");
    ASSERT_TRUE(guesser.hasDialog());
    EXPECT_EQ(guesser.dialog().text, "Wrong setup code.");
    guesser.answer(mrOk);
    // Every box left is dismissed before checking that no wizard opened.
    while (guesser.hasDialog())
        guesser.answer(mrOk);
    EXPECT_FALSE(wizardShown(guesser));

    HeadlessDriver admin(app);
    admin.open();
    admin.answer(mrYes);
    // The right code opens the wizard, and the box under the question is then dismissed.
    admin.answer(mrOk, code);
    while (admin.hasDialog())
        admin.answer(mrOk); // the error box under the question
    EXPECT_TRUE(wizardShown(admin));
    // Opening the wizard did not create the missing file.
    EXPECT_FALSE(fs::exists(s.DataFolder + "Gone.db"));
    // The code is cleared so other tests start without one.
    SetConnectionSetupCode({});
}

TEST_F(WizardTest, InAFreshFolderTheFirstToFinishConfiguresItAndLaterOnesAreRefused)
{
    ASSERT_TRUE(wizardShown());
    HeadlessDriver second(*app, "10.9.9.9");
    second.open();
    const auto shownIn = [](const HeadlessDriver& d) {
        const auto f = d.shownForms();
        return std::find(f.begin(), f.end(), "SelectNewConnectionForm") != f.end();
    };
    ASSERT_TRUE(shownIn(second)) << "both visitors of a fresh folder see the wizard";

    chooseAdmin();
    driver->click(W + "btnNext");
    driver->type(W + "XDBDesc_A", "Mine");
    driver->type(W + "xNewDBName_A", "First");
    driver->click(W + "btnFinish");
    ASSERT_FALSE(driver->hasDialog()) << driver->dialog().text;
    EXPECT_EQ(iniValue("Connection", "DataSource"), "First");

    // The second session goes through the same steps with its own administrator and database.
    second.type(W + "Password1", "other-admin-pw");
    second.type(W + "Password2", "other-admin-pw");
    second.click(W + "btnNext");
    second.type(W + "XDBDesc_A", "Takeover");
    second.type(W + "xNewDBName_A", "Second");
    second.click(W + "btnFinish");
    ASSERT_TRUE(second.hasDialog());
    // By the time the second session finishes, the first has saved a connection, so the folder is
    // no longer fresh; the second, with nobody logged in, is refused.
    EXPECT_EQ(second.dialog().text, "Only an administrator can change the saved connection.");
    second.answer(mrOk);
    EXPECT_FALSE(shownIn(second));
    // The first connection stays saved, and the second database was never created.
    EXPECT_EQ(iniValue("Connection", "DataSource"), "First");
    EXPECT_FALSE(fs::exists(dataFolder() + "Second.db"));
}
