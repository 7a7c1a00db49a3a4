/*
 * Tests Tx60ADODataSet, a dataset that guards edit, insert and delete with allow flags, security
 * rights, posted-record refusal, a related-data count and a delete confirmation. It also builds
 * its SQL from select, where and order parts. The fixture seeds Docs and Vers and opens a dataset
 * named qDocs over Docs ordered by key. Its box sink records each box and either answers questions
 * at once or keeps the answer callback in later, so a test can answer after the cursor has moved,
 * the data has changed or the dataset is gone. Refusals surface as ESilentAbort, and results are
 * checked through conn().
 */
#include "library/Tx60ADODataSet.h"

#include "library/ESilentAbort.h"
#include "library/LibPaths.h"
#include "library/ServerBoxes.h"
#include "library/Tx60Security.h"

#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::db::DatasetState;
using platform::db::Params;
using platform::db::Variant;

class Tx60ADODataSetTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        SetLibPaths(TLibPaths::ForStartFolder(dir.path().string()));
        SetReadingOrderSource(nullptr);
        // Questions start unanswered; their callbacks are kept in later.
        answerWith(std::nullopt);
        conn().execute("CREATE TABLE Docs (Doc_id integer PRIMARY KEY, Doc_name varchar(50), "
                       "Posted smallint DEFAULT 0, Amount integer)");
        conn().execute("CREATE TABLE Vers (Ver_id integer PRIMARY KEY, Doc_id integer)");
        conn().execute("INSERT INTO Docs VALUES (7, 'Seven', 0, 10)");
        // The quote in this name later shows that check values are bound, not spliced into SQL.
        conn().execute("INSERT INTO Docs VALUES (8, 'O''Brien', 1, 20)");
        conn().execute("INSERT INTO Docs VALUES (9, 'Nine', 0, 12)");
        // This row is the related data that blocks deleting document 7.
        conn().execute("INSERT INTO Vers VALUES (1, 7)");
        // The name "qDocs" is what the configuration-error boxes quote.
        ds = std::make_unique<Tx60ADODataSet>(&conn(), nullptr, "qDocs");
        ds->setCommandText("SELECT * FROM Docs ORDER BY Doc_id");
        ds->open();
    }
    void TearDown() override
    {
        ds.reset();
        SetServerBoxSink(nullptr);
        SetReadingOrderSource(nullptr);
        DbTest::TearDown();
    }
    // Boxes are recorded; questions are answered at once with answer, or kept for later.
    void answerWith(std::optional<bool> answer)
    {
        SetServerBoxSink([this, answer](const TServerBox& b, TServerBoxAnswer a) {
            boxes.push_back(b);
            // Only questions carry an answer callback; plain boxes arrive with an empty one.
            if (a && answer)
                a(*answer);
            else if (a)
                later = std::move(a);
        });
    }
    std::int64_t docs() { return conn().scalar("SELECT COUNT(*) FROM Docs").toInt64(); }
    // The assertion stops the test when the row is missing, so later steps never act on the wrong
    // record.
    void go(int docId) { ASSERT_TRUE(ds->locate("Doc_id", {docId})); }

    testenv::TempDir dir{"screends"};
    std::unique_ptr<Tx60ADODataSet> ds;
    std::vector<TServerBox> boxes;
    TServerBoxAnswer later;
};

