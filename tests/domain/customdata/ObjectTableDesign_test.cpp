// Object-table designs against the live database on both engines: the statements each change
// produces, names users type (hostile ones refused, Arabic ones kept), a table reopened in the
// designer and saved unchanged, unique marks added and taken back, and the columns that keep
// the table working.
#include "domain/documents/DocStoreFixture.h"

#include "domain/customdata/ObjectTableFixture.h"
#include "domain/customdata/ObjectTableServices.h"
#include "domain/customdata/TTable_Operation.h"
#include "platform/db/Catalog.h"
#include "platform/db/Dataset.h"

#include <algorithm>

using namespace storetest;
using namespace objecttabletest;
using platform::db::Catalog;
using platform::db::Dataset;

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> sqlOf(const TSchemaScript& script)
{
    std::vector<std::string> out;
    for (const auto& s : script)
        out.push_back(s.sql.empty() ? "retype " + s.column + " " + s.typeDecl : s.sql);
    return out;
}

} // namespace

class ObjectTableDesign : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        temp = (tmp.path() / "Temp").string() + "/";
    }
    TObjectTableServices svc() { return TObjectTableServices(*s->ctx, temp); }
    // The designer rows of a registered table as the designer reopens it.
    std::unique_ptr<Dataset> reopen(const std::string& table)
    {
        auto t = svc();
        int classId = 0;
        std::string file;
        t.BuildTableSchemaFile(table, classId, file);
        EXPECT_FALSE(file.empty()) << s->lastError;
        TTable_Operation op(temp);
        op.Schema_FileName = file;
        auto d = std::make_unique<Dataset>();
        op.GenerateDataSetFromSchema(*d);
        return d;
    }
    std::vector<std::string> indexNames(const std::string& table)
    {
        std::vector<std::string> out;
        for (const auto& ix : Catalog(conn()).indexes(table))
            if (!ix.primary)
                out.push_back(lower(ix.columns.front()) + (ix.unique ? "!" : ""));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string temp;
};

TEST_P(ObjectTableDesign, StatementsOfEachChange)
{
    const bool pg = isPostgres();
    TTable_Operation op(temp);
    auto d = designer({{"Name", 0, 40, true}, {"Qty", 1}, {"Day", 2}, {"At", 3}, {"Price", 7}});
    op.GenerateSchemaDataSet(d.get());
    const auto create = sqlOf(op.GenerateSChemaSQLText(conn().dialect(), "Items"));
    ASSERT_EQ(create.size(), 2u);
    EXPECT_EQ(create[0], pg ? "CREATE TABLE \"items\" (\n  \"name\" VARCHAR(40),\n  \"qty\" "
                              "INTEGER,\n  \"day\" DATE,\n  \"at\" TIME,\n  \"price\" "
                              "NUMERIC(19,4)\n)"
                            : "CREATE TABLE \"Items\" (\n  \"Name\" VARCHAR(40),\n  \"Qty\" "
                              "INTEGER,\n  \"Day\" DATE,\n  \"At\" TIME,\n  \"Price\" "
                              "NUMERIC\n)");
    EXPECT_EQ(create[1].rfind("CREATE UNIQUE INDEX \"", 0), 0u) << create[1];
    TTable_Operation::RunScript(conn(), op.GenerateSChemaSQLText(conn().dialect(), "Items"));

    // Add a column, widen one: only those two.
    TTable_Operation op2(temp);
    auto d2 = designer({{"Name", 0, 60, true}, {"Qty", 1}, {"Day", 2}, {"At", 3}, {"Price", 7},
                        {"Note", 0, 30}});
    op2.GenerateSchemaDataSet(d2.get());
    const auto update = sqlOf(op2.GenerateSChemaUpdateSQLText(conn(), "Items"));
    EXPECT_EQ(update, (std::vector<std::string>{
                          pg ? "retype name VARCHAR(60)" : "retype Name VARCHAR(60)",
                          pg ? "ALTER TABLE \"items\" ADD COLUMN \"note\" VARCHAR(30)"
                             : "ALTER TABLE \"Items\" ADD COLUMN \"Note\" VARCHAR(30)"}));

    // Drop (its index first) and rename.
    const auto drops = sqlOf(op2.GenerateDeleteRenameSQLText(conn(), "Items", "Name", "[Qty].Count"));
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_EQ(drops[0].rfind("DROP INDEX ", 0), 0u) << drops[0];
    EXPECT_EQ(drops[1], pg ? "ALTER TABLE \"items\" DROP COLUMN \"name\""
                           : "ALTER TABLE \"Items\" DROP COLUMN \"Name\"");
    EXPECT_EQ(drops[2], pg ? "ALTER TABLE \"items\" RENAME COLUMN \"qty\" TO \"count\""
                           : "ALTER TABLE \"Items\" RENAME COLUMN \"Qty\" TO \"Count\"");
}

