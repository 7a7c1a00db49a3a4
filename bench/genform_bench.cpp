// The data-entry form over an object table of 100,000 rows, on both engines: opening the table
// (its design read from its registration, the count and the first window of rows, as the grid
// draws them), the same rows of a table already open, and searching the open table (a number
// criterion and a text one), beside the bare statements of the same rows in the same run.
#include "customdata/generic/GenericTable.h"
#include "domain/customdata/RowsetXml.h"
#include "domain/customdata/TTable_Operation.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "platform/web/Grid.h"
#include "platform/web/QueryRowSource.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

using namespace platform::db;
using platform::web::QueryRowSource;
using TO = TTable_Operation;

namespace {

constexpr int kRows = 100000;

struct Made {
    std::unique_ptr<testenv::TestDatabase> db;
    std::unique_ptr<Connection> conn;
};

Connection* tableOn(benchmark::State& state, Engine engine)
{
    static std::map<Engine, Made> made;
    auto it = made.find(engine);
    if (it != made.end())
        return it->second.conn.get();
    Made m;
    try {
        m.db = std::make_unique<testenv::TestDatabase>(engine);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    m.conn = m.db->connect();
    Connection& c = *m.conn;
    schema::SchemaInstaller::create(c);
    const auto temp = std::filesystem::temp_directory_path() / "genform_bench";
    TO op(temp);
    Dataset d;
    TO::CreateExtDBForSchema(d);
    struct Col {
        const char* name;
        int code;
        bool unique;
    } cols[] = {{"AutoNo", TO::ctAutoNumber, true},
                {"Code", TO::ctText, true},
                {"Qty", TO::ctNumber, false},
                {"Born", TO::ctDate, false},
                {"Note", TO::ctText, false}};
    int n = 0;
    for (const Col& col : cols) {
        ++n;
        d.append();
        d["Field_id"].setAsInteger(n);
        d["Design_order"].setAsInteger(n);
        d["Field_name"].setAsString(col.name);
        d["Data_type"].setAsInteger(col.code);
        d["Duplicate"].setAsInteger(col.unique ? 0 : 1);
        d["FSize"].setAsInteger(col.code == TO::ctText ? 50 : 0);
        d["ISIMAge"].setAsBoolean(false);
        d["ISList"].setAsBoolean(false);
        d["List_ID"].setAsInteger(0);
        d["IsParentF"].setAsBoolean(false);
        d.post();
    }
    // Registered with its design, as the designer leaves a table.
    const std::string design = rowsetxml::ToText(d);
    c.execute("INSERT INTO Table_List (Table_id, Class_ID, Table_Name, Table_Display_Name, "
              "TableSchemab) VALUES (1, 1, 'Stock', 'Stock', ?)",
              {Variant(Blob(design.begin(), design.end()))});
    op.GenerateSchemaDataSet(&d);
    TO::RunScript(c, op.GenerateSChemaSQLText(c.dialect(), "Stock"));
    std::filesystem::remove_all(temp);
    Transaction tx(c);
    for (int i = 1; i <= kRows; ++i)
        c.execute("INSERT INTO Stock (AutoNo, Code, Qty, Born, Note) VALUES (?, ?, ?, ?, ?)",
                  {i, "C" + std::to_string((i * 7919) % kRows), i % 1000,
                   "2026-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-15",
                   "note " + std::to_string(i)});
    tx.commit();
    if (engine == Engine::PostgreSQL)
        c.execute("VACUUM ANALYZE");
    Connection* out = m.conn.get();
    made.emplace(engine, std::move(m));
    return out;
}

// The cells of the first window, as the grid sends them.
std::size_t firstWindow(QueryRowSource& src)
{
    std::size_t bytes = 0;
    const int end = std::min(platform::web::Grid::kFirstWindow, src.rowCount());
    for (int r = 0; r < end; ++r)
        for (int f = 0; f < src.fieldCount(); ++f)
            bytes += src.cellText(r, f).size();
    return bytes;
}

void formRun(benchmark::State& state, Engine engine, std::vector<generic::Criterion> criteria,
             bool designRead)
{
    Connection* c = tableOn(state, engine);
    if (!c)
        return;
    // A search runs on the open form: the design is read when the table is opened only.
    std::unique_ptr<generic::GenericTable> open;
    if (!criteria.empty() || !designRead)
        open = std::make_unique<generic::GenericTable>(*c, "Stock",
                                                       generic::LoadFields(*c, "Stock", ""));
    for (auto _ : state) {
        std::unique_ptr<generic::GenericTable> fresh;
        if (!open)
            fresh = std::make_unique<generic::GenericTable>(*c, "Stock",
                                                            generic::LoadFields(*c, "Stock", ""));
        generic::GenericTable& t = open ? *open : *fresh;
        std::string where;
        Params params;
        t.Where(criteria, where, params);
        QueryRowSource src(*c);
        src.setQuery(t.gridColumns(), t.gridFrom(), where, params, t.keyName());
        benchmark::DoNotOptimize(src.rowCount());
        benchmark::DoNotOptimize(firstWindow(src));
    }
}

void formOpen(benchmark::State& state, Engine engine, std::vector<generic::Criterion> criteria)
{
    formRun(state, engine, std::move(criteria), true);
}

// The rows alone (count and first window) of a table whose design is already read: what the
// grid costs beside the bare statements, without the design's one-off reading.
void formRows(benchmark::State& state, Engine engine)
{
    formRun(state, engine, {}, false);
}

void bare(benchmark::State& state, Engine engine, const char* where, Variant value)
{
    Connection* c = tableOn(state, engine);
    if (!c)
        return;
    const std::string sql = std::string("SELECT AutoNo, Code, Qty, Born, Note FROM Stock ") +
                            where + " ORDER BY AutoNo LIMIT 100";
    const Params p = value.isEmpty() ? Params{} : Params{value};
    for (auto _ : state)
        benchmark::DoNotOptimize(c->query(sql, p).rowCount());
}

// The bare statements as the grid needs them: the rows counted, then the first rows.
void bareCounted(benchmark::State& state, Engine engine, const char* where, Variant value)
{
    Connection* c = tableOn(state, engine);
    if (!c)
        return;
    const std::string count = std::string("SELECT COUNT(*) FROM Stock ") + where;
    const std::string sql = std::string("SELECT AutoNo, Code, Qty, Born, Note FROM Stock ") +
                            where + " ORDER BY AutoNo LIMIT 100";
    const Params p = value.isEmpty() ? Params{} : Params{value};
    for (auto _ : state) {
        benchmark::DoNotOptimize(c->scalar(count, p).toInt64());
        benchmark::DoNotOptimize(c->query(sql, p).rowCount());
    }
}

const std::vector<generic::Criterion> kAll;
const std::vector<generic::Criterion> kByQty = {{"Qty", "=", "500"}};
const std::vector<generic::Criterion> kByCode = {{"Code", "Like", "C123*"}};

} // namespace

BENCHMARK_CAPTURE(bare, SQLiteFirstRows, Engine::SQLite, "", Variant())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formOpen, SQLite, Engine::SQLite, kAll)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bare, SQLiteByQty, Engine::SQLite, "WHERE Qty = ?", Variant(500))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formOpen, SQLiteSearchQty, Engine::SQLite, kByQty)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bare, SQLiteByCode, Engine::SQLite, "WHERE Code LIKE ?", Variant("%C123%"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formOpen, SQLiteSearchCode, Engine::SQLite, kByCode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bare, PostgreSQLFirstRows, Engine::PostgreSQL, "", Variant())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formOpen, PostgreSQL, Engine::PostgreSQL, kAll)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bare, PostgreSQLByQty, Engine::PostgreSQL, "WHERE Qty = ?", Variant(500))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formOpen, PostgreSQLSearchQty, Engine::PostgreSQL, kByQty)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bare, PostgreSQLByCode, Engine::PostgreSQL, "WHERE Code LIKE ?",
                  Variant("%C123%"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formOpen, PostgreSQLSearchCode, Engine::PostgreSQL, kByCode)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formRows, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formRows, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareCounted, SQLiteAll, Engine::SQLite, "", Variant())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareCounted, SQLiteByQty, Engine::SQLite, "WHERE Qty = ?", Variant(500))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareCounted, SQLiteByCode, Engine::SQLite, "WHERE Code LIKE ?", Variant("%C123%"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareCounted, PostgreSQLAll, Engine::PostgreSQL, "", Variant())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareCounted, PostgreSQLByQty, Engine::PostgreSQL, "WHERE Qty = ?", Variant(500))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareCounted, PostgreSQLByCode, Engine::PostgreSQL, "WHERE Code LIKE ?", Variant("%C123%"))
    ->Unit(benchmark::kMillisecond);
