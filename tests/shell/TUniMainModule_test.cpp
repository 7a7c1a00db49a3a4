// The session module: creation, data folder, language per client address, templates, the
// session's SQL calls and the main page's database operations (both engines).
#include "shell/TUniMainModule.h"

#include "common/SessionConnection.h"
#include "common/SessionHarness.h"
#include "library/LibPaths.h"
#include "library/LibUtils.h"
#include "library/ServerBoxes.h"
#include "library/Tx11Strings.h"
#include "library/Tx60MsgHolder.h"
#include "platform/db/Dataset.h"
#include "platform/db/Pool.h"
#include "schema/SchemaDescription.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using platform::db::Variant;
using sessiontest::SessionHarness;

namespace {

// Reads the whole file as raw bytes; if the file cannot be opened the stream yields nothing and an
// empty string comes back, so the callers' find checks fail instead of throwing.
std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

// The harness's session context is the shell's module in this program.
TUniMainModule& facade(SessionHarness& h)
{
    // A reference dynamic_cast throws std::bad_cast when the harness holds some other module type,
    // so a mismatch stops the test with an exception rather than reading through a wrong pointer.
    return dynamic_cast<TUniMainModule&>(*h.module);
}

TEST(TUniMainModule, ResolveDataFolder)
{
    // Each pair is an ini value and the folder expected when it is resolved against "/srv/app/":
    // backslashes become slashes and a trailing slash is added. Each ".." climbs one level, so
    // "..\\..\\data" goes from /srv/app/ to / and ends as "/data/". Drive, UNC and rooted values
    // keep their own root.
    const std::pair<const char*, const char*> cases[] = {
        {"files", "/srv/app/files/"},
        {"files\\", "/srv/app/files/"},
        {".\\data\\arch", "/srv/app/data/arch/"},
        {"..\\data", "/srv/data/"},
        {"..\\..\\data", "/data/"},
        {"D:\\archive", "D:/archive/"},
        {"\\\\server\\share", "//server/share/"},
        {"\\archive", "/archive/"},
        {"/var/archive/", "/var/archive/"},
    };
    // Streaming the value into the assertion names the failing case in the report.
    for (const auto& [value, folder] : cases)
        EXPECT_EQ(TUniMainModule::ResolveDataFolder("/srv/app/", value), folder) << value;
}

TEST(TUniMainModule, CreationSetsFoldersAndLibraryPaths)
{
    // With no setup callback the start folder is the harness's home with a trailing slash, and the
    // data folder falls back to "files/" beneath it.
    SessionHarness plain;
    const std::string start = plain.home.path().string() + "/";
    EXPECT_EQ(facade(plain).StartFolder, start);
    EXPECT_EQ(facade(plain).DataFolder, start + "files/");
    EXPECT_EQ(facade(plain).LoginUserInfo.User_id, 0);
    // The library path helpers follow the session's folders: the ini and log sit beside the start
    // folder, while the reports folder hangs under the data folder.
    EXPECT_EQ(IniFile(), start + "Quarrimel.ini");
    EXPECT_EQ(ReportsPath(), start + "files/Reports/");
    EXPECT_EQ(LogFile(), start + "Quarrimel.LOG");
    EXPECT_TRUE(facade(plain).DBSchem.active());
    EXPECT_NE(facade(plain).DBSchem.findField("Design_order"), nullptr);
    EXPECT_TRUE(facade(plain).DBList.isEmpty());
    EXPECT_NE(facade(plain).FolderDocSecurity, nullptr);
    EXPECT_NE(facade(plain).DocSecurity, nullptr);
    EXPECT_FALSE(facade(plain).IsConnected());
    plain.run([] { UniMainModule().UpgradeDB(); }); // closed: nothing to do
    EXPECT_FALSE(plain.driver->hasDialog());

    // The callback writes files/DatabasePath.ini before the module is created. Its "..\\shared"
    // entry is resolved from the start folder, so a home of /tmp/x gives a data folder of
    // /tmp/shared/.
    SessionHarness beside("127.0.0.1", [](const std::filesystem::path& home) {
        std::filesystem::create_directories(home / "files");
        std::ofstream(home / "files" / "DatabasePath.ini") << "[path]\ncurrent=..\\shared\n";
    });
    EXPECT_EQ(facade(beside).DataFolder, beside.home.path().parent_path().string() + "/shared/");
}

TEST(TUniMainModule, LanguageIsKeptPerClientAddress)
{
    SessionHarness h("10.0.0.5");
    EXPECT_FALSE(facade(h).LangRTL);
    EXPECT_FALSE(h.driver->rtl());
    std::string key;
    h.run([&] {
        UniMainModule().GetLangKey("10.0.0.5", "0", "0", "0", key);
        UniMainModule().SaveLanguageAndRestart(true);
    });
    EXPECT_EQ(key, "RTL_10.0.0.5_0_0_0");
    EXPECT_TRUE(h.driver->reloadRequested());
    EXPECT_NE(readFile(h.home.path() / "Quarrimel.ini").find("RTL_10.0.0.5_0_0_0="),
              std::string::npos);
    h.driver->reopen();
    EXPECT_TRUE(facade(h).LangRTL);
    EXPECT_EQ(facade(h).siLangDispatcher1.ActiveLanguage(), "Arabic");
    EXPECT_TRUE(h.driver->rtl());

    // Another address of the same server keeps its own choice.
    platform::web::testing::HeadlessDriver other(*h.app, "10.0.0.6");
    other.open();
    EXPECT_FALSE(facade(h).LangRTL);
    EXPECT_FALSE(other.rtl());
}

TEST(TUniMainModule, ALanguageThatCannotBeSavedKeepsTheSession)
{
    SessionHarness h;
    // A directory at the ini's path makes the save fail. The expected result is no reload, a
    // single error dialog and a log line that starts with the method's name.
    std::filesystem::create_directories(h.home.path() / "Quarrimel.ini"); // not a writable file
    h.run([] { UniMainModule().SaveLanguageAndRestart(true); });
    EXPECT_FALSE(h.driver->reloadRequested());
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{"The chosen language could not be saved"});
    EXPECT_NE(h.logFileText().find("SaveLanguageAndRestart:"), std::string::npos);
}