TEST_P(ObjectTableDesign, NamesUsersTypeAreRefusedOrKeptAsTyped)
{
    struct Case {
        std::string name;
        bool accepted;
    };
    const std::string thirty(30, 'a');
    const Case cases[] = {
        {"Items\"; DROP TABLE Doc_Store; --", false},
        {"It'ems", false},
        {"[Items]", false},
        {"Items;", false},
        {"Select", false},
        {"order", false},
        {"TABLE", false},
        {"1Items", false},
        {thirty + "b", false},
        {"a b", false},
        {thirty, true},
        {"الأصناف_2", true},
        {"بند", true},
    };
    auto t = svc();
    for (const auto& c : cases) {
        // As a table name, and as a column name of a fine table.
        auto d = designer({{"Name", 0, 20}});
        EXPECT_EQ(t.CreateObjectTable(c.name, 1, 1, *d), c.accepted) << c.name << s->lastError;
        auto withColumn = designer({{c.name, 0, 20}});
        const std::string table = "T" + std::to_string(&c - cases);
        EXPECT_EQ(t.CreateObjectTable(table, 1, 1, *withColumn), c.accepted)
            << c.name << s->lastError;
        EXPECT_EQ(Catalog(conn()).hasTable(c.name), c.accepted) << c.name;
        if (c.accepted)
            EXPECT_TRUE(Catalog(conn()).hasColumn(table, c.name)) << c.name;
        else
            EXPECT_FALSE(s->lastError.empty()) << c.name;
        s->lastError.clear();
    }
    EXPECT_TRUE(Catalog(conn()).hasTable("Doc_Store"));
}

TEST_P(ObjectTableDesign, AReopenedTableSavesUnchanged)
{
    auto t = svc();
    auto d = designer(
        {{"Name", 0, 40}, {"Qty", 1}, {"Day", 2}, {"At", 3}, {"Active", 4}, {"Price", 7}});
    ASSERT_TRUE(t.CreateObjectTable("Stock", 1, 1, *d)) << s->lastError;
    conn().execute("INSERT INTO Stock (Name, Qty, Day, At, Active, Price) "
                   "VALUES ('pen', 5, '2024-01-31', '10:15:00', TRUE, 12.5)");
    const auto before = Catalog(conn()).columns("Stock");

    auto again = reopen("Stock");
    std::vector<int> codes;
    for (int i = 0; i < again->recordCount(); ++i)
        codes.push_back(again->valueAt(i, (*again)["Data_type"].index()).toInt());
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3, 4, 7}));
    TTable_Operation op(temp);
    op.GenerateSchemaDataSet(again.get());
    EXPECT_TRUE(op.GenerateSChemaUpdateSQLText(conn(), "Stock").empty())
        << TTable_Operation::ScriptText(op.GenerateSChemaUpdateSQLText(conn(), "Stock"));
    ASSERT_TRUE(t.UpdateObjectTable("Stock", 1, 1, {}, "", "", *again)) << s->lastError;
    const auto after = Catalog(conn()).columns("Stock");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].declaredType, before[i].declaredType) << after[i].name;
    EXPECT_EQ(one("SELECT Price FROM Stock").toCurrency().toString(), "12.5");

    // A text column of any length stays one.
    conn().execute("CREATE TABLE Notes (Body TEXT, Name VARCHAR(20))");
    ASSERT_GT(t.AddNewTable("Notes", 1), 0) << s->lastError;
    auto notes = reopen("Notes");
    TTable_Operation op2(temp);
    op2.GenerateSchemaDataSet(notes.get());
    EXPECT_TRUE(op2.GenerateSChemaUpdateSQLText(conn(), "Notes").empty())
        << TTable_Operation::ScriptText(op2.GenerateSChemaUpdateSQLText(conn(), "Notes"));
}

