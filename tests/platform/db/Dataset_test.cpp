/*
 * Exercises Dataset, a cursor over query results that navigates, edits, inserts and deletes rows
 * and writes changes back to the table by key, with client-side sort, filter, events and change
 * notices. Each parameterised test starts from the fixture's five-row Employees table. Salaries
 * run from 1.5 to 5.5, and Dept_id alternates 1, 2, 1, 2, 1, so Amal, Carla and Emad are in
 * department 1. One standalone test covers an in-memory Dataset whose fields and unique indexes
 * are defined at run time.
 */
#include "platform/db/Catalog.h"
#include "platform/db/Dataset.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

class DatasetTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Skips table creation when the base SetUp already failed fatally.
        if (HasFatalFailure())
            return;
        conn().execute("CREATE TABLE Employees (Emp_id NUMERIC(19,4) PRIMARY KEY, "
                       "Name_e VARCHAR(50) NOT NULL, Dept_id INTEGER, Salary NUMERIC(19,4), "
                       "Active SMALLINT DEFAULT 1)");
        const char* names[] = {"Amal", "basil", "Carla", "dana", "Emad"};
        for (int i = 0; i < 5; ++i)
            conn().execute("INSERT INTO Employees (Emp_id, Name_e, Dept_id, Salary) VALUES "
                           "(?, ?, ?, ?)",
                           {Currency::fromInt(i + 1), names[i], i % 2 + 1,
                            Currency::fromScaled(10000 * (i + 1) + 5000)});
    }

    // The caller owns the returned dataset; the connection keeps it in its datasets() list until
    // it is destroyed.
    std::unique_ptr<Dataset> openSql(const std::string& sql, Params params = {})
    {
        auto ds = std::make_unique<Dataset>(&conn());
        ds->setCommandText(sql);
        ds->setParams(std::move(params));
        ds->open();
        return ds;
    }

    // Reads by row index through valueAt without moving the cursor, so the result follows the
    // dataset's current sort and filter.
    std::vector<std::string> names(Dataset& ds)
    {
        std::vector<std::string> out;
        for (int i = 0; i < ds.recordCount(); ++i)
            out.push_back(ds.valueAt(i, ds.fieldByName("Name_e").index()).toString());
        return out;
    }
};

TEST_P(DatasetTest, NavigatesWithBofEofAndRecNo)
{
    auto ds = openSql("SELECT * FROM Employees ORDER BY Emp_id");
    EXPECT_EQ(ds->recordCount(), 5);
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_TRUE(ds->bof());
    EXPECT_FALSE(ds->eof());
    std::vector<std::string> seen;
    // eof turns true only when next is called on the last record, and the cursor does not move
    // past it.
    for (ds->first(); !ds->eof(); ds->next())
        seen.push_back(ds->fieldByName("name_E").asString());
    EXPECT_EQ(seen, (std::vector<std::string>{"Amal", "basil", "Carla", "dana", "Emad"}));
    EXPECT_EQ(ds->recNo(), 5); // Next at the last record stays there
    ds->prior();
    EXPECT_EQ(ds->recNo(), 4);
    ds->last();
    // last positions on the final record and already reports eof there.
    EXPECT_TRUE(ds->eof());
    ds->setRecNo(2);
    EXPECT_EQ((*ds)["Name_e"].asString(), "basil");
    EXPECT_THROW(ds->setRecNo(9), UsageError);
    ds->first();
    // prior on the first record sets bof but leaves recNo at 1.
    ds->prior();
    EXPECT_TRUE(ds->bof());
    EXPECT_EQ(ds->recNo(), 1);
}