TEST(TUniMainModule, ProvsTemplatesByName)
{
    SessionHarness h;
    std::string folders, docStore, unknown, userLog;
    // Template lookup trims the name and ignores case, so " folders " and "DOC_STORE" both match,
    // and an unknown name yields an empty string. The Doc_Store template ends at "Folder_id = ",
    // leaving the caller to append the id.
    facade(h).GetProvSQL(" folders ", folders);
    facade(h).GetProvSQL("DOC_STORE", docStore);
    facade(h).GetProvSQL("Unknown", unknown);
    facade(h).GetProvSQL("User_log", userLog);
    EXPECT_EQ(folders, "Select * From Folders ORDER BY parent_ID, [Folder_id]");
    EXPECT_EQ(docStore, "Select * From Doc_Store Where Folder_id = ");
    EXPECT_EQ(unknown, "");
    // rfind with a start position of 0 succeeds only at position 0, which makes this a starts-with
    // check.
    EXPECT_EQ(userLog.rfind("Select [secLog].[Log_date]", 0), 0u);
    EXPECT_EQ(facade(h).Provs.Count(), 19);
    // The module's SQL string list must hold exactly one line per seed row of the current schema.
    EXPECT_EQ(facade(h).SQL.Strings().size(), schema::SchemaDescription::current().seedRowCount());
    EXPECT_EQ(facade(h).MSG12.GetStrE(2),
              "The file already stored in the archive database under the following folder:");
    EXPECT_TRUE(SameTrimmedText(" Abc ", "aBC"));
}

TEST(TUniMainModule, LibraryBoxesShowInTheSessionsBrowser)
{
    SessionHarness h;
    bool answered = false, yes = true;
    h.run([&] {
        ShowError("library says no");
        Sure("Delete the employee", false, [&](bool y) {
            answered = true;
            yes = y;
        });
    });
    ASSERT_EQ(h.driver->dialogCount(), 2u);
    EXPECT_EQ(h.driver->dialog().kind, "confirm");
    EXPECT_EQ(h.driver->dialog().defaultResult, 7);
    h.driver->answer(6);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(yes);
    EXPECT_EQ(h.driver->dialog().text, "library says no");
}

// --- Database
// ---------------------------------------------------------------------------------------

class SessionModuleDb : public testenv::DbTest {
protected:
    // The base SetUp must run first because it creates the database whose params the harness
    // connects with.
    void SetUp() override
    {
        DbTest::SetUp();
        h = std::make_unique<SessionHarness>();
        h->connect(database().params());
    }
    TUniMainModule& m() { return facade(*h); }
    // Installs the schema through the test's own connection, not through the session's Conn.
    void installSchema() { schema::SchemaInstaller::create(conn()); }
    std::unique_ptr<SessionHarness> h;
};

