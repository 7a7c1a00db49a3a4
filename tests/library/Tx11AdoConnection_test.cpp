/*
 * Tests Tx11AdoConnection, which runs statement scripts, aggregate and name lookups, key
 * generation, settings rows, use counting, dataset refresh and pooled sessions over the test
 * database. The suite runs once for each database it is instantiated for, and isPostgres picks
 * engine-specific steps. The fixture opens a session with a pool of two connections and creates
 * Items through the fixture's own conn(). Results are mostly checked through that separate
 * connection rather than through the object under test. Every server box goes to a captured list,
 * so tests can tell failures that are shown to the user from those that only set ErrorMessage or
 * return a neutral value.
 */
#include "library/Tx11AdoConnection.h"

#include "library/ESilentAbort.h"
#include "library/LibPaths.h"
#include "library/ServerBoxes.h"

#include "platform/db/Dataset.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"

#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

namespace {

using platform::db::Params;
using platform::db::Variant;
using platform::db::VariantKind;

// A Tx11AdoConnection on the test database, pooled as a session's is (two connections shared
// by ado and another()), the boxes it shows captured, the debug log in a scratch folder.
class Tx11AdoConnectionTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        SetLibPaths(TLibPaths::ForStartFolder(dir.path().string()));
        // With no reading-order source, messages come in English; tests that need Arabic install a
        // source returning true.
        SetReadingOrderSource(nullptr);
        // The answer callback is ignored: this fixture only records which boxes were shown.
        SetServerBoxSink([this](const TServerBox& b, TServerBoxAnswer) { boxes.push_back(b); });
        ado = std::make_unique<Tx11AdoConnection>(database().params());
        // The pool is chosen before Open, and another() uses the same settings, so both sessions
        // draw from connections set up the same way.
        ado->usePool({2});
        ado->Open();
        conn().execute("CREATE TABLE Items (Item_id integer PRIMARY KEY, Name_a varchar(50), "
                       "Name_e varchar(50), Amount integer, Code varchar(20))");
    }
    void TearDown() override
    {
        // The sink lambda holds this fixture's pointer, so it is removed before anything else is
        // torn down.
        SetServerBoxSink(nullptr);
        SetReadingOrderSource(nullptr);
        ado.reset();
        DbTest::TearDown();
    }
    void createSettings()
    {
        // Rows are keyed by setting, department and user; the defaults of 0 mark the shared row
        // that ReadSetting and SaveSetting use.
        conn().execute("CREATE TABLE Settings (Setting_id integer NOT NULL, Setting_name "
                       "varchar(50), Setting_value varchar(128), Dept_ID integer DEFAULT 0 NOT "
                       "NULL, User_ID integer DEFAULT 0 NOT NULL, PRIMARY KEY (Setting_id, "
                       "Dept_ID, User_ID))");
    }
    // A second, separately opened session, used to show that changes and keys are shared between
    // sessions.
    std::unique_ptr<Tx11AdoConnection> another() const
    {
        auto c = std::make_unique<Tx11AdoConnection>(database().params());
        c->usePool({2});
        c->Open();
        return c;
    }
    std::int64_t count(const std::string& where = "1=1")
    {
        // Counts through conn(), not ado, so the result does not depend on the code under test.
        return conn().scalar("SELECT COUNT(*) FROM Items WHERE " + where).toInt64();
    }

    testenv::TempDir dir{"adoconn"};
    std::vector<TServerBox> boxes;
    std::unique_ptr<Tx11AdoConnection> ado;
};

// --- Exec -------------------------------------------------------------------------------------

