// Object tables on both engines: create and register from designer rows, read the schema
// back, redesign with data kept, copy rows from a data file, move pictures to files, and
// refusals that leave the database as it was.
#include "domain/documents/DocStoreFixture.h"

#include "common/SessionHarness.h"
#include "domain/customdata/ObjectTableFixture.h"
#include "domain/customdata/ObjectTableServices.h"

#include "domain/customdata/RowsetXml.h"
#include "domain/customdata/TTable_Operation.h"
#include "library/DocCompression.h"
#include "platform/db/Catalog.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <sstream>

using namespace storetest;
using platform::db::Blob;
using platform::db::Catalog;
using platform::db::Dataset;
using platform::db::Variant;
using namespace objecttabletest;

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Blob bytes(const std::string& s)
{
    return Blob(s.begin(), s.end());
}

} // namespace

class ObjectTables : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        temp = (tmp.path() / "Temp").string() + "/";
    }
    TObjectTableServices svc() { return TObjectTableServices(*s->ctx, temp); }

    std::vector<std::string> columnNames(const std::string& table)
    {
        std::vector<std::string> out;
        for (const auto& c : Catalog(conn()).columns(table))
            out.push_back(lower(c.name));
        return out;
    }
    // Tables, their columns and the Table_List rows: what a refusal must leave alone.
    std::string snapshot()
    {
        std::string out;
        for (const auto& t : Catalog(conn()).tables()) {
            out += t + "(";
            for (const auto& c : Catalog(conn()).columns(t))
                out += c.name + " " + c.declaredType + ",";
            out += ")\n";
        }
        auto r = conn().query("SELECT Table_id, Class_ID, Table_Name, Lists, ParentField "
                              "FROM Table_List ORDER BY Table_id");
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            for (std::size_t j = 0; j < r.columns.size(); ++j)
                out += r.value(i, static_cast<int>(j)).toString() + ";";
        return out;
    }
    bool createItems(TObjectTableServices& t)
    {
        auto d = designer({{"Name", 0, 50, true},
                           {"Qty", 1},
                           {"Born", 2},
                           {"الاسم", 0},
                           {"Kind", 8, 0, false, 7, true}});
        return t.CreateObjectTable("Items", 3, 1, *d);
    }

    std::string temp;
};

TEST_P(ObjectTables, CreateRegisterAndReadBack)
{
    auto t = svc();
    ASSERT_TRUE(createItems(t)) << s->lastError;
    EXPECT_EQ(columnNames("Items"),
              (std::vector<std::string>{"name", "qty", "born", "الاسم", "kind"}));
    conn().execute("INSERT INTO Items (Name, Qty, Born, \"الاسم\", Kind) VALUES (?,?,?,?,?)",
                   {"pen", 5, "2026-12-01", "قلم", "1"});
    EXPECT_EQ(one("SELECT \"الاسم\" FROM Items WHERE Qty = 5").toString(), "قلم");

    auto r = conn().query("SELECT Table_id, Class_ID, Table_Name, Table_Display_Name, Lists, "
                          "ParentField, TableSchemab FROM Table_List");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, 0).toInt(), 1);
    EXPECT_EQ(r.value(0, 1).toInt(), 3);
    EXPECT_EQ(r.value(0, 2).toString(), "Items");
    EXPECT_EQ(r.value(0, 3).toString(), "Items");
    EXPECT_EQ(r.value(0, 4).toString(), "Kind;7");
    EXPECT_EQ(r.value(0, 5).toString(), "Kind");
    // The stored blob is the designer's rows.
    const Blob stored = r.value(0, 6).toBlob();
    Dataset saved;
    rowsetxml::FromText(std::string(stored.begin(), stored.end()), saved);
    ASSERT_EQ(saved.recordCount(), 5);
    EXPECT_EQ(saved.valueAt(3, saved["Field_name"].index()).toString(), "الاسم");
    ASSERT_EQ(s->log.size(), 1u);
    EXPECT_EQ(s->log[0].remark, "New  Table Created :Items");

    // The live table back as schema rows, then as designer rows.
    int classId = 0;
    std::string file;
    t.BuildTableSchemaFile("items", classId, file);
    ASSERT_FALSE(file.empty()) << s->lastError;
    EXPECT_EQ(classId, 3);
    TTable_Operation op(temp);
    op.Schema_FileName = file;
    Dataset back;
    op.GenerateDataSetFromSchema(back);
    ASSERT_EQ(back.recordCount(), 5);
    struct Want {
        std::string name;
        int code, size, duplicate, listId;
        bool parent;
    };
    const std::vector<Want> want{{"name", 0, 50, 0, 0, false},
                                 {"qty", 1, 0, 1, 0, false},
                                 {"born", 2, 0, 1, 0, false},
                                 {"الاسم", 0, 400, 1, 0, false},
                                 {"kind", 8, 1024, 1, 7, true}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(want[i].name);
        auto v = [&](const char* f) { return back.valueAt(i, back[f].index()); };
        EXPECT_EQ(lower(v("Field_name").toString()), want[i].name);
        EXPECT_EQ(v("Data_type").toInt(), want[i].code);
        EXPECT_EQ(v("FSize").toInt(), want[i].size);
        EXPECT_EQ(v("Duplicate").toInt(), want[i].duplicate);
        EXPECT_EQ(v("List_ID").toInt(), want[i].listId);
        EXPECT_EQ(v("IsParentF").toBool(), want[i].parent);
    }
}