TEST_P(ObjectTableDesign, UniqueMarksComeAndGoWithTheirIndexes)
{
    auto t = svc();
    // Index names must not meet across tables whose names run into each other.
    auto a = designer({{"C", 0, 10, true}});
    auto b = designer({{"B_C", 0, 10, true}});
    ASSERT_TRUE(t.CreateObjectTable("A_B", 1, 1, *a)) << s->lastError;
    ASSERT_TRUE(t.CreateObjectTable("A", 1, 1, *b)) << s->lastError;

    auto unique = designer({{"Name", 0, 20, true}, {"Code", 0, 20, true}});
    ASSERT_TRUE(t.CreateObjectTable("Parts", 1, 1, *unique)) << s->lastError;
    EXPECT_EQ(indexNames("Parts"), (std::vector<std::string>{"code!", "name!"}));
    // Duplicates allowed again on Code: its unique index goes; Name keeps its own.
    auto relaxed = designer({{"Name", 0, 20, true}, {"Code", 0, 20}});
    ASSERT_TRUE(t.UpdateObjectTable("Parts", 1, 1, {}, "", "", *relaxed)) << s->lastError;
    EXPECT_EQ(indexNames("Parts"), (std::vector<std::string>{"name!"}));
    conn().execute("INSERT INTO Parts (Name, Code) VALUES ('a', 'x'), ('b', 'x')");
    // Renamed and marked unique again: a fresh index on the new name.
    auto renamed = designer({{"Name", 0, 20, true}, {"Ref", 0, 20, true}});
    conn().execute("UPDATE Parts SET Code = Name");
    ASSERT_TRUE(t.UpdateObjectTable("Parts", 1, 1, {}, "", "[Code].Ref", *renamed))
        << s->lastError;
    EXPECT_EQ(indexNames("Parts"), (std::vector<std::string>{"name!", "ref!"}));
    // A dropped unique column takes its index with it first.
    auto dropped = designer({{"Ref", 0, 20, true}});
    ASSERT_TRUE(t.UpdateObjectTable("Parts", 1, 1, {}, "Name", "", *dropped)) << s->lastError;
    EXPECT_EQ(indexNames("Parts"), (std::vector<std::string>{"ref!"}));
}

TEST_P(ObjectTableDesign, MainColumnsAreNeverRenamedOrDropped)
{
    auto t = svc();
    auto d = designer({{"AutoNo", 7}, {"User_Id", 1}, {"Card_Date", 2}, {"Qty", 1}});
    ASSERT_TRUE(t.CreateObjectTable("Cards", 1, 1, *d)) << s->lastError;
    for (const char* rename : {"[AutoNo].Number", "[autono].Number", "[USER_ID].Who",
                               "[card_date].Day"}) {
        EXPECT_FALSE(t.UpdateObjectTable("Cards", 1, 1, {}, "", rename, *d)) << rename;
        EXPECT_FALSE(s->lastError.empty()) << rename;
        s->lastError.clear();
    }
    EXPECT_FALSE(t.UpdateObjectTable("Cards", 1, 1, {}, "autoNO", "", *d));
    const auto cols = Catalog(conn()).columns("Cards");
    EXPECT_EQ(cols.size(), 4u);
    EXPECT_TRUE(Catalog(conn()).hasColumn("Cards", "AutoNo"));
}

TEST_P(ObjectTableDesign, ADesignWithNoColumnsIsRefused)
{
    auto t = svc();
    auto none = designer({});
    EXPECT_FALSE(t.CreateObjectTable("Empty", 1, 1, *none));
    EXPECT_FALSE(s->lastError.empty());
    EXPECT_FALSE(Catalog(conn()).hasTable("Empty"));
    EXPECT_EQ(count("Table_List"), 0);
}

QM_DB_TEST_SUITE(ObjectTableDesign);