TEST_P(DatasetTest, FieldsAreTypedAndLookedUpIgnoringCase)
{
    auto ds = openSql("SELECT * FROM Employees WHERE Emp_id = ?", {Currency::fromInt(2)});
    ASSERT_EQ(ds->recordCount(), 1);
    Field& id = ds->fieldByName("EMP_ID");
    EXPECT_EQ(id.type(), FieldType::Currency);
    EXPECT_EQ(id.asCurrency(), Currency::fromInt(2));
    EXPECT_EQ(id.asInteger(), 2);
    EXPECT_EQ(id.asString(), "2");
    // Salary 2.5 is displayed without the trailing zeros of NUMERIC(19,4).
    EXPECT_EQ(ds->fieldByName("Salary").displayText(), "2.5");
    EXPECT_EQ(ds->fieldByName("Name_e").size(), 50);
    EXPECT_EQ(ds->fieldByName("Active").type(), FieldType::SmallInt);
    EXPECT_TRUE(ds->fieldByName("active").asBoolean());
    EXPECT_EQ(ds->findField("nope"), nullptr);
    EXPECT_THROW(ds->fieldByName("nope"), UsageError);
    // findField also accepts a name in brackets, as written in SQL.
    EXPECT_EQ(ds->findField("[Dept_id]")->asInteger(), 2);
}

TEST_P(DatasetTest, LocateVariants)
{
    auto ds = openSql("SELECT * FROM Employees ORDER BY Emp_id");
    EXPECT_TRUE(ds->locate("Name_e", {"Carla"}));
    EXPECT_EQ(ds->recNo(), 3);
    // Without options, matching is case-sensitive and on the whole value.
    EXPECT_FALSE(ds->locate("Name_e", {"carla"}));
    EXPECT_EQ(ds->recNo(), 3); // no move when not found
    EXPECT_TRUE(ds->locate("Name_e", {"DANA"}, {.caseInsensitive = true}));
    EXPECT_EQ(ds->recNo(), 4);
    EXPECT_TRUE(ds->locate("Name_e", {"Ba"}, {.caseInsensitive = true, .partialKey = true}));
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_FALSE(ds->locate("Name_e", {"Ba"}, {.partialKey = true}));
    // Several key fields are separated by ';' and paired with the values in order; dana is the one
    // in Dept_id 2.
    EXPECT_TRUE(ds->locate("Dept_id;Name_e", {2, "dana"}));
    EXPECT_EQ(ds->recNo(), 4);
    EXPECT_FALSE(ds->locate("Dept_id;Name_e", {1, "dana"}));
    EXPECT_TRUE(ds->locate("Emp_id", {5}));   // integer key against a currency field
    EXPECT_TRUE(ds->locate("Emp_id", {"3"})); // text key
    EXPECT_EQ(ds->recNo(), 3);
    // Two field names with one value is a usage error.
    EXPECT_THROW(ds->locate("Emp_id;Dept_id", {1}), UsageError);
    // lookup returns another field of the matching row, or null on a miss, and leaves the cursor
    // at record 3.
    EXPECT_EQ(ds->lookup("Name_e", {"Emad"}, "Dept_id"), Variant(1));
    EXPECT_TRUE(ds->lookup("Name_e", {"nobody"}, "Dept_id").isNull());
    EXPECT_EQ(ds->recNo(), 3);
}

TEST_P(DatasetTest, EditInsertDeleteAreWrittenBackByPrimaryKey)
{
    auto ds = openSql("SELECT * FROM Employees ORDER BY Emp_id");
    ds->locate("Name_e", {"Carla"});
    ds->edit();
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    ds->fieldByName("Salary").setAsString("99.125");
    // oldValue keeps the value read from the database until post.
    EXPECT_EQ(ds->fieldByName("Salary").oldValue().toString(), "3.5");
    ds->post();
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    // post writes the change back to the row identified by Emp_id.
    EXPECT_EQ(conn().scalar("SELECT Salary FROM Employees WHERE Emp_id = 3").toString(), "99.125");

    ds->append();
    ds->fieldByName("Emp_id").setValue(Currency::fromInt(6));
    ds->fieldByName("Name_e").setValue("Fadi");
    ds->post();
    // The database default came back into the record.
    EXPECT_EQ(ds->fieldByName("Active").asInteger(), 1);
    EXPECT_EQ(ds->recordCount(), 6);
    EXPECT_EQ(conn().scalar("SELECT Name_e FROM Employees WHERE Emp_id = 6").toString(), "Fadi");

    ds->locate("Name_e", {"basil"});
    ds->remove();
    EXPECT_EQ(ds->recordCount(), 5);
    EXPECT_EQ((*ds)["Name_e"].asString(), "Carla"); // the next record becomes current
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Employees").toInt(), 5);
    EXPECT_TRUE(conn().scalar("SELECT Name_e FROM Employees WHERE Emp_id = 2").isEmpty());
}

