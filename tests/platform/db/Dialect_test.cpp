/*
 * Tests Dialect, which adapts SQL text and DDL to each database engine. The standalone tests check
 * how PostgreSQL translates bracketed names and ? placeholders, and how identifiers are validated
 * and quoted. The DialectTest cases run on a live connection. They check generated type names,
 * LIMIT, concatenation, digit-only and case-insensitive predicates, and column and index changes
 * against what the catalog reports. They also check database create, list, drop and vacuum.
 */
#include "platform/db/Catalog.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

TEST(Dialect, PostgresStripsBracketsOutsideLiteralsAndNumbersPlaceholders)
{
    const Dialect& pg = Dialect::forEngine(Engine::PostgreSQL);
    // Single-quoted literals, double-quoted names and -- comments are left alone, and outside them
    // ? becomes a numbered placeholder starting at $1. Brackets are stripped, but a bracketed name
    // containing a space becomes a double-quoted lower-case name, and arr[1] indexing survives.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"SELECT [Doc_id] FROM [Doc_Store] WHERE x = ?",
         "SELECT Doc_id FROM Doc_Store WHERE x = $1"},
        {"SELECT '[kept]', \"Quoted\" FROM t WHERE a = ? AND b = '?'",
         "SELECT '[kept]', \"Quoted\" FROM t WHERE a = $1 AND b = '?'"},
        {"SELECT [Odd Name] FROM t", "SELECT \"odd name\" FROM t"},
        {"SELECT arr[1] FROM t -- [x] ?", "SELECT arr[1] FROM t -- [x] ?"},
        {"SELECT [Folders].[Caption]", "SELECT Folders.Caption"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pg.translate(c.in), c.out) << c.in;
    // SQLite takes brackets and ? as written, so its translation returns the text unchanged.
    EXPECT_EQ(Dialect::forEngine(Engine::SQLite).translate("SELECT [a] WHERE b = ?"),
              "SELECT [a] WHERE b = ?");
}

TEST(Dialect, IdentifierChecksAndQuoting)
{
    // Letters beyond ASCII such as Arabic are accepted, but the test expects é, an empty string, a
    // leading digit, spaces, punctuation and a 64-character name to be refused.
    for (const char* ok : {"Doc_id", "_x", "Table1", "اسم_الحقل"})
        EXPECT_TRUE(Dialect::isSafeIdentifier(ok)) << ok;
    for (const char* bad : {"", "1abc", "a b", "a;drop", "a\"b", "x-y", "é"})
        EXPECT_FALSE(Dialect::isSafeIdentifier(bad)) << bad;
    EXPECT_FALSE(Dialect::isSafeIdentifier(std::string(64, 'a')));
    EXPECT_THROW(Dialect::checkIdentifier("a b"), UsageError);
    // PostgreSQL quoting strips brackets and lowercases, SQLite keeps the case, and quoteExact
    // doubles any embedded double quote.
    EXPECT_EQ(Dialect::forEngine(Engine::PostgreSQL).quoteIdentifier("[Doc_Store]"),
              "\"doc_store\"");
    EXPECT_EQ(Dialect::forEngine(Engine::SQLite).quoteIdentifier("Doc_Store"), "\"Doc_Store\"");
    EXPECT_EQ(quoteExact("a\"b"), "\"a\"\"b\"");
}

class DialectTest : public testenv::DbTest {
protected:
    const Dialect& d() { return conn().dialect(); }
};

TEST_P(DialectTest, TypeNamesCreateColumnsThatReadBackAsTheSameTypes)
{
    const std::pair<FieldType, int> types[] = {
        {FieldType::SmallInt, 0},  {FieldType::Integer, 0},  {FieldType::LargeInt, 0},
        {FieldType::Float, 0},     {FieldType::Currency, 0}, {FieldType::String, 40},
        {FieldType::FixedChar, 2}, {FieldType::Memo, 0},     {FieldType::Blob, 0},
    };
    std::string ddl = "CREATE TABLE Typed (";
    // Builds one column c0, c1, ... per type, then checks that the catalog reads each back with
    // the same type and size.
    for (std::size_t i = 0; i < std::size(types); ++i)
        ddl += (i ? ", c" : "c") + std::to_string(i) + " " +
               d().typeName(types[i].first, types[i].second);
    conn().execute(ddl + ")");
    const auto cols = Catalog(conn()).columns("Typed");
    ASSERT_EQ(cols.size(), std::size(types));
    for (std::size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(cols[i].type, types[i].first) << cols[i].declaredType;
        EXPECT_EQ(cols[i].size, types[i].second) << cols[i].declaredType;
    }
}