TEST_P(Tx60ADODataSetTest, DefaultsBehaveAsThePlatformDatasetWithTheScreensEvents)
{
    std::vector<std::string> events;
    ds->beforeInsert = [&](auto&) { events.push_back("insert"); };
    ds->beforeEdit = [&](auto&) { events.push_back("edit"); };
    ds->beforeDelete = [&](auto&) { events.push_back("delete"); };
    ds->append();
    ds->fieldByName("Doc_id").setValue(10);
    ds->fieldByName("Doc_name").setValue("Ten");
    ds->post();
    go(8); // posted, but no posted field is named
    ds->edit();
    ds->fieldByName("Doc_name").setValue("Eight");
    ds->post();
    go(7); // has related data, but no check is set
    ds->remove();
    EXPECT_EQ(events, (std::vector<std::string>{"insert", "edit", "delete"}));
    // 3 rows, plus 1 appended, minus 1 removed, gives 3 again.
    EXPECT_EQ(docs(), 3);
    EXPECT_EQ(conn().scalar("SELECT Doc_name FROM Docs WHERE Doc_id = 8"), Variant("Eight"));
    EXPECT_TRUE(boxes.empty());

    // A screen's own refusal still aborts the operation.
    ds->beforeDelete = [](auto&) { SilentAbort(); };
    EXPECT_THROW(ds->remove(), ESilentAbort);
    EXPECT_EQ(docs(), 3);
}

TEST_P(Tx60ADODataSetTest, ForbiddenOperationsEndSilently)
{
    ds->_AllowDel = false;
    // Each disallowed operation throws without showing a box and leaves the dataset in Browse.
    EXPECT_THROW(ds->remove(), ESilentAbort);
    ds->_AllowEdit = false;
    EXPECT_THROW(ds->edit(), ESilentAbort);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    ds->_AllowAdd = false;
    EXPECT_THROW(ds->append(), ESilentAbort);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->recordCount(), 3);
    EXPECT_EQ(docs(), 3);
    EXPECT_TRUE(boxes.empty());

    Tx60Security rights;
    rights.SetCanDel(false);
    ds->_AllowAdd = ds->_AllowEdit = ds->_AllowDel = true;
    ds->_Security = &rights;
    // The security object blocks delete even with every allow flag true, while edit stays allowed.
    EXPECT_THROW(ds->remove(), ESilentAbort);
    ds->edit(); // editing still granted
    ds->cancel();
    EXPECT_EQ(docs(), 3);
}

TEST_P(Tx60ADODataSetTest, PostedRecordsRefuseEditAndDelete)
{
    ds->_PostedField = "Posted";
    go(7);
    ds->edit(); // not posted
    ds->cancel();
    go(8);
    // A record whose posted field is nonzero refuses both edit and delete with a box.
    EXPECT_THROW(ds->edit(), ESilentAbort);
    EXPECT_THROW(ds->remove(), ESilentAbort);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, "Can't edit or delete record because it is posted.");
    SetReadingOrderSource([] { return true; });
    EXPECT_THROW(ds->edit(), ESilentAbort);
    EXPECT_EQ(boxes.back().Text, "لايمكن إلغاء أو تعديل بيانات السجل الحالي لأنه مرحل.");
    ds->_PostedMsg_a = "مرحل";
    ds->_PostedMsg_e = "Closed.";
    // With an Arabic reading order, the custom _PostedMsg_a replaces the built-in text.
    EXPECT_THROW(ds->edit(), ESilentAbort);
    EXPECT_EQ(boxes.back().Text, "مرحل");
    EXPECT_EQ(docs(), 3);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
}

