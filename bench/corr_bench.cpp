// Correspondence at volume, on SQLite and PostgreSQL:
// - the search over 1,000,000 records (QM_BENCH_RECORDS overrides the count) by name pattern,
//   by department and by a custom value: the first page (50 rows, with their looked-up names) and
//   the count, as the search builds them (rights clause included) and as the search screen's
//   grid pages them, beside the bare SQL of the same question;
// - saving new records (numbers, 10 custom values, the documents' archive flag; one write
//   transaction each) from 1 and from 16 connections at once: records per second.
// PostgreSQL cases need QM_TEST_PG (scripts/services.sh start_postgres). QM_BENCH_EXPLAIN=1
// prints each search's plans (first page and count, and the bare SQL's) once, to stderr.
#include "BenchSupport.h"
#include "domain/correspondence/CorrRecord.h"
#include "domain/correspondence/CorrSearch.h"
#include "library/TAppSetupDataRec.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/Transaction.h"
#include "platform/web/QueryRowSource.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using platform::db::Engine;

namespace {

constexpr int kUser = 17;
constexpr int kGroup = 1001;

using bench::haveEngine;

// n records in 100 folders (the user has rights in folder 1 only), 20 departments, one custom
// value each (field 8).
struct Volume : bench::SchemaDb {
    explicit Volume(Engine engine) : SchemaDb(engine)
    {
        const std::string seq = bench::numbers(bench::countFromEnv("QM_BENCH_RECORDS", 1000000));
        platform::db::Transaction tx(*conn, platform::db::TransactionMode::Immediate);
        conn->execute("INSERT INTO Doc_TreatmentStore (Treatment_id, Dept_id, Emp_id, "
                      "Treat_type_Id, Folder_id, Treatment_Name, Class_id) " + seq +
                      "SELECT i, i % 20, 0, 2, i % 100 + 1, 'Letter ' || CAST(i AS varchar(10)), "
                      "3 FROM n");
        conn->execute("INSERT INTO QuarrimelInfo (Doc_id, Folder_ID, Treatment_id, Emp_ID, Dept_ID, "
                      "Field_id, Field_data) " + seq +
                      "SELECT 0, i % 100 + 1, i, 0, 0, 8, 'Ref ' || CAST(i % 5000 AS varchar(10)) "
                      "FROM n");
        conn->execute("INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (17, 1, 0)");
        tx.commit();
        // The statistics a running server has: PostgreSQL's autovacuum keeps them, and the
        // pool refreshes SQLite's from a sample of each index (PRAGMA optimize).
        if (engine == Engine::PostgreSQL) {
            conn->execute("ANALYZE");
        } else {
            conn->execute("PRAGMA analysis_limit=400");
            conn->execute("ANALYZE");
        }
    }
};

Volume& volume(Engine e)
{
    return bench::onePerEngine<Volume>(e);
}

corr::TCorrSearchCriteria criteria(int which)
{
    corr::TCorrSearchCriteria c;
    if (which == 0)
        c.name = "Letter 12*1";
    else if (which == 1)
        c.deptId = 0;
    else {
        c.classId = 3;
        c.customValues = {{8, "Ref 4200"}};
    }
    return c;
}

// The same questions written by hand: the rights as a join on the user's folder rows.
const char* bareWhere(int which)
{
    static const char* w[] = {
        " Where t.Treatment_Name Like 'Letter 12%1%'",
        " Where t.Dept_id = 0",
        " Where t.Class_id = 3 And t.Treatment_id In (Select q.Treatment_id From QuarrimelInfo q "
        "Where q.Field_id = 8 And q.Field_data Like 'Ref 4200')",
    };
    return w[which];
}

// The plan of a statement as the engine runs it (PostgreSQL: with the time of each step).
void explain(Tx11AdoConnection& c, Engine e, const std::string& what, const std::string& sql,
             const platform::db::Params& p = {})
{
    const auto r = c.query((e == Engine::PostgreSQL ? "Explain (Analyze, Buffers Off) "
                                                    : "Explain Query Plan ") +
                               sql,
                           p);
    std::string out = "--- " + what + "\n" + sql + "\n";
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        for (std::size_t col = 0; col < r.columns.size(); ++col)
            out += r.value(i, static_cast<int>(col)).toString() + " ";
        out += "\n";
    }
    std::fputs(out.c_str(), stderr);
}

