/*
 * Tests how TMMConnectionSettings writes named connection entries to Database.ini in its data
 * folder and reads them back. It also tests how a Connection section in the application ini takes
 * over from that file. The fixture points the library paths at a scratch folder and creates its
 * "files" subfolder. Each read uses a settings object cleared by InitConn, so nothing left over
 * from the saving object can pass for a value that was read. Tests save with one object and read
 * with another, check file modes through stat, and search the raw ini text for which keys were
 * written and that the user name only appears encoded.
 */
#include "library/LibPaths.h"
#include "library/LibUtils.h"
#include "library/TMMConnectionSettings.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

class ConnectionSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the start folder at the scratch folder, which is where WriteIniValue puts the
        // application ini that ApplicationIniHostWins stats.
        SetLibPaths(TLibPaths::ForStartFolder(dir.path().string()));
        // SaveDBSettings returns false when its folder is missing (see SaveFailuresGiveFalse), so
        // the folder must exist before any save.
        std::filesystem::create_directories(dir / "files");
    }
    // InitConn runs after DataFolder is set, and later reads still find the file in that folder,
    // so DataFolder survives InitConn.
    TMMConnectionSettings fresh() const
    {
        TMMConnectionSettings s;
        s.DataFolder = (dir / "files").string();
        s.InitConn();
        return s;
    }
    std::string databaseIni() const
    {
        // Binary mode keeps the "\n" line endings exactly as written, so the searches for
        // "Archive=0\n" see the real bytes.
        std::ifstream in(dir / "files" / "Database.ini", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    testenv::TempDir dir{"dbini"};
};

// Non-ASCII description and password check that such text survives both the save and the read.
TMMConnectionSettings serverConnection()
{
    TMMConnectionSettings s;
    s.DatabaseName = "Archive";
    s.Description = "أرشيف الإدارة";
    s.EngineType = etSQLServer;
    s.ConnectionType = dbctServer;
    s.Persist_Security_Info = true;
    s.ServerName = "db.local";
    s.SQLUsr = "archivist";
    s.SQlpasswrd = "كلمة سر";
    return s;
}

} // namespace

TEST_F(ConnectionSettingsTest, ServerConnectionRoundTripsPrivately)
{
    TMMConnectionSettings s = serverConnection();
    s.DataFolder = (dir / "files").string();
    ASSERT_TRUE(s.SaveDBSettings());

    struct stat st {};
    ASSERT_EQ(::stat((dir / "files" / "Database.ini").c_str(), &st), 0);
    // The file holding credentials is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = databaseIni();
    // Each saved name is listed under [Data Sources] with the value 0.
    EXPECT_NE(text.find("[Data Sources]\nArchive=0\n"), std::string::npos);
    EXPECT_NE(text.find("Engine=2"), std::string::npos);
    EXPECT_NE(text.find("Persist_Security_Info=1"), std::string::npos);
    EXPECT_NE(text.find("SQLUsr=" + LetterPairEncode("archivist")), std::string::npos);
    // Searching the whole text proves the user name is stored only in its LetterPairEncode form.
    EXPECT_EQ(text.find("archivist"), std::string::npos); // never in plain text

    TMMConnectionSettings r = fresh();
    // The lookup matches "Archive" although the case differs, and DatabaseName takes the spelling
    // that was asked for, not the stored one.
    ASSERT_TRUE(r.ReadDBSettings("archive")); // names ignore case
    EXPECT_EQ(r.DatabaseName, "archive");
    EXPECT_EQ(r.Description, "أرشيف الإدارة");
    EXPECT_EQ(r.EngineType, etSQLServer);
    EXPECT_EQ(r.ConnectionType, dbctServer);
    EXPECT_TRUE(r.Persist_Security_Info);
    EXPECT_EQ(r.ServerName, "db.local");
    EXPECT_EQ(r.SQLUsr, "archivist");
    EXPECT_EQ(r.SQlpasswrd, "كلمة سر");
}