TEST_P(Tx60ADODataSetTest, RelatedDataCheckBindsTheKeyValues)
{
    ds->_CheckMode = Tx60CheckModeType::cm_Delete;
    ds->_CheckFields = "Doc_id";
    ds->_CheckTable = "Docs.Doc_id";
    ds->_CheckSQL = "SELECT 1 FROM Vers WHERE Vers.Doc_id = Docs.Doc_id";
    go(7);
    Params params;
    // Only the table part of _CheckTable goes after From. Each check field becomes "(Field=?)"
    // bound to the current record's value, and _CheckSQL is added inside Exists.
    EXPECT_EQ(ds->CheckStatement(params),
              "Select Count (*) As The_Total_Count From Docs Where ((Doc_id=?) And Exists "
              "(SELECT 1 FROM Vers WHERE Vers.Doc_id = Docs.Doc_id));");
    EXPECT_EQ(params, (Params{7}));

    EXPECT_THROW(ds->remove(), ESilentAbort);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text,
              "Can't edit or delete current record because there is related data exists.");
    // cm_Delete checks only deletes, so edit still proceeds.
    ds->edit(); // the check is for deletes only
    ds->cancel();
    go(9);
    ds->remove();
    EXPECT_EQ(docs(), 2);

    // A text key with a quote is a bound value, not SQL.
    ds->_CheckFields = ";Doc_name;;Doc_id";
    ds->_CheckSQL = "SELECT 1 FROM Vers WHERE Vers.Doc_id = 8";
    conn().execute("INSERT INTO Vers VALUES (2, 8)");
    go(8);
    EXPECT_EQ(ds->CheckStatement(params),
              "Select Count (*) As The_Total_Count From Docs Where ((Doc_name=?) And "
              "(Doc_id=?) And Exists (SELECT 1 FROM Vers WHERE Vers.Doc_id = 8));");
    EXPECT_EQ(params, (Params{"O'Brien", 8}));
    // Vers now has a row for document 8, so its delete is refused with the same box.
    EXPECT_THROW(ds->remove(), ESilentAbort);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(docs(), 2);
}

TEST_P(Tx60ADODataSetTest, MisconfiguredCheckShowsItsErrorAndTheOperationGoesOn)
{
    struct Case {
        const char* sql;
        const char* fields;
        const char* box;
    };
    ds->_CheckMode = Tx60CheckModeType::cm_All;
    ds->_CheckTable = "Docs";
    // Each misconfiguration shows one box prefixed with the dataset name and lets the edit go on:
    // a blank field list is "not specified", and bare separators are "incorrect fields".
    for (const Case& c : {Case{"", "Doc_id", ".qDocs.CheckSQL : not specified !."},
                          Case{"SELECT 1", " ", ".qDocs.CheckFields : not specified !."},
                          Case{"SELECT 1", ";;", ".qDocs.CheckFields : incorrect fields."}}) {
        boxes.clear();
        ds->_CheckSQL = c.sql;
        ds->_CheckFields = c.fields;
        go(7);
        ds->edit();
        ds->cancel();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, c.box);
    }
    // The posted test and the confirmation still run after a configuration error.
    ds->_PostedField = "Posted";
    go(8);
    // With _CheckFields still ";;", the posted test still runs and refuses the delete.
    EXPECT_THROW(ds->remove(), ESilentAbort);
    EXPECT_EQ(boxes.back().Text, "Can't edit or delete record because it is posted.");

    // A failing count statement is shown (without the statement) and counts as no related
    // data.
    boxes.clear();
    ds->_PostedField.clear();
    ds->_CheckFields = "Doc_id";
    ds->_CheckSQL = "SELECT 1 FROM Nowhere";
    go(9);
    ds->remove();
    ASSERT_EQ(boxes.size(), 1u);
    // The failing count shows a generic message, counts as no related data, and the delete goes
    // ahead.
    EXPECT_EQ(boxes[0].Text, "A database error occurred");
    EXPECT_EQ(docs(), 2);
}

TEST_P(Tx60ADODataSetTest, DeleteConfirmation)
{
    ds->_ConfirmDel = true;
    ds->_ConfirmFieldE = "Doc_name";
    go(9);
    answerWith(false);
    EXPECT_THROW(ds->remove(), ESilentAbort);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Question);
    EXPECT_FALSE(boxes[0].DefaultYes);
    // The question defaults to No, and its text takes the current record's value from
    // _ConfirmFieldE.
    EXPECT_EQ(boxes[0].Text, "Current record will be deleted: Nine\r\nAre you sure ?");
    EXPECT_EQ(docs(), 3);

    // With no sink, no one answers, so the default No is taken.
    SetServerBoxSink(nullptr); // no one to ask: the default, No
    EXPECT_THROW(ds->remove(), ESilentAbort);
    EXPECT_EQ(docs(), 3);

    answerWith(true);
    ds->remove();
    EXPECT_EQ(docs(), 2);
}

