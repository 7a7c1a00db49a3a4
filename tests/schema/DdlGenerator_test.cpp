#include "schema/DdlGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>

using schema::DdlGenerator;
using schema::Engine;
using schema::SchemaDescription;

namespace {

const SchemaDescription& db()
{
    return SchemaDescription::current();
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(DdlGenerator, ColumnDefinitionsPerEngine)
{
    struct Case {
        const char* table;
        const char* column;
        const char* sqlite;
        const char* postgres;
    };
    const Case cases[] = {
        {"secUsers", "User_id",
         "\"User_id\" INTEGER NOT NULL CHECK (\"User_id\" BETWEEN -2147483648 AND 2147483647)",
         "\"user_id\" integer NOT NULL"},
        {"secUsers", "User_name",
         "\"User_name\" VARCHAR(50) NOT NULL COLLATE NOCASE CHECK (length(\"User_name\") <= 50)",
         "\"user_name\" citext NOT NULL CHECK (char_length(\"user_name\") <= 50)"},
        {"secUsers", "Features",
         "\"Features\" INTEGER DEFAULT 4095 CHECK (\"Features\" BETWEEN -2147483648 AND "
         "2147483647)",
         "\"features\" integer DEFAULT 4095"},
        {"secUsers", "Expires",
         "\"Expires\" TINYINT DEFAULT 0 CHECK (\"Expires\" BETWEEN 0 AND 255)",
         "\"expires\" smallint DEFAULT 0 CHECK (\"expires\" BETWEEN 0 AND 255)"},
        {"secUsers", "Dept_ID",
         "\"Dept_ID\" NUMERIC DEFAULT 0 CHECK (\"Dept_ID\" BETWEEN -922337203685477.5808 AND "
         "922337203685477.5807)",
         "\"dept_id\" numeric(19,4) DEFAULT 0"},
        {"Doc_Store", "Doc_Archived",
         "\"Doc_Archived\" BIT DEFAULT 0 CHECK (\"Doc_Archived\" IN (0, 1))",
         "\"doc_archived\" smallint DEFAULT 0 CHECK (\"doc_archived\" IN (0, 1))"},
        {"Doc_Store", "State",
         "\"State\" VARCHAR(1024) DEFAULT '' COLLATE NOCASE CHECK (length(\"State\") <= 1024)",
         "\"state\" citext DEFAULT '' CHECK (char_length(\"state\") <= 1024)"},
        {"Folders", "Folder_Code", "\"Folder_Code\" TEXT COLLATE NOCASE", "\"folder_code\" citext"},
        {"Table_List", "TableSchemab", "\"TableSchemab\" BLOB", "\"tableschemab\" bytea"},
        // Declared nullable but part of the key: not null, as keys are on SQL Server.
        {"department", "Dept_id",
         "\"Dept_id\" NUMERIC NOT NULL DEFAULT 0 CHECK (\"Dept_id\" BETWEEN -922337203685477.5808 "
         "AND 922337203685477.5807)",
         "\"dept_id\" numeric(19,4) NOT NULL DEFAULT 0"},
        {"WorkflowProcessInstance", "IsDeterminingParametersChanged",
         "\"IsDeterminingParametersChanged\" BIT NOT NULL DEFAULT 0 CHECK "
         "(\"IsDeterminingParametersChanged\" IN (0, 1))",
         "\"isdeterminingparameterschanged\" smallint NOT NULL DEFAULT 0 CHECK "
         "(\"isdeterminingparameterschanged\" IN (0, 1))"},
    };
    const DdlGenerator lite(Engine::SQLite), pg(Engine::PostgreSQL);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.table) + "." + k.column);
        const auto& t = db().table(k.table);
        const auto& c = *t.findColumn(k.column);
        EXPECT_EQ(lite.columnDefinition(t, c), k.sqlite);
        EXPECT_EQ(pg.columnDefinition(t, c), k.postgres);
    }
}

TEST(DdlGenerator, TablesKeysAndIndexes)
{
    const DdlGenerator lite(Engine::SQLite), pg(Engine::PostgreSQL);
    const auto& roles = db().table("Roles");
    EXPECT_EQ(pg.createTable(roles),
              "CREATE TABLE \"roles\" (\n"
              "  \"role_id\" integer NOT NULL,\n"
              "  \"name\" citext NOT NULL CHECK (char_length(\"name\") <= 256),\n"
              "  CONSTRAINT \"pk_roles\" PRIMARY KEY (\"role_id\")\n"
              ")");
    EXPECT_TRUE(
        contains(lite.createTable(roles), "CONSTRAINT \"PK_Roles\" PRIMARY KEY (\"Role_Id\")"));

    const auto& folders = db().table("Folders");
    EXPECT_FALSE(contains(lite.createTable(folders), "PRIMARY KEY"));
    EXPECT_EQ(pg.createIndex(folders, *folders.findIndex("Folders_K1")),
              "CREATE UNIQUE INDEX \"folders_k1\" ON \"folders\" (\"parent_id\", \"folder_id\")");
    EXPECT_EQ(lite.createIndex(folders, *folders.findIndex("Folders_K2")),
              "CREATE INDEX \"Folders_K2\" ON \"Folders\" (\"Caption\")");
}

TEST(DdlGenerator, CreateStatementsFollowTheScriptOrder)
{
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const DdlGenerator gen(e);
        const auto statements = gen.createStatements(db());
        std::size_t tables = 0, named = 0, extra = 0, inserts = 0;
        for (const auto& s : statements) {
            tables += s.rfind("CREATE TABLE", 0) == 0;
            inserts += s.rfind("INSERT INTO", 0) == 0;
            if (s.find(" INDEX ") != std::string::npos)
                (contains(s, "qx_") ? extra : named)++;
        }
        EXPECT_EQ(tables, 49u);
        EXPECT_EQ(named, 26u);
        EXPECT_GT(extra, 0u);
        EXPECT_EQ(inserts, 23u);
        EXPECT_EQ(statements.size(), tables + named + extra + inserts);
        EXPECT_EQ(statements.front().rfind("CREATE TABLE " + gen.name("secUsers"), 0), 0u);
        // Seeds come after every table.
        auto firstInsert = std::find_if(statements.begin(), statements.end(),
                                        [](const auto& s) { return s.rfind("INSERT", 0) == 0; });
        EXPECT_TRUE(std::none_of(firstInsert, statements.end(),
                                 [](const auto& s) { return s.rfind("CREATE", 0) == 0; }));
    }
}

TEST(DdlGenerator, SeedLiteralsDoubleQuotes)
{
    EXPECT_EQ(DdlGenerator::literal(std::string("O'Neil")), "'O''Neil'");
    EXPECT_EQ(DdlGenerator::literal(std::int64_t{-7}), "-7");
    const DdlGenerator pg(Engine::PostgreSQL);
    EXPECT_EQ(pg.seedInserts(db().table("Treat_Source_type")).front(),
              "INSERT INTO \"treat_source_type\" (\"treat_source_type_id\", "
              "\"treat_source_type_name\") VALUES (0, 'داخلى')");
}

TEST(DdlGenerator, PreludeOnlyOnPostgres)
{
    EXPECT_TRUE(DdlGenerator(Engine::SQLite).prelude().empty());
    EXPECT_EQ(DdlGenerator(Engine::PostgreSQL).prelude(),
              std::vector<std::string>{"CREATE EXTENSION IF NOT EXISTS citext"});
}