TEST_P(DatasetTest, TableWithOnlyAUniqueIndexIsUpdatable)
{
    conn().execute("CREATE TABLE Folders (Folder_id INTEGER NOT NULL, Caption VARCHAR(100), "
                   "Parent_id INTEGER)");
    conn().execute("CREATE UNIQUE INDEX Folder_id_Ko ON Folders (Folder_id)");
    conn().execute("INSERT INTO Folders VALUES (1, 'Root', 0), (2, 'Child', 1)");
    // Mixed-case and bracketed names are accepted; ordering by Parent_id puts Root first and Child
    // last.
    auto ds = openSql("Select * From Folders ORDER BY parent_ID, [Folder_id]");
    // Folders has no primary key, so its unique index on Folder_id identifies the row for update,
    // insert and delete.
    ds->last();
    ds->edit();
    ds->fieldByName("Caption").setValue("Renamed");
    ds->post();
    ds->insert();
    ds->fieldByName("Folder_id").setValue(3);
    ds->fieldByName("Caption").setValue("New");
    ds->post();
    ds->first();
    ds->remove();
    EXPECT_EQ(conn().scalar("SELECT Caption FROM Folders WHERE Folder_id = 2").toString(),
              "Renamed");
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Folders").toInt(), 2);
    EXPECT_TRUE(conn().scalar("SELECT 1 FROM Folders WHERE Folder_id = 1").isEmpty());
}

TEST_P(DatasetTest, TableWithoutAnyKeyRefusesWritesAndKeepsTheEdit)
{
    conn().execute("CREATE TABLE Loose (a INTEGER, b VARCHAR(10))");
    conn().execute("INSERT INTO Loose VALUES (1, 'x')");
    auto ds = openSql("SELECT * FROM Loose");
    ds->edit();
    ds->fieldByName("b").setValue("y");
    // With neither a primary key nor a unique index the row cannot be identified. post throws and
    // the dataset stays in Edit with the user's value, and cancel restores the value that was
    // read.
    EXPECT_THROW(ds->post(), UsageError);
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    EXPECT_EQ(ds->fieldByName("b").asString(), "y");
    ds->cancel();
    EXPECT_EQ(ds->fieldByName("b").asString(), "x");
}

TEST_P(DatasetTest, FailedPostStaysInEditWithTheUsersValues)
{
    auto ds = openSql("SELECT * FROM Employees ORDER BY Emp_id");
    ds->append();
    ds->fieldByName("Emp_id").setValue(1); // duplicate key
    ds->fieldByName("Name_e").setValue("Dup");
    // A failed insert keeps Insert state and the typed values so the user can correct them; cancel
    // then drops the pending record.
    EXPECT_THROW(ds->post(), UniqueViolation);
    EXPECT_EQ(ds->state(), DatasetState::Insert);
    EXPECT_EQ(ds->fieldByName("Name_e").asString(), "Dup");
    ds->cancel();
    EXPECT_EQ(ds->recordCount(), 5);
}

