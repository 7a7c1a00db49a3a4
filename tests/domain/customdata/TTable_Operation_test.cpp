// The schema writer: designer rows to schema rows and statements, the rowset file, reading a
// schema file back into designer rows, and the statements it refuses to build.
#include "domain/customdata/RowsetXml.h"
#include "domain/customdata/TTable_Operation.h"

#include "platform/db/Catalog.h"
#include "platform/db/Dataset.h"
#include "platform/db/Dialect.h"
#include "platform/db/Field.h"
#include "support/DbFixture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using platform::db::Blob;
using platform::db::Catalog;
using platform::db::Dataset;
using platform::db::FieldType;
using platform::db::Variant;

namespace {

struct Row {
    std::string name;
    int code;
    int size = 0;
    bool unique = false;
    int listId = 0;
    bool parent = false;
};

void fill(Dataset& db, const std::vector<Row>& rows)
{
    TTable_Operation::CreateExtDBForSchema(db);
    int n = 0;
    for (const auto& r : rows) {
        db.append();
        db["Field_id"].setAsInteger(++n);
        db["Field_name"].setAsString(r.name);
        db["Data_type"].setAsInteger(r.code);
        db["Duplicate"].setAsInteger(r.unique ? 0 : 1);
        if (r.size)
            db["FSize"].setAsInteger(r.size);
        db["List_ID"].setAsInteger(r.listId);
        db["IsParentF"].setAsBoolean(r.parent);
        db.post();
    }
}

std::string schemaValue(TTable_Operation& op, int row, const char* field)
{
    return op.TbSchema->valueAt(row, (*op.TbSchema)[field].index()).toString();
}

} // namespace

TEST(RowsetXml, KeepsTypesNullsArabicAndBytes)
{
    Dataset a;
    a.addFieldDef({"Id", FieldType::Integer});
    a.addFieldDef({"Name", FieldType::String, 32});
    a.addFieldDef({"Flag", FieldType::Boolean});
    a.addFieldDef({"Pic", FieldType::Blob});
    a.createDataSet();
    const std::string raw("\0<&>\"\xff", 6);
    a.appendRecord({Variant(1), Variant(" نص <عربي> & \"x\" "), Variant(true),
                    Variant(Blob(raw.begin(), raw.end()))});
    a.appendRecord({Variant(2), Variant::null(), Variant(false), Variant::null()});

    Dataset b;
    rowsetxml::FromText(rowsetxml::ToText(a), b);
    ASSERT_EQ(b.fieldCount(), 4);
    EXPECT_EQ(b.field(1).size(), 32);
    EXPECT_EQ(b.field(3).type(), FieldType::Blob);
    ASSERT_EQ(b.recordCount(), 2);
    EXPECT_EQ(b.valueAt(0, 1).toString(), " نص <عربي> & \"x\" ");
    EXPECT_TRUE(b.valueAt(0, 2).toBool());
    const Blob back = b.valueAt(0, 3).toBlob();
    EXPECT_EQ(std::string(back.begin(), back.end()), raw);
    EXPECT_TRUE(b.valueAt(1, 1).isNullOrEmpty());
    EXPECT_FALSE(b.valueAt(1, 2).toBool());

    // Into an open dataset: only the fields it has, by name.
    Dataset c;
    c.addFieldDef({"name", FieldType::String});
    c.createDataSet();
    rowsetxml::FromText(rowsetxml::ToText(a), c);
    ASSERT_EQ(c.recordCount(), 2);
    EXPECT_EQ(c.fieldCount(), 1);
    EXPECT_THROW(rowsetxml::FromText("<other/>", c), std::exception);
    EXPECT_THROW(rowsetxml::FromText("<rowset><fields>", c), std::exception);
}