TEST_P(ObjectTables, RefusalsLeaveTheDatabaseUnchanged)
{
    auto t = svc();
    ASSERT_TRUE(createItems(t)) << s->lastError;
    const std::string before = snapshot();
    struct Case {
        std::string table;
        std::vector<DesignRow> rows;
        std::string message; // part of the English text
    };
    const std::vector<Case> cases{
        {"", {{"A", 0}}, "Table Name Is empty"},
        {"1abc", {{"A", 0}}, "not a valid name"},
        {"Items2; DROP TABLE Doc_Store", {{"A", 0}}, "not a valid name"},
        {"x'--", {{"A", 0}}, "not a valid name"},
        {"Good", {{"A\" TEXT); DROP TABLE Doc_Store; --", 0}}, "not a valid name"},
        {"Good", {{"A", 0}, {"a", 1}}, "repeated"},
        {"Good", {{"A", 100}}, "Choose the data type"},
        {"Good", {}, "no fields"},
        {"Items", {{"A", 0}}, "already exists"},
        {"ITEMS", {{"A", 0}}, "already exists"},
        {"Doc_Store", {{"A", 0}}, "already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        auto d = designer(c.rows);
        s->lastError.clear();
        EXPECT_FALSE(t.CreateObjectTable(c.table, 1, 1, *d));
        EXPECT_NE(s->lastError.find(c.message), std::string::npos) << s->lastError;
        EXPECT_EQ(snapshot(), before);
    }
    // In the session's language.
    s->ctx->Arabic = true;
    auto d = designer({{"A", 0}});
    EXPECT_FALSE(t.CreateObjectTable("Items", 1, 1, *d));
    EXPECT_EQ(s->lastError, "يوجد جدول بالاسم Items بالفعل");
    EXPECT_EQ(snapshot(), before);
}

TEST_P(ObjectTables, FailedRegistrationLeavesNoTable)
{
    // The next Table_id would not fit: the CREATE has run when the insert is refused.
    conn().execute("INSERT INTO Table_List (Table_id, Table_Name) VALUES (32767, 'Full')");
    auto t = svc();
    auto d = designer({{"A", 0}});
    EXPECT_FALSE(t.CreateObjectTable("Fresh", 1, 1, *d));
    EXPECT_FALSE(s->lastError.empty());
    EXPECT_FALSE(Catalog(conn()).hasTable("Fresh"));
    EXPECT_EQ(count("Table_List"), 1);
    EXPECT_EQ(s->log.back().remark, "New  Table Failed :Fresh");
}

TEST_P(ObjectTables, AddNewTableAndUpdateSchema)
{
    auto t = svc();
    EXPECT_EQ(t.AddNewTable("", 1), 0);
    EXPECT_EQ(s->lastError, "Table Name Is empty");
    EXPECT_EQ(count("Table_List"), 0);
    EXPECT_EQ(t.AddNewTable("Books", 4, {}, "Shelf;2", "Shelf"), 1);
    EXPECT_EQ(t.AddNewTable("Boxes", 4), 2);
    EXPECT_EQ(t.AddNewTable("books", 4), 0);
    // Lists and ParentField are kept when no new text is given.
    const std::string file = temp + "s.xml";
    std::filesystem::create_directories(temp);
    writeAll(file, "<rowset/>");
    t.Update_Schema("BOOKS", file, "", "", 9);
    auto r = conn().query("SELECT Class_ID, Lists, ParentField, TableSchemab FROM Table_List "
                          "WHERE Table_id = 1");
    EXPECT_EQ(r.value(0, 0).toInt(), 9);
    EXPECT_EQ(r.value(0, 1).toString(), "Shelf;2");
    EXPECT_EQ(r.value(0, 2).toString(), "Shelf");
    const Blob b = r.value(0, 3).toBlob();
    EXPECT_EQ(std::string(b.begin(), b.end()), "<rowset/>");
    const std::string before = snapshot();
    t.Update_Schema("Nothing", file, "X;1", "X", 5);
    EXPECT_EQ(snapshot(), before);
}

TEST_P(ObjectTables, RedesignKeepsData)
{
    auto t = svc();
    auto d = designer({{"Name", 0, 50}, {"Qty", 1}, {"Old", 0, 20, true}, {"Note", 0, 30}});
    ASSERT_TRUE(t.CreateObjectTable("Stock", 2, 1, *d)) << s->lastError;
    conn().execute("INSERT INTO Stock (Name, Qty, Old, Note) VALUES ('pen', 5, 'a', 'blue'), "
                   "('ink', 7, 'b', 'black')");

    // Note is left out of the design but not deleted: it stays with its data.
    auto redesign = designer({{"Name", 0, 80}, {"Quantity", 1}, {"Colour", 0, 10}});
    ASSERT_TRUE(t.UpdateObjectTable("Stock", 5, 1, {}, "Old", "[Qty].Quantity", *redesign))
        << s->lastError;
    EXPECT_EQ(columnNames("Stock"),
              (std::vector<std::string>{"name", "quantity", "note", "colour"}));
    auto r = conn().query("SELECT Name, Quantity, Note, Colour FROM Stock ORDER BY Quantity");
    ASSERT_EQ(r.rowCount(), 2u);
    EXPECT_EQ(r.value(0, 0).toString(), "pen");
    EXPECT_EQ(r.value(0, 1).toInt(), 5);
    EXPECT_EQ(r.value(1, 2).toString(), "black");
    EXPECT_TRUE(r.value(0, 3).isNullOrEmpty());
    EXPECT_EQ(Catalog(conn()).findColumn("Stock", "Name")->size, 80);
    EXPECT_EQ(one("SELECT Class_ID FROM Table_List WHERE Table_Name = 'Stock'").toInt(), 5);
    EXPECT_EQ(s->log.back().remark, "Update Successfully to Table  :Stock");

    const std::string before = snapshot();
    auto again = designer({{"Name", 0, 80}});
    EXPECT_FALSE(t.UpdateObjectTable("Stock", 5, 1, {}, "Note", "[Missing].Other", *again));
    EXPECT_NE(s->lastError.find("Missing"), std::string::npos) << s->lastError;
    EXPECT_EQ(snapshot(), before);
    // A step the database refuses undoes the steps before it: the drop of Note comes back.
    s->lastError.clear();
    EXPECT_FALSE(t.UpdateObjectTable("Stock", 5, 1, {}, "Note", "[Name].Colour", *again));
    EXPECT_FALSE(s->lastError.empty());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count("Stock", "Note IS NOT NULL"), 2);
    EXPECT_EQ(s->log.back().remark, "Update Failed to Table:Stock");

    // A type change is undone too when a later step fails (a unique index over repeated
    // values).
    conn().execute("UPDATE Stock SET Colour = 'red'");
    const std::string red = snapshot();
    auto retype = designer({{"Name", 0, 90}, {"Colour", 0, 10, true}});
    EXPECT_FALSE(t.UpdateObjectTable("Stock", 5, 1, {}, "", "", *retype));
    EXPECT_EQ(snapshot(), red);
    EXPECT_EQ(Catalog(conn()).findColumn("Stock", "Name")->size, 80);
    EXPECT_EQ(one("SELECT Name FROM Stock WHERE Quantity = 7").toString(), "ink");

    // Names in the lists are checked like any other.
    EXPECT_FALSE(t.UpdateObjectTable("Stock", 5, 1, {}, "Note; DROP TABLE Doc_Store", "", *again));
    EXPECT_FALSE(t.UpdateObjectTable("Stock", 5, 1, {}, "", "[Name].x y", *again));
    EXPECT_EQ(snapshot(), before);
}

