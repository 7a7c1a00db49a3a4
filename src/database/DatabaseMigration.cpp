#include "database/DatabaseMigration.h"

#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Transaction.h"
#include "schema/SchemaInstaller.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>

namespace db = platform::db;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPageRows = 2000; // source rows read at a time
constexpr std::size_t kMaxParams = 30000;
constexpr std::size_t kMaxBatchRows = 200;

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string firstLine(const std::string& s)
{
    const auto p = s.find_first_of("\r\n");
    return p == std::string::npos ? s : s.substr(0, p);
}

[[noreturn]] void failMigration(const std::string& reason)
{
    const std::string r = firstLine(reason);
    throw TDbSetupError("خطأ عند تحويل قاعدة البيانات، سيتم حذف البيانات المرحلة.\n" + r,
                        "Error While Converting Database, Migrated Data will be deleted.\n" + r);
}

void say(const TMigrationObserver& o, const std::string& line)
{
    if (o.log)
        o.log(line);
}

// Inserts the buffered rows as one multi-row statement.
void flush(db::Connection& target, const std::string& head, std::size_t columns,
           std::vector<db::Variant>& values)
{
    if (values.empty())
        return;
    std::string row = "(";
    for (std::size_t i = 0; i < columns; ++i)
        row += i ? ", ?" : "?";
    row += ")";
    std::string sql = head;
    const std::size_t rows = values.size() / columns;
    for (std::size_t r = 0; r < rows; ++r)
        sql += (r ? ", " : " ") + row;
    target.execute(sql, values);
    values.clear();
}

std::int64_t copyTable(db::Connection& source, db::Connection& target,
                       const std::string& sourceTable, const std::string& targetTable)
{
    const db::Catalog sc(source), tc(target);
    std::vector<std::string> sourceCols, targetCols;
    const auto sourceDefs = sc.columns(sourceTable);
    for (const db::ColumnDef& t : tc.columns(targetTable)) {
        const std::string want = lowerAscii(t.name);
        for (const db::ColumnDef& s : sourceDefs)
            if (lowerAscii(s.name) == want) {
                sourceCols.push_back(s.name);
                targetCols.push_back(t.name);
                break;
            }
    }
    // The creation's seed rows give way to the source's rows.
    target.execute("DELETE FROM " + db::quoteExact(targetTable));
    if (sourceCols.empty())
        return 0;

    std::string select, head = "INSERT INTO " + db::quoteExact(targetTable) + " (";
    for (std::size_t i = 0; i < sourceCols.size(); ++i) {
        select += (i ? ", " : "") + db::quoteExact(sourceCols[i]);
        head += (i ? ", " : "") + db::quoteExact(targetCols[i]);
    }
    head += ") VALUES";
    const std::size_t ncols = sourceCols.size();
    const std::size_t batchRows =
        std::max<std::size_t>(1, std::min(kMaxBatchRows, kMaxParams / ncols));

    std::vector<db::Variant> values;
    values.reserve(batchRows * ncols);
    std::int64_t copied = 0;
    auto take = [&](const db::QueryResult& r, int firstCol) {
        for (std::size_t row = 0; row < r.rowCount(); ++row) {
            for (std::size_t c = 0; c < ncols; ++c)
                values.push_back(r.value(row, firstCol + static_cast<int>(c)));
            ++copied;
            if (values.size() >= batchRows * ncols)
                flush(target, head, ncols, values);
        }
    };
    if (source.engine() == db::Engine::SQLite) {
        // Paged by rowid so a large table is never held whole.
        const std::string page =
            "SELECT rowid, " + select + " FROM " + db::quoteExact(sourceTable) +
            " WHERE rowid > ? ORDER BY rowid LIMIT " + std::to_string(kPageRows);
        std::int64_t last = std::numeric_limits<std::int64_t>::min();
        for (;;) {
            const db::QueryResult r = source.query(page, {db::Variant(last)});
            if (r.rowCount() == 0)
                break;
            take(r, 1);
            last = r.value(r.rowCount() - 1, 0).toInt64();
            if (r.rowCount() < kPageRows)
                break;
        }
    } else {
        take(source.query("SELECT " + select + " FROM " + db::quoteExact(sourceTable)), 0);
    }
    flush(target, head, ncols, values);
    return copied;
}

} // namespace