TEST_P(DialectTest, LimitConcatAndDigitsOnly)
{
    conn().execute("CREATE TABLE N (v VARCHAR(10))");
    conn().execute("INSERT INTO N VALUES ('12'), ('A1'), (''), ('007')");
    // limit must cope with a query that ends in a semicolon.
    EXPECT_EQ(conn().query(d().limit("SELECT v FROM N ORDER BY v;", 2)).rowCount(), 2u);
    EXPECT_EQ(
        conn()
            .scalar("SELECT " + d().concat({"'a'", "v", "'-'"}) + " FROM N WHERE v = ?", {"12"})
            .toString(),
        "a12-");
    // Of '12', 'A1', '' and '007', only '12' and '007' count, so the empty string does not pass as
    // all digits.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM N WHERE " + d().digitsOnly("v")).toInt(), 2);
    EXPECT_EQ(conn()
                  .scalar("SELECT v FROM N WHERE " + d().equalsIgnoringCase("v", "?"), {"a1"})
                  .toString(),
              "A1");
}

TEST_P(DialectTest, AlterRenameAndDropColumnsAndIndexes)
{
    conn().execute("CREATE TABLE Obj (AutoNo INTEGER PRIMARY KEY, Title VARCHAR(10), Old INTEGER)");
    conn().execute("INSERT INTO Obj VALUES (1, 'abc', 5)");
    conn().execute(d().addColumn("Obj", "Extra", d().typeName(FieldType::Currency)));
    conn().execute(d().renameColumn("Obj", "Old", "Renamed"));
    // Unlike the other helpers, alterColumnType runs against the connection itself rather than
    // returning a statement.
    d().alterColumnType(conn(), "Obj", "Title", d().typeName(FieldType::String, 80));
    conn().execute("CREATE UNIQUE INDEX Title_Ko ON Obj (Title)");
    conn().execute(d().dropIndex("Obj", "Title_Ko"));
    conn().execute(d().dropColumn("Obj", "Extra"));
    Catalog cat(conn());
    EXPECT_EQ(cat.findColumn("Obj", "Title")->size, 80);
    EXPECT_TRUE(cat.hasColumn("Obj", "Renamed"));
    EXPECT_FALSE(cat.hasColumn("Obj", "Old"));
    EXPECT_FALSE(cat.hasColumn("Obj", "Extra"));
    EXPECT_EQ(cat.indexes("Obj").size(), 1u); // the primary key only
    EXPECT_EQ(conn().scalar("SELECT Title FROM Obj").toString(), "abc");
    // Other connections see the changed column.
    auto other = connectAgain();
    EXPECT_EQ(Catalog(*other).findColumn("Obj", "Title")->size, 80);
    // Altering an unknown column fails with an Error.
    EXPECT_THROW(d().alterColumnType(conn(), "Obj", "Nope", "INTEGER"), Error);
}

TEST_P(DialectTest, CreateListDropDatabasesAndVacuum)
{
    // On PostgreSQL the name is made unique with uniqueName; on SQLite it is a file name.
    const std::string name = isPostgres() ? testenv::uniqueName("qmlist") : "listed.db";
    d().createDatabase(conn(), name);
    auto has = [&] {
        const auto list = d().listDatabases(conn());
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has());
    // Creating a database that already exists fails.
    EXPECT_THROW(d().createDatabase(conn(), name), Error);
    d().dropDatabase(conn(), name);
    EXPECT_FALSE(has());
    conn().execute("CREATE TABLE V (x INTEGER)");
    d().vacuum(conn());
    // Only on PostgreSQL is the database name checked as an identifier here.
    if (isPostgres())
        EXPECT_THROW(d().createDatabase(conn(), "bad name; drop"), UsageError);
}

QM_DB_TEST_SUITE(DialectTest);

} // namespace
