// Correspondence record services on both engines: lock, unlock, move and delete of a record
// with its documents, refusals, partial results, and the completion of assignments with the
// days they took.
#include "common/SessionHarness.h"
#include "common/TextUtils.h"
#include "library/DateTimeUtils.h"
#include "library/IntDates.h"
#include "schema/SchemaInstaller.h"
#include "domain/correspondence/CorrStoreFixture.h"
#include "session/SessionContext.h"

using namespace corrtest;
using namespace storetest;
using platform::db::Currency;
namespace fs = std::filesystem;

// --- The days an assignment took ---------------------------------------------------------------

TEST(AssignmentActualDays, RealDayDifference)
{
    struct Case {
        int from, to, days;
    };
    const Case cases[] = {
        {20240101, 20240215, 45},  // one month and 14 days is 45 days, not 26
        {20230110, 20240110, 365}, // a year without 29 February
        {20240110, 20250110, 366}, // a year across 29 February 2024
        {20240228, 20240301, 2},   // leap February
        {20230228, 20230301, 1},   // common February
        {21000228, 20990228, 0},   // 2100: outside the valid years
        {20240131, 20240201, 1},   // month end
        {20230430, 20230501, 1},   {20231231, 20240101, 1}, // year end
        {20240215, 20240101, 45},                           // order does not matter
        {20240301, 20240301, 0},   {0, 20240101, 0},        // no assignment date
        {20230229, 20230301, 0},                            // not a date
        {20240431, 20240501, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssignmentActualDays(c.from, c.to), c.days) << c.from << " -> " << c.to;

    // A Hijri date counts from its own day: the same day in both calendars is 0 days apart.
    const int hijri = SwitchIntDateCalendar(20240101);
    ASSERT_TRUE(IsHijriIntDate(hijri));
    EXPECT_EQ(AssignmentActualDays(hijri, 20240101), 0);
    EXPECT_EQ(AssignmentActualDays(hijri, 20240215), 45);
    EXPECT_EQ(AssignmentActualDays(hijri, IncIntDateDays(hijri, 100)), 100);
}

// --- Records -----------------------------------------------------------------------------------

class CorrStore : public CorrStoreTest {};
QM_DB_TEST_SUITE(CorrStore);

TEST_P(CorrStore, LockAndUnlockFollowEveryDocument)
{
    int folder = newFolder(1, "Letters");
    addRecord(40, folder, 0, 3);
    int a = addRecordDoc(40, folder, "a"), b = addRecordDoc(40, folder, "b"),
        c = addRecordDoc(40, folder, "c");
    conn().execute("Update Doc_Store Set Owner_USer_ID=3, User_id=3");
    rights.refusedDocs = {b}; // the user may not lock this one

    EXPECT_TRUE(corr().LockTreatment(5, 40)) << s->lastError;
    auto locked = [&](int doc) {
        return one("Select Locked From Doc_Store Where Doc_id=?", {doc}).toInt();
    };
    EXPECT_EQ(locked(a), 1);
    EXPECT_EQ(locked(b), 0);
    EXPECT_EQ(locked(c), 1);
    EXPECT_EQ(one("Select User_id From Doc_Store Where Doc_id=?", {a}).toInt(), 5);
    EXPECT_EQ(count("Doc_TreatmentStore", "Locked=1 And User_id=5"), 1);

    EXPECT_TRUE(corr().UnlockTreatment(5, 40)) << s->lastError;
    EXPECT_EQ(locked(a), 0);
    EXPECT_EQ(locked(c), 0);
    EXPECT_EQ(one("Select User_id From Doc_Store Where Doc_id=?", {a}).toInt(), 3);
    EXPECT_EQ(count("Doc_TreatmentStore", "Locked=0 And User_id=3"), 1);
}

TEST_P(CorrStore, RefusalOnTheRecordsFolderChangesNothing)
{
    int folder = newFolder(1, "Letters"), other = newFolder(1, "Other");
    addRecord(41, folder);
    addRecordDoc(41, folder, "a");
    addRecordDoc(41, folder, "b");
    // The caller names a folder the user may use; the record really is in a refused one.
    rights.refusedFolders = {folder};
    const std::string before = snapshot();
    const auto files = filesBelow(root);
    struct Case {
        const char* name;
        std::function<bool()> call;
    };
    const Case cases[] = {
        {"lock", [&] { return corr().LockTreatment(2, 41); }},
        {"unlock", [&] { return corr().UnlockTreatment(2, 41); }},
        {"move", [&] { return corr().MoveTreatment(other, other, 41, 2); }},
        {"delete", [&] { return corr().DeleteTreatment(2, 41); }},
    };
    for (const auto& c : cases) {
        s->lastError.clear();
        rights.asked.clear();
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(s->lastError, "You have no premission to do this task") << c.name;
        ASSERT_FALSE(rights.asked.empty()) << c.name;
        EXPECT_EQ(std::get<1>(rights.asked.front()), folder) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
        EXPECT_EQ(filesBelow(root), files) << c.name;
    }

    // An unknown record is reported, not taken for an empty one.
    EXPECT_FALSE(corr().DeleteTreatment(2, 999));
    EXPECT_EQ(s->lastError, "The correspondence record (999) was not found");
    ctx->Arabic = true;
    EXPECT_FALSE(corr().LockTreatment(2, 41));
    EXPECT_EQ(s->lastError, "ليس لديك الصلاحية لتنفيذ هذا الامر");
}

TEST_P(CorrStore, MoveTakesEveryDocumentAndTheRecord)
{
    int from = newFolder(1, "In"), to = newFolder(1, "Done");
    addRecord(42, from);
    int a = addRecordDoc(42, from, "first"), b = addRecordDoc(42, from, "second");
    // The caller's old folder is wrong; the documents' stored folder counts.
    ASSERT_TRUE(corr().MoveTreatment(1, to, 42, 2)) << s->lastError;
    EXPECT_EQ(count("Doc_Store", "Folder_id=?", {to}), 2);
    EXPECT_EQ(count("Doc_Ver", "Remarks='Doc Move' And Folder_ID=?", {to}), 2);
    EXPECT_EQ(one("Select Folder_id From Doc_TreatmentStore Where Treatment_id=42").toInt(), to);
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {from}).toInt(), 0);
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {to}).toInt(), 2);
    EXPECT_TRUE(fs::exists(dirOf(to) + docMap(a, 1)));
    EXPECT_TRUE(fs::exists(dirOf(to) + docMap(b, 1)));

    // A target that does not exist: nothing moves.
    const std::string before = snapshot();
    EXPECT_FALSE(corr().MoveTreatment(to, 777, 42, 2));
    EXPECT_EQ(s->lastError, "The folder (777) does not exist");
    EXPECT_EQ(snapshot(), before);
}

