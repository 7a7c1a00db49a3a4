/*
 * Checks splitSqlScript, which cuts an SQL script into single statements at semicolons that lie
 * outside string literals, quoted or bracketed names, comments, dollar-quoted bodies and trigger
 * bodies, trimming each piece and dropping pieces that are empty or hold only a comment. A table
 * of scripts with their expected pieces covers the cutting rules. A fixture test then runs the
 * pieces of a generated table script one by one on each configured database and reads back the row
 * and index they made.
 */
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/ScriptSplitter.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

using platform::db::splitSqlScript;
using Pieces = std::vector<std::string>;

namespace {

// One script with the exact pieces splitSqlScript must return; name labels a failing case through
// SCOPED_TRACE.
struct Case {
    const char* name;
    const char* script;
    Pieces pieces;
};

TEST(ScriptSplitter, CutsOnlyAtStatementBoundaries)
{
    const Case cases[] = {
        {"empty", "", {}},
        {"only blanks and semicolons", "  ; ;\n\t;; ", {}},
        {"two statements",
         "CREATE TABLE a (x int); INSERT INTO a VALUES (1)",
         {"CREATE TABLE a (x int)", "INSERT INTO a VALUES (1)"}},
        {"empty piece between", "SELECT 1;;SELECT 2;", {"SELECT 1", "SELECT 2"}},
        {"semicolon in literal",
         "INSERT INTO t VALUES ('a;b'); SELECT 2",
         {"INSERT INTO t VALUES ('a;b')", "SELECT 2"}},
        {"doubled quote in literal",
         "SELECT 'it''s; fine'; SELECT 3",
         {"SELECT 'it''s; fine'", "SELECT 3"}},
        {"quoted name", "SELECT \"a;b\" FROM t; SELECT 1", {"SELECT \"a;b\" FROM t", "SELECT 1"}},
        {"bracket name", "SELECT [a;b] FROM t; SELECT 1", {"SELECT [a;b] FROM t", "SELECT 1"}},
        {"line comment",
         "SELECT 1 -- no; cut here\n; SELECT 2",
         {"SELECT 1 -- no; cut here", "SELECT 2"}},
        {"block comment", "SELECT /* a; b */ 1; SELECT 2", {"SELECT /* a; b */ 1", "SELECT 2"}},
        {"comment-only piece", "SELECT 1; -- trailing note\n", {"SELECT 1"}},
        {"dollar quoted body",
         "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; SELECT f()",
         {"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql", "SELECT f()"}},
        {"escape string", "SELECT E'a\\';b'; SELECT 2", {"SELECT E'a\\';b'", "SELECT 2"}},
        {"trigger body",
         "CREATE TRIGGER tr AFTER INSERT ON a BEGIN UPDATE b SET n = CASE WHEN 1 THEN 2 END; "
         "DELETE FROM c; END; SELECT 1",
         {"CREATE TRIGGER tr AFTER INSERT ON a BEGIN UPDATE b SET n = CASE WHEN 1 THEN 2 END; "
          "DELETE FROM c; END",
          "SELECT 1"}},
        {"unterminated literal runs to the end",
         "SELECT 'abc; SELECT 2",
         {"SELECT 'abc; SELECT 2"}},
        {"arabic text",
         "INSERT INTO t VALUES ('مرحبا; عالم');SELECT 1",
         {"INSERT INTO t VALUES ('مرحبا; عالم')", "SELECT 1"}},
    };
    // Vector equality checks the count, the order and the exact text of the pieces, so a leftover
    // blank or semicolon fails the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitSqlScript(c.script), c.pieces);
    }
}

} // namespace


namespace {

class ScriptRunTest : public testenv::DbTest {};

TEST_P(ScriptRunTest, AGeneratedTableScriptRunsStatementByStatement)
{
    const std::string script = "Create table  [Obj_Books](\n"
                               "  [AutoNo] integer not null, -- numbered; by the program\n"
                               "  [Title] varchar(50), [Note] varchar(20) default 'a;b');\n"
                               "Create Unique Index AutoNo_Ko\tOn [Obj_Books]([AutoNo]);\n"
                               "/* rows; none yet */ ;\n"
                               "Insert into [Obj_Books] ([AutoNo], [Title]) values (1, 'x;y');";
    // The standalone comment piece between the index and the insert holds no statement and is
    // dropped, which leaves three pieces: the table, the index and the insert.
    const auto pieces = platform::db::splitSqlScript(script);
    ASSERT_EQ(pieces.size(), 3u);
    for (const auto& piece : pieces)
        conn().execute(piece);
    // Title is 'x;y' and Note takes its default 'a;b', so the concatenation shows that both
    // semicolons stayed inside their literals.
    EXPECT_EQ(conn().scalar("SELECT [Title] || [Note] FROM [Obj_Books]").toString(), "x;ya;b");
    // The table is looked up in lower case, and the index made from the second piece must be
    // reported unique.
    EXPECT_TRUE(platform::db::Catalog(conn()).indexes("obj_books").at(0).unique);
}

QM_DB_TEST_SUITE(ScriptRunTest);

} // namespace
