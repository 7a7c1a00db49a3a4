// Data layer throughput: keys taken and rows inserted per second (the key taken inside the
// inserting transaction), and opening, sorting and locating in a 100,000-row dataset.
#include "platform/db/Dataset.h"
#include "platform/db/Keys.h"
#include "platform/db/Transaction.h"
#include "support/DbFixture.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace platform::db;

namespace {

std::unique_ptr<testenv::TestDatabase> makeDatabase(benchmark::State& state, Engine engine)
{
    try {
        return std::make_unique<testenv::TestDatabase>(engine);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

void createDocStore(Connection& c)
{
    c.execute("CREATE TABLE Doc_Store (Doc_id INTEGER PRIMARY KEY, Doc_Name VARCHAR(255), "
              "Folder_id INTEGER, Treatment_id NUMERIC(19,4), Status_date INTEGER, "
              "Remarks VARCHAR(255))");
}

void keyedInsert(benchmark::State& state, Engine engine)
{
    auto db = makeDatabase(state, engine);
    if (!db)
        return;
    auto c = db->connect();
    createDocStore(*c);
    const int perTransaction = static_cast<int>(state.range(0));
    std::int64_t rows = 0;
    for (auto _ : state) {
        Transaction tx(*c, TransactionMode::Immediate);
        for (int i = 0; i < perTransaction; ++i) {
            const Variant id = nextKey(*c, "Doc_Store", "Doc_id");
            c->execute("INSERT INTO Doc_Store (Doc_id, Doc_Name, Folder_id) VALUES (?, ?, ?)",
                       {id, "document name", 7});
        }
        tx.commit();
        rows += perTransaction;
    }
    state.SetItemsProcessed(rows);
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

// A connection holding Doc_Store with `rows` rows, filled once per benchmark run.
std::unique_ptr<Connection> filled(testenv::TestDatabase& db, int rows)
{
    auto c = db.connect();
    createDocStore(*c);
    Transaction tx(*c);
    for (int i = 1; i <= rows; ++i)
        c->execute("INSERT INTO Doc_Store VALUES (?, ?, ?, ?, ?, ?)",
                   {i, "Document " + std::to_string(i), i % 97, Currency::fromInt(i % 1000),
                    20240101 + i % 28, i % 3 ? Variant::null() : Variant("remark")});
    tx.commit();
    return c;
}

void openDataset(benchmark::State& state, Engine engine)
{
    auto db = makeDatabase(state, engine);
    if (!db)
        return;
    const int rows = static_cast<int>(state.range(0));
    auto c = filled(*db, rows);
    std::size_t bytes = 0;
    for (auto _ : state) {
        Dataset ds(c.get());
        ds.setCommandText("SELECT * FROM Doc_Store");
        ds.open();
        benchmark::DoNotOptimize(ds.recordCount());
        bytes = ds.memoryUsed();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["bytes/row"] = static_cast<double>(bytes) / rows;
}

void sortAndLocate(benchmark::State& state, Engine engine)
{
    auto db = makeDatabase(state, engine);
    if (!db)
        return;
    const int rows = static_cast<int>(state.range(0));
    auto c = filled(*db, rows);
    Dataset ds(c.get());
    ds.setCommandText("SELECT * FROM Doc_Store");
    ds.open();
    for (auto _ : state) {
        ds.setSort("Doc_Name DESC");
        benchmark::DoNotOptimize(ds.locate("Doc_Name", {"Document 1"}));
        ds.setSort("");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

} // namespace

BENCHMARK_CAPTURE(keyedInsert, SQLite, Engine::SQLite)->Arg(1)->Arg(100)->UseRealTime();
BENCHMARK_CAPTURE(keyedInsert, PostgreSQL, Engine::PostgreSQL)->Arg(1)->Arg(100)->UseRealTime();
BENCHMARK_CAPTURE(openDataset, SQLite, Engine::SQLite)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openDataset, PostgreSQL, Engine::PostgreSQL)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sortAndLocate, SQLite, Engine::SQLite)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
