// Migration of a filled embedded database into a new PostgreSQL database and into a new
// embedded file: every row of every table arrives (counts and checksums), users are kept,
// any error fails the whole migration and removes only the database this run made.
#include "schema/SchemaInstaller.h"
#include "database/DatabaseMigration.h"
#include "database/ShellDbSupport.h"

#include <gtest/gtest.h>

namespace db = platform::db;
namespace fs = std::filesystem;
using shelltest::serverLogin;

namespace {

constexpr int kRowsPerTable = 7;
constexpr int kManyFolders = 4500; // more than one page of the copy

schema::InitialData firstAdmin()
{
    schema::InitialData d;
    d.adminGroupName = "Admins";
    d.adminUserName = "Boss";
    d.adminPassword = HashNewPassword("boss-pass");
    d.backupPath = "/data/BackUp/";
    return d;
}

// An embedded database of this system with rows in every table, users 1..7 and many folders.
fs::path filledSource(const testenv::TempDir& dir)
{
    const fs::path file = dir / "source.db";
    CreateEmbeddedDatabase(file, nullptr);
    db::Connection c(db::ConnectionParams::sqlite(file));
    c.open();
    shelltest::fillEveryTable(c, kRowsPerTable);
    for (int i = 100; i < 100 + kManyFolders; ++i)
        c.execute("INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (?, 1, ?)",
                  {i, "مجلد " + std::to_string(i)});
    return file;
}

std::map<std::string, shelltest::TableSum> sumsOf(const db::ConnectionParams& p)
{
    db::Connection c(p);
    c.open();
    return shelltest::databaseSums(c);
}

void expectSameRows(const std::map<std::string, shelltest::TableSum>& source,
                    const std::map<std::string, shelltest::TableSum>& target)
{
    ASSERT_EQ(source.size(), target.size());
    for (const auto& [table, sum] : source) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(target.count(table));
        EXPECT_EQ(target.at(table).rows, sum.rows);
        EXPECT_EQ(target.at(table).checksum, sum.checksum);
    }
    EXPECT_EQ(source.at("folders").rows, kRowsPerTable + kManyFolders);
    EXPECT_EQ(source.at("secusers").rows, kRowsPerTable);
}