TEST_P(Tx11AdoConnectionTest, ExecCutsOnlyWhereStatementsEnd)
{
    // ";" inside quoted text and inside comments does not cut; empty pieces are skipped.
    EXPECT_TRUE(ado->Exec("INSERT INTO Items (Item_id, Name_e) VALUES (1, 'a;b');;\n"
                          "-- a comment; with a semicolon\n"
                          "INSERT INTO Items (Item_id, Name_e) VALUES (2, 'it''s; fine') ;"
                          "/* block; comment */ ; ;"
                          "INSERT INTO Items (Item_id, Name_e) VALUES (3, 'c')"))
        << ado->ErrorMessage;
    // Three rows prove the script was cut into exactly the three INSERTs; the quoted,
    // doubled-quote and commented semicolons did not split anything.
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(conn().scalar("SELECT Name_e FROM Items WHERE Item_id = 1").toString(), "a;b");
    EXPECT_EQ(conn().scalar("SELECT Name_e FROM Items WHERE Item_id = 2").toString(), "it's; fine");
}

TEST_P(Tx11AdoConnectionTest, ExecOfNothingRunsNothing)
{
    // Empty text, bare separators and a lone comment all succeed and leave ErrorMessage empty,
    // because no statement is sent.
    for (const char* script : {"", "   ", " ; ;; \r\n;", "-- only a comment"}) {
        EXPECT_TRUE(ado->Exec(script)) << script;
        EXPECT_TRUE(ado->ErrorMessage.empty());
    }
}

TEST_P(Tx11AdoConnectionTest, ExecStopsAtTheFirstFailureKeepingEarlierStatements)
{
    EXPECT_FALSE(ado->Exec("INSERT INTO Items (Item_id) VALUES (1); "
                           "INSERT INTO NoSuchTable VALUES (1); "
                           "INSERT INTO Items (Item_id) VALUES (2)"));
    std::string message = ado->ErrorMessage;
    std::transform(message.begin(), message.end(), message.begin(), ::tolower);
    EXPECT_NE(message.find("nosuchtable"), std::string::npos) << ado->ErrorMessage;
    // The first INSERT stays committed, and the third never runs after the second fails.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count("Item_id = 2"), 0);
}

TEST_P(Tx11AdoConnectionTest, ExecBindsParameters)
{
    const std::string userText = "Robert'); DROP TABLE Items; --";
    // The SQL-looking text is bound as a value, so it is stored as-is and the table survives.
    EXPECT_TRUE(ado->Exec("INSERT INTO Items (Item_id, Name_e) VALUES (?, ?)", {7, userText}));
    EXPECT_EQ(ado->DLookup("Items", "Name_e", "Item_id = ?", {7}).toString(), userText);
}

TEST_P(Tx11AdoConnectionTest, OperationsOnAClosedConnectionDoNothing)
{
    createSettings();
    Tx11AdoConnection closed(database().params());
    closed.ErrorMessage = "before";
    EXPECT_FALSE(closed.Exec("INSERT INTO Items (Item_id) VALUES (1)"));
    // A closed connection neither runs the statement nor touches ErrorMessage.
    EXPECT_EQ(closed.ErrorMessage, "before");
    EXPECT_EQ(closed.OpenRecordSet("SELECT * FROM Items", true), nullptr);
    EXPECT_TRUE(closed.DLookup("Items", "Item_id", "").isEmpty());
    EXPECT_EQ(closed.DCount("Items", ""), 0);
    EXPECT_TRUE(closed.GetNextID("Items", "Item_id", "").isEmpty());
    // The closed DSum gives the text "0", while an open one with no rows gives the number 0 (see
    // CountMaxMinSum).
    EXPECT_EQ(closed.DSum("Items", "Amount", ""), Variant("0"));
    EXPECT_FALSE(closed.TableExists("Items"));
    EXPECT_FALSE(closed.FieldExists("Items", "Item_id"));
    EXPECT_EQ(closed.ReadSetting(3, "dflt"), Variant("dflt"));
    EXPECT_EQ(closed.ErrorMessage, "before");
    EXPECT_EQ(count(), 0);
    // ReadSetting on a closed connection returns the default without inserting the row it would
    // otherwise create.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Settings").toInt64(), 0);
}

// --- Lookups ----------------------------------------------------------------------------------