TEST(TTableOperation, DesignerRowsToSchemaRows)
{
    testenv::TempDir dir("tableop");
    TTable_Operation op(dir.path());
    Dataset d;
    fill(d, {{"Name", 0, 0, true},
             {"Qty", 1},
             {"Kind", 8, 0, false, 4},
             {"Serial", 7},
             {"Owner", 8, 0, false, 9, true},
             {"Photo", 6}});
    op.GenerateSchemaDataSet(&d);
    EXPECT_EQ(op.ListFields, "Kind;4|Owner;9");
    EXPECT_EQ(op.ParentField, "Owner");
    ASSERT_EQ(op.TbSchema->recordCount(), 6);
    const std::vector<std::pair<std::string, std::string>> want{
        {"200", "400"}, {"3", "0"}, {"200", "1024"}, {"6", "15"}, {"200", "1024"}, {"128", "0"}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(schemaValue(op, i, "DATA_TYPE"), want[i].first) << i;
        EXPECT_EQ(schemaValue(op, i, "CHARACTER_MAXIMUM_LENGTH"), want[i].second) << i;
    }
    EXPECT_TRUE(op.TbSchema->valueAt(0, (*op.TbSchema)["ISUnique"].index()).toBool());
    EXPECT_FALSE(op.TbSchema->valueAt(1, (*op.TbSchema)["ISUnique"].index()).toBool());
    EXPECT_TRUE(op.TbSchema->valueAt(2, (*op.TbSchema)["ISList"].index()).toBool());

    const std::string f = op.GenFilename("", false);
    EXPECT_EQ(f.size(), 32u);
    EXPECT_EQ(f.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(op.GenFilename(".Xml", true).rfind(dir.path().string(), 0), 0u);
    EXPECT_EQ(TTable_Operation::GetFieldDataType(135), "Time");
    EXPECT_EQ(TTable_Operation::GetFieldDataType(99), "<Unknown>");
}

TEST(TTableOperation, RefusesBadDesigns)
{
    testenv::TempDir dir("tableop");
    const std::vector<std::vector<Row>> bad{
        {{"", 0}},       {{"A B", 0}},  {{"x\"); DROP TABLE y; --", 0}}, {{"Name", 0}, {"NAME", 1}},
        {{"Name", 100}}, {{"Name", 9}},
    };
    for (const auto& rows : bad) {
        TTable_Operation op(dir.path());
        Dataset d;
        fill(d, rows);
        EXPECT_THROW(op.GenerateSchemaDataSet(&d), TTableOperationError);
    }
    TTable_Operation op(dir.path());
    Dataset d;
    fill(d, {{"Name", 0}});
    op.GenerateSchemaDataSet(&d);
    const auto& dialect = platform::db::Dialect::forEngine(platform::db::Engine::SQLite);
    for (const char* table : {"", "t;drop", "9t", "t t", "\"t\""})
        EXPECT_THROW(op.GenerateSChemaSQLText(dialect, table), TTableOperationError) << table;
    TTable_Operation empty(dir.path());
    EXPECT_THROW(empty.GenerateSChemaSQLText(dialect, "T"), TTableOperationError);
}

TEST(TTableOperation, SchemaFileBackToDesignerRows)
{
    testenv::TempDir dir("tableop");
    TTable_Operation op(dir.path());
    auto& s = *op.TbSchema;
    struct In {
        std::string name, domain, type;
        int length;
        bool list;
    };
    const std::vector<In> rows{{"A", "", "200", 30, false},    {"B", "Date", "7", 0, false},
                               {"C", "Time", "134", 0, false}, {"D", "", "135", 0, false},
                               {"E", "", "6", 0, false},       {"F_1", "", "200", 2048, false},
                               {"G", "", "8", 1024, true},     {"H", "", "140", 0, false}};
    for (const auto& r : rows) {
        s.append();
        s["COLUMN_NAME"].setAsString(r.name);
        s["DOMAIN_NAME"].setAsString(r.domain);
        s["DATA_TYPE"].setAsString(r.type);
        s["CHARACTER_MAXIMUM_LENGTH"].setAsInteger(r.length);
        s["ISList"].setAsBoolean(r.list);
        s["ISUnique"].setAsBoolean(r.name == "A");
        s.post();
    }
    op.SaveSchemaTO_Xml_File();
    Dataset d;
    const std::string file = op.GenerateDataSetFromSchema(d);
    EXPECT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(d.recordCount(), 8);
    const std::vector<int> codes{0, 2, 3, 100, 7, 0, 8, 5}; // a money column is the money type
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d.valueAt(i, d["Data_type"].index()).toInt(), codes[i]) << rows[i].name;
    EXPECT_TRUE(d.valueAt(5, d["ISIMAge"].index()).toBool());
    EXPECT_EQ(d.valueAt(0, d["Duplicate"].index()).toInt(), 0);
    EXPECT_EQ(d.valueAt(1, d["Duplicate"].index()).toInt(), 1);
    EXPECT_EQ(d.valueAt(7, d["Design_order"].index()).toInt(), 8);
}

class TableOperationDb : public testenv::DbTest {};

TEST_P(TableOperationDb, StatementsRunOnTheEngine)
{
    testenv::TempDir dir("tableop");
    TTable_Operation op(dir.path());
    Dataset d;
    fill(d, {{"Name", 0, 50, true},
             {"Code", 0, 10, true},
             {"Qty", 1},
             {"Active", 4},
             {"Day", 2},
             {"At", 3},
             {"Pic", 6},
             {"Price", 7}});
    op.GenerateSchemaDataSet(&d);
    const auto script = op.GenerateSChemaSQLText(conn().dialect(), "Items");
    EXPECT_EQ(script.size(), 3u); // the table and two unique indexes
    TTable_Operation::RunScript(conn(), script);
    Catalog cat(conn());
    const auto cols = cat.columns("Items");
    ASSERT_EQ(cols.size(), 8u);
    EXPECT_EQ(cols[0].size, 50);
    EXPECT_EQ(cols[3].type, FieldType::Boolean);
    EXPECT_EQ(cols[6].type, FieldType::Blob);
    EXPECT_EQ(cols[7].type, FieldType::Currency);
    bool unique = false;
    EXPECT_FALSE(TTable_Operation::CheckIf_FieldIs_Unique(conn(), "Items", "Code", unique).empty());
    EXPECT_TRUE(unique);
    EXPECT_TRUE(TTable_Operation::CheckIf_FieldIs_Unique(conn(), "Items", "Qty", unique).empty());
    EXPECT_FALSE(unique);

    // Nothing to change against the same design; the main columns are never touched.
    EXPECT_TRUE(op.GenerateSChemaUpdateSQLText(conn(), "Items").empty());
    // A name the table no longer has gives no drop; a missing rename source is refused.
    EXPECT_TRUE(op.GenerateDeleteRenameSQLText(conn(), "Items", "Gone| ", "").empty());
    EXPECT_THROW(op.GenerateDeleteRenameSQLText(conn(), "Items", "", "[Gone].New"),
                 TTableOperationError);
    const auto steps = op.GenerateDeleteRenameSQLText(conn(), "Items", "Code", "[Qty].Quantity");
    TTable_Operation::RunScript(conn(), steps);
    EXPECT_FALSE(cat.hasColumn("Items", "Code"));
    EXPECT_TRUE(cat.hasColumn("Items", "Quantity"));
}

QM_DB_TEST_SUITE(TableOperationDb);
