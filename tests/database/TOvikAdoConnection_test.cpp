// The connection service: connects from the saved named connection on both engines, reports a
// clear error (and opens nothing, creates nothing) when it cannot, leaves a fresh installation
// to the wizard, keeps credentials out of texts and files others can read.
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "schema/SchemaInstaller.h"
#include "database/ShellDbSupport.h"
#include "database/TOvikAdoConnection.h"

#include <gtest/gtest.h>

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
        // The reason follows on the next line.
        EXPECT_GT(svc.LastErrorText.size(), expected.size() + 5);
        if (server())
            EXPECT_NE(svc.LastErrorText.find(name), std::string::npos) << svc.LastErrorText;
    }
    EXPECT_FALSE(fs::exists(dataFolder + name + ".db")); // nothing was made on the way
}

TEST_P(ConnectionServiceTest, FreshInstallationOrUnknownNameLeavesItToTheWizard)
{
    for (const char* dataSource : {"", "NoSuchSection"}) {
        SCOPED_TRACE(dataSource);
        WriteIniValue("Connection", "DataSource", dataSource);
        Tx11AdoConnection conn;
        TOvikAdoConnection svc(conn, dataFolder);
        svc.ShowBoxes = false;
        EXPECT_FALSE(svc.DoConnectDB());
        EXPECT_FALSE(conn.Connected());
        EXPECT_FALSE(svc.ConnectionSettings); // replaced by the wizard's nothing
        EXPECT_EQ(ReadIniValue("Language", "LastLanguage", ""), "0");
        bool isAccess = true;
        EXPECT_FALSE(ReadCurrentDBEngine(isAccess));
    }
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