TEST_P(Tx11AdoConnectionTest, DLookupBuildsItsWhereOnlyForCriteria)
{
    // The statement a failing lookup sent shows how it was built.
    struct Case {
        const char* criteria;
        const char* sql;
    };
    // Blank or whitespace-only criteria add no Where clause; other criteria are trimmed and
    // wrapped as " Where ( ... )" after "Select F From T".
    for (const Case& c :
         {Case{"", "Select Nope From Items"}, Case{" \t ", "Select Nope From Items"},
          Case{" Item_id = 1 ", "Select Nope From Items Where ( Item_id = 1 )"}}) {
        ado->ErrorMessage.clear();
        // A failing lookup returns 0, and lastErrorSql keeps the statement it sent.
        EXPECT_EQ(ado->DLookup("Items", "Nope", c.criteria), Variant(0));
        EXPECT_FALSE(ado->ErrorMessage.empty());
        EXPECT_EQ(ado->lastErrorSql(), c.sql);
    }
    EXPECT_TRUE(boxes.empty()); // lookups never show their failures
}

TEST_P(Tx11AdoConnectionTest, DLookupGivesZeroForNoRowOrNull)
{
    ASSERT_TRUE(ado->Exec("INSERT INTO Items (Item_id, Name_e, Amount) VALUES (1, 'one', NULL);"
                          "INSERT INTO Items (Item_id, Name_e, Amount) VALUES (2, 'two', 5)"));
    EXPECT_EQ(ado->DLookup("Items", "Name_e", "Item_id = 2"), Variant("two"));
    // A NULL field and a missing row both give 0.
    EXPECT_EQ(ado->DLookup("Items", "Amount", "Item_id = 1"), Variant(0));
    EXPECT_EQ(ado->DLookup("Items", "Amount", "Item_id = 9"), Variant(0));
    EXPECT_EQ(ado->DLookup("Items", "Name_e", "Name_e = ?", {"two"}), Variant("two"));
    // The field argument may be an expression: Item_id 2 times 10 gives 20.
    EXPECT_EQ(ado->DLookup("Items", "Item_id * 10", "Name_e = ?", {"two"}).toInt(), 20);
    EXPECT_TRUE(ado->ErrorMessage.empty()) << ado->ErrorMessage;
}

TEST_P(Tx11AdoConnectionTest, DLookupIntoValues)
{
    ASSERT_TRUE(
        ado->Exec("INSERT INTO Items (Item_id, Name_a, Name_e) VALUES (4, 'أربعة', 'four')"));
    std::vector<Variant> v(2, Variant("stale"));
    // Each output slot takes the column at the same position in the first row.
    EXPECT_TRUE(ado->DLookup("SELECT Name_a, Name_e FROM Items WHERE Item_id = ?", {4}, v));
    EXPECT_EQ(v[0], Variant("أربعة"));
    EXPECT_EQ(v[1], Variant("four"));

    v.assign(2, Variant("stale"));
    // With no row, the call returns false and empties every output, and no box is shown.
    EXPECT_FALSE(ado->DLookup("SELECT Name_a, Name_e FROM Items WHERE Item_id = 5", v));
    EXPECT_TRUE(v[0].isEmpty() && v[1].isEmpty());
    EXPECT_TRUE(boxes.empty());

    std::vector<Variant> three(3);
    // Three outputs for two columns is the one DLookup case that shows a box.
    EXPECT_FALSE(ado->DLookup("SELECT Name_a, Name_e FROM Items", three));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "DLookup: number of fields not the same as output array.");

    EXPECT_FALSE(ado->DLookup("SELECT Nope FROM Items", three));
    // On a statement error, ErrorMessage ends with CRLF followed by the statement.
    EXPECT_NE(ado->ErrorMessage.find("\r\nSELECT Nope FROM Items"), std::string::npos);
}

