// Creating and adopting databases: the new database has the first group and administrator, a
// failed creation leaves nothing behind, existing names and files are refused and kept, typed
// names and folders never reach SQL or leave the data folder, foreign files are refused.
#include "library/LibUtils.h"
#include "schema/SchemaInstaller.h"
#include "database/DatabaseCreation.h"
#include "database/ShellDbSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace db = platform::db;
namespace fs = std::filesystem;
using shelltest::serverLogin;

namespace {

schema::InitialData firstAdmin(const std::string& group = "Administrators المديرين")
{
    schema::InitialData d;
    d.adminGroupName = group;
    d.adminUserName = "Admin";
    d.adminPassword = HashNewPassword("s3cret-pass");
    d.backupPath = "/data/BackUp/";
    return d;
}

void expectFirstAdmin(db::Connection& c)
{
    EXPECT_TRUE(schema::SchemaInstaller::isSystemDatabase(c));
    const auto r = c.query("SELECT User_id, Parent_id, User_name, User_pass FROM secUsers "
                           "ORDER BY User_id");
    ASSERT_EQ(r.rowCount(), 2u);
    EXPECT_EQ(r.value(0, 2).toString(), "Administrators المديرين");
    EXPECT_EQ(r.value(1, 1).toInt(), 1);
    EXPECT_EQ(r.value(1, 2).toString(), "Admin");
    const std::string stored = r.value(1, 3).toString();
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    EXPECT_TRUE(VerifyStoredPassword(stored, "s3cret-pass"));
    EXPECT_FALSE(VerifyStoredPassword(stored, "846"));
}

// A group name longer than its column makes the creation fail after the database exists.
schema::InitialData failingAdmin()
{
    return firstAdmin(std::string(80, 'G'));
}

} // namespace

TEST(DatabaseCreation, EmbeddedDatabaseWithFirstAdministrator)
{
    testenv::TempDir dir("qmcreate");
    const fs::path file = dir / "Data/Archive.db";
    const auto admin = firstAdmin();
    CreateEmbeddedDatabase(file, &admin);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    db::Connection c(db::ConnectionParams::sqlite(file));
    c.open();
    expectFirstAdmin(c);
    EXPECT_EQ(c.scalar("SELECT Setting_value FROM Settings WHERE Setting_id = 1").toString(),
              "1.0.54");
}

TEST(DatabaseCreation, EmbeddedFailureLeavesNothingAndExistingFileIsKept)
{
    testenv::TempDir dir("qmcreate");
    const fs::path file = dir / "Archive.db";
    const auto bad = failingAdmin();
    EXPECT_THROW(CreateEmbeddedDatabase(file, &bad), TDbSetupError);
    for (const char* s : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(file.string() + s)) << s;

    // A file already there is refused and left exactly as it was.
    {
        std::ofstream(file) << "precious";
    }
    const auto admin = firstAdmin();
    try {
        CreateEmbeddedDatabase(file, &admin);
        ADD_FAILURE() << "an existing file was overwritten";
    } catch (const TDbSetupError& e) {
        EXPECT_NE(std::string(e.what()).find("File Already Exists."), std::string::npos);
        EXPECT_NE(e.arabic().find("الملف موجود."), std::string::npos);
    }
    std::ifstream in(file);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "precious");
}

TEST(DatabaseCreation, ServerDatabaseWithFirstAdministrator)
{
    const TServerLogin l = serverLogin();
    const std::string name = testenv::uniqueName("qm_create");
    shelltest::ServerDbGuard guard{l, name};
    const auto admin = firstAdmin();
    CreateServerDatabase(l, name, &admin);
    db::Connection c(l.Params(name));
    c.open();
    expectFirstAdmin(c);
}

TEST(DatabaseCreation, ServerFailureDropsOnlyWhatItMade)
{
    const TServerLogin l = serverLogin();
    const std::string name = testenv::uniqueName("qm_create");
    shelltest::ServerDbGuard guard{l, name};
    const auto bad = failingAdmin();
    EXPECT_THROW(CreateServerDatabase(l, name, &bad), TDbSetupError);
    EXPECT_FALSE(shelltest::serverHas(l, name));

    // A database of that name that was there before is refused and keeps its data, whatever
    // the letter case of the name asked for.
    const auto admin = firstAdmin();
    CreateServerDatabase(l, name, &admin);
    std::string upper = name;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const std::string& asked : {name, upper}) {
        try {
            CreateServerDatabase(l, asked, &bad);
            ADD_FAILURE() << "an existing database was accepted: " << asked;
        } catch (const TDbSetupError& e) {
            EXPECT_NE(std::string(e.what()).find("Database Already Exists."), std::string::npos);
        }
    }
    db::Connection c(l.Params(name));
    c.open();
    expectFirstAdmin(c);
}

TEST(DatabaseCreation, TypedNamesAreCheckedBeforeAnySql)
{
    const char* bad[] = {
        "",    "1archive",      "a;DROP DATABASE postgres", "x\"y", "a b", "../etc", "a/b", "a.db",
        "a'b", "name-with-dash"};
    for (const char* n : bad) {
        SCOPED_TRACE(n);
        EXPECT_THROW(CheckDatabaseName(n), TDbSetupError);
    }
    for (const char* n : {"Archive", "archive_2026", "أرشيف", "_x"})
        EXPECT_NO_THROW(CheckDatabaseName(n)) << n;
    // The server never sees a bad name: the check comes first, even with a wrong login.
    TServerLogin nowhere;
    nowhere.host = "127.0.0.1";
    nowhere.port = "1";
    try {
        CreateServerDatabase(nowhere, "x\"; DROP DATABASE postgres; --", nullptr);
        ADD_FAILURE();
    } catch (const TDbSetupError& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid database name"), std::string::npos);
    }
}