TMigrationReport MigrateDatabase(db::Connection& source, db::Connection& target,
                                 const schema::InitialData* firstAdmin,
                                 const TMigrationObserver& observer)
{
    TMigrationReport report;
    if (!schema::SchemaInstaller::isSystemDatabase(source))
        throw TDbSetupError("الملف المحدد ليس قاعدة بيانات لهذا النظام.",
                            "The specified file is not a database of this system.");

    say(observer, "Migration process started");
    std::string current;
    try {
        db::Transaction tx(target);
        schema::SchemaInstaller::create(target);
        const db::Catalog sc(source), tc(target);
        const std::vector<std::string> tables = tc.tables();
        std::vector<std::pair<std::string, std::string>> pairs; // target, source
        for (const std::string& t : tables)
            if (auto s = sc.findTable(t))
                pairs.emplace_back(t, *s);
        int done = 0;
        for (const auto& [t, s] : pairs) {
            current = t;
            say(observer, "Start Filling table " + t);
            const std::int64_t n = copyTable(source, target, s, t);
            report.tables.emplace_back(t, n);
            say(observer, "Filling table " + t + " Completed (" + std::to_string(n) + " rows)");
            current.clear();
            if (observer.progress)
                observer.progress(++done, static_cast<int>(pairs.size()));
        }

        // The source's users are kept as they are. A source without any user gets the first
        // administrator chosen for the new database, so it can be logged into.
        const auto users = target.scalar("SELECT COUNT(*) FROM secUsers").toInt64();
        if (users == 0) {
            if (!firstAdmin)
                throw TDbSetupError("قاعدة البيانات المصدر لا تحتوي على أي مستخدم.",
                                    "The source database has no user.");
            target.execute("INSERT INTO secUsers (User_id, Parent_id, User_name, Features, "
                           "Folder_perm, Doc_perm) VALUES (1, 0, ?, 4095, 4095, 4095)",
                           {firstAdmin->adminGroupName});
            target.execute("INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, "
                           "Features, Folder_perm, Doc_perm) VALUES (2, 1, ?, ?, 4095, 4095, 4095)",
                           {firstAdmin->adminUserName, firstAdmin->adminPassword});
            say(observer, "Administrator " + firstAdmin->adminUserName + " added");
        }
        say(observer, "start Commiting");
        tx.commit();
        say(observer, "Commiting completed");
    } catch (const std::exception& e) {
        if (!current.empty())
            say(observer, "Filling table " + current + " Failled");
        say(observer, "Process of migration failed: " + firstLine(e.what()));
        say(observer, "Rollingback completed");
        if (auto* se = dynamic_cast<const TDbSetupError*>(&e))
            throw *se;
        failMigration(e.what());
    }
    say(observer, "Migration process completed");
    return report;
}

namespace {

std::unique_ptr<db::Connection> openSourceFile(const fs::path& sourceFile)
{
    std::error_code ec;
    // SQLite would make a missing file; a foreign file is refused before it is opened.
    if (!fs::is_regular_file(sourceFile, ec))
        throw TDbSetupError("الملف المحدد غير موجود.", "The Specified File doesn't Exist.");
    if (!IsSystemDatabaseFile(sourceFile))
        throw TDbSetupError("الملف المحدد ليس قاعدة بيانات لهذا النظام.",
                            "The specified file is not a database of this system.");
    auto conn = std::make_unique<db::Connection>(db::ConnectionParams::sqlite(sourceFile));
    conn->open();
    return conn;
}

} // namespace

TMigrationReport MigrateEmbeddedToServer(const fs::path& sourceFile, const TServerLogin& login,
                                         const std::string& name,
                                         const schema::InitialData* firstAdmin,
                                         const TMigrationObserver& observer)
{
    auto source = openSourceFile(sourceFile);
    CreateEmptyServerDatabase(login, name);
    try {
        db::Connection target(login.Params(name));
        target.open();
        TMigrationReport r = MigrateDatabase(*source, target, firstAdmin, observer);
        target.close();
        return r;
    } catch (const std::exception& e) {
        say(observer, "Droping PostgreSQL Database started");
        try {
            DropServerDatabase(login, name);
            say(observer, "Droping PostgreSQL Database completed");
        } catch (const std::exception& d) {
            say(observer, std::string("Droping PostgreSQL Database failed: ") + d.what());
        }
        if (auto* se = dynamic_cast<const TDbSetupError*>(&e))
            throw *se;
        failMigration(e.what());
    }
}

TMigrationReport MigrateEmbeddedToEmbedded(const fs::path& sourceFile, const fs::path& targetFile,
                                           const schema::InitialData* firstAdmin,
                                           const TMigrationObserver& observer)
{
    std::error_code ec;
    if (fs::exists(targetFile, ec) || fs::equivalent(sourceFile, targetFile, ec))
        throw TDbSetupError("الملف موجود.", "File Already Exists.");
    auto source = openSourceFile(sourceFile);
    CreateEmptyEmbeddedDatabase(targetFile);
    try {
        db::Connection target(db::ConnectionParams::sqlite(targetFile));
        target.open();
        TMigrationReport r = MigrateDatabase(*source, target, firstAdmin, observer);
        target.close();
        return r;
    } catch (const std::exception& e) {
        RemoveEmbeddedDatabaseFiles(targetFile);
        say(observer, "Deleting the new database file completed");
        if (auto* se = dynamic_cast<const TDbSetupError*>(&e))
            throw *se;
        failMigration(e.what());
    }
}