TEST_P(ObjectTables, MigrateRowsFromADataFile)
{
    auto t = svc();
    // A data file with a number, a text and a picture.
    Dataset data;
    data.addFieldDef({"AutoNo", platform::db::FieldType::Integer});
    data.addFieldDef({"Name", platform::db::FieldType::String, 50});
    data.addFieldDef({"Photo", platform::db::FieldType::Blob});
    data.createDataSet();
    data.appendRecord({Variant(9), Variant("قلم"), Variant(bytes("picture one"))});
    data.appendRecord({Variant(10), Variant("ink"), Variant::null()});

    // A new table: created from its script, then the rows copied as they are.
    TTable_Operation op(temp);
    auto d = designer({{"AutoNo", 1}, {"Name", 0, 50}});
    op.GenerateSchemaDataSet(d.get());
    const std::string createSql =
        TTable_Operation::ScriptText(op.GenerateSChemaSQLText(conn().dialect(), "Pens"));
    std::istringstream in(rowsetxml::ToText(data));
    ASSERT_TRUE(t.MigrateTableData("Pens", 6, 1, {}, &in, createSql)) << s->lastError;
    EXPECT_EQ(count("Pens"), 2);
    EXPECT_EQ(one("SELECT AutoNo FROM Pens WHERE Name = 'قلم'").toInt(), 9);
    EXPECT_EQ(one("SELECT Class_ID FROM Table_List WHERE Table_Name = 'Pens'").toInt(), 6);
    EXPECT_EQ(s->log.back().remark, "Migrated and New  Table Created :Pens");

    // A registered table with a file column: the picture goes to the storage.
    auto g = designer({{"Name", 0, 50, true},
                       {"Photo_1", 0, 2048},
                       {"AutoNo", 1},
                       {"User_Id", 1},
                       {"Print_count", 1}});
    ASSERT_TRUE(t.CreateObjectTable("Gallery", 1, 1, *g)) << s->lastError;
    conn().execute("INSERT INTO Gallery (Name, AutoNo) VALUES ('old', 4)");
    std::istringstream in2(rowsetxml::ToText(data));
    int calls = 0;
    ASSERT_TRUE(t.MigrateTableData(
        "Gallery", 1, 8, [&](int, int) { ++calls; }, &in2, ""))
        << s->lastError;
    EXPECT_EQ(calls, 2);
    auto r = conn().query("SELECT AutoNo, Photo_1, User_Id, Print_count FROM Gallery "
                          "WHERE Name = 'قلم'");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, 0).toInt(), 5); // the next number, not the file's 9
    const std::string name = r.value(0, 1).toString();
    EXPECT_TRUE(IsStoredFileName(name)) << name;
    EXPECT_EQ(readAll(root + name), "picture one");
    EXPECT_EQ(r.value(0, 2).toInt(), 8);
    EXPECT_EQ(r.value(0, 3).toInt(), 0);
    EXPECT_EQ(one("SELECT AutoNo FROM Gallery WHERE Name = 'ink'").toInt(), 6);
    EXPECT_TRUE(one("SELECT Photo_1 FROM Gallery WHERE Name = 'ink'").isNullOrEmpty());

    // Only the table's own CREATE script runs.
    const std::string before = snapshot();
    const auto files = filesBelow(root);
    for (const std::string& bad :
         {createSql + ";DROP TABLE Doc_Store", std::string("DROP TABLE Doc_Store"),
          std::string("CREATE TABLE Other (A INTEGER)")}) {
        std::istringstream in3(rowsetxml::ToText(data));
        EXPECT_FALSE(t.MigrateTableData("Pens2", 1, 1, {}, &in3, bad));
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_EQ(s->log.back().remark, "Migrate and New  Table Failed :Pens2");
    // A copy that fails half way (the third row repeats a unique name) keeps no row and no
    // file.
    data.appendRecord({Variant(11), Variant("old"), Variant(bytes("third"))});
    std::istringstream in4(rowsetxml::ToText(data));
    EXPECT_FALSE(t.MigrateTableData("Gallery", 1, 8, {}, &in4, ""));
    EXPECT_FALSE(s->lastError.empty());
    EXPECT_EQ(count("Gallery"), 3);
    EXPECT_EQ(filesBelow(root), files);
}