TEST_P(DatasetTest, ConcurrentDeleteIsReportedNotIgnored)
{
    auto ds = openSql("SELECT * FROM Employees ORDER BY Emp_id");
    conn().execute("DELETE FROM Employees WHERE Emp_id = 1");
    ds->edit();
    ds->fieldByName("Name_e").setValue("Ghost");
    // Emp_id 1 was deleted outside the dataset, so the write-back finds no row and post throws
    // SqlError; remove fails the same way.
    EXPECT_THROW(ds->post(), SqlError);
    ds->cancel();
    EXPECT_THROW(ds->remove(), SqlError);
}

TEST_P(DatasetTest, SettingOutsideEditAndBadValuesAreRefused)
{
    auto ds = openSql("SELECT * FROM Employees ORDER BY Emp_id");
    EXPECT_THROW(ds->fieldByName("Name_e").setValue("x"), UsageError);
    ds->edit();
    EXPECT_THROW(ds->fieldByName("Dept_id").setValue("abc"), ConversionError);
    // Name_e is VARCHAR(50): 51 characters are refused and 50 accepted.
    EXPECT_THROW(ds->fieldByName("Name_e").setValue(std::string(51, 'a')), ConversionError);
    ds->fieldByName("Name_e").setValue(std::string(50, 'a'));
    // Text that parses as a number is converted to the field's integer type.
    ds->fieldByName("Dept_id").setValue("7");
    EXPECT_EQ(ds->fieldByName("Dept_id").value(), Variant(7));
    ds->cancel();
    ds->setReadOnly(true);
    EXPECT_THROW(ds->edit(), UsageError);
    EXPECT_THROW(ds->append(), UsageError);
    EXPECT_THROW(ds->remove(), UsageError);
}

TEST_P(DatasetTest, JoinsNeedAnUpdateTable)
{
    conn().execute("CREATE TABLE department (Dept_id INTEGER PRIMARY KEY, Name_a VARCHAR(20))");
    conn().execute("INSERT INTO department VALUES (1, 'One'), (2, 'Two')");
    auto ds = openSql("SELECT e.Emp_id, e.Name_e, d.Name_a FROM Employees e JOIN department d "
                      "ON d.Dept_id = e.Dept_id ORDER BY e.Emp_id");
    ds->edit();
    ds->fieldByName("Name_e").setValue("Changed");
    // A joined query has no single table to write to until setUpdateTable names one.
    EXPECT_THROW(ds->post(), UsageError);
    ds->cancel();
    ds->setUpdateTable("Employees");
    ds->edit();
    ds->fieldByName("Name_e").setValue("Changed");
    ds->post();
    EXPECT_EQ(conn().scalar("SELECT Name_e FROM Employees WHERE Emp_id = 1").toString(), "Changed");
}