TEST_P(Tx60ADODataSetTest, DeleteConfirmedLaterDeletesTheSameRecord)
{
    ds->_ConfirmDel = true;
    ds->_ConfirmFieldA = "Doc_name";
    SetReadingOrderSource([] { return true; });
    answerWith(std::nullopt); // the answer comes with a later event
    go(9);
    // remove throws at once while the question is pending; only the later answer can delete.
    EXPECT_THROW(ds->remove(), ESilentAbort);
    ASSERT_TRUE(later);
    EXPECT_EQ(boxes[0].Text.rfind("سيتم إلغاء بيانات السجل الحالي: Nine", 0), 0u);
    EXPECT_EQ(docs(), 3);
    ds->first(); // the user moved meanwhile
    auto answer = std::move(later);
    // The answer deletes the record that was current when asked (document 9), not the one under
    // the cursor, and the dataset then shows 2 rows.
    answer(true);
    EXPECT_EQ(docs(), 2);
    EXPECT_FALSE(ds->locate("Doc_id", {9}));
    EXPECT_EQ(ds->recordCount(), 2);

    // A No, or a record that changed meanwhile, deletes nothing.
    go(7);
    EXPECT_THROW(ds->remove(), ESilentAbort);
    answer = std::move(later);
    answer(false);
    go(7);
    EXPECT_THROW(ds->remove(), ESilentAbort);
    answer = std::move(later);
    conn().execute("DELETE FROM Docs WHERE Doc_id = 7");
    // After the requery, the remembered position holds a different record, so a Yes deletes
    // nothing and the count stays at 1.
    ds->requery(); // record 1 is now another one
    answer(true);
    EXPECT_EQ(docs(), 1);

    // A dataset gone before the answer is left alone.
    go(8);
    EXPECT_THROW(ds->remove(), ESilentAbort);
    answer = std::move(later);
    ds.reset();
    // The dataset is destroyed before the answer, so the Yes is ignored.
    answer(true);
    EXPECT_EQ(docs(), 1);
}

TEST_P(Tx60ADODataSetTest, BuildSqlAndFieldSum)
{
    struct Case {
        const char* select;
        const char* where;
        const char* order;
        const char* sql;
    };
    Tx60ADODataSet q(&conn());
    q.setCommandText("unchanged");
    for (const Case& c : {
             // An empty select leaves the command text unchanged; blank where or order parts are
             // left out; otherwise " Where " and " Order By " are appended.
             Case{"", "Doc_id = 7", "Doc_id", "unchanged"},
             Case{"SELECT * FROM Docs", "", " ", "SELECT * FROM Docs"},
             Case{"SELECT * FROM Docs", "Amount > 10", "", "SELECT * FROM Docs Where Amount > 10"},
             Case{"SELECT * FROM Docs", "", "Doc_id DESC",
                  "SELECT * FROM Docs Order By Doc_id DESC"},
             Case{"SELECT * FROM Docs", "Amount > 10", "Doc_id",
                  "SELECT * FROM Docs Where Amount > 10 Order By Doc_id"},
         }) {
        q._SQLSelect = c.select;
        q._SQLWhere = c.where;
        q._SQLOrder = c.order;
        q.BuildSQL();
        EXPECT_EQ(q.commandText(), c.sql);
    }
    q.open();
    // Amount > 10 matches documents 8 (20) and 9 (12).
    EXPECT_EQ(q.recordCount(), 2);

    go(8);
    // The field name ignores case: 10 + 20 + 12 = 42; an unknown field gives 0.
    EXPECT_EQ(ds->CalcFieldSum("amount"), 42);
    EXPECT_EQ(ds->CalcFieldSum("Nothing"), 0);
    EXPECT_EQ(ds->fieldByName("Doc_id").asInteger(), 8); // the cursor stayed
    EXPECT_EQ(Tx60ADODataSet::About(), "v7.2013-10-25");
}

QM_DB_TEST_SUITE(Tx60ADODataSetTest);

} // namespace
