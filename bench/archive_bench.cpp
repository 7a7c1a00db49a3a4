// The document browser's list of a folder of 100,000 documents, on both engines: the first
// rows on screen (the first window as the browser sends it, before the folder is counted),
// opening the folder counted first (the count and the first window) and scrolling to
// its end a window at a time, beside the bare statement of the same list in the same run: its
// first rows (LIMIT) and all of its rows (what a list copied whole would read).
#include "archive/DocListQuery.h"
#include "platform/db/Transaction.h"
#include "platform/web/Grid.h"
#include "platform/web/QueryRowSource.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace platform::db;
using platform::web::QueryRowSource;

namespace {

constexpr int kDocs = 100000;
constexpr int kFolder = 2;

const char* kBare =
    "SELECT Doc_Store.Doc_id, Doc_Store.Treatment_id, Doc_Store.Doc_type, Doc_Store.Doc_name, "
    "Doc_Store.Folder_id, Doc_Store.Dept_id, Doc_Store.Emp_id, Doc_Store.Class_id, "
    "Doc_Store.Remarks, Doc_Store.Status_id, Doc_Store.Doc_path, Doc_Store.Locked, "
    "Doc_Store.User_id, Doc_Store.Doc_ver, Doc_Store.Flow_ID, Doc_Store.Current_Assignment_Id, "
    "Doc_Store.State, Doc_Store.State_ID, Doc_Ver.Doc_size, secUsers.User_name, "
    "Sec1.User_name AS lockUserName FROM Doc_Store INNER JOIN Doc_Ver ON (Doc_Store.Doc_id = "
    "Doc_Ver.Doc_id AND Doc_Store.Doc_ver = Doc_Ver.Doc_ver AND Doc_Store.Folder_id = "
    "Doc_Ver.Folder_ID) INNER JOIN secUsers ON Doc_Ver.User_id = secUsers.User_id LEFT OUTER "
    "JOIN secUsers AS Sec1 ON Doc_Store.User_id = Sec1.User_id WHERE Doc_Store.Folder_id = ? "
    "ORDER BY Doc_Store.Doc_id";

struct Archive {
    std::unique_ptr<testenv::TestDatabase> db;
    std::unique_ptr<Connection> conn;
};

// One database per engine for the whole run: the schema and a folder of kDocs documents.
Connection* archiveOn(benchmark::State& state, Engine engine)
{
    static std::map<Engine, Archive> made;
    auto it = made.find(engine);
    if (it != made.end())
        return it->second.conn.get();
    Archive a;
    try {
        a.db = std::make_unique<testenv::TestDatabase>(engine);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    a.conn = a.db->connect();
    Connection& c = *a.conn;
    schema::SchemaInstaller::create(c);
    c.execute("INSERT INTO secUsers (User_id, Parent_id, User_name) VALUES (3, 0, 'Clerk')");
    c.execute("INSERT INTO Folders (Folder_id, Parent_id, Caption, Map) VALUES (1, 0, 'Root', ''), "
              "(2, 1, 'Big', '')");
    c.execute("INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (3, 2, 0)");
    Transaction tx(c);
    for (int i = 1; i <= kDocs; ++i) {
        c.execute("INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_ver, User_id, "
                  "Owner_USer_ID) VALUES (?, ?, ?, 1, 3, 3)",
                  {i, kFolder, "Document " + std::to_string((i * 7919) % kDocs)});
        c.execute("INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) "
                  "VALUES (?, ?, 1, ?, 3)",
                  {kFolder, i, 1000 + i % 5000});
    }
    tx.commit();
    if (engine == Engine::PostgreSQL)
        c.execute("VACUUM ANALYZE");
    Connection* out = a.conn.get();
    made.emplace(engine, std::move(a));
    return out;
}

void prepare(QueryRowSource& src, Connection& c)
{
    archive::PrepareDocListSource(src);
    archive::DocListFilter f;
    f.folderId = kFolder;
    f.userId = 3;
    archive::SetDocListQuery(src, c, f);
}

// The cells of rows [start, start + count) as the grid sends them (six shown columns).
std::size_t window(QueryRowSource& src, int start, int count)
{
    static const char* fields[] = {"Doc_name", "Doc_SizeStr", "Doc_ver", "Statusstr", "UserStr",
                                   "Statestr"};
    int idx[6];
    for (int i = 0; i < 6; ++i)
        idx[i] = src.fieldIndex(fields[i]);
    std::size_t bytes = 0;
    const int end = std::min(start + count, src.rowCount());
    for (int r = start; r < end; ++r)
        for (int f : idx)
            bytes += src.cellText(r, f).size();
    return bytes;
}

// Opening the folder: the count and the first window.
void listOpen(benchmark::State& state, Engine engine, const char* sort)
{
    Connection* c = archiveOn(state, engine);
    if (!c)
        return;
    for (auto _ : state) {
        QueryRowSource src(*c);
        prepare(src, *c);
        if (*sort)
            src.sortBy(sort, false);
        benchmark::DoNotOptimize(src.rowCount());
        benchmark::DoNotOptimize(window(src, 0, platform::web::Grid::kFirstWindow));
    }
}

// The browser's first answer: the first window with the rows known so far, no count.
void firstRowsOnScreen(benchmark::State& state, Engine engine, const char* sort)
{
    Connection* c = archiveOn(state, engine);
    if (!c)
        return;
    for (auto _ : state) {
        QueryRowSource src(*c);
        prepare(src, *c);
        src.deferCount(true);
        if (*sort)
            src.sortBy(sort, false);
        benchmark::DoNotOptimize(src.rowCount());
        benchmark::DoNotOptimize(window(src, 0, platform::web::Grid::kFirstWindow));
    }
}

// Scrolling from the first row to the last, a window of 1,000 rows at a time.
void listScroll(benchmark::State& state, Engine engine)
{
    Connection* c = archiveOn(state, engine);
    if (!c)
        return;
    for (auto _ : state) {
        QueryRowSource src(*c);
        prepare(src, *c);
        const int total = src.rowCount();
        for (int start = 0; start < total; start += platform::web::Grid::kMaxWindow)
            benchmark::DoNotOptimize(window(src, start, platform::web::Grid::kMaxWindow));
    }
    state.SetItemsProcessed(state.iterations() * kDocs);
}

// The bare statement: its first window of rows, and all of its rows.
void bareFirstRows(benchmark::State& state, Engine engine)
{
    Connection* c = archiveOn(state, engine);
    if (!c)
        return;
    const std::string sql = std::string(kBare) + " LIMIT 100";
    for (auto _ : state)
        benchmark::DoNotOptimize(c->query(sql, {kFolder}).rowCount());
}

void bareAllRows(benchmark::State& state, Engine engine)
{
    Connection* c = archiveOn(state, engine);
    if (!c)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(c->query(kBare, {kFolder}).rowCount());
    state.SetItemsProcessed(state.iterations() * kDocs);
}

} // namespace

BENCHMARK_CAPTURE(bareFirstRows, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstRowsOnScreen, SQLite, Engine::SQLite, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstRowsOnScreen, SQLiteByName, Engine::SQLite, "Doc_name")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listOpen, SQLite, Engine::SQLite, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listOpen, SQLiteByName, Engine::SQLite, "Doc_name")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listScroll, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareAllRows, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareFirstRows, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstRowsOnScreen, PostgreSQL, Engine::PostgreSQL, "")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstRowsOnScreen, PostgreSQLByName, Engine::PostgreSQL, "Doc_name")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listOpen, PostgreSQL, Engine::PostgreSQL, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listOpen, PostgreSQLByName, Engine::PostgreSQL, "Doc_name")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listScroll, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareAllRows, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
