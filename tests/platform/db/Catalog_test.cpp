/*
 * Checks that Catalog reads schema facts from a live connection on each engine the DbTest suite
 * runs: the table list, column types, sizes and nullability, index shape, and the row key. Lookups
 * by table or column name ignore letter case, and hasTable also accepts a bracketed name.
 */
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

// TEST_P cases in this fixture run once per engine parameter supplied by QM_DB_TEST_SUITE at the
// end.
class CatalogTest : public testenv::DbTest {};

TEST_P(CatalogTest, TablesColumnsAndIndexesIgnoringCase)
{
    conn().execute("CREATE TABLE Doc_Store (Doc_id INTEGER PRIMARY KEY, Doc_Name VARCHAR(255) "
                   "NOT NULL, Folder_id INTEGER, Amount NUMERIC(19,4), Locked SMALLINT, "
                   "Remarks TEXT, Code CHAR(3))");
    conn().execute("CREATE TABLE Table_List (Table_id SMALLINT NOT NULL, Table_Name VARCHAR(50))");
    conn().execute("CREATE UNIQUE INDEX Table_id_Ko ON Table_List (Table_id)");
    conn().execute("CREATE INDEX Doc_Folder ON Doc_Store (Folder_id, Doc_Name)");

    Catalog cat(conn());
    const auto tables = cat.tables();
    ASSERT_EQ(tables.size(), 2u); // no system tables
    EXPECT_TRUE(cat.hasTable("DOC_STORE"));
    EXPECT_TRUE(cat.hasTable("[table_list]"));
    EXPECT_FALSE(cat.hasTable("Nothing"));
    // An unknown table yields an empty column list rather than an error.
    EXPECT_TRUE(cat.columns("Nothing").empty());

    const auto name = cat.findColumn("doc_store", "DOC_NAME");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->type, FieldType::String);
    EXPECT_EQ(name->size, 255);
    EXPECT_FALSE(name->nullable);
    // NUMERIC(19,4) maps to Currency, SMALLINT to SmallInt, TEXT to Memo and CHAR(3) to FixedChar,
    // on every engine the suite runs.
    EXPECT_EQ(cat.findColumn("Doc_Store", "Amount")->type, FieldType::Currency);
    EXPECT_EQ(cat.findColumn("Doc_Store", "Locked")->type, FieldType::SmallInt);
    EXPECT_EQ(cat.findColumn("Doc_Store", "Remarks")->type, FieldType::Memo);
    EXPECT_EQ(cat.findColumn("Doc_Store", "Code")->type, FieldType::FixedChar);
    EXPECT_TRUE(cat.findColumn("Doc_Store", "Doc_id")->primaryKey);
    EXPECT_TRUE(cat.hasColumn("Doc_Store", "folder_ID"));
    EXPECT_FALSE(cat.hasColumn("Doc_Store", "Missing"));

    const auto idx = cat.indexes("Doc_Store");
    ASSERT_EQ(idx.size(), 2u);
    // The primary key index comes first, then Doc_Folder with its columns in declared order and
    // unique unset.
    EXPECT_TRUE(idx[0].primary);
    EXPECT_TRUE(equalsNoCase(idx[0].columns.at(0), "Doc_id"));
    EXPECT_FALSE(idx[1].unique);
    ASSERT_EQ(idx[1].columns.size(), 2u);
    EXPECT_TRUE(equalsNoCase(idx[1].columns[1], "Doc_Name"));

    // Table_List has no primary key, and its row key comes out as the column of its unique index,
    // Table_id.
    const auto key = cat.rowKey("table_list");
    ASSERT_EQ(key.size(), 1u);
    EXPECT_TRUE(equalsNoCase(key[0], "Table_id"));
    EXPECT_TRUE(cat.indexes("Table_List").at(0).unique);
}

QM_DB_TEST_SUITE(CatalogTest);

} // namespace