TEST_P(Tx11AdoConnectionTest, CountMaxMinSum)
{
    EXPECT_EQ(ado->DCount("Items", ""), 0);
    // With no rows, SUM gives NULL, and the lookup turns it into the number 0.
    EXPECT_EQ(ado->DSum("Items", "Amount", ""), Variant(0)); // the lookup's 0, not the text
    ASSERT_TRUE(ado->Exec("INSERT INTO Items (Item_id, Amount) VALUES (1, 10);"
                          "INSERT INTO Items (Item_id, Amount) VALUES (2, 32);"
                          "INSERT INTO Items (Item_id, Amount) VALUES (3, NULL)"));
    EXPECT_EQ(ado->DCount("Items", ""), 3);
    // DCount counts the NULL Amount row too; Amount > 5 matches only 10 and 32, giving 2.
    EXPECT_EQ(ado->DCount("Items", "Amount > ?", {5}), 2);
    EXPECT_EQ(ado->DMax("Items", "Amount", "").toInt(), 32);
    EXPECT_EQ(ado->DMin("Items", "Amount", "").toInt(), 10);
    // NULL is skipped by SUM: 10 + 32 = 42.
    EXPECT_EQ(ado->DSum("Items", "Amount", "").toInt(), 42);
    // A sum over only NULL values, like a max over no rows, comes back as 0.
    EXPECT_EQ(ado->DSum("Items", "Amount", "Item_id = ?", {3}), Variant(0));
    EXPECT_EQ(ado->DMax("Items", "Amount", "Item_id > 5"), Variant(0));
}

TEST_P(Tx11AdoConnectionTest, NameLookupReadsTheColumnOfTheReadingOrder)
{
    ASSERT_TRUE(ado->Exec("INSERT INTO Items (Item_id, Name_a, Name_e) VALUES (1, 'قسم', 'Dept')"));
    ASSERT_TRUE(ado->Exec("INSERT INTO Items (Item_id, Name_a, Name_e) VALUES (2, NULL, NULL)"));
    // true reads the first column (Name_a) and false the second (Name_e); a NULL or a missing row
    // gives "".
    EXPECT_EQ(ado->NameLookup("Items", "Item_id = 1", true, "Name_a", "Name_e"), "قسم");
    EXPECT_EQ(ado->NameLookup("Items", "Item_id = 1", false, "Name_a", "Name_e"), "Dept");
    EXPECT_EQ(ado->NameLookup("Items", "Name_a = ?", {"قسم"}, false, "Name_a", "Name_e"), "Dept");
    EXPECT_EQ(ado->NameLookup("Items", "Item_id = 2", true, "Name_a", "Name_e"), "");
    EXPECT_EQ(ado->NameLookup("Items", "Item_id = 3", false, "Name_a", "Name_e"), "");
    EXPECT_TRUE(boxes.empty());
}

TEST_P(Tx11AdoConnectionTest, NameLookupOfAMissingColumnShowsTheBoxAndAborts)
{
    // A missing column shows a box in the reading order's language and then throws ESilentAbort
    // instead of returning.
    EXPECT_THROW(ado->NameLookup("Items", "", false, "Name_a", "Title_e"), ESilentAbort);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Either [Name_a] or [Name_e] field doesn't exist.");
    SetReadingOrderSource([] { return true; });
    EXPECT_THROW(ado->NameLookup("Items", "", true, "Title_a", "Name_e"), ESilentAbort);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Text, "ربما أحد أو كلا الحقلين [Name_a] و [Name_e] غير موجود.");
}

TEST_P(Tx11AdoConnectionTest, TablesAndFieldsIgnoringCase)
{
    // Names are matched ignoring case, and square brackets around a table name are accepted.
    EXPECT_TRUE(ado->TableExists("ITEMS"));
    EXPECT_TRUE(ado->TableExists("[Items]"));
    EXPECT_FALSE(ado->TableExists("Itemz"));
    EXPECT_TRUE(ado->FieldExists("items", "NAME_A"));
    EXPECT_FALSE(ado->FieldExists("Items", "Name_x"));
    // A missing table gives false for FieldExists instead of an error.
    EXPECT_FALSE(ado->FieldExists("Nothing", "Name_a"));
}