TEST_P(CorrStore, MoveWithADocumentLeftBehindKeepsTheRecord)
{
    int from = newFolder(1, "In"), to = newFolder(1, "Done");
    addRecord(43, from);
    int a = addRecordDoc(43, from, "first"), b = addRecordDoc(43, from, "second");
    rights.refusedDocs = {b};
    EXPECT_FALSE(corr().MoveTreatment(from, to, 43, 2));
    EXPECT_EQ(s->lastError, "The correspondence record (43) was not moved: these of its "
                            "documents were not moved: " +
                                std::to_string(b) + " (You have no premission to do this task)");
    EXPECT_EQ(one("Select Folder_id From Doc_Store Where Doc_id=?", {a}).toInt(), to);
    EXPECT_EQ(one("Select Folder_id From Doc_Store Where Doc_id=?", {b}).toInt(), from);
    EXPECT_EQ(one("Select Folder_id From Doc_TreatmentStore Where Treatment_id=43").toInt(), from);

    // Once the document may move, a second call finishes the job.
    rights.refusedDocs.clear();
    EXPECT_TRUE(corr().MoveTreatment(from, to, 43, 2)) << s->lastError;
    EXPECT_EQ(one("Select Folder_id From Doc_TreatmentStore Where Treatment_id=43").toInt(), to);
}