TEST_F(ConnectionSettingsTest, MissingNamesAndEngineSwitch)
{
    TMMConnectionSettings r = fresh();
    // With no Database.ini at all, the read fails and leaves the fields empty.
    EXPECT_FALSE(r.ReadDBSettings("Archive")); // no file yet
    EXPECT_TRUE(r.DatabaseName.empty());

    TMMConnectionSettings s = serverConnection();
    s.DataFolder = (dir / "files").string();
    ASSERT_TRUE(s.SaveDBSettings());
    EXPECT_FALSE(r.ReadDBSettings("Other"));
    EXPECT_TRUE(r.DatabaseName.empty());

    // The same name saved as an embedded database keeps the old encoded keys; reading ignores
    // them.
    s.EngineType = etAccess;
    s.DataPath = "files/archive.db";
    ASSERT_TRUE(s.SaveDBSettings());
    // The ServerName key from the earlier server save is still in the file.
    EXPECT_NE(databaseIni().find("ServerName="), std::string::npos);
    TMMConnectionSettings a = fresh();
    ASSERT_TRUE(a.ReadDBSettings("Archive"));
    EXPECT_EQ(a.EngineType, etAccess);
    EXPECT_EQ(a.DataPath, "files/archive.db");
    // An Access entry fills DataPath only, and the leftover server keys are not read.
    EXPECT_TRUE(a.ServerName.empty());
    EXPECT_TRUE(a.SQLUsr.empty());

    // A second connection joins the list of data sources.
    TMMConnectionSettings b = serverConnection();
    b.DataFolder = s.DataFolder;
    b.DatabaseName = "Second";
    ASSERT_TRUE(b.SaveDBSettings());
    // The second name is appended after the first, in save order.
    EXPECT_NE(databaseIni().find("Archive=0\nSecond=0\n"), std::string::npos);
}

TEST_F(ConnectionSettingsTest, ApplicationIniHostWins)
{
    // A host of "***" counts as no host, so the empty data folder is searched and the read fails.
    WriteIniValue("Connection", "Host", "***");
    TMMConnectionSettings r = fresh();
    EXPECT_FALSE(r.ReadDBSettings("Archive")); // "***" is as if missing: Database.ini is read

    WriteIniValue("Connection", "Host", "sql.example");
    WriteIniValue("Connection", "Data source", "QM");
    WriteIniValue("Connection", "User name", LetterPairEncode("sa"));
    WriteIniValue("Connection", "Password", LetterPairEncode("secret"));
    // Once a real host is set, any name succeeds, and the user name and password are decoded from
    // the application ini.
    ASSERT_TRUE(r.ReadDBSettings("anything")); // Database.ini is not read at all
    EXPECT_EQ(r.EngineType, etSQLServer);
    EXPECT_EQ(r.ConnectionType, dbctServer);
    EXPECT_FALSE(r.Persist_Security_Info);
    EXPECT_EQ(r.ServerName, "sql.example");
    EXPECT_EQ(r.DatabaseName, "QM");
    EXPECT_EQ(r.SQLUsr, "sa");
    EXPECT_EQ(r.SQlpasswrd, "secret");
    struct stat st {};
    // The application ini gets the same owner-only mode as Database.ini.
    ASSERT_EQ(::stat((dir / "Quarrimel.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConnectionSettingsTest, InitConnKeepsTheOtherFields)
{
    TMMConnectionSettings s = serverConnection();
    s.SQLLogPath = "/log";
    s.SQLDataPath = "/data";
    s.ConnectionString = "host=x";
    s.AdminGroupName = "Admins";
    s.AdminUserName = "admin";
    s.AdminUserPass = "pw";
    s.UseSQLAnotherDBPath = true;
    s.InitUSerData = true;
    s.DataPath = "x";
    // InitConn clears only the connection's identity fields; paths, connection string, admin data
    // and flags keep their values.
    s.InitConn();
    EXPECT_TRUE(s.DatabaseName.empty() && s.Description.empty() && s.DataPath.empty() &&
                s.ServerName.empty() && s.SQLUsr.empty() && s.SQlpasswrd.empty());
    EXPECT_EQ(s.EngineType, etNone);
    EXPECT_EQ(s.ConnectionType, dbctNone);
    EXPECT_FALSE(s.Persist_Security_Info);
    EXPECT_EQ(s.SQLLogPath, "/log");
    EXPECT_EQ(s.SQLDataPath, "/data");
    EXPECT_EQ(s.ConnectionString, "host=x");
    EXPECT_EQ(s.AdminUserPass, "pw");
    EXPECT_TRUE(s.UseSQLAnotherDBPath && s.InitUSerData);
}

TEST_F(ConnectionSettingsTest, SaveFailuresGiveFalse)
{
    TMMConnectionSettings s = serverConnection();
    s.DataFolder = (dir / "no" / "folder").string();
    // A missing folder, an empty name and a name containing ']' each make the save return false.
    EXPECT_FALSE(s.SaveDBSettings());
    s.DataFolder = (dir / "files").string();
    s.DatabaseName.clear();
    EXPECT_FALSE(s.SaveDBSettings());
    s.DatabaseName = "bad]name";
    EXPECT_FALSE(s.SaveDBSettings());
}
