// The workflow at volume, on SQLite and PostgreSQL:
// - the four main-page counters for one user over 1,000,000 assignments (half of documents,
//   half of correspondence) naming users out of 1,000: as the program counts them
//   (the main page's own count, AssignedToFilter, the inbox and the late list), beside the same
//   counts by hand over the member table's bare SQL, and over the id text's leading-% patterns
//   that the member table replaced;
// - the overdue pass's selection over the same rows (1,000 of them overdue);
// - one state change per document for 10,000 documents, each entering a state that notifies
//   the two users of the document's current assignment (a transition row, a Doc_Store update
//   and two inbox rows per change, one transaction each).
// PostgreSQL cases need QM_TEST_PG (scripts/services.sh start_postgres). The 1,000,000-row
// database is built once per engine and kept for the run (QM_BENCH_ASSIGNMENTS overrides the
// count).
#include "BenchSupport.h"
#include "common/AssignmentFilters.h"
#include "domain/workflow/WorkflowEngine.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Transaction.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using platform::db::Engine;

namespace {

constexpr int kUsers = 1000;
constexpr int kUser = 17;   // the counted user
constexpr int kGroup = 1001; // his group
constexpr int kToday = 20261212;

using bench::haveEngine;

// A database with n assignments: odd ids of documents, even ids of correspondence records,
// each naming two users ("a,b"), every 1,000th one overdue and open; every document and record
// points at its assignment.
struct Volume : bench::SchemaDb {
    explicit Volume(Engine engine) : SchemaDb(engine)
    {
        const std::string seq =
            bench::numbers(bench::countFromEnv("QM_BENCH_ASSIGNMENTS", 1000000));
        platform::db::Transaction tx(*conn, platform::db::TransactionMode::Immediate);
        conn->execute(
            "INSERT INTO Doc_Assignent (Assignment_Id, Doc_ID, Treatment_id, Folder_id, "
            "Assigned_to_IDS, DeadeLine_Date, Completed) " + seq +
            "SELECT i, CASE WHEN i % 2 = 1 THEN i ELSE 0 END, CASE WHEN i % 2 = 0 THEN i ELSE 0 "
            "END, 1, CAST(i % 1000 + 1 AS varchar(10)) || ',' || CAST((i * 7 + 3) % 1000 + 1 "
            "AS varchar(10)), CASE WHEN i % 1000 = 0 THEN 20260101 ELSE 20270101 END, 0 FROM n");
        conn->execute("INSERT INTO Doc_Assignent_Users (Assignment_Id, User_id) " + seq +
                      "SELECT i, i % 1000 + 1 FROM n");
        conn->execute("INSERT INTO Doc_Assignent_Users (Assignment_Id, User_id) " + seq +
                      "SELECT i, (i * 7 + 3) % 1000 + 1 FROM n WHERE (i * 7 + 3) % 1000 <> "
                      "i % 1000");
        conn->execute("INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Current_Assignment_Id) " +
                      seq + "SELECT i, 1, 'd', i FROM n WHERE i % 2 = 1");
        conn->execute("INSERT INTO Doc_TreatmentStore (Treatment_id, Dept_id, Emp_id, "
                      "Treat_type_Id, Folder_id, Current_Assignment_Id, NeedFollow) " +
                      seq + "SELECT i, 0, 0, 0, 1, i, 0 FROM n WHERE i % 2 = 0");
        tx.commit();
        if (engine == Engine::PostgreSQL)
            conn->execute("ANALYZE");
    }
};

Volume& volume(Engine e)
{
    return bench::onePerEngine<Volume>(e);
}

const char* kDocJoin = "Doc_Store inner join Doc_Assignent on (Doc_Store.Current_Assignment_Id "
                       "= Doc_Assignent.Assignment_Id)";
const char* kTreatmentJoin = "Doc_TreatmentStore inner join Doc_Assignent on "
                             "(Doc_TreatmentStore.Current_Assignment_Id = "
                             "Doc_Assignent.Assignment_Id)";

// The four counts as the program's condition builders write them.
int programCounters(Tx11AdoConnection& c)
{
    // "Assigned to me" as the main page counts it (TMainPageJobs::Counters).
    int total = c.DCount("Doc_Store", "Current_Assignment_Id IN (SELECT Assignment_Id FROM "
                                      "Doc_Assignent_Users WHERE User_id IN (?, ?))",
                         {kUser, kGroup});
    total += c.DCount("WorkflowInbox", "((Treatment_ID =0) or ((treatment_ID>0)and(Doc_ID=0))) "
                                       "and (InboxIgnore=0)and(Seen=0)and(To_User_ID = 17)");
    total += c.DCount(kTreatmentJoin,
                      AssignedToFilter("Doc_TreatmentStore", kUser, kGroup, ""));
    // The late list's count as the main page writes it.
    const std::string t = std::to_string(kToday);
    total += c.DCount("Doc_TreatmentStore left join Doc_Assignent on "
                      "(Doc_TreatmentStore.Current_Assignment_Id = Doc_Assignent.Assignment_Id)",
                      "((  (Doc_TreatmentStore.Treatment_id > 0 )and "
                      "(Doc_TreatmentStore.NeedFollow=1)and "
                      "([Doc_TreatmentStore].[FollowMustReplyDate] <= " + t +
                          " ) and ([Doc_TreatmentStore].[FollowReplyDate]=0) ) or "
                          "((Doc_Assignent.Treatment_id > 0 )and (Doc_Assignent.Doc_ID=0)and "
                          "(Doc_Assignent.DeadeLine_Date <  " + t +
                          ")and (Doc_Assignent.Completed>0)))and (" +
                          AssignedToFilter("Doc_TreatmentStore", kUser, kGroup, "") + ") ");
    return total;
}

// The same counts over the id text with the four patterns per id (first, last, middle, only).
int patternCounters(Tx11AdoConnection& c)
{
    auto id = [](int n) {
        const std::string i = std::to_string(n);
        return "(Doc_Assignent.Assigned_to_IDS like '" + i + ",%' or Doc_Assignent.Assigned_to_IDS "
               "like '%," + i + "' or Doc_Assignent.Assigned_to_IDS like '%," + i +
               ",%' or Doc_Assignent.Assigned_to_IDS = '" + i + "')";
    };
    const std::string named = "(" + id(kUser) + " or " + id(kGroup) + ")";
    int total = c.DCount(kDocJoin, named);
    total += c.DCount("WorkflowInbox", "((Treatment_ID =0) or ((treatment_ID>0)and(Doc_ID=0))) "
                                       "and (InboxIgnore=0)and(Seen=0)and(To_User_ID = 17)");
    total += c.DCount(kTreatmentJoin, "Doc_Assignent.Treatment_id > 0 AND Doc_Assignent.Doc_ID = "
                                      "0 AND " + named);
    total += c.DCount(kTreatmentJoin, "Doc_Assignent.Treatment_id > 0 AND Doc_Assignent.Doc_ID = "
                                      "0 AND Doc_Assignent.DeadeLine_Date < " +
                                          std::to_string(kToday) +
                                          " AND Doc_Assignent.Completed > 0 AND " + named);
    return total;
}

// The same counts over the member table, by hand.
int memberCounters(Tx11AdoConnection& c)
{
    const std::string in = " IN (SELECT m.Assignment_Id FROM Doc_Assignent_Users m WHERE "
                           "m.User_id IN (17, 1001))";
    const std::string member = "Doc_TreatmentStore.Current_Assignment_Id" + in;
    int total = c.DCount(kDocJoin, "Doc_Store.Current_Assignment_Id" + in);
    total += c.DCount("WorkflowInbox", "((Treatment_ID =0) or ((treatment_ID>0)and(Doc_ID=0))) "
                                       "and (InboxIgnore=0)and(Seen=0)and(To_User_ID = 17)");
    total += c.DCount(kTreatmentJoin, "Doc_Assignent.Treatment_id > 0 AND Doc_Assignent.Doc_ID = "
                                      "0 AND " + member);
    total += c.DCount(kTreatmentJoin, "Doc_Assignent.Treatment_id > 0 AND Doc_Assignent.Doc_ID = "
                                      "0 AND Doc_Assignent.DeadeLine_Date < " +
                                          std::to_string(kToday) +
                                          " AND Doc_Assignent.Completed > 0 AND " + member);
    return total;
}

void BM_MainPageCounters(benchmark::State& state)
{
    const Engine e = static_cast<Engine>(state.range(0));
    if (!haveEngine(e, state))
        return;
    Tx11AdoConnection& c = *volume(e).conn;
    static const char* ways[] = {", as the program counts", ", member table by hand",
                                 ", id-text patterns"};
    const int way = static_cast<int>(state.range(1));
    int found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = way == 0   ? programCounters(c)
                                         : way == 1 ? memberCounters(c)
                                                    : patternCounters(c));
    state.counters["found"] = found;
    state.SetLabel(std::string(platform::db::engineName(e)) + ways[way]);
}
BENCHMARK(BM_MainPageCounters)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The overdue pass's selection: the records whose current assignment is overdue and open.
void BM_OverdueSelection(benchmark::State& state)
{
    const Engine e = static_cast<Engine>(state.range(0));
    if (!haveEngine(e, state))
        return;
    Tx11AdoConnection& c = *volume(e).conn;
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto r = c.query(std::string("select Doc_TreatmentStore.Folder_id, "
                                           "Doc_TreatmentStore.Flow_ID, Doc_TreatmentStore.State_ID, "
                                           "Doc_TreatmentStore.Treatment_id from ") +
                               kTreatmentJoin +
                               " where (Doc_Assignent.DeadeLine_Date > 0) and "
                               "(Doc_Assignent.DeadeLine_Date < ?) and "
                               "(Doc_Assignent.Completed = 0) order by "
                               "Doc_TreatmentStore.Treatment_id",
                               {kToday});
        rows = r.rowCount();
    }
    state.counters["records"] = static_cast<double>(rows);
    state.SetLabel(std::string(platform::db::engineName(e)));
}
BENCHMARK(BM_OverdueSelection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// 10,000 documents, each moved once into a state that notifies its assignment's two users.
void BM_TransitionPerDocument(benchmark::State& state)
{
    const Engine e = static_cast<Engine>(state.range(0));
    if (!haveEngine(e, state))
        return;
    constexpr int kDocs = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        bench::SchemaDb fresh(e);
        Tx11AdoConnection& conn = *fresh.conn;
        const std::string seq = bench::numbers(kDocs);
        conn.execute("INSERT INTO secUsers (User_id, Parent_id, User_name) " + seq +
                     "SELECT i + 10, 1, 'user' || CAST(i AS varchar(10)) FROM n WHERE i <= 1000");
        conn.execute("INSERT INTO Doc_Assignent (Assignment_Id, Doc_ID, Assigned_to_IDS) " + seq +
                     "SELECT i, i, CAST(i % 1000 + 11 AS varchar(10)) || ',' || "
                     "CAST((i + 1) % 1000 + 11 AS varchar(10)) FROM n");
        conn.execute("INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Current_Assignment_Id, "
                     "State_ID, Flow_ID) " + seq + "SELECT i, 1, 'd', i, 10, 1 FROM n");
        conn.execute("INSERT INTO workflowStates (flow_ID, StateID, StateName, Action_Notify_ID) "
                     "VALUES (1, 10, 'Draft', 0), (1, 20, 'Sent', 5)");
        conn.execute("INSERT INTO Notification (Notify_ID, Notify_Subject) VALUES (5, 'Sent')");
        std::string lastError;
        TzSecUserInfo acting;
        bench::AllRights rights;
        TStoreContext ctx{conn, lastError, acting, rights, false};
        ctx.AppLog = [](const std::string&) {};
        workflow::TWorkflowSettings settings;
        settings.UserId = 1;
        workflow::TWorkflowEngine engine(ctx, settings);
        state.ResumeTiming();
        for (int d = 1; d <= kDocs; ++d) {
            workflow::TStateChange ch;
            ch.DocId = d;
            ch.FolderId = 1;
            ch.FlowId = 1;
            ch.DestinationStateId = 20;
            engine.ChangeState(ch, true);
        }
        state.PauseTiming();
        if (conn.scalar("SELECT COUNT(*) FROM WorkflowInbox").toInt() != 2 * kDocs)
            state.SkipWithError("the inbox rows are not all there");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDocs);
    state.SetLabel(std::string(platform::db::engineName(e)));
}
BENCHMARK(BM_TransitionPerDocument)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