// DLookup_1 returns the first field of the first matching row. It yields 0 for an empty table, a
// null field or a failing query, and a padded condition still matches. A failure sets
// LastErrorText without the SQL text, while the log gets the method name and the SQL ending in
// CRLF.
TEST_P(SessionModuleDb, DLookupAndCounts)
{
    conn().execute("CREATE TABLE T (Id INTEGER, Name VARCHAR(20))");
    Variant v;
    h->run([&] {
        UniMainModule().DLookup_1("T", "Name", "", v);
        EXPECT_EQ(v.toInt(), 0);
        // The rows go in through the session's own Conn, so the lookups that follow see them on
        // the same connection.
        UniMainModule().Conn.execute("INSERT INTO T VALUES (1, NULL), (2, 'two')");
        UniMainModule().DLookup_1("T", "Name", "Id=1", v);
        EXPECT_EQ(v.toInt(), 0) << "a null first field";
        UniMainModule().DLookup_1("T", "Name", " Id=2 ", v);
        EXPECT_EQ(v.toString(), "two");
        // With an empty condition DCount_1 counts every row. CountRecords applies its condition,
        // so only Id 2 passes "Id > 1".
        EXPECT_EQ(UniMainModule().DCount_1("T", ""), 2);
        EXPECT_EQ(UniMainModule().CountRecords("T", "Id > 1"), 1);
        UniMainModule().DLookup_1("No_Such", "X", "", v);
        EXPECT_EQ(v.toInt(), 0);
    });
    EXPECT_FALSE(m().LastErrorText.empty());
    EXPECT_EQ(m().LastErrorText.find("Select X From No_Such"), std::string::npos);
    EXPECT_NE(h->logFileText().find("DLookup_1:"), std::string::npos);
    EXPECT_NE(h->logFileText().find(":Select X From No_Such\r\n"), std::string::npos);
}

// Exec_1 splits on semicolons outside quotes, so 'a;b' stays whole, and it skips empty pieces. It
// runs the pieces in order and stops at the first failure: Id 2 stays, Id 4 never runs, and T ends
// with two rows. It returns false on a closed connection.
TEST_P(SessionModuleDb, ExecRunsStatementsInOrderAndReportsFailures)
{
    bool ok = false, failed = true, viaExec = true, closed = true;
    h->run([&] {
        auto& mm = UniMainModule();
        ok = mm.Exec_1("CREATE TABLE T (Id INTEGER, Name VARCHAR(20));;"
                       " INSERT INTO T VALUES (1, 'a;b') ; ");
        failed = mm.Exec_1("INSERT INTO T VALUES (2, 'x'); INSERT INTO Nope VALUES (3); "
                           "INSERT INTO T VALUES (4, 'y')");
        viaExec = mm.Exec("INSERT INTO Nope VALUES (5)");
        mm.Conn.close();
        closed = mm.Exec_1("INSERT INTO T VALUES (6, 'z')");
    });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(viaExec) << "a failed statement is not reported as success";
    EXPECT_FALSE(closed);
    auto r = conn().query("SELECT Id, Name FROM T ORDER BY Id");
    ASSERT_EQ(r.rowCount(), 2u);
    EXPECT_EQ(r.value(0, 1).toString(), "a;b");
    EXPECT_EQ(r.value(1, 0).toInt(), 2);
    const std::string log = h->logFileText();
    EXPECT_NE(log.find("Exec_1:"), std::string::npos);
    EXPECT_NE(log.find(":INSERT INTO Nope VALUES (3)\r\n"), std::string::npos);
}

// The first call fills a null pointer with an open dataset. The failing call resets a pointer that
// was already set back to null, logs with the name in parentheses and shows no dialog.
TEST_P(SessionModuleDb, OpenQuerySet)
{
    conn().execute("CREATE TABLE T (Id INTEGER)");
    conn().execute("INSERT INTO T VALUES (1)");
    std::unique_ptr<platform::db::Dataset> q, bad;
    h->run([&] {
        UniMainModule().OpenQuerySet("Test", q, "SELECT * FROM T", true);
        bad = std::make_unique<platform::db::Dataset>();
        UniMainModule().OpenQuerySet("Test", bad, "SELECT * FROM Nope", false);
    });
    ASSERT_TRUE(q);
    EXPECT_EQ(q->recordCount(), 1);
    EXPECT_EQ(bad, nullptr);
    EXPECT_NE(h->logFileText().find("OpenQuerySet(Test):"), std::string::npos);
    EXPECT_FALSE(h->driver->hasDialog());
}