TEST_P(DatasetTest, EventsRunInOrderAndABeforeHookAborts)
{
    auto ds = std::make_unique<Dataset>(&conn());
    ds->setCommandText("SELECT * FROM Employees ORDER BY Emp_id");
    std::vector<std::string> log;
    // Builds a handler that appends the given event name to log.
    auto hook = [&](const char* name) { return [&log, name](Dataset&) { log.push_back(name); }; };
    ds->beforeOpen = hook("beforeOpen");
    ds->afterOpen = hook("afterOpen");
    ds->beforeScroll = hook("beforeScroll");
    ds->afterScroll = hook("afterScroll");
    ds->beforeInsert = hook("beforeInsert");
    ds->onNewRecord = [&](Dataset& d) {
        log.push_back("onNewRecord");
        d.fieldByName("Emp_id").setValue(10);
        d.fieldByName("Name_e").setValue("Defaulted");
    };
    ds->afterInsert = hook("afterInsert");
    ds->beforeEdit = hook("beforeEdit");
    ds->afterEdit = hook("afterEdit");
    ds->beforePost = hook("beforePost");
    ds->afterPost = hook("afterPost");
    ds->beforeCancel = hook("beforeCancel");
    ds->afterCancel = hook("afterCancel");
    ds->beforeDelete = hook("beforeDelete");
    ds->afterDelete = hook("afterDelete");

    ds->open();
    ds->next();
    ds->edit();
    ds->cancel();
    ds->append();
    ds->post();
    ds->remove();
    // open ends with afterScroll, and append fires beforeScroll before onNewRecord and afterScroll
    // after afterInsert. The posted Emp_id 10 is then deleted by remove.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "beforeOpen",   "afterOpen",    "afterScroll", // open
                       "beforeScroll", "afterScroll",                 // next
                       "beforeEdit",   "afterEdit",    "beforeCancel", "afterCancel",
                       "beforeInsert", "beforeScroll", "onNewRecord",  "afterInsert",
                       "afterScroll",  "beforePost",   "afterPost", // append, post
                       "beforeDelete", "beforeScroll", "afterDelete",  "afterScroll"}));
    EXPECT_TRUE(conn().scalar("SELECT 1 FROM Employees WHERE Emp_id = 10").isEmpty());

    // A before-hook that throws aborts its operation, leaving row count, state and position
    // unchanged.
    ds->beforeDelete = [](Dataset&) { throw std::runtime_error("refused"); };
    const int before = ds->recordCount();
    EXPECT_THROW(ds->remove(), std::runtime_error);
    EXPECT_EQ(ds->recordCount(), before);
    ds->beforeEdit = [](Dataset&) { throw std::runtime_error("refused"); };
    EXPECT_THROW(ds->edit(), std::runtime_error);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    ds->beforeScroll = [](Dataset&) { throw std::runtime_error("stay"); };
    const int at = ds->recNo();
    EXPECT_THROW(ds->first(), std::runtime_error);
    EXPECT_EQ(ds->recNo(), at);
}

TEST_P(DatasetTest, CancelOfAnInsertRemovesTheNewRecord)
{
    auto ds = openSql("SELECT * FROM Employees ORDER BY Emp_id");
    ds->setRecNo(3);
    ds->insert();
    // insert puts the new record at the current position: it becomes record 3 and Carla moves to 4
    // until cancel.
    EXPECT_EQ(ds->recordCount(), 6);
    EXPECT_EQ(ds->recNo(), 3);
    EXPECT_TRUE(ds->fieldByName("Name_e").isNull());
    // A new record has no old value either.
    EXPECT_TRUE(ds->fieldByName("Name_e").oldValue().isNull());
    ds->cancel();
    EXPECT_EQ(ds->recordCount(), 5);
    EXPECT_EQ(ds->fieldByName("Name_e").asString(), "Carla");
    // Moving away from an untouched insert cancels it; from a modified one posts it.
    ds->append();
    ds->first();
    EXPECT_EQ(ds->recordCount(), 5);
    ds->append();
    ds->fieldByName("Emp_id").setValue(8);
    ds->fieldByName("Name_e").setValue("Moved");
    ds->first();
    EXPECT_EQ(conn().scalar("SELECT Name_e FROM Employees WHERE Emp_id = 8").toString(), "Moved");
}

TEST_P(DatasetTest, RequeryReadsOtherSessionsChangesAndParameters)
{
    auto ds = openSql("SELECT * FROM Employees WHERE Dept_id = ? ORDER BY Emp_id", {1});
    EXPECT_EQ(ds->recordCount(), 3);
    auto other = connectAgain();
    // A row added by another connection shows up only after requery, which also returns the cursor
    // to record 1.
    other->execute("INSERT INTO Employees (Emp_id, Name_e, Dept_id) VALUES (20, 'Late', 1)");
    ds->last();
    ds->requery();
    EXPECT_EQ(ds->recordCount(), 4);
    EXPECT_EQ(ds->recNo(), 1);
    // The new parameter takes effect at the next requery; Dept_id 2 holds basil and dana.
    ds->params() = {2};
    ds->requery();
    EXPECT_EQ(ds->recordCount(), 2);
}

