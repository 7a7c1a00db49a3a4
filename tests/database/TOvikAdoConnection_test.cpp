// The connection service: connects from the saved named connection on both engines, reports a
// clear error (and opens nothing, creates nothing) when it cannot, leaves a fresh installation
// to the wizard, keeps credentials out of texts and files others can read.
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "schema/SchemaInstaller.h"
#include "database/ShellDbSupport.h"
#include "database/TOvikAdoConnection.h"

#include <gtest/gtest.h>

#include <fstream>

namespace db = platform::db;
namespace fs = std::filesystem;

namespace {

constexpr auto kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

class ConnectionServiceTest : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        shelltest::useStartFolder(home.path());
        fs::create_directories(dataFolder);
    }

    bool server() const { return GetParam() == db::Engine::PostgreSQL; }

    // A database of the test's engine saved under `name` in "Database.ini" and named in
    // [Connection] "DataSource".
    TMMConnectionSettings saveConnection(const std::string& name, bool create = true)
    {
        TMMConnectionSettings s;
        s.DataFolder = dataFolder;
        s.DatabaseName = name;
        s.Description = "Test";
        schema::InitialData admin{"Admins", "Admin", HashNewPassword("pw-123456"), dataFolder};
        if (server()) {
            const TServerLogin l = shelltest::serverLogin();
            s.EngineType = etSQLServer;
            s.ConnectionType = dbctServer;
            s.ServerName = l.ServerName();
            s.SQLUsr = l.user;
            s.SQlpasswrd = l.password;
            if (create) {
                guard.login = l;
                guard.name = name;
                CreateServerDatabase(l, name, &admin);
            }
        } else {
            s.EngineType = etAccess;
            s.DataPath = "";
            if (create)
                CreateEmbeddedDatabase(dataFolder + name + ".db", &admin);
        }
        EXPECT_TRUE(s.SaveDBSettings());
        WriteIniValue("Connection", "DataSource", name);
        return s;
    }

    testenv::TempDir home{"qmconn"};
    std::string dataFolder = (home / "files").string() + "/";
    shelltest::ServerDbGuard guard;
};

std::string engineName(const ::testing::TestParamInfo<db::Engine>& info)
{
    return std::string(db::engineName(info.param));
}

} // namespace

TEST_P(ConnectionServiceTest, ConnectsFromTheSavedConnection)
{
    const std::string name = testenv::uniqueName("qm_conn");
    saveConnection(name);
    Tx11AdoConnection conn;
    TOvikAdoConnection svc(conn, dataFolder);
    svc.ShowBoxes = false;
    ASSERT_TRUE(svc.DoConnectDB()) << svc.LastErrorText;
    ASSERT_TRUE(conn.Connected());
    EXPECT_EQ(conn.engine(), GetParam());
    EXPECT_TRUE(schema::SchemaInstaller::isSystemDatabase(conn));
    EXPECT_EQ(conn.DCount("secUsers", ""), 2);
    ASSERT_TRUE(svc.ConnectionSettings);
    EXPECT_EQ(svc.ConnectionSettings->DatabaseName, name);
    // The connection text is for people: it never carries the password.
    EXPECT_EQ(svc.ConnectionSettings->ConnectionString.find("password"), std::string::npos);
    EXPECT_EQ(ReadIniValue("Connection", "DataSource", ""), name);
    // Both files that may hold credentials are the owner's alone.
    EXPECT_EQ(fs::status(dataFolder + "Database.ini").permissions() & fs::perms::all, kOwnerOnly);
    EXPECT_EQ(fs::status(IniFile()).permissions() & fs::perms::all, kOwnerOnly);

    ReadAppDBType(dataFolder);
    EXPECT_EQ(AppIsAccess.load(), !server());
    EXPECT_EQ(ReadIniValue("AppDBType", "DBType", 0), server() ? "2" : "1");
}