TEST_P(CorrStore, DeleteRemovesDocumentsFilesAndEveryRowOfTheRecord)
{
    int folder = newFolder(1, "Letters");
    addRecord(44, folder, 0);
    addRecord(45, folder, 0); // another record stays
    addRecordDoc(44, folder, "a");
    addRecordDoc(44, folder, "b");
    int keep = addRecordDoc(45, folder, "c");
    ASSERT_TRUE(corr().DeleteTreatment(2, 44)) << s->lastError;
    EXPECT_EQ(count("Doc_TreatmentStore", "Treatment_id=44"), 0);
    EXPECT_EQ(count("Doc_Store", "Treatment_id=44"), 0);
    EXPECT_EQ(count("Doc_Ver", "Treatment_id=44"), 0);
    EXPECT_EQ(count("Doc_TreatmentStore", "Treatment_id=45"), 1);
    EXPECT_EQ(filesBelow(root), (std::set<std::string>{folderMap(folder) + "/" + docMap(keep, 0)}));
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {folder}).toInt(), 1);

    // A record without documents.
    addRecord(46, folder);
    EXPECT_TRUE(corr().DeleteTreatment(2, 46)) << s->lastError;
    EXPECT_EQ(count("Doc_TreatmentStore", "Treatment_id=46"), 0);
}

TEST_P(CorrStore, DeleteTakesWhatIsKeyedByTheRecordAndNothingElse)
{
    // Rows of record 60, of record 61 and of no record (Treatment_id 0); deleting 60 must leave
    // nothing a later record 60 could inherit, and touch neither 61's rows nor the unowned ones.
    int folder = newFolder(1, "Letters");
    addRecord(60, folder);
    addRecord(61, folder);
    for (int t : {60, 61, 0}) {
        const auto id = platform::db::Currency::fromInt(t);
        conn().execute("Insert Into Keywords (Keyword, Folder_ID, Treatment_id, Doc_id) "
                       "Values ('k', ?, ?, 0)",
                       {folder, id});
        conn().execute("Insert Into QuarrimelInfo (Doc_id, Folder_ID, Treatment_id, Field_id, "
                       "Dept_ID, Emp_ID, Field_data) Values (0, ?, ?, 1, 0, 0, 'v')",
                       {folder, id});
        conn().execute("Insert Into Doc_Assignent (Assignment_Id, Doc_ID, Treatment_id) "
                       "Values (?, 0, ?)",
                       {100 + t, id});
        conn().execute("Insert Into Doc_Assignent_Users (Assignment_Id, User_id) Values (?, 2)",
                       {100 + t});
        conn().execute("Insert Into WorkflowInbox (InboxId, Treatment_id) Values (?, ?)",
                       {200 + t, id});
    }
    conn().execute("Update Doc_TreatmentStore Set Current_Assignment_Id=160 Where Treatment_id=60");
    // Relations either way round.
    conn().execute("Insert Into Treatment_RelationShips (Treatment_id, Rel_Treatment_id) "
                   "Values (60, 61)");
    conn().execute("Insert Into Treatment_RelationShips (Treatment_id, Rel_Treatment_id) "
                   "Values (61, 60)");
    conn().execute("Insert Into Treatment_RelationShips (Treatment_id, Rel_Treatment_id) "
                   "Values (61, 0)");

    ASSERT_TRUE(corr().DeleteTreatment(2, 60)) << s->lastError;
    struct Expect {
        const char* table;
        const char* where;
        int rows;
    };
    for (const Expect& e : std::vector<Expect>{
             {"Keywords", "Treatment_id=60", 0},
             {"Keywords", "Treatment_id<>60", 2},
             {"QuarrimelInfo", "Treatment_id=60", 0},
             {"QuarrimelInfo", "Treatment_id<>60", 2},
             {"Doc_Assignent", "Treatment_id=60", 0},
             {"Doc_Assignent", "Treatment_id<>60", 2},
             {"Doc_Assignent_Users", "Assignment_Id=160", 0},
             {"Doc_Assignent_Users", "Assignment_Id<>160", 2},
             {"WorkflowInbox", "Treatment_id=60", 0},
             {"WorkflowInbox", "Treatment_id<>60", 2},
             {"Treatment_RelationShips", "Treatment_id=60 Or Rel_Treatment_id=60", 0},
             {"Treatment_RelationShips", "Treatment_id=61", 1},
         })
        EXPECT_EQ(count(e.table, e.where), e.rows) << e.table << " " << e.where;
}

