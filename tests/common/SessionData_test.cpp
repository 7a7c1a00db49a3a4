// Session data access (both engines) and the value converters.
#include "common/SessionData.h"

#include "common/SessionHarness.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

using platform::db::Currency;
using platform::db::Variant;
using sessiontest::SessionHarness;

class SessionData : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("CREATE TABLE Depts (Dept_id INTEGER PRIMARY KEY, Dept_name VARCHAR(50), "
                       "Budget NUMERIC(19,4))");
        conn().execute("INSERT INTO Depts VALUES (1, 'Sales', 10.5), (3, 'Archive', NULL), "
                       "(4, 'Legal', 2)");
        h = std::make_unique<SessionHarness>();
        h->connect(database().params());
    }
    std::unique_ptr<SessionHarness> h;
};

TEST_P(SessionData, OpenQueryWhereAddsTheWhereClauseAsGiven)
{
    std::unique_ptr<platform::db::Dataset> all, some;
    h->run([&] {
        OpenQueryWhere(nullptr, all, "Depts", "SELECT * FROM Depts", "", false);
        OpenQueryWhere(nullptr, some, "Depts", "SELECT * FROM Depts", "Dept_id=3", false);
    });
    ASSERT_TRUE(all && some);
    EXPECT_EQ(all->recordCount(), 3);
    EXPECT_EQ(some->commandText(), "SELECT * FROM Depts where Dept_id=3");
    EXPECT_EQ(some->recordCount(), 1);
    EXPECT_EQ((*some)["Dept_name"].asString(), "Archive");
    EXPECT_FALSE(h->driver->hasDialog());
}

TEST_P(SessionData, NotConnectedLeavesDatasetsAsTheyWere)
{
    std::unique_ptr<platform::db::Dataset> none, existing;
    h->run([&] {
        OpenQueryWhere(nullptr, existing, "Depts", "SELECT * FROM Depts", "", false);
        CurrentSession().Conn.close();
        OpenQueryWhere(nullptr, none, "Depts", "SELECT * FROM Depts", "", false);
        OpenQueryWhere(nullptr, *existing, "Depts", "SELECT * FROM Nothing", "", false);
        EXPECT_EQ(OpenLookupQuery(nullptr, none, "SELECT 1", true), nullptr);
    });
    EXPECT_EQ(none, nullptr);
    ASSERT_TRUE(existing);
    EXPECT_EQ(existing->commandText(), "SELECT * FROM Depts");
    EXPECT_FALSE(h->driver->hasDialog());
}

TEST_P(SessionData, ABadQueryShowsOneShortBoxAndLogsTheSql)
{
    std::unique_ptr<platform::db::Dataset> ds;
    bool after = false;
    h->run([&] {
        OpenQueryWhere(nullptr, ds, "Filter_Edit", "SELECT * FROM No_Such_Table", "X=1", false);
        after = true;
    });
    EXPECT_TRUE(after);
    ASSERT_TRUE(ds);
    EXPECT_FALSE(ds->active());
    const auto boxes = h->takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The data could not be opened:\r\nA database error occurred");
    EXPECT_EQ(boxes[0].find("No_Such_Table"), std::string::npos) << "no SQL in the browser";
    const std::string log = h->logFileText();
    EXPECT_NE(log.find("OpenQueryWhere(Filter_Edit):"), std::string::npos);
    EXPECT_NE(log.find("SELECT * FROM No_Such_Table"), std::string::npos);
}

TEST_P(SessionData, LookupsAndStatementsForwardToTheConnection)
{
    Variant name, none, next;
    int count = -1, countParams = -1;
    bool ok = false, bad = true;
    std::unique_ptr<platform::db::Dataset> lookup;
    platform::db::Dataset* opened = nullptr;
    h->run([&] {
        name = SessionDLookup("Depts", "Dept_name", "Dept_id=4");
        none = SessionDLookup("Depts", "Dept_name", "Dept_id=99");
        next = SessionGetNextID("Depts", "Dept_id", "");
        count = SessionDCount("Depts", "");
        countParams = SessionDCount("Depts", "Dept_name = ?", {Variant("O'Neil; --")});
        ok = SessionExec("UPDATE Depts SET Dept_name = ? WHERE Dept_id = 1", {Variant("Ventes")});
        bad = SessionExec("UPDATE No_Such SET x = 1");
        opened =
            OpenLookupQuery(nullptr, lookup, "SELECT Dept_id FROM Depts ORDER BY Dept_id", true);
    });
    EXPECT_EQ(name.toString(), "Legal");
    EXPECT_EQ(none.toInt(), 0);
    EXPECT_EQ(next.toInt(), 5);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(countParams, 0);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(bad);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->recordCount(), 3);
    EXPECT_EQ(conn().scalar("SELECT Dept_name FROM Depts WHERE Dept_id = 1").toString(), "Ventes");
}

