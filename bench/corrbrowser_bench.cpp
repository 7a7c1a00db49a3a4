// The correspondence browser opening a folder of 100,000 records with 10 shown custom columns
// (and the sixteen system columns), on both engines:
// - browserOpen: the whole step a user waits for, in a headless session: choosing the folder in
//   the tree, which reads the shown columns, counts the list, fetches and renders the first
//   window of rows and fills the status bar;
// - listOpen: the list alone (the count and the first window's cells, as the grid reads them);
// - bareFirstPage: the same answer written by hand in the same run: the count and the first 100
//   rows (the grid's first window) with their lookup names and the ten custom values; with
//   argument 200, the count and the first page the list reads (200 rows, QueryRowSource::kPage).
// The target is browserOpen and listOpen within twice bareFirstPage.
// PostgreSQL cases need QM_TEST_PG (scripts/services.sh start_postgres).
#include "common/SessionHarness.h"
#include "correspondence/TDocTreatmentAdmin.h"
#include "correspondence/TDocTreatmentAdminList.h"
#include "library/LibUtils.h"
#include "platform/db/Transaction.h"
#include "platform/web/Grid.h"
#include "platform/web/QueryRowSource.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace platform::db;
using platform::web::QueryRowSource;

namespace {

constexpr int kRecords = 100000;
constexpr int kFields = 10;
constexpr int kFolder = 2;
constexpr int kUser = 3;

struct Store {
    std::unique_ptr<testenv::TestDatabase> db;
    std::unique_ptr<Connection> conn;
};

// One database per engine for the whole run: a root, the big folder and an empty one; 100,000
// records in the big folder with their lookups, ten custom fields and a value of each per record.
Store* storeOn(benchmark::State& state, Engine engine)
{
    static std::map<Engine, Store> made;
    if (auto it = made.find(engine); it != made.end())
        return &it->second;
    if (engine == Engine::PostgreSQL && !std::getenv("QM_TEST_PG")) {
        state.SkipWithError("QM_TEST_PG is not set");
        return nullptr;
    }
    Store s;
    try {
        s.db = std::make_unique<testenv::TestDatabase>(engine);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    s.conn = s.db->connect();
    Connection& c = *s.conn;
    schema::SchemaInstaller::create(c);
    const std::string seq = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < " +
                            std::to_string(kRecords) + ") ";
    Transaction tx(c, TransactionMode::Immediate);
    c.execute("INSERT INTO secUsers (User_id, Parent_id, User_name) VALUES (3, 4, 'Clerk'), "
              "(4, 0, 'Clerks')");
    c.execute("INSERT INTO Folders (Folder_id, Parent_id, Caption, Map) VALUES (1, 0, 'Root', ''), "
              "(2, 1, 'Big', ''), (3, 1, 'Empty', '')");
    c.execute("INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (4, 2, 0), (4, 3, 0)");
    // Ids above what the schema installs.
    for (int i = 101; i <= 105; ++i) {
        const std::string n = std::to_string(i);
        c.execute("INSERT INTO Treat_type (Type_ID, type_Name) VALUES (" + n + ", 'Type " + n +
                  "')");
        c.execute(
            "INSERT INTO Treat_Direction (Treat_Direction_ID, Treat_Direction_Name) VALUES (" + n +
            ", 'Direction " + n + "')");
        c.execute("INSERT INTO Treat_priority_level (priority_level_ID, priority_level_Name) "
                  "VALUES (" +
                  n + ", 'Priority " + n + "')");
    }
    for (int i = 101; i <= 150; ++i)
        c.execute("INSERT INTO Treat_Entity (Entity_ID, Entity_Name) VALUES (?, ?)",
                  {i, "Entity " + std::to_string(i)});
    c.execute("INSERT INTO Doc_TreatmentStore (Treatment_id, Treatment_id_, Dept_id, Emp_id, "
              "Treat_type_Id, Folder_id, Treatment_Name, treatment_Serial, Treat_Direction_ID, "
              "priority_level_Id, Init_Entity, Receipt_Entity, From_Entity, To_Entity, "
              "Status_date, Remarks, Owner_USer_ID) " +
              seq +
              "SELECT i, i, 1, 0, i % 5 + 101, 2, 'Letter ' || CAST(i AS varchar(10)), "
              "'IN-' || CAST(i AS varchar(10)), i % 5 + 101, i % 5 + 101, i % 50 + 101, "
              "(i + 7) % 50 + 101, (i + 13) % 50 + 101, (i + 29) % 50 + 101, 20260101 + i % 28, "
              "'Remark ' || CAST(i % 977 AS varchar(10)), 3 FROM n");
    for (int f = 1; f <= kFields; ++f) {
        c.execute("INSERT INTO CustomFields (Field_id, Field_name) VALUES (?, ?)",
                  {f, "Field " + std::to_string(f)});
        c.execute("INSERT INTO QuarrimelInfo (Doc_id, Folder_ID, Treatment_id, Emp_ID, Dept_ID, "
                  "Field_id, Field_data) " +
                  seq + "SELECT 0, 2, i, 0, 0, " + std::to_string(f) +
                  ", 'Value ' || CAST(i % 3001 AS varchar(10)) FROM n");
    }
    tx.commit();
    if (engine == Engine::PostgreSQL)
        c.execute("VACUUM ANALYZE");
    else
        c.execute("ANALYZE");
    return &made.emplace(engine, std::move(s)).first->second;
}

std::vector<int> fieldIds()
{
    std::vector<int> ids;
    for (int f = 1; f <= kFields; ++f)
        ids.push_back(f);
    return ids;
}

// The first window's cells of every shown column, as the grid reads them.
std::size_t window(QueryRowSource& src, int count)
{
    std::vector<int> idx;
    idx.push_back(src.fieldIndex("Treatment_Name"));
    for (const corrlist::SystemColumn& c : corrlist::SystemColumns())
        idx.push_back(src.fieldIndex(c.field));
    for (int f = 1; f <= kFields; ++f)
        idx.push_back(src.fieldIndex("cf" + std::to_string(f)));
    std::size_t bytes = 0;
    const int end = std::min(count, src.rowCount());
    for (int r = 0; r < end; ++r)
        for (int f : idx)
            bytes += src.cellText(r, f).size();
    return bytes;
}

void listOpen(benchmark::State& state, Engine engine)
{
    Store* s = storeOn(state, engine);
    if (!s)
        return;
    for (auto _ : state) {
        QueryRowSource src(*s->conn);
        corrlist::PrepareListSource(src);
        corrlist::Filter f;
        f.folderId = kFolder;
        f.userId = kUser;
        f.groupId = 4;
        f.customFieldIds = fieldIds();
        corrlist::SetListQuery(src, f);
        benchmark::DoNotOptimize(src.rowCount());
        benchmark::DoNotOptimize(window(src, platform::web::Grid::kFirstWindow));
    }
}

void bareFirstPage(benchmark::State& state, Engine engine, int rows)
{
    Store* s = storeOn(state, engine);
    if (!s)
        return;
    std::string custom;
    for (int f = 1; f <= kFields; ++f)
        custom += ", (SELECT QuarrimelInfo.Field_data FROM QuarrimelInfo WHERE "
                  "QuarrimelInfo.Treatment_id = t.Treatment_id AND QuarrimelInfo.Field_id = " +
                  std::to_string(f) + ") AS cf" + std::to_string(f);
    const std::string page =
        "SELECT t.Treatment_id, t.Treatment_id_, t.Treatment_Name, t.treatment_Serial, t.Locked, "
        "t.Status_date, t.State, t.Remarks, workflow.FlowName, Treat_type.type_Name, "
        "e1.Entity_Name, e2.Entity_Name, e3.Entity_Name, e4.Entity_Name, "
        "Treat_Source_type.Treat_Source_type_Name, Treat_priority_level.priority_level_Name, "
        "Treat_Direction.Treat_Direction_Name, Treat_File_OF_Saved.File_OF_Saved_Name" +
        custom +
        " FROM Doc_TreatmentStore t "
        "LEFT JOIN workflow ON t.Flow_ID = workflow.flow_ID "
        "LEFT JOIN Treat_type ON t.Treat_type_Id = Treat_type.Type_ID "
        "LEFT JOIN Treat_Entity e1 ON t.Init_Entity = e1.Entity_ID "
        "LEFT JOIN Treat_Entity e2 ON t.Receipt_Entity = e2.Entity_ID "
        "LEFT JOIN Treat_Entity e3 ON t.To_Entity = e3.Entity_ID "
        "LEFT JOIN Treat_Entity e4 ON t.From_Entity = e4.Entity_ID "
        "LEFT JOIN Treat_Source_type ON t.Treat_Source_type_ID = "
        "Treat_Source_type.Treat_Source_type_ID "
        "LEFT JOIN Treat_priority_level ON t.priority_level_Id = "
        "Treat_priority_level.priority_level_ID "
        "LEFT JOIN Treat_Direction ON t.Treat_Direction_ID = Treat_Direction.Treat_Direction_ID "
        "LEFT JOIN Treat_File_OF_Saved ON t.File_OF_Saved = Treat_File_OF_Saved.File_OF_Saved_ID "
        "WHERE t.Folder_id = ? ORDER BY t.Treatment_id LIMIT " +
        std::to_string(rows);
    const std::string count = "SELECT COUNT(*) FROM Doc_TreatmentStore WHERE Folder_id = ?";
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->conn->scalar(count, {kFolder}).toInt());
        benchmark::DoNotOptimize(s->conn->query(page, {kFolder}).rowCount());
    }
}