TEST_P(ConnectionServiceTest, ReportsAClearErrorWhenItCannotConnect)
{
    // The saved database is not there: a file never made, a database never created.
    const std::string name = testenv::uniqueName("qm_gone");
    saveConnection(name, /*create=*/false);
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic);
        Tx11AdoConnection conn;
        TOvikAdoConnection svc(conn, dataFolder);
        svc.ShowBoxes = false;
        svc.BiDiMode = arabic;
        EXPECT_FALSE(svc.DoConnectDB());
        EXPECT_FALSE(conn.Connected());
        const std::string expected =
            arabic ? "خطأ فى الإتصال بقاعدة البيانات." : "Error in Datbase Connecttion.";
        EXPECT_EQ(svc.LastErrorText.rfind(expected, 0), 0u) << svc.LastErrorText;
        // The reason follows on the next line; a visitor sees no server path, host or name.
        EXPECT_GT(svc.LastErrorText.size(), expected.size() + 5);
        for (const std::string& secret : {home.path().string(), std::string("/"), name,
                                          std::string("127.0.0.1"), std::string(".db")})
            EXPECT_EQ(svc.LastErrorText.find(secret), std::string::npos)
                << secret << " in " << svc.LastErrorText;
        if (!server() && !arabic)
            EXPECT_NE(svc.LastErrorText.find("The database file does not exist."),
                      std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dataFolder + name + ".db")); // nothing was made on the way
    // The details are for the administrator, in the program's log.
    std::ifstream log(dataFolder + "Velmora.LOG");
    const std::string text{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(text.find(server() ? name : dataFolder + name + ".db"), std::string::npos) << text;
}

TEST_P(ConnectionServiceTest, OnlyAFreshProgramFolderLeavesItToTheWizard)
{
    // No saved connection at all: the wizard's turn.
    {
        Tx11AdoConnection conn;
        TOvikAdoConnection svc(conn, dataFolder);
        svc.ShowBoxes = false;
        EXPECT_TRUE(IsFreshProgramFolder(dataFolder));
        EXPECT_TRUE(svc.MayChangeSavedConnection());
        EXPECT_FALSE(svc.DoConnectDB());
        EXPECT_FALSE(conn.Connected());
        EXPECT_FALSE(svc.ConnectionSettings); // replaced by the wizard's nothing
        EXPECT_EQ(ReadIniValue("Language", "LastLanguage", ""), "0");
        EXPECT_TRUE(svc.LastErrorText.empty());
    }
    // A name that Database.ini does not hold, or a Database.ini without the name: the server
    // is configured, says so and leaves the saved connection to an administrator.
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed);
        if (listed)
            saveConnection("Other", /*create=*/false);
        WriteIniValue("Connection", "DataSource", "NoSuchSection");
        Tx11AdoConnection conn;
        TOvikAdoConnection svc(conn, dataFolder);
        svc.ShowBoxes = false;
        EXPECT_FALSE(IsFreshProgramFolder(dataFolder));
        EXPECT_FALSE(svc.MayChangeSavedConnection()) << "no session, nobody logged in";
        EXPECT_FALSE(svc.DoConnectDB());
        EXPECT_NE(svc.LastErrorText.find("The saved database connection was not found."),
                  std::string::npos)
            << svc.LastErrorText;
        bool isAccess = true;
        EXPECT_FALSE(ReadCurrentDBEngine(isAccess));
    }
    // A saved connection listed in Database.ini alone is no fresh folder either.
    WriteIniValue("Connection", "DataSource", "");
    EXPECT_FALSE(IsFreshProgramFolder(dataFolder));
}

INSTANTIATE_TEST_SUITE_P(Db, ConnectionServiceTest,
                         ::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL), engineName);