TEST_P(Tx11AdoConnectionTest, OpenRecordSet)
{
    ASSERT_TRUE(ado->Exec("INSERT INTO Items (Item_id, Name_e) VALUES (1, 'x')"));
    // false asks for an editable dataset, whose posted edit reaches the table.
    auto ds = ado->OpenRecordSet("SELECT * FROM Items", false);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->recordCount(), 1);
    ds->edit();
    ds->fieldByName("Name_e").setValue("y");
    ds->post();
    EXPECT_EQ(ado->DLookup("Items", "Name_e", ""), Variant("y"));

    auto ro = ado->OpenRecordSet("SELECT * FROM Items WHERE Name_e = ?", {"y"}, true);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(ro->recordCount(), 1);
    // A read-only dataset refuses edit.
    EXPECT_ANY_THROW(ro->edit());

    // Bad SQL gives nullptr, with the statement appended to ErrorMessage as in DLookup.
    EXPECT_EQ(ado->OpenRecordSet("SELECT * FROM Nowhere", true), nullptr);
    EXPECT_NE(ado->ErrorMessage.find("\r\nSELECT * FROM Nowhere"), std::string::npos);
}

// --- Keys -------------------------------------------------------------------------------------

TEST_P(Tx11AdoConnectionTest, GetNextIdOfNumbers)
{
    // An empty table starts keys at 1.
    EXPECT_EQ(ado->GetNextID("Items", "Item_id", "").toInt(), 1);
    ASSERT_TRUE(ado->Exec("INSERT INTO Items (Item_id, Amount) VALUES (41, 1);"
                          "INSERT INTO Items (Item_id, Amount) VALUES (7, 2)"));
    const Variant next = ado->GetNextID("Items", "Item_id", "");
    EXPECT_TRUE(next.isNumeric());
    EXPECT_EQ(next.toInt(), 42);
    // The criteria limit the maximum to the row with Amount 2, whose key is 7, so the next key is
    // 8.
    EXPECT_EQ(ado->GetNextID("Items", "Item_id", "Amount = ?", {2}).toInt(), 8);
}

TEST_P(Tx11AdoConnectionTest, GetNextIdOfTextStepsTrailingDigitsWithCarry)
{
    struct Case {
        std::vector<std::string> codes;
        std::string next;
    };
    // Trailing digits are stepped with carry ("A99" to "A100"), text with no digits gets "1"
    // appended, and an all-numeric column uses the numeric maximum ("9","10" gives 11, where text
    // order would pick "9"). In the last case, the text maximum "A9" steps to "A10"; that is
    // taken, so the result is "A11".
    const std::vector<Case> cases = {
        {{}, "1"},
        {{"A"}, "A1"},
        {{"7"}, "8"},
        {{"9"}, "10"},
        {{"19"}, "20"},
        {{"A9"}, "A10"},
        {{"A99"}, "A100"},
        {{"9", "10"}, "11"}, // every value a number: the numeric maximum
        {{"2", "19", "100"}, "101"},
        {{"A9", "A10"}, "A11"}, // "A9" is the greatest text, "A10" is taken
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ado->Exec("DELETE FROM Items"));
        int id = 1;
        for (const std::string& code : c.codes)
            ASSERT_TRUE(ado->Exec("INSERT INTO Items (Item_id, Code) VALUES (?, ?)", {id++, code}));
        EXPECT_EQ(ado->GetNextID("Items", "Code", ""), Variant(c.next))
            << ::testing::PrintToString(c.codes);
    }
}