TEST_P(ObjectTables, PicturesMoveToFiles)
{
    auto t = svc();
    auto d = designer({{"Name", 0, 50}, {"Photo", 6}, {"Scan", 6}});
    ASSERT_TRUE(t.CreateObjectTable("Cards", 2, 1, *d)) << s->lastError;
    conn().execute("INSERT INTO Cards (Name, Photo, Scan) VALUES (?,?,?)",
                   {"a", bytes("photo-a"), bytes("scan-a")});
    conn().execute("INSERT INTO Cards (Name, Photo, Scan) VALUES (?,?,?)",
                   {"b", Variant::null(), bytes("scan-b")});
    conn().execute("INSERT INTO Cards (Name, Photo, Scan) VALUES (?,?,?)",
                   {"c", bytes(std::string("\0\1\2\3", 4)), Variant::null()});

    int calls = 0;
    ASSERT_TRUE(t.ConvertTableImagesToFiles("Cards", 7, [&](int, int) { ++calls; }))
        << s->lastError;
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(columnNames("Cards"),
              (std::vector<std::string>{"name", "photo_1", "autono", "scan_1"}));
    auto r = conn().query("SELECT Name, AutoNo, Photo_1, Scan_1 FROM Cards ORDER BY Name");
    ASSERT_EQ(r.rowCount(), 3u);
    const std::vector<std::pair<std::string, std::string>> want{
        {"photo-a", "scan-a"}, {"", "scan-b"}, {std::string("\0\1\2\3", 4), ""}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Both passes number the rows 1 to n, in the order they were stored.
        EXPECT_EQ(r.value(i, 1).toInt(), static_cast<int>(i) + 1);
        for (int c : {2, 3}) {
            const std::string& content = c == 2 ? want[i].first : want[i].second;
            if (content.empty()) {
                EXPECT_TRUE(r.value(i, c).isNullOrEmpty());
                continue;
            }
            const std::string name = r.value(i, c).toString();
            ASSERT_TRUE(IsStoredFileName(name)) << name;
            const std::string expected = (tmp.path() / "want").string();
            writeAll(expected, content);
            EXPECT_EQ(CalcFileCrc32(root + name), CalcFileCrc32(expected));
            EXPECT_EQ(readAll(root + name), content);
        }
    }
    EXPECT_EQ(filesBelow(root).size(), 4u);
    r = conn().query("SELECT Class_ID, TableSchemab FROM Table_List WHERE Table_Name = 'Cards'");
    EXPECT_EQ(r.value(0, 0).toInt(), 7);
    EXPECT_TRUE(r.value(0, 1).isNullOrEmpty());

    // Without pictures: only the registration changes.
    ASSERT_TRUE(t.ConvertTableImagesToFiles("Cards", 8, {}));
    EXPECT_EQ(one("SELECT Class_ID FROM Table_List WHERE Table_Name = 'Cards'").toInt(), 8);
    EXPECT_EQ(filesBelow(root).size(), 4u);
    // A name that is not a table name is refused before anything is read.
    EXPECT_FALSE(t.ConvertTableImagesToFiles("Cards; DROP TABLE Cards", 8, {}));
    EXPECT_EQ(count("Cards"), 3);
}