TEST_P(SessionData, TableHasFieldComparesExactly)
{
    conn().execute("CREATE TABLE \"Obj_Table\" (\"Doc_id\" INTEGER)");
    EXPECT_TRUE(TableHasField(conn(), "Obj_Table", "Doc_id"));
    EXPECT_FALSE(TableHasField(conn(), "Obj_Table", "doc_id"));
    EXPECT_FALSE(TableHasField(conn(), "No_Table", "Doc_id"));
}

TEST_P(SessionData, OpenADOQueryOnAnyConnection)
{
    auto ds = OpenADOQuery(conn(), "SELECT * FROM Depts", true);
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->recordCount(), 3);
    std::unique_ptr<platform::db::Dataset> bad;
    h->run([&] { bad = OpenADOQuery(CurrentSession().Conn, "SELECT * FROM Nope", true); });
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(h->takeDialogs().size(), 1u);
}

QM_DB_TEST_SUITE(SessionData);

// --- Converters
// -----------------------------------------------------------------------------------

TEST(Converters, VariantsNeverRaise)
{
    struct Case {
        Variant v;
        std::string text;
        int asInt;
        const char* curr;
    };
    const Case cases[] = {
        {Variant::null(), "0", 0, "0"},
        {Variant(), "0", 0, "0"},
        {Variant("abc"), "abc", 0, "0"},
        {Variant(" 12 "), " 12 ", 12, "12"},
        {Variant("   "), "0", 0, "0"},
        {Variant(true), "TRUE", 0, "0"},
        {Variant(42), "42", 42, "42"},
        {Variant("12.34567"), "12.34567", 0, "12.3457"},
        {Variant(Currency::fromDouble(3.5)), "3.5", 0, "3.5"},
    };
    for (const auto& c : cases) {
        std::string s, intText;
        VarAsTextOrZero(c.v, s);
        VarAsIntText(c.v, intText);
        EXPECT_EQ(s, c.text) << c.text;
        EXPECT_EQ(VarAsInt(c.v), c.asInt) << c.text;
        EXPECT_EQ(intText, std::to_string(c.asInt)) << c.text;
        EXPECT_EQ(VarAsCurr(c.v).toString(), c.curr) << c.text;
    }
}

TEST(Converters, FieldsOnNullsBlanksAndOldValues)
{
    platform::db::Dataset ds;
    ds.addFieldDef({"N", platform::db::FieldType::Integer});
    ds.addFieldDef({"T", platform::db::FieldType::String, 20});
    ds.addFieldDef({"B", platform::db::FieldType::Boolean});
    ds.addFieldDef({"C", platform::db::FieldType::Currency});
    ds.createDataSet();
    ds.appendRecord({Variant::null(), Variant(" 7 "), Variant::null(), Variant::null()});
    ds.appendRecord({Variant(5), Variant("   "), Variant(true), Variant("12.34567")});

    ds.first();
    std::string s;
    EXPECT_EQ(FieldAsInt(&ds["N"]), 0);
    FieldAsIntText(&ds["N"], s);
    EXPECT_EQ(s, "0");
    FieldAsTextOrZero(&ds["T"], s);
    EXPECT_EQ(s, " 7 ");
    FieldAsTrimText(&ds["T"], s);
    EXPECT_EQ(s, "7");
    EXPECT_FALSE(FieldAsBool(&ds["B"]));
    EXPECT_EQ(FieldAsCurr(&ds["C"]).toString(), "0");
    FieldAsCurrText(&ds["C"], s);
    EXPECT_EQ(s, "0");
    EXPECT_EQ(FieldAsInt(nullptr), 0);

    ds.next();
    FieldAsTextOrZero(&ds["T"], s);
    EXPECT_EQ(s, "0");
    EXPECT_TRUE(FieldAsBool(&ds["B"]));
    EXPECT_EQ(FieldAsInt(&ds["N"]), 5);
    ds.edit();
    ds["N"].setAsInteger(9);
    ds["C"].setAsString("1");
    EXPECT_EQ(FieldAsInt(&ds["N"], true), 5);
    EXPECT_EQ(FieldAsCurr(&ds["C"], true).toString(), "12.3457");
    ds.cancel();
    EXPECT_TRUE(DataSetSaved(&ds, "Screen", true));
}