TEST_P(Tx11AdoConnectionTest, GetNextIdOfAnUnsupportedTypeShowsTheBox)
{
    conn().execute("CREATE TABLE Flags (Flag_id char(4), Stamp date)");
    // A char(4) key is not a supported type: the result is empty and a box is shown.
    EXPECT_TRUE(ado->GetNextID("Flags", "Flag_id", "").isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "GetNextID error: Unsupported field data type.");
    // A missing column throws platform::db::Error instead of showing a box.
    EXPECT_THROW(ado->GetNextID("Items", "Nope", ""), platform::db::Error);
}

TEST_P(Tx11AdoConnectionTest, InsertWithNextIdRollsBackWhenTheInsertFails)
{
    // The step that inserts the key and then throws runs inside InsertWithNextID's transaction, so
    // the exception rolls the insert back and leaves no transaction open.
    EXPECT_THROW(ado->InsertWithNextID("Items", "Item_id",
                                       [&](const Variant& key) {
                                           ado->execute("INSERT INTO Items (Item_id) VALUES (?)",
                                                        {key});
                                           throw std::runtime_error("later step failed");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(ado->inTransaction());

    // Joins a transaction the caller holds.
    platform::db::Transaction tx(*ado, platform::db::TransactionMode::Immediate);
    // Inside the caller's transaction, the second call sees the first insert and takes key 2.
    for (int i = 0; i < 2; ++i)
        ado->InsertWithNextID("Items", "Item_id", [&](const Variant& key) {
            ado->execute("INSERT INTO Items (Item_id) VALUES (?)", {key});
        });
    tx.commit();
    EXPECT_EQ(ado->DMax("Items", "Item_id", "").toInt(), 2);
}

TEST_P(Tx11AdoConnectionTest, TwoSessionsNeverTakeTheSameKey)
{
    // Two threads each insert 25 rows through their own session; failures are carried back as
    // exception_ptr so they are checked on the test thread.
    constexpr int perSession = 25;
    auto work = [&](Tx11AdoConnection& c, int session) {
        for (int i = 0; i < perSession; ++i)
            c.InsertWithNextID("Items", "Item_id", [&](const Variant& key) {
                c.execute("INSERT INTO Items (Item_id, Amount) VALUES (?, ?)", {key, session});
            });
    };
    auto a = another(), b = another();
    std::exception_ptr failA, failB;
    std::thread ta([&] {
        try {
            work(*a, 1);
        } catch (...) {
            failA = std::current_exception();
        }
    });
    std::thread tb([&] {
        try {
            work(*b, 2);
        } catch (...) {
            failB = std::current_exception();
        }
    });
    ta.join();
    tb.join();
    ASSERT_FALSE(failA);
    ASSERT_FALSE(failB);
    // 50 rows with a maximum key of 50 means the keys are exactly 1 to 50, each taken once with no
    // gaps.
    EXPECT_EQ(count(), 2 * perSession);
    EXPECT_EQ(ado->DMax("Items", "Item_id", "").toInt(), 2 * perSession);
}

// --- Settings ---------------------------------------------------------------------------------

TEST_P(Tx11AdoConnectionTest, ReadingAMissingSettingLeavesARowWithTheDefault)
{
    createSettings();
    // A missing setting returns the default and inserts a shared row holding it as text.
    EXPECT_EQ(ado->ReadSetting(6, 30), Variant(30));
    const auto row = conn().query("SELECT Setting_name, Setting_value, Dept_ID, User_ID FROM "
                                  "Settings WHERE Setting_id = 6");
    ASSERT_EQ(row.rowCount(), 1u);
    EXPECT_EQ(row.value(0, 0).toString(), "");
    EXPECT_EQ(row.value(0, 1), Variant("30"));
    EXPECT_EQ(row.value(0, 2).toInt(), 0);
    EXPECT_EQ(row.value(0, 3).toInt(), 0);
    // Once the row exists, its stored "30" is returned and the new default is ignored.
    EXPECT_EQ(ado->ReadSetting(6, 99), Variant("30"));

    ado->SaveSetting(6, "Timer", 45);
    EXPECT_EQ(ado->DLookup("Settings", "Setting_name", "Setting_id = 6"), Variant("Timer"));
    // After this save of an empty value, the name stays "Timer" and ReadSetting returns its
    // default.
    ado->SaveSetting(6, "Other name", "");
    EXPECT_EQ(ado->DLookup("Settings", "Setting_name", "Setting_id = 6"), Variant("Timer"));
    EXPECT_EQ(ado->ReadSetting(6, "empty gives the default"), Variant("empty gives the default"));
}

TEST_P(Tx11AdoConnectionTest, SettingsWrittenBySomeoneElseAreSeen)
{
    createSettings();
    conn().execute("INSERT INTO Settings VALUES (2, 'Path', 'old', 0, 0)");
    conn().execute("INSERT INTO Settings VALUES (2, 'Path', 'user', 0, 5)");
    // The read takes the shared row (User_ID 0), not the one for user 5.
    EXPECT_EQ(ado->ReadSetting(2, ""), Variant("old"));
    auto other = another();
    other->SaveSetting(2, "Path", "new");
    // The other session's save is seen at once by this one.
    EXPECT_EQ(ado->ReadSetting(2, ""), Variant("new"));
    EXPECT_EQ(conn().scalar("SELECT Setting_value FROM Settings WHERE User_ID = 5"),
              Variant("user"));
}

// --- State ------------------------------------------------------------------------------------

TEST_P(Tx11AdoConnectionTest, UseCounter)
{
    // Trace: 0; Open gives 1; the second Open gives 2 without reopening; SetConnected(false) adds
    // one and its close takes one away, staying at 2; closing again stays at 2; reconnecting gives
    // 3.
    Tx11AdoConnection c(database().params());
    EXPECT_EQ(c.TotalUsers(), 0);
    c.Open();
    EXPECT_EQ(c.TotalUsers(), 1);
    c.Open(); // already open: counted, nothing reopened
    EXPECT_EQ(c.TotalUsers(), 2);
    c.SetConnected(false); // counted first, then the close takes one off
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(c.TotalUsers(), 2);
    c.SetConnected(false);
    EXPECT_EQ(c.TotalUsers(), 2);
    c.SetConnected(true);
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(c.TotalUsers(), 3);
}

TEST_P(Tx11AdoConnectionTest, RefreshRequeriesBrowsingDatasets)
{
    ASSERT_TRUE(ado->Exec("INSERT INTO Items (Item_id) VALUES (1)"));
    conn().execute("CREATE TABLE Gone (X integer)");
    // Opened read-only so it takes no part in editing; dropping its table later makes its requery
    // fail.
    auto broken = ado->OpenRecordSet("SELECT * FROM Gone", true);
    auto browsing = ado->OpenRecordSet("SELECT * FROM Items", false);
    auto editing = ado->OpenRecordSet("SELECT * FROM Items", false);
    ASSERT_TRUE(browsing && editing && broken);
    editing->edit();
    // The row is added by another session, so only a requery can show it.
    another()->Exec("INSERT INTO Items (Item_id) VALUES (2)");
    conn().execute("DROP TABLE Gone"); // its requery fails; the others go on
    ado->Refresh();
    // Browsing datasets are requeried; the one being edited keeps its old rows and its Edit state,
    // and the failing requery does not stop the others.
    EXPECT_EQ(browsing->recordCount(), 2);
    EXPECT_EQ(editing->recordCount(), 1);
    EXPECT_EQ(editing->state(), platform::db::DatasetState::Edit);
}

TEST_P(Tx11AdoConnectionTest, TemporaryConnectionToAnotherDatabase)
{
    // PostgreSQL needs a unique database name and a drop afterwards; the other engine gets a file
    // name.
    const std::string name = isPostgres() ? testenv::uniqueName("qmother") : "other.db";
    ado->dialect().createDatabase(*ado, name);
    {
        auto other = ado->OpenOther(name);
        EXPECT_TRUE(other->Connected());
        EXPECT_TRUE(other->Exec("CREATE TABLE Solo (X integer)"));
        // The connection from OpenOther uses its own database, so its table is not visible to ado.
        EXPECT_FALSE(ado->TableExists("Solo"));
        EXPECT_TRUE(other->TableExists("Solo"));
    }
    if (isPostgres())
        ado->dialect().dropDatabase(*ado, name);
}

TEST_P(Tx11AdoConnectionTest, ABusyPoolSaysSoInTheUsersLanguage)
{
    // Sessions here share one connection with a 100 ms wait, so a second session is refused
    // quickly.
    ado.reset(); // a pool of one connection with a short wait instead of the fixture's
    auto session = [&] {
        auto c = std::make_unique<Tx11AdoConnection>(database().params());
        c->usePool({1, std::chrono::milliseconds(100)});
        c->Open();
        return c;
    };
    auto holder = session(), waiter = session();
    // The open transaction keeps holding the only connection, so the waiter cannot get one.
    platform::db::Transaction tx(*holder);
    ASSERT_TRUE(holder->Exec("INSERT INTO Items (Item_id) VALUES (1)"));
    const std::vector<std::pair<bool, std::string>> cases = {
        {true, "كل اتصالات قاعدة البيانات مشغولة الآن، حاول مرة أخرى بعد قليل."},
        {false, "All database connections are busy now; please try again in a moment."},
    };
    for (const auto& [arabic, text] : cases) {
        SetReadingOrderSource([arabic = arabic] { return arabic; });
        EXPECT_FALSE(waiter->Exec("INSERT INTO Items (Item_id) VALUES (2)"));
        EXPECT_EQ(waiter->ErrorMessage, text);
        // A lookup refused by a busy pool returns its neutral 0 and sets the same message.
        EXPECT_EQ(waiter->DCount("Items", ""), 0); // a lookup gives its "nothing" value
        EXPECT_EQ(waiter->ErrorMessage, text);
    }
    // Committing frees the connection, and the waiter's insert then succeeds.
    tx.commit();
    EXPECT_TRUE(waiter->Exec("INSERT INTO Items (Item_id) VALUES (2)"));
    EXPECT_EQ(count(), 2);
}

QM_DB_TEST_SUITE(Tx11AdoConnectionTest);

TEST(Tx11AdoConnectionPoolSettings, PoolSizeComesFromTheIni)
{
    testenv::TempDir dir("poolini");
    const std::filesystem::path ini = dir / "Quarrimel.ini";
    // With no file, size 0 leaves the choice to the engine's default.
    EXPECT_EQ(Tx11AdoConnection::PoolSettings(ini).size, 0u); // no file: the engine's default
    // Section and key names ignore case and allow spaces around "="; zero, negative and
    // non-numeric values give 0; 50000 is capped at 1000; other sections are ignored.
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"[Database]\nPoolSize=12\n", 12},
        {"[database]\npoolsize = 3\n", 3},
        {"[Database]\nPoolSize=0\n", 0},
        {"[Database]\nPoolSize=-4\n", 0},
        {"[Database]\nPoolSize=many\n", 0},
        {"[Database]\nPoolSize=50000\n", 1000},
        {"[Port]\nHTTP=8093\n", 0},
    };
    for (const auto& [text, size] : cases) {
        SCOPED_TRACE(text);
        // Each case truncates and rewrites the file, so no earlier text is left.
        std::ofstream(ini, std::ios::trunc) << text;
        const platform::db::PoolOptions o = Tx11AdoConnection::PoolSettings(ini);
        EXPECT_EQ(o.size, size);
        // The ini sets only the size; the wait always stays at the default.
        EXPECT_EQ(o.wait, platform::db::PoolOptions{}.wait);
    }
    EXPECT_EQ(platform::db::PoolOptions::defaultSize(platform::db::Engine::PostgreSQL), 20u);
}

} // namespace