// A logged-in session with the browser open and the big folder's columns chosen.
struct Browsing {
    std::unique_ptr<sessiontest::SessionHarness> h;
    TDocTreatmentAdmin* browser = nullptr;
};

Browsing* browsingOn(benchmark::State& state, Engine engine)
{
    static std::map<Engine, Browsing> made;
    if (auto it = made.find(engine); it != made.end())
        return &it->second;
    Store* s = storeOn(state, engine);
    if (!s)
        return nullptr;
    Browsing b;
    b.h = std::make_unique<sessiontest::SessionHarness>();
    b.h->connect(s->db->params());
    b.h->run([&] {
        SessionContext& m = CurrentSession();
        m.LoginUserInfo.User_id = kUser;
        m.LoginUserInfo.Parent_ID = 4;
        std::string custom;
        for (int f = 1; f <= kFields; ++f)
            custom += (custom.empty() ? "" : "|") + std::to_string(f);
        WriteIniValue(corrlist::kShownSection, "CustomColumns" + std::to_string(kFolder), custom);
        ShowDocTreatmentAdmin();
        b.browser = dynamic_cast<TDocTreatmentAdmin*>(
            platform::web::Session::current().findForm(TDocTreatmentAdmin::kFormName));
    });
    if (!b.browser) {
        state.SkipWithError("the browser did not open");
        return nullptr;
    }
    return &made.emplace(engine, std::move(b)).first->second;
}

void browserOpen(benchmark::State& state, Engine engine)
{
    Browsing* b = browsingOn(state, engine);
    if (!b)
        return;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b->h->run([&] { b->browser->SelectFolder(3); });
        state.ResumeTiming();
        b->h->run([&] { b->browser->SelectFolder(kFolder); });
        rows = b->h->driver->gridTotal("DocTreatmentAdmin.List");
    }
    if (rows != kRecords)
        state.SkipWithError(("listed " + std::to_string(rows) + " rows").c_str());
}

} // namespace

BENCHMARK_CAPTURE(bareFirstPage, SQLite, Engine::SQLite, 100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareFirstPage, SQLitePage, Engine::SQLite, QueryRowSource::kPage)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listOpen, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(browserOpen, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareFirstPage, PostgreSQL, Engine::PostgreSQL, 100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareFirstPage, PostgreSQLPage, Engine::PostgreSQL, QueryRowSource::kPage)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listOpen, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(browserOpen, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