TEST(DatabaseCreation, TypedFoldersStayInsideTheDataFolder)
{
    testenv::TempDir dir("qmfolder");
    const std::string data = (dir / "files").string() + "/";
    struct Case {
        const char* typed;
        const char* expected; // relative to data; nullptr = refused
    } cases[] = {
        {"", ""},
        {"Data", "Data/"},
        {" Data/Sub/ ", "Data/Sub/"},
        {"Data\\Sub", "Data/Sub/"},
        {"..", nullptr},
        {"../x", nullptr},
        {"Data/../../x", nullptr},
        {"/etc", nullptr},
        {"C:/x", nullptr},
        {"Data/..", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.expected)
            EXPECT_EQ(ResolveDataSubfolder(data, c.typed), data + c.expected);
        else
            EXPECT_THROW(ResolveDataSubfolder(data, c.typed), TDbSetupError);
    }
    // A link inside the data folder that points outside does not let a path out.
    fs::create_directories(data);
    fs::create_directory_symlink(dir.path(), data + "out");
    EXPECT_THROW(ResolveDataSubfolder(data, "out"), TDbSetupError);
}

TEST(DatabaseCreation, AdoptingACopiedFileAndRefusingForeignOnes)
{
    testenv::TempDir dir("qmadopt");
    const fs::path upload = dir / "temp/9F0A.db";
    const auto admin = firstAdmin();
    CreateEmbeddedDatabase(upload, &admin);

    const fs::path target = dir / "files/Archive.db";
    EXPECT_EQ(AdoptEmbeddedDatabase(upload, target), target);
    EXPECT_TRUE(fs::exists(upload)); // the caller decides about the upload
    {
        db::Connection c(db::ConnectionParams::sqlite(target));
        c.open();
        expectFirstAdmin(c);
    }
    // Adopting onto an existing file is refused and the file kept.
    const auto before = fs::file_size(target);
    EXPECT_THROW(AdoptEmbeddedDatabase(upload, target), TDbSetupError);
    EXPECT_EQ(fs::file_size(target), before);

    // A foreign SQLite database and a file that is no database at all: refused, no copy left.
    const fs::path foreign = dir / "temp/foreign.db";
    {
        db::Connection c(db::ConnectionParams::sqlite(foreign));
        c.open();
        c.execute("CREATE TABLE notes (id integer, body text)");
    }
    const fs::path text = dir / "temp/notes.db";
    {
        std::ofstream(text) << "SQLite format 2 but not really a database";
    }
    for (const fs::path& src : {foreign, text, dir / "temp/missing.db"}) {
        SCOPED_TRACE(src.string());
        const fs::path t = dir / "files/Other.db";
        EXPECT_THROW(AdoptEmbeddedDatabase(src, t), TDbSetupError);
        EXPECT_FALSE(fs::exists(t));
        EXPECT_FALSE(IsSystemDatabaseFile(src));
    }
}

TEST(DatabaseCreation, ServerNamesAndLoginParameters)
{
    struct Case {
        const char *serverName, *host, *port;
    } cases[] = {
        {"db1", "db1", ""},
        {"db1:5433", "db1", "5433"},
        {" db1:5433 ", "db1", "5433"},
        {"[::1]:5433", "::1", "5433"},
        {"::1", "::1", ""},
        {"[fe80::1]", "fe80::1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverName);
        std::string host, port;
        SplitServerName(c.serverName, host, port);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        TServerLogin l;
        l.host = host;
        l.port = port;
        std::string h2, p2;
        SplitServerName(l.ServerName(), h2, p2);
        EXPECT_EQ(h2, host);
        EXPECT_EQ(p2, port);
    }
    // Credentials travel as separate keywords, whatever characters they hold.
    TServerLogin l;
    l.host = "db1";
    l.user = "u ser";
    l.password = "p'w d=x";
    const auto p = l.Params("Archive");
    EXPECT_EQ(p.get("password"), "p'w d=x");
    EXPECT_EQ(p.get("user"), "u ser");
    EXPECT_EQ(p.get("dbname"), "Archive");
    l.integrated = true;
    EXPECT_EQ(l.Params("Archive").get("password"), "");
    EXPECT_EQ(l.Params("Archive").get("user"), "");
}

TEST(DatabaseCreation, PasswordsAreSaltedHashes)
{
    const std::string a = HashNewPassword("same"), b = HashNewPassword("same");
    EXPECT_NE(a, b);
    EXPECT_LE(a.size(), 128u);
    EXPECT_TRUE(VerifyStoredPassword(a, "same"));
    EXPECT_FALSE(VerifyStoredPassword(a, "Same"));
    // What older databases kept.
    EXPECT_TRUE(VerifyStoredPassword(LetterPairEncode("846"), "846"));
    EXPECT_FALSE(VerifyStoredPassword(LetterPairEncode("846"), "847"));
}
