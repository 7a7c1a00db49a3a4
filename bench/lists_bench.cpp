// The user's lists and the main page's counters for a user with 1,000 assignments among
// 1,000,000 (500,000 of documents, 500,000 of correspondence records) and 1,000 inbox rows
// among 200,000, on both engines, each beside the bare statement answering the same question
// in the same run. The bare statements go from the member rows of the two ids straight to
// the rows asked for and leave out the folder rights test (every folder has rights here);
// CROSS JOIN keeps SQLite in that order, PostgreSQL orders it as it likes.
#include "BenchSupport.h"
#include "archive/TAssignmentListEdit.h"
#include "archive/TNotificationViewEdit.h"
#include "correspondence/TDocTreatmentAssigned.h"
#include "correspondence/TTreatmentLate.h"
#include "domain/correspondence/LateCorrespondence.h"
#include "platform/db/Transaction.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace platform::db;

namespace {

constexpr int kHalf = 500000;   // document assignments, and correspondence assignments
constexpr int kInbox = 200000;
constexpr int kUser = 7, kGroup = 8;
constexpr int kToday = 20261212;

struct Data {
    std::unique_ptr<testenv::TestDatabase> db;
    std::unique_ptr<Connection> conn;
};

using bench::numbers;

Connection* dataOn(benchmark::State& state, Engine engine)
{
    static std::map<Engine, Data> made;
    if (auto it = made.find(engine); it != made.end())
        return it->second.conn.get();
    Data d;
    try {
        d.db = std::make_unique<testenv::TestDatabase>(engine);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    d.conn = d.db->connect();
    Connection& c = *d.conn;
    schema::SchemaInstaller::create(c);
    c.execute("INSERT INTO secUsers (User_id, Parent_id, User_name) VALUES (3, 0, 'Clerk'), "
              "(7, 8, 'Mona'), (8, 0, 'Clerks')");
    c.execute("INSERT INTO Folders (Folder_id, Parent_id, Caption, Map) VALUES (2, 0, 'Big', '')");
    c.execute("INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (8, 2, 0)");
    Transaction tx(c);
    // One in 500 assignments names the user (documents) or his group (correspondence).
    const std::string who = "CASE WHEN i % 500 = 0 THEN 7 ELSE 100 + i % 997 END";
    c.execute(numbers(kHalf) +
              "INSERT INTO Doc_Assignent (Assignment_Id, Doc_ID, Treatment_id, Assigned_to_IDS, "
              "DeadeLine_Date, Completed) SELECT i, i, 0, CAST(" + who +
              " AS varchar(20)), 0, 0 FROM n");
    c.execute(numbers(kHalf) +
              "INSERT INTO Doc_Assignent_Users (Assignment_Id, User_id) SELECT i, " + who +
              " FROM n");
    c.execute(numbers(kHalf) +
              "INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_ver, User_id, "
              "Owner_USer_ID, Current_Assignment_Id, Status_id, Locked) SELECT i, 2, "
              "'Document', 1, 3, 3, i, 0, 0 FROM n");
    c.execute(numbers(kHalf) +
              "INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) SELECT 2, i, "
              "1, 1000 + i % 5000, 3 FROM n");
    const std::string group = "CASE WHEN i % 500 = 0 THEN 8 ELSE 100 + i % 997 END";
    c.execute(numbers(kHalf) +
              "INSERT INTO Doc_Assignent (Assignment_Id, Doc_ID, Treatment_id, Assigned_to_IDS, "
              "DeadeLine_Date, Completed) SELECT " + std::to_string(kHalf) + " + i, 0, i, CAST(" +
              group + " AS varchar(20)), CASE WHEN i % 4 = 0 THEN 20261201 ELSE 0 END, 0 FROM n");
    c.execute(numbers(kHalf) +
              "INSERT INTO Doc_Assignent_Users (Assignment_Id, User_id) SELECT " +
              std::to_string(kHalf) + " + i, " + group + " FROM n");
    c.execute(numbers(kHalf) +
              "INSERT INTO Doc_TreatmentStore (Treatment_id, Dept_id, Emp_id, Treat_type_Id, "
              "Current_Assignment_Id, NeedFollow, FollowMustReplyDate, FollowReplyDate) SELECT "
              "i, 0, 0, 0, " + std::to_string(kHalf) +
              " + i, CASE WHEN i % 3 = 0 THEN 1 ELSE 0 END, 20261210, 0 FROM n");
    c.execute(numbers(kInbox) +
              "INSERT INTO WorkflowInbox (InboxId, To_User_ID, From_User_ID, Treatment_id, "
              "Doc_Id, Seen, InboxIgnore, IssueDate) SELECT i, CASE WHEN i % 200 = 0 THEN 7 "
              "ELSE 100 + i % 997 END, 3, (i / 200) % 2, 0, 0, 0, 20261201 FROM n");
    tx.commit();
    if (engine == Engine::PostgreSQL)
        c.execute("VACUUM ANALYZE");
    else
        c.execute("ANALYZE");
    Connection* out = d.conn.get();
    made.emplace(engine, std::move(d));
    return out;
}

template <class F> void run(benchmark::State& state, Engine engine, F f)
{
    Connection* c = dataOn(state, engine);
    if (!c)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(f(*c));
}

// The program's list (its query built each time, as the screen builds it) and its counter's
// criteria counted over `from`.
template <class Make> void listRows(benchmark::State& s, Engine e, Make make)
{
    run(s, e, [&](Connection& c) {
        const Query q = make();
        return c.query(q.sql, q.params).rowCount();
    });
}
template <class Make> void criteriaCount(benchmark::State& s, Engine e, const char* from, Make make)
{
    run(s, e, [&](Connection& c) {
        const Criteria k = make();
        return c.scalar("SELECT COUNT(*) FROM " + std::string(from) + " WHERE " + k.sql(),
                        k.params())
            .toInt();
    });
}
// The bare statements' rows and counts.
void bareRows(benchmark::State& s, Engine e, const std::string& sql)
{
    run(s, e, [&](Connection& c) { return c.query(sql).rowCount(); });
}
void bareCount(benchmark::State& s, Engine e, const std::string& sql)
{
    run(s, e, [&](Connection& c) { return c.scalar("SELECT COUNT(*) FROM " + sql).toInt(); });
}

// The member rows of the two ids to the documents' and the records' current assignments.
const std::string kDocsBare = "Doc_Assignent_Users m JOIN Doc_Store d ON "
                              "d.Current_Assignment_Id = m.Assignment_Id JOIN Doc_Assignent a ON "
                              "a.Assignment_Id = d.Current_Assignment_Id";
const std::string kDocsBareWhere = " WHERE m.User_id IN (7, 8) AND a.Completed = 0";
const std::string kCorrBare = "Doc_Assignent_Users m CROSS JOIN Doc_Assignent a CROSS JOIN "
                              "Doc_TreatmentStore t WHERE a.Assignment_Id = m.Assignment_Id AND "
                              "t.Current_Assignment_Id = a.Assignment_Id AND m.User_id IN (7, 8) "
                              "AND a.Doc_ID = 0";
const std::string kLateBare = " AND ((t.NeedFollow = 1 AND t.FollowMustReplyDate > 0 AND "
                              "t.FollowMustReplyDate <= 20261212 AND t.FollowReplyDate = 0) OR "
                              "(a.DeadeLine_Date > 0 AND a.DeadeLine_Date < 20261212 AND "
                              "a.Completed = 0))";

// The assigned documents' list and counter, and the bare join of the member rows.
void docsList(benchmark::State& s, Engine e)
{
    listRows(s, e, [] { return AssignedDocumentsQuery(kUser, kGroup); });
}
void docsListBare(benchmark::State& s, Engine e)
{
    bareRows(s, e,
             "SELECT d.Doc_id, d.Doc_name, d.Doc_ver, d.Status_id, d.Locked, d.Folder_id, "
             "d.State, v.Doc_size, u.User_name FROM " + kDocsBare +
                 " JOIN Doc_Ver v ON v.Doc_id = d.Doc_id AND v.Doc_ver = d.Doc_ver LEFT JOIN "
                 "secUsers u ON u.User_id = v.User_id" + kDocsBareWhere + " ORDER BY d.Doc_id");
}
void docsCounter(benchmark::State& s, Engine e)
{
    criteriaCount(s, e, kAssignedDocsFrom, [] { return AssignedDocuments(kUser, kGroup); });
}
void docsCounterBare(benchmark::State& s, Engine e)
{
    bareCount(s, e, kDocsBare + kDocsBareWhere);
}
// The correspondence assigned to the user or his group: the list and the counter.
void corrList(benchmark::State& s, Engine e)
{
    listRows(s, e, [] { return AssignedRecordsQuery(kUser, kGroup); });
}
void corrListBare(benchmark::State& s, Engine e)
{
    bareRows(s, e,
             "SELECT t.Treatment_id, t.treatment_Serial, t.Treatment_Date, t.Treatment_Name, "
             "t.State, t.Folder_id, t.Locked, t.Status_id FROM " + kCorrBare +
                 " ORDER BY t.Treatment_id");
}
void corrCounter(benchmark::State& s, Engine e)
{
    criteriaCount(s, e, kLateFrom, [] { return AssignedRecords({kUser, kGroup}); });
}
void corrCounterBare(benchmark::State& s, Engine e)
{
    bareCount(s, e, kCorrBare);
}
// The late list as it opens: every column and looked-up name of the late records.
void lateList(benchmark::State& s, Engine e)
{
    listRows(s, e, [] { return LateListQuery(LateAssignedRecords(kToday, {kUser, kGroup})); });
}
void lateListBare(benchmark::State& s, Engine e)
{
    bareRows(s, e, "SELECT t.* FROM " + kCorrBare + kLateBare + " ORDER BY t.Treatment_id");
}
// The late correspondence counter (the late list reads the same condition).
void lateCounter(benchmark::State& s, Engine e)
{
    criteriaCount(s, e, kLateFrom, [] { return LateAssignedRecords(kToday, {kUser, kGroup}); });
}
void lateCounterBare(benchmark::State& s, Engine e)
{
    bareCount(s, e, kCorrBare + kLateBare);
}
// The inbox's pages (default view) and the notifications counter; the bare pages look up only
// the record, the document and the notification's text.
std::string inboxBare(const std::string& records)
{
    return "SELECT i.*, t.Treatment_Name, t.treatment_Serial, d.Doc_name, n.Notify_Subject, "
           "n.Notify_Message FROM WorkflowInbox i LEFT JOIN Doc_TreatmentStore t ON "
           "t.Treatment_id = i.Treatment_id LEFT JOIN Doc_Store d ON d.Doc_id = i.Doc_Id LEFT "
           "JOIN Notification n ON n.Notify_ID = i.Action_Notify_ID WHERE i.To_User_ID = 7 AND "
           "i.Treatment_id " + records + " AND i.Seen = 0 AND i.InboxIgnore = 0 ORDER BY i.InboxId";
}
void inboxPage(benchmark::State& s, Engine e)
{
    listRows(s, e, [] { return TNotificationViewEdit::PageQuery(true, false, {kUser}); });
}
void inboxPageBare(benchmark::State& s, Engine e)
{
    bareRows(s, e, inboxBare("> 0"));
}
void inboxGeneralPage(benchmark::State& s, Engine e)
{
    listRows(s, e, [] { return TNotificationViewEdit::PageQuery(false, false, {kUser}); });
}
void inboxGeneralPageBare(benchmark::State& s, Engine e)
{
    bareRows(s, e, inboxBare("= 0"));
}
// The counter's statement is itself the bare one.
void inboxCounter(benchmark::State& s, Engine e)
{
    run(s, e, [](Connection& c) {
        return c.scalar("SELECT COUNT(*) FROM WorkflowInbox WHERE To_User_ID = ? And Seen = 0 "
                        "And InboxIgnore = 0 And Treatment_id >= 0",
                        {kUser})
            .toInt();
    });
}

} // namespace

#define BOTH(f)                                                                                    \
    BENCHMARK_CAPTURE(f, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);                   \
    BENCHMARK_CAPTURE(f, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond)
BOTH(docsList);
BOTH(docsListBare);
BOTH(docsCounter);
BOTH(docsCounterBare);
BOTH(corrList);
BOTH(corrListBare);
BOTH(corrCounter);
BOTH(corrCounterBare);
BOTH(lateList);
BOTH(lateListBare);
BOTH(lateCounter);
BOTH(lateCounterBare);
BOTH(inboxPage);
BOTH(inboxPageBare);
BOTH(inboxGeneralPage);
BOTH(inboxGeneralPageBare);
BOTH(inboxCounter);