TEST_P(DatasetTest, ClientSortKeepsTheCurrentRecord)
{
    auto ds = openSql("SELECT * FROM Employees");
    ds->locate("Name_e", {"Carla"});
    // The order ignores case (Emad, dana, Carla, basil, Amal); Carla stays current and lands at
    // position 3.
    ds->setSort("Name_e DESC");
    EXPECT_EQ(names(*ds), (std::vector<std::string>{"Emad", "dana", "Carla", "basil", "Amal"}));
    EXPECT_EQ(ds->fieldByName("Name_e").asString(), "Carla");
    EXPECT_EQ(ds->recNo(), 3);
    // Dept_id 1 gives Amal, Carla, Emad and Dept_id 2 gives basil, dana, each by name; Carla is
    // second.
    ds->setSort("Dept_id, Name_e");
    EXPECT_EQ(names(*ds), (std::vector<std::string>{"Amal", "Carla", "Emad", "basil", "dana"}));
    ds->edit();
    ds->fieldByName("Name_e").setValue("Zed");
    ds->post();
    EXPECT_EQ(ds->fieldByName("Name_e").asString(), "Zed");
    EXPECT_EQ(ds->recNo(), 3); // re-sorted: Amal, Emad, Zed | basil, dana
    EXPECT_THROW(ds->setSort("Missing"), UsageError);
}

TEST(InMemoryDataset, FieldsDefinedAtRunTimeWithUniqueIndexes)
{
    Dataset mem;
    // Each definition gives name, type, size and a required flag; Field_id is required.
    mem.addFieldDef({"Field_id", FieldType::Integer, 0, true});
    mem.addFieldDef({"Field_name", FieldType::String, 20});
    mem.addFieldDef({"Design_order", FieldType::SmallInt});
    mem.addFieldDef({"AllowNull", FieldType::Boolean});
    // Field names must be unique ignoring case.
    EXPECT_THROW(mem.addFieldDef({"field_ID", FieldType::Integer}), UsageError);
    mem.createDataSet();
    EXPECT_TRUE(mem.isEmpty());
    // TITLE later collides with Title, so this unique index compares names ignoring case.
    mem.addIndex("ByName", "Field_name", true, true);
    mem.appendRecord({1, "Title", 2, true});
    // The text "False" converts to the boolean field.
    mem.appendRecord({2, "Date", 1, "False"});
    EXPECT_THROW(mem.appendRecord({3, "TITLE", 3, false}), UniqueViolation);
    EXPECT_EQ(mem.recordCount(), 2);
    EXPECT_THROW(mem.appendRecord({Variant::null(), "Other", 3, false}), SqlError); // required
    // Date has Design_order 1, so it sorts first.
    mem.setSort("Design_order");
    mem.first();
    EXPECT_EQ(mem.fieldByName("Field_name").asString(), "Date");
    EXPECT_FALSE(mem.fieldByName("AllowNull").asBoolean());
    mem.edit(); // an edit of the same row does not collide with itself
    mem.fieldByName("Field_name").setValue("date");
    mem.post();
    mem.appendRecord({3, "Other", 2, false});
    EXPECT_THROW(mem.addIndex("ByOrder", "Design_order", true), UniqueViolation); // 2 twice
    mem.addIndex("ById", "Field_id", true);
    // Id 3 already belongs to Other, so the new unique index refuses a second 3.
    EXPECT_THROW(mem.appendRecord({3, "Fourth", 4, false}), UniqueViolation);
    mem.emptyDataSet();
    EXPECT_EQ(mem.recordCount(), 0);
    // Removing from an empty dataset is a usage error.
    EXPECT_THROW(mem.remove(), UsageError);
}