TEST(TOvikAdoConnection, ConnectionTextsAndAuxiliaryConnections)
{
    EXPECT_EQ(TOvikAdoConnection::GetSQLConnectionStr("db1:5433", "arch", "Archive", false),
              "PostgreSQL host=db1 port=5433 dbname=Archive user=arch");
    EXPECT_EQ(TOvikAdoConnection::GetSQLConnectionStr("db1", "arch", "Archive", true),
              "PostgreSQL host=db1 dbname=Archive");

    testenv::TempDir home("qmconn");
    shelltest::useStartFolder(home.path());
    Tx11AdoConnection conn;
    TOvikAdoConnection svc(conn, home.path().string());
    // A missing embedded file is not created by looking at it.
    EXPECT_EQ(svc.GetAccessADOConnection((home / "none.db").string()), nullptr);
    EXPECT_FALSE(fs::exists(home / "none.db"));
    EXPECT_EQ(svc.LastErrorText, "The Specified File doesn't Exist.");

    const TServerLogin l = shelltest::serverLogin();
    auto master = svc.GetSQLADOConnection(l.ServerName(), l.user, l.password, "", false);
    ASSERT_NE(master, nullptr) << svc.LastErrorText;
    EXPECT_FALSE(svc.ValidateApplicationDatabase(*master));
    EXPECT_EQ(svc.GetSQLADOConnection("127.0.0.1:1", "u", "p", "x", false), nullptr);
    EXPECT_FALSE(svc.LastErrorText.empty());

    // The administrator's password of an embedded file, for the migration's check.
    const std::string file = (home / "a.db").string();
    schema::InitialData admin{"Admins", "Admin", HashNewPassword("pw-123456"), ""};
    CreateEmbeddedDatabase(file, &admin);
    EXPECT_TRUE(svc.CheckAppAdminPasswordForAccessDB(file, "Admin", "pw-123456"));
    EXPECT_TRUE(svc.CheckAppAdminPasswordForAccessDB(file, " Admin ", "pw-123456 "));
    EXPECT_FALSE(svc.CheckAppAdminPasswordForAccessDB(file, "Admin", "846"));
    EXPECT_FALSE(svc.CheckAppAdminPasswordForAccessDB(file, "Admins", "pw-123456")); // a group
    EXPECT_FALSE(svc.CheckAppAdminPasswordForAccessDB((home / "x.db").string(), "Admin", "x"));

    // Attaching server files has no PostgreSQL equivalent, and says so.
    svc.ShowBoxes = false;
    TMMConnectionSettings s;
    EXPECT_FALSE(svc.AttachSQLServerDatabase(s));
    EXPECT_NE(svc.LastErrorText.find("cannot be attached"), std::string::npos);
    EXPECT_EQ(EncodeUserPassword("846"), LetterPairEncode("846"));
}

TEST(TOvikAdoConnection, SetupCodeAndAdministrator)
{
    SetConnectionSetupCode({});
    EXPECT_FALSE(ConnectionSetupCodeSet());
    EXPECT_FALSE(CheckConnectionSetupCode(""));
    const std::string code = NewConnectionSetupCode();
    EXPECT_EQ(code.size(), 26u);
    EXPECT_NE(code, NewConnectionSetupCode());
    SetConnectionSetupCode(code);
    EXPECT_TRUE(ConnectionSetupCodeSet());
    EXPECT_TRUE(CheckConnectionSetupCode(code));
    for (const std::string& wrong : {std::string(), code.substr(1), code + "A",
                                     std::string(code.size(), 'A')})
        EXPECT_FALSE(CheckConnectionSetupCode(wrong)) << wrong;
    SetConnectionSetupCode({});
    EXPECT_FALSE(CheckConnectionSetupCode(code));

    TzSecUserInfo admin;
    admin.User_id = 2;
    admin.secUser = {true, true, true, true, true, true};
    EXPECT_TRUE(IsAdministrator(admin, false));
    EXPECT_FALSE(IsAdministrator(admin, true)) << "an employee login";
    TzSecUserInfo clerk = admin;
    clerk.secUser.CanEditPerm = false;
    EXPECT_FALSE(IsAdministrator(clerk, false));
    TzSecUserInfo nobody = admin;
    nobody.User_id = 0;
    EXPECT_FALSE(IsAdministrator(nobody, false));
}