TEST_P(ObjectTables, PictureMoveNumbersOnlyRowsWithoutANumber)
{
    auto t = svc();
    auto d = designer({{"AutoNo", 7}, {"Name", 0, 50}, {"Photo", 6}});
    ASSERT_TRUE(t.CreateObjectTable("Cards", 2, 1, *d)) << s->lastError;
    conn().execute("INSERT INTO Cards (Name, AutoNo, Photo) VALUES (?,?,?)",
                   {"a", Variant::null(), bytes("pa")});
    conn().execute("INSERT INTO Cards (Name, AutoNo, Photo) VALUES (?,?,?)",
                   {"b", 5, bytes("pb")});
    conn().execute("INSERT INTO Cards (Name, AutoNo, Photo) VALUES (?,?,?)",
                   {"c", Variant::null(), Variant::null()});
    ASSERT_TRUE(t.ConvertTableImagesToFiles("Cards", 2, {})) << s->lastError;
    auto r = conn().query("SELECT Name, AutoNo FROM Cards ORDER BY Name");
    ASSERT_EQ(r.rowCount(), 3u);
    EXPECT_EQ(r.value(0, 1).toInt(), 6);
    EXPECT_EQ(r.value(1, 1).toInt(), 5);
    EXPECT_EQ(r.value(2, 1).toInt(), 7);
}

TEST_P(ObjectTables, FailedPictureMoveKeepsPicturesAndLeavesNoFiles)
{
    auto t = svc();
    auto d = designer({{"Name", 0, 50}, {"Photo", 6}});
    ASSERT_TRUE(t.CreateObjectTable("Cards", 2, 1, *d)) << s->lastError;
    for (int i = 0; i < 3; ++i)
        conn().execute("INSERT INTO Cards (Name, Photo) VALUES (?,?)",
                       {"n" + std::to_string(i), bytes("p" + std::to_string(i))});
    const std::string before = snapshot();
    // The storage root turns into a path below a plain file after the first picture's file.
    int asked = 0;
    const std::string goodRoot = root;
    writeAll(tmp.path() / "blocked", "x");
    s->ctx->StorageRoot = [&] {
        return ++asked <= 2 ? goodRoot : (tmp.path() / "blocked").string() + "/sub/";
    };
    EXPECT_FALSE(t.ConvertTableImagesToFiles("Cards", 2, {}));
    EXPECT_FALSE(s->lastError.empty());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count("Cards", "Photo IS NOT NULL"), 3);
    EXPECT_TRUE(filesBelow(goodRoot).empty());
}

QM_DB_TEST_SUITE(ObjectTables);