TEST_P(CorrStore, DeleteWithADocumentLeftKeepsTheRecord)
{
    int folder = newFolder(1, "Letters");
    addRecord(47, folder);
    int a = addRecordDoc(47, folder, "a"), b = addRecordDoc(47, folder, "b"),
        c = addRecordDoc(47, folder, "c");
    // One document the user may not delete, one whose stored name is damaged.
    rights.refusedDocs = {a};
    conn().execute("Update Doc_Ver Set Doc_map='..' Where Doc_id=?", {c});
    EXPECT_FALSE(corr().DeleteTreatment(2, 47));
    EXPECT_EQ(s->lastError,
              "The correspondence record (47) was not deleted: these of its documents were left: " +
                  std::to_string(a) + " (You have no premission to do this task); " +
                  std::to_string(c) + " (Invalid stored file name: ..)");
    EXPECT_EQ(count("Doc_TreatmentStore", "Treatment_id=47"), 1);
    EXPECT_EQ(count("Doc_Store", "Doc_id=?", {b}), 0);
    EXPECT_EQ(count("Doc_Store", "Treatment_id=47"), 2);

    ctx->Arabic = true;
    EXPECT_FALSE(corr().DeleteTreatment(2, 47));
    EXPECT_EQ(s->lastError.rfind("لم يحذف سجل المراسلة (47)", 0), 0u) << s->lastError;
}

TEST_P(CorrStore, DeleteFindsADocumentAddedToTheRecordMeanwhile)
{
    // The record's document list is read before the deletes; a document another session files
    // under the record after that keeps the record (the user-log call comes after the document's
    // own commit, a moment where a second session can write).
    int folder = newFolder(1, "Letters");
    addRecord(48, folder);
    addRecordDoc(48, folder, "a");
    auto second = connectAgain();
    bool added = false;
    ctx->SecLog = [&](int, int, int, int, const std::string&) {
        if (added)
            return;
        added = true;
        second->execute("Insert Into Doc_Store (Doc_id, Treatment_id, Folder_id) "
                        "Values (900, 48, ?)",
                        {folder});
    };
    EXPECT_FALSE(corr().DeleteTreatment(2, 48));
    EXPECT_TRUE(added);
    EXPECT_NE(s->lastError.find("were left: 900"), std::string::npos) << s->lastError;
    EXPECT_EQ(count("Doc_TreatmentStore", "Treatment_id=48"), 1);
}

// --- Assignments -------------------------------------------------------------------------------

TEST_P(CorrStore, CompleteDocAssignment)
{
    int folder = newFolder(1, "Letters");
    int doc = insert(folder, "a.txt", "a");
    const std::string before = snapshot();
    EXPECT_FALSE(corr().CompleteDocAssignment(doc, 4)); // no current assignment
    EXPECT_FALSE(corr().CompleteDocAssignment(999, 4)); // no document
    EXPECT_EQ(snapshot(), before);

    const int today = DateToInt(Date());
    const int assigned = IncIntDateDays(today, -40);
    conn().execute("Insert Into Doc_Assignent (Assignment_Id, Assign_Date, Doc_ID, Completed) "
                   "Values (12, ?, ?, 0)",
                   {assigned, doc});
    conn().execute("Update Doc_Store Set Current_Assignment_Id=12 Where Doc_id=?", {doc});
    ASSERT_TRUE(corr().CompleteDocAssignment(doc, 4)) << s->lastError;
    auto r = conn().query("Select Completed, Actual_Days, Complete_Date, Completed_User_ID "
                          "From Doc_Assignent Where Assignment_Id=12");
    EXPECT_EQ(r.value(0, 0).toInt(), 1);
    EXPECT_EQ(r.value(0, 1).toInt(), 40);
    EXPECT_EQ(r.value(0, 2).toInt(), today);
    EXPECT_EQ(r.value(0, 3).toInt(), 4);

    // Already complete: left as it is, still True.
    EXPECT_TRUE(corr().CompleteDocAssignment(doc, 9));
    EXPECT_EQ(one("Select Completed_User_ID From Doc_Assignent Where Assignment_Id=12").toInt(), 4);

    EXPECT_EQ(corr().DCount("Doc_Assignent", "Completed=1"), 1);
}

// --- Through the session module ------------------------------------------------------------------