TEST_P(DatasetTest, ReadOnlyCloneHasItsOwnCursor)
{
    auto ds = openSql("SELECT * FROM Employees ORDER BY Emp_id");
    ds->setRecNo(4);
    // The clone has its own cursor: summing 1.5 + 2.5 + 3.5 + 4.5 + 5.5 = 17.5 leaves the original
    // at record 4. The clone also refuses edits.
    auto clone = ds->cloneReadOnly();
    double sum = 0;
    for (clone->first(); !clone->eof(); clone->next())
        sum += clone->fieldByName("Salary").asFloat();
    EXPECT_DOUBLE_EQ(sum, 17.5);
    EXPECT_EQ(ds->recNo(), 4);
    EXPECT_THROW(clone->edit(), UsageError);
}

TEST_P(DatasetTest, NoticesTellBoundControlsWhatChanged)
{
    auto ds = openSql("SELECT * FROM Employees ORDER BY Emp_id");
    std::vector<DatasetNotice> got;
    // The returned id is what unsubscribe takes later.
    const int id = ds->subscribe([&](DatasetNotice n, int) { got.push_back(n); });
    ds->next();
    ds->edit();
    ds->fieldByName("Name_e").setValue("N");
    ds->post();
    // next sends RecordMoved, edit and post each send StateChanged, setValue sends FieldChanged,
    // and post then sends DataChanged.
    EXPECT_EQ(got,
              (std::vector<DatasetNotice>{DatasetNotice::RecordMoved, DatasetNotice::StateChanged,
                                          DatasetNotice::FieldChanged, DatasetNotice::StateChanged,
                                          DatasetNotice::DataChanged}));
    got.clear();
    ds->disableControls();
    ds->next();
    ds->next();
    EXPECT_TRUE(got.empty());
    ds->enableControls();
    // Nothing arrives while controls are disabled; after enableControls the test expects two
    // notices for the two moves.
    EXPECT_EQ(got.size(), 2u);
    ds->unsubscribe(id);
    got.clear();
    ds->next();
    EXPECT_TRUE(got.empty());
}

TEST_P(DatasetTest, EditOnAnEmptyDatasetInserts)
{
    auto ds = openSql("SELECT * FROM Employees WHERE 1 = 0");
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_TRUE(ds->eof() && ds->bof());
    // An empty dataset is at both bof and eof, has recNo 0 and reads null fields.
    EXPECT_EQ(ds->recNo(), 0);
    EXPECT_TRUE(ds->fieldByName("Name_e").isNull());
    // edit with no current record switches to Insert instead.
    ds->edit();
    EXPECT_EQ(ds->state(), DatasetState::Insert);
    ds->cancel();
    EXPECT_THROW(ds->remove(), UsageError);
}

TEST_P(DatasetTest, ConnectionListsAndClosesItsDatasets)
{
    auto a = openSql("SELECT * FROM Employees");
    auto b = openSql("SELECT * FROM Employees");
    // Destroying a dataset takes it off the connection's list, and closing the connection
    // deactivates those still open.
    EXPECT_EQ(conn().datasets().size(), 2u);
    b.reset();
    EXPECT_EQ(conn().datasets().size(), 1u);
    conn().close();
    EXPECT_FALSE(a->active());
}