void BM_CorrSearch(benchmark::State& state)
{
    const Engine e = static_cast<Engine>(state.range(0));
    if (!haveEngine(e, state))
        return;
    Tx11AdoConnection& c = *volume(e).conn;
    const int which = static_cast<int>(state.range(1));
    const int mode = static_cast<int>(state.range(2)); // 0 program, 1 bare SQL, 2 screen
    const bool program = mode == 0;
    long long count = 0;
    bool explained = false;
    const std::string from = " From Doc_TreatmentStore t Inner Join SecFolderDoc r On "
                             "r.Folder_ID = t.Folder_id And r.User_id = 17";
    if (std::getenv("QM_BENCH_EXPLAIN") && mode != 2) {
        if (program) {
            const auto s = corr::BuildCorrSearch(c, criteria(which), kUser, kGroup);
            explain(c, e, "first page", corr::PageCorrSearchSql(s), corr::PageCorrSearchParams(s, 0, 50));
            explain(c, e, "count", "Select Count(*) From Doc_TreatmentStore" + s.where, s.params);
        } else {
            explain(c, e, "bare first page",
                    "Select t.*" + from + bareWhere(which) +
                        " Order By t.Treatment_id Desc Limit 50");
            explain(c, e, "bare count", "Select Count(*)" + from + bareWhere(which));
        }
    }
    for (auto _ : state) {
        if (program) {
            const auto s = corr::BuildCorrSearch(c, criteria(which), kUser, kGroup);
            benchmark::DoNotOptimize(corr::PageCorrSearch(c, s, 0, 50));
            count = corr::CountCorrSearch(c, s);
        } else if (mode == 2) {
            // As the search screen hands it to its grid: the count, then the first page.
            const auto s = corr::BuildCorrSearch(c, criteria(which), kUser, kGroup);
            const std::string& sel = corr::RecordListSelect();
            const std::size_t from = sel.find(" From Doc_TreatmentStore ");
            platform::web::QueryRowSource rows(c);
            rows.setQuery(sel.substr(7, from - 7), sel.substr(from + 6), s.where.substr(7),
                          s.params, "Doc_TreatmentStore.Treatment_id", {}, "Doc_TreatmentStore");
            rows.cutBeforeJoins(true);
            count = rows.rowCount();
            const std::string countSql = rows.lastStatement();
            if (count > 0)
                benchmark::DoNotOptimize(rows.value(0, "Treatment_id"));
            if (std::getenv("QM_BENCH_EXPLAIN") && !explained) {
                explained = true;
                explain(c, e, "grid count", countSql, s.params);
                explain(c, e, "grid first page", rows.lastStatement(), rows.lastParams());
            }
        } else {
            benchmark::DoNotOptimize(c.query("Select t.*" + from + bareWhere(which) +
                                             " Order By t.Treatment_id Desc Limit 50"));
            count = c.scalar("Select Count(*)" + from + bareWhere(which)).toInt64();
        }
    }
    static const char* kinds[] = {"name pattern", "department", "custom value"};
    state.counters["found"] = static_cast<double>(count);
    static const char* modes[] = {", as the search builds it", ", bare SQL",
                                  ", as the screen's grid pages it"};
    state.SetLabel(std::string(platform::db::engineName(e)) + ", " + kinds[which] + modes[mode]);
}
BENCHMARK(BM_CorrSearch)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// New records saved by `sessions` connections at once, each save one write transaction.
void BM_CorrSave(benchmark::State& state)
{
    const Engine e = static_cast<Engine>(state.range(0));
    if (!haveEngine(e, state))
        return;
    const int sessions = static_cast<int>(state.range(1));
    constexpr int kPerSession = 100;
    for (auto _ : state) {
        state.PauseTiming();
        testenv::TestDatabase db(e);
        {
            Tx11AdoConnection setup(db.params());
            setup.Open();
            schema::SchemaInstaller::create(setup);
        }
        std::vector<std::unique_ptr<Tx11AdoConnection>> conns;
        for (int i = 0; i < sessions; ++i) {
            conns.push_back(std::make_unique<Tx11AdoConnection>(db.params()));
            conns.back()->Open();
        }
        std::atomic<int> failures{0};
        state.ResumeTiming();
        std::vector<std::thread> threads;
        for (int t = 0; t < sessions; ++t)
            threads.emplace_back([&, t] {
                TAppSetupDataRec settings;
                Tx11AdoConnection& c = *conns[t];
                for (int i = 0; i < kPerSession; ++i)
                    try {
                        corr::TCorrRecord r = corr::NewCorrRecord(t + 1, 5, 9, 1, 20261212, 930);
                        r.Treatment_Name = "Saved " + std::to_string(i);
                        r.Flow_ID = 1;
                        r.State_ID = 10;
                        r.State = "Draft";
                        platform::db::Transaction tx(c, platform::db::TransactionMode::Immediate);
                        corr::WriteCorrRecord(c, settings, r);
                        const auto id = platform::db::Currency::fromInt(r.Treatment_id);
                        c.execute("Update Doc_Store Set Doc_Archived = 0 Where Treatment_id = ?",
                                  {id});
                        for (int f = 1; f <= 10; ++f)
                            c.execute("Insert Into QuarrimelInfo (Doc_id, Folder_ID, "
                                      "Treatment_id, Emp_ID, Dept_ID, Field_id, Field_data) "
                                      "Values (0, 1, ?, 0, 0, ?, ?)",
                                      {id, f, "value " + std::to_string(f)});
                        tx.commit();
                    } catch (const std::exception&) {
                        ++failures;
                    }
            });
        for (auto& th : threads)
            th.join();
        state.PauseTiming();
        if (failures > 0)
            state.SkipWithError("a save failed");
        conns.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * sessions * kPerSession);
    state.SetLabel(std::string(platform::db::engineName(e)) + ", " + std::to_string(sessions) +
                   (sessions == 1 ? " session" : " sessions"));
}
BENCHMARK(BM_CorrSave)
    ->ArgsProduct({{0, 1}, {1, 16}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