struct Recorder {
    std::vector<std::string> lines;
    std::vector<std::pair<int, int>> steps;
    TMigrationObserver observer()
    {
        TMigrationObserver o;
        o.log = [this](const std::string& l) { lines.push_back(l); };
        o.progress = [this](int d, int t) { steps.emplace_back(d, t); };
        return o;
    }
    bool has(const std::string& text) const
    {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

TEST(DatabaseMigration, EmbeddedIntoServerKeepsEveryRow)
{
    testenv::TempDir dir("qmmig");
    const fs::path source = filledSource(dir);
    const auto before = sumsOf(db::ConnectionParams::sqlite(source));
    const TServerLogin l = serverLogin();
    const std::string name = testenv::uniqueName("qm_mig");
    shelltest::ServerDbGuard guard{l, name};
    Recorder rec;
    const auto admin = firstAdmin();
    const TMigrationReport report =
        MigrateEmbeddedToServer(source, l, name, &admin, rec.observer());

    expectSameRows(before, sumsOf(l.Params(name)));
    // The source's users are kept: no administrator was added and none was removed.
    EXPECT_FALSE(rec.has("Administrator"));
    EXPECT_TRUE(rec.has("Filling table folders Completed (" +
                        std::to_string(kRowsPerTable + kManyFolders) + " rows)"));
    EXPECT_EQ(rec.lines.front(), "Migration process started");
    EXPECT_EQ(rec.lines.back(), "Migration process completed");
    ASSERT_FALSE(rec.steps.empty());
    EXPECT_EQ(rec.steps.back().first, rec.steps.back().second);
    EXPECT_EQ(static_cast<int>(report.tables.size()), rec.steps.back().second);
    EXPECT_EQ(sumsOf(db::ConnectionParams::sqlite(source)), before); // source untouched
}

TEST(DatabaseMigration, EmbeddedIntoNewEmbeddedFile)
{
    testenv::TempDir dir("qmmig");
    const fs::path source = filledSource(dir);
    const auto before = sumsOf(db::ConnectionParams::sqlite(source));
    const fs::path target = dir / "files/Copy.db";
    const auto admin = firstAdmin();
    MigrateEmbeddedToEmbedded(source, target, &admin);
    expectSameRows(before, sumsOf(db::ConnectionParams::sqlite(target)));
    // Onto an existing file (or onto itself): refused, both kept.
    EXPECT_THROW(MigrateEmbeddedToEmbedded(source, target, &admin), TDbSetupError);
    EXPECT_THROW(MigrateEmbeddedToEmbedded(source, source, &admin), TDbSetupError);
    expectSameRows(before, sumsOf(db::ConnectionParams::sqlite(target)));
}

TEST(DatabaseMigration, SourceWithoutUsersGetsTheChosenAdministrator)
{
    testenv::TempDir dir("qmmig");
    const fs::path source = dir / "empty.db";
    CreateEmbeddedDatabase(source, nullptr);
    const fs::path target = dir / "files/New.db";
    // Without an administrator to give it, such a source is refused.
    EXPECT_THROW(MigrateEmbeddedToEmbedded(source, target, nullptr), TDbSetupError);
    EXPECT_FALSE(fs::exists(target));

    const auto admin = firstAdmin();
    MigrateEmbeddedToEmbedded(source, target, &admin);
    db::Connection c(db::ConnectionParams::sqlite(target));
    c.open();
    const auto r = c.query("SELECT User_id, Parent_id, User_name, User_pass FROM secUsers "
                           "ORDER BY User_id");
    ASSERT_EQ(r.rowCount(), 2u);
    EXPECT_EQ(r.value(0, 2).toString(), "Admins");
    EXPECT_EQ(r.value(1, 2).toString(), "Boss");
    EXPECT_TRUE(VerifyStoredPassword(r.value(1, 3).toString(), "boss-pass"));
}

TEST(DatabaseMigration, AnyErrorFailsTheWholeMigrationAndDropsOnlyItsOwnDatabase)
{
    testenv::TempDir dir("qmmig");
    const fs::path source = filledSource(dir);
    {
        // SQLite keeps text that is no UTF-8; PostgreSQL refuses it. One of the last tables.
        db::Connection c(db::ConnectionParams::sqlite(source));
        c.open();
        c.execute("UPDATE secUsers SET User_name = CAST(X'4142FF43' AS TEXT) WHERE User_id = 3");
    }
    const TServerLogin l = serverLogin();
    const std::string name = testenv::uniqueName("qm_mig");
    shelltest::ServerDbGuard guard{l, name};
    Recorder rec;
    const auto admin = firstAdmin();
    try {
        MigrateEmbeddedToServer(source, l, name, &admin, rec.observer());
        ADD_FAILURE() << "a refused row was skipped";
    } catch (const TDbSetupError& e) {
        EXPECT_NE(std::string(e.what()).find("Error While Converting Database"), std::string::npos);
    }
    EXPECT_FALSE(shelltest::serverHas(l, name));
    EXPECT_TRUE(rec.has("Filling table secusers Failled"));
    EXPECT_TRUE(rec.has("Droping PostgreSQL Database started"));
    EXPECT_FALSE(rec.has("Commiting completed"));

    // A database of the same name that existed before is never dropped by a failed run.
    CreateServerDatabase(l, name, &admin);
    EXPECT_THROW(MigrateEmbeddedToServer(source, l, name, &admin), TDbSetupError);
    ASSERT_TRUE(shelltest::serverHas(l, name));
    db::Connection c(l.Params(name));
    c.open();
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM secUsers").toInt(), 2);

    // The embedded target of a failed run is removed too.
    const fs::path target = dir / "files/Broken.db";
    {
        db::Connection s(db::ConnectionParams::sqlite(source));
        s.open();
        s.execute("UPDATE secUsers SET User_name = 'Fixed' WHERE User_id = 3");
        // Two rows with the same key: the target's unique index refuses the second.
        s.execute("DROP INDEX IF EXISTS Folders_K0");
        s.execute("INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (100, 5, 'dup')");
    }
    EXPECT_THROW(MigrateEmbeddedToEmbedded(source, target, &admin), TDbSetupError);
    EXPECT_FALSE(fs::exists(target));
}

TEST(DatabaseMigration, ForeignOrMissingSourcesAreRefusedBeforeAnythingIsMade)
{
    testenv::TempDir dir("qmmig");
    const fs::path foreign = dir / "foreign.db";
    {
        db::Connection c(db::ConnectionParams::sqlite(foreign));
        c.open();
        c.execute("CREATE TABLE notes (id integer)");
    }
    const TServerLogin l = serverLogin();
    const std::string name = testenv::uniqueName("qm_mig");
    shelltest::ServerDbGuard guard{l, name};
    for (const fs::path& src : {foreign, dir / "missing.db"}) {
        SCOPED_TRACE(src.string());
        EXPECT_THROW(MigrateEmbeddedToServer(src, l, name, nullptr), TDbSetupError);
        EXPECT_FALSE(shelltest::serverHas(l, name));
        EXPECT_FALSE(fs::exists(dir / "missing.db"));
    }
}