TEST_P(DatasetTest, FilterHidesRowsAndRefusesBadText)
{
    auto ds = openSql("SELECT * FROM Employees ORDER BY Emp_id");
    // String comparisons ignore case, so 'amal' matches Amal and 'DANA' excludes dana. Like takes
    // % or * as wildcards, and a comparison with Null holds for <> and never for =.
    struct Case {
        const char* filter;
        std::vector<std::string> names;
    } cases[] = {
        {"(Name_e Like '%a%')", {"Amal", "basil", "Carla", "dana", "Emad"}},
        {"(Name_e Like 'a*')", {"Amal"}},
        {"(Name_e Like '%r%a')", {"Carla"}},
        {"(Dept_id = 2)", {"basil", "dana"}},
        {"(Dept_id = '2') and (Name_e <> 'DANA')", {"basil"}},
        {"(Salary >= 3.5) or (Name_e = 'amal')", {"Amal", "Carla", "dana", "Emad"}},
        {"((Dept_id = 1) and (Salary < 3)) or Emp_id = 4", {"Amal", "dana"}},
        {"[Employees].[Name_e] = 'Emad'", {"Emad"}},
        {"Name_e = Null", {}},
        {"Name_e <> Null", {"Amal", "basil", "Carla", "dana", "Emad"}},
        {"Name_e Like 12", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        ds->setFilter(c.filter);
        ds->setFiltered(true);
        EXPECT_EQ(names(*ds), c.names);
        ds->setFiltered(false);
    }
    ds->setFilter("Dept_id = 1");
    ds->setFiltered(true);
    EXPECT_EQ(ds->recordCount(), 3);
    // Each rejected text throws and leaves the previous filter and its three-row view in place.
    for (const char* bad : {"(Name_e ~ 'x')", "(Nope = 1)", "(Name_e = 'x'", "Name_e = 'it's'",
                            "Name_e Like", "Salary > Null"}) {
        EXPECT_THROW(ds->setFilter(bad), UsageError) << bad;
        EXPECT_EQ(ds->filter(), "Dept_id = 1");
        EXPECT_EQ(ds->recordCount(), 3);
    }
    // A posted record that no longer passes leaves the view; the filter survives a requery.
    ds->first();
    ds->edit();
    ds->fieldByName("Dept_id").setValue(2);
    // Amal now has Dept_id 2 and drops out of the Dept_id 1 view, leaving Carla and Emad.
    ds->post();
    EXPECT_EQ(ds->recordCount(), 2);
    ds->requery();
    EXPECT_EQ(ds->recordCount(), 2);
    ds->setFiltered(false);
    EXPECT_EQ(ds->recordCount(), 5);
}

TEST_P(DatasetTest, DeletingInALoopEndsAtEofWithEveryRowGone)
{
    auto ds = openSql("SELECT * FROM Employees WHERE Dept_id = 1 ORDER BY Emp_id");
    int deleted = 0;
    // The loop never calls next: each remove makes the following record current, and after the
    // last one the dataset is empty and at eof.
    for (ds->first(); !ds->eof(); ++deleted)
        ds->remove();
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Employees").toInt(), 2);
}

TEST_P(DatasetTest, GeneratedNumbersAndBlobsComeBackAfterPost)
{
    const Dialect& d = conn().dialect();
    // Column types come from the connection's dialect, so the same table can be created on each
    // engine.
    conn().execute("CREATE TABLE Obj (AutoNo " + d.typeName(FieldType::AutoInc) +
                   ", Title VARCHAR(20), Picture " + d.typeName(FieldType::Blob) + ")");
    auto ds = openSql("SELECT * FROM Obj");
    // The dataset reports the auto-increment column as Integer, while the catalog reports it as
    // AutoInc.
    EXPECT_EQ(ds->fieldByName("AutoNo").type(), FieldType::Integer);
    EXPECT_EQ(Catalog(conn()).findColumn("Obj", "AutoNo")->type, FieldType::AutoInc);
    const Blob picture{'G', 'I', 'F', 0, 0xff};
    for (const char* title : {"first", "second"}) {
        ds->append();
        ds->fieldByName("Title").setValue(title);
        ds->fieldByName("Picture").setValue(picture);
        ds->post();
    }
    // post reads the generated number back, so the second row has 2.
    EXPECT_EQ(ds->fieldByName("AutoNo").asInteger(), 2);
    // A blob field displays the text (BLOB) instead of its bytes.
    EXPECT_EQ(ds->fieldByName("Picture").displayText(), "(BLOB)");
    ds->requery();
    EXPECT_EQ(ds->fieldByName("Picture").value(), Variant(picture));
    // After requery the cursor is on the first row, numbered 1, and the picture comes back byte
    // for byte, zero and 0xff included.
    EXPECT_EQ(ds->fieldByName("AutoNo").asInteger(), 1);
}

QM_DB_TEST_SUITE(DatasetTest);

} // namespace
