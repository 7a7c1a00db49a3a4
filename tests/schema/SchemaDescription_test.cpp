#include "schema/SchemaDescription.h"

#include <gtest/gtest.h>

#include <set>

using schema::ColumnType;
using schema::SchemaDescription;

namespace {

const SchemaDescription& db()
{
    return SchemaDescription::current();
}

} // namespace

TEST(SchemaDescription, HasTheCountsOfTheCreationScript)
{
    EXPECT_EQ(db().version(), "1.0.54");
    EXPECT_EQ(db().tables().size(), 49u);
    EXPECT_EQ(db().namedIndexCount(), 26u);
    EXPECT_EQ(db().seedRowCount(), 23u);
}

TEST(SchemaDescription, NamesAreUniqueAndKeysAndIndexesNameRealColumns)
{
    std::set<std::string> tableNames, indexNames;
    for (const auto& t : db().tables()) {
        std::string lower;
        for (char c : t.name)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(tableNames.insert(lower).second) << t.name;

        std::set<std::string> cols;
        for (const auto& c : t.columns) {
            std::string lc;
            for (char ch : c.name)
                lc += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_TRUE(cols.insert(lc).second) << t.name << "." << c.name;
            EXPECT_EQ(c.type == ColumnType::Varchar, c.length > 0) << t.name << "." << c.name;
        }
        for (const auto& k : t.primaryKey)
            EXPECT_NE(t.findColumn(k), nullptr) << t.name << " key " << k;
        for (const auto& i : t.indexes) {
            // Index names share one namespace on PostgreSQL.
            std::string li;
            for (char ch : i.name)
                li += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_TRUE(indexNames.insert(li).second) << i.name;
            EXPECT_EQ(i.extra, i.name.rfind("qx_", 0) == 0) << i.name;
            for (const auto& c : i.columns)
                EXPECT_NE(t.findColumn(c), nullptr) << i.name << " column " << c;
        }
        for (const auto& row : t.seedRows)
            EXPECT_EQ(row.size(), t.seedColumns.size()) << t.name;
    }
}

TEST(SchemaDescription, LooksUpTablesAndColumnsWithoutRegardToCase)
{
    const auto* c = db().findColumn("SECUSERS", "user_NAME");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "User_name");
    EXPECT_EQ(c->type, ColumnType::Varchar);
    EXPECT_EQ(c->length, 50);
    EXPECT_TRUE(c->notNull);

    EXPECT_EQ(db().findTable("NoSuchTable"), nullptr);
    EXPECT_EQ(db().findColumn("secUsers", "NoSuchColumn"), nullptr);
    EXPECT_THROW(db().table("NoSuchTable"), std::out_of_range);
    EXPECT_THROW(db().column("Folders", "NoSuchColumn"), std::out_of_range);
    EXPECT_EQ(db().column("doc_assignent", "deadeline_date").name, "DeadeLine_Date");
}

TEST(SchemaDescription, KeepsTheSystemsSpellingsTypesAndDefaults)
{
    struct Case {
        const char* table;
        const char* column;
        ColumnType type;
        int length;
        const char* defaultSql; // nullptr: no default
    };
    const Case cases[] = {
        {"secUsers", "Features", ColumnType::Integer, 0, "4095"},
        {"secUsers", "Dept_ID", ColumnType::Money, 0, "0"},
        {"secUsers", "Expires", ColumnType::Tinyint, 0, "0"},
        {"Settings", "Setting_value", ColumnType::VarcharMax, 0, nullptr},
        {"Folders", "Folder_Code", ColumnType::VarcharMax, 0, nullptr},
        {"Doc_Store", "State", ColumnType::Varchar, 1024, "''"},
        {"Doc_Store", "Doc_Archived", ColumnType::Bit, 0, "0"},
        {"Doc_TreatmentStore", "Treatment_id_", ColumnType::Money, 0, "0"},
        {"Treatment_RelationShips", "Rel_id", ColumnType::Smallint, 0, "1"},
        {"CustomFields", "Duplicate", ColumnType::Tinyint, 0, "1"},
        {"ClassFields", "Allow_Inhirit", ColumnType::Bit, 0, "0"},
        {"Employees", "AllowLogin", ColumnType::Bit, 0, "1"},
        {"Table_List", "Mig_SQL_Query", ColumnType::Text, 0, nullptr},
        {"Table_List", "TableSchemab", ColumnType::VarBinaryMax, 0, nullptr},
        {"workflowStates", "sate_Period_Days", ColumnType::Smallint, 0, nullptr},
        {"Keywords", "Keyword", ColumnType::Varchar, 24, nullptr},
        {"secLog", "OP_Remarks", ColumnType::Varchar, 100, nullptr},
        {"SecFolderDoc", "Treatment_ID", ColumnType::Integer, 0, "0"},
        {"WorkflowProcessInstance", "instanceId", ColumnType::Money, 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.table) + "." + k.column);
        const auto& c = db().column(k.table, k.column);
        EXPECT_EQ(c.name, k.column); // exact letters
        EXPECT_EQ(c.type, k.type);
        EXPECT_EQ(c.length, k.length);
        if (k.defaultSql)
            EXPECT_EQ(c.defaultSql.value_or("<none>"), k.defaultSql);
        else
            EXPECT_FALSE(c.defaultSql.has_value());
    }
}

TEST(SchemaDescription, KeysAndNamedIndexesAsTheSystemDeclaresThem)
{
    const auto& folders = db().table("Folders");
    EXPECT_TRUE(folders.primaryKey.empty());
    ASSERT_NE(folders.findIndex("Folders_K0"), nullptr);
    EXPECT_TRUE(folders.findIndex("Folders_K0")->unique);
    EXPECT_FALSE(folders.findIndex("Folders_K2")->unique);

    EXPECT_TRUE(db().table("Table_List").primaryKey.empty());
    EXPECT_TRUE(db().table("Table_List").findIndex("Table_List_Ko")->unique);
    EXPECT_TRUE(db().table("Table_Reports").primaryKey.empty());

    EXPECT_EQ(db().table("Roles").primaryKeyName, "PK_Roles");
    EXPECT_EQ(db().table("WorkflowProcessInstance").primaryKeyName, "PK_WorkflowProcessInstance_1");
    EXPECT_EQ(db().table("Doc_TreatmentStore").primaryKey,
              (std::vector<std::string>{"Treatment_id", "Dept_id", "Emp_id", "Treat_type_Id"}));

    // Doc_Ver_K1 and Doc_Ver_K4 cover the same column; both are kept.
    const auto& ver = db().table("Doc_Ver");
    EXPECT_EQ(ver.findIndex("Doc_Ver_K1")->columns, ver.findIndex("Doc_Ver_K4")->columns);

    // Key columns take values even where the column is declared nullable.
    const auto& dept = db().table("department");
    EXPECT_FALSE(dept.findColumn("Dept_id")->notNull);
    EXPECT_TRUE(dept.requiresValue(*dept.findColumn("Dept_id")));
}

TEST(SchemaDescription, SeedsKeepTheirExactTexts)
{
    const auto& entity = db().table("Treat_Entity");
    ASSERT_EQ(entity.seedRows.size(), 4u);
    EXPECT_EQ(std::get<std::string>(entity.seedRows[0][1]), "وزارة الداخلية ");
    EXPECT_EQ(std::get<std::int64_t>(db().table("Treat_priority_level").seedRows[0][0]), 0);
    EXPECT_EQ(db().table("RelationShips_Type").seedRows.size(), 2u);
    EXPECT_EQ(db().table("Treat_type").seedRows.size(), 6u);
}