// The first call creates the single root folder and stores the apostrophe in its caption
// unchanged. The second call returns false and adds no row.
TEST_P(SessionModuleDb, CreateRootFolderOnce)
{
    installSchema();
    bool first = false, second = true;
    h->run([&] {
        first = UniMainModule().CreateRootFolder("Archive of O'Neil");
        second = UniMainModule().CreateRootFolder("Again");
    });
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    auto f = conn().query("SELECT Folder_id, Parent_id, Caption, Doc_count, Map, Locked, "
                          "Folder_Code FROM Folders");
    ASSERT_EQ(f.rowCount(), 1u);
    EXPECT_EQ(f.value(0, 2).toString(), "Archive of O'Neil");
    EXPECT_EQ(f.value(0, 6).toString(), "0 . 1");
    // Creating the root also writes two permission rows; the test fixes user 2's values.
    auto s =
        conn().query("SELECT User_id, Folder_perm, Doc_perm FROM SecFolderDoc ORDER BY User_id");
    ASSERT_EQ(s.rowCount(), 2u);
    EXPECT_EQ(s.value(1, 0).toInt(), 2);
    EXPECT_EQ(s.value(1, 2).toInt(), 4095);
}

// Before the repair, every Treat_Entity row is deleted, seed type 2 is removed, type 1 is renamed
// and type 7 is added outside the seed. RepairDB must restore the missing seed rows, including the
// entity name's trailing space, while keeping the renamed and extra rows.
TEST_P(SessionModuleDb, RepairDBRestoresMissingLookupsAndKeepsRowsInUse)
{
    installSchema();
    const auto& schema = schema::SchemaDescription::current();
    conn().execute("DELETE FROM Treat_Entity");
    conn().execute("DELETE FROM Treat_type WHERE Type_ID = 2");
    conn().execute("UPDATE Treat_type SET type_Name = ? WHERE Type_ID = 1", {Variant("رسالة")});
    conn().execute("INSERT INTO Treat_type (Type_ID, type_Name) VALUES (7, ?)", {Variant("مذكرة")});
    bool ok = false;
    h->run([&] { ok = UniMainModule().RepairDB(); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Treat_Entity").toInt(),
              static_cast<int>(schema.table("Treat_Entity").seedRows.size()));
    EXPECT_EQ(conn().scalar("SELECT type_Name FROM Treat_type WHERE Type_ID = 2").toString(),
              "معاملة");
    EXPECT_EQ(conn().scalar("SELECT type_Name FROM Treat_type WHERE Type_ID = 1").toString(),
              "رسالة");
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Treat_type").toInt(), 7);
    EXPECT_EQ(conn().scalar("SELECT Entity_Name FROM Treat_Entity WHERE Entity_ID = 1").toString(),
              "وزارة الداخلية ");
}

// ShrinkDatabase always asks first. Answering 7 ends it with no further dialog, and answering 6
// compacts, reports success and leaves the connection open. On a closed connection, answering 6
// leads to an error dialog instead.
TEST_P(SessionModuleDb, ShrinkDatabaseAsksFirstAndReportsTheOutcome)
{
    conn().execute("CREATE TABLE T (Id INTEGER)");
    h->run([] { UniMainModule().ShrinkDatabase(); });
    ASSERT_TRUE(h->driver->hasDialog());
    EXPECT_EQ(h->driver->dialog().kind, "confirm");
    EXPECT_EQ(h->driver->dialog().defaultResult, 7);
    h->driver->answer(7);
    EXPECT_FALSE(h->driver->hasDialog());

    h->run([] { UniMainModule().ShrinkDatabase(); });
    h->driver->answer(6);
    ASSERT_TRUE(h->driver->hasDialog());
    EXPECT_EQ(h->driver->dialog().kind, "info");
    EXPECT_EQ(h->driver->dialog().text, "The database was compacted successfully");
    h->driver->answer(1);
    EXPECT_TRUE(m().IsConnected());

    h->run([] {
        UniMainModule().Conn.close();
        UniMainModule().ShrinkDatabase();
    });
    h->driver->answer(6);
    ASSERT_TRUE(h->driver->hasDialog());
    EXPECT_EQ(h->driver->dialog().kind, "error");
}

TEST_P(SessionModuleDb, TheSessionConnectionBorrowsFromThePoolTheIniNames)
{
    h.reset(); // its session made the database's pool with the default size
    // The ini is written before the module reads it, so this session creates the pool with three
    // slots.
    SessionHarness pooled("127.0.0.1", [](const std::filesystem::path& home) {
        std::ofstream(home / "Quarrimel.ini") << "[Database]\nPoolSize=3\n";
    });
    pooled.connect(database().params());
    pooled.run([] {
        auto& c = UniMainModule().Conn;
        ASSERT_TRUE(c.isOpen());
        ASSERT_NE(c.pool(), nullptr);
        EXPECT_EQ(c.pool()->size(), 3u);
        EXPECT_FALSE(c.holdsConnection()); // an idle session holds no database connection
    });
}

// Runs every SessionModuleDb test once on SQLite and once on PostgreSQL.
QM_DB_TEST_SUITE(SessionModuleDb);
