/*
 * Exercises Connection on each database engine: typed parameter binding and read-back, user text
 * kept out of the statement, bracket-quoted names, scalar results, classed errors, close and
 * reopen, failed opens, and reaching a second database. Each ConnectionTest case creates its
 * tables through the DbTest connection. ParameterTypingTest checks that a bound value takes its
 * type from where it is used, the way a literal would. A plain TEST checks that Postgres conninfo
 * strings are parsed into keys rather than pasted together.
 */
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

class ConnectionTest : public testenv::DbTest {
protected:
    void makeTable()
    {
        // Only the blob column's type differs by engine, BYTEA on Postgres and BLOB otherwise.
        conn().execute("CREATE TABLE Items (Item_id INTEGER PRIMARY KEY, Name VARCHAR(50), "
                       "Price NUMERIC(19,4), Ratio FLOAT, Flag SMALLINT, Data " +
                       std::string(isPostgres() ? "BYTEA" : "BLOB") + ")");
    }
};

TEST_P(ConnectionTest, BoundValuesRoundTripWithTheirTypes)
{
    makeTable();
    // The bytes include 0 and 0xff, so a blob cut at a zero byte or with altered high bytes would
    // fail to compare.
    const Blob bytes{0, 1, 2, 0xff, 'x'};
    EXPECT_EQ(
        conn().execute("INSERT INTO Items VALUES (?, ?, ?, ?, ?, ?)",
                       {1, "O'Brien; مرحبا", Currency::fromScaled(123457), 0.25, true, bytes}),
        1);
    const QueryResult r = conn().query("SELECT * FROM Items WHERE Item_id = ?", {1});
    ASSERT_EQ(r.rowCount(), 1u);
    // columnIndex matches column names regardless of letter case.
    EXPECT_EQ(r.value(0, r.columnIndex("ITEM_ID")), Variant(1));
    EXPECT_EQ(r.value(0, r.columnIndex("name")).toString(), "O'Brien; مرحبا");
    EXPECT_EQ(r.value(0, r.columnIndex("Price")), Variant(Currency::fromScaled(123457)));
    EXPECT_EQ(r.value(0, r.columnIndex("Ratio")), Variant(0.25));
    EXPECT_EQ(r.value(0, r.columnIndex("Flag")).toInt(), 1);
    EXPECT_EQ(r.value(0, r.columnIndex("Data")), Variant(bytes));

    // Result columns carry the declared type and size, with NUMERIC(19,4) reported as Currency.
    EXPECT_EQ(r.columns[r.columnIndex("Name")].type, FieldType::String);
    EXPECT_EQ(r.columns[r.columnIndex("Name")].size, 50);
    EXPECT_EQ(r.columns[r.columnIndex("Price")].type, FieldType::Currency);
    EXPECT_EQ(r.columns[r.columnIndex("Flag")].type, FieldType::SmallInt);
    EXPECT_EQ(r.columns[r.columnIndex("Data")].type, FieldType::Blob);
}

TEST_P(ConnectionTest, UserTextIsNeverSpliced)
{
    makeTable();
    // This text closes a literal and appends a statement; bound as a parameter, it is stored and
    // matched as plain text.
    const std::string hostile = "x'); DROP TABLE Items; --";
    conn().execute("INSERT INTO Items (Item_id, Name) VALUES (?, ?)", {1, hostile});
    EXPECT_EQ(conn().scalar("SELECT Name FROM Items WHERE Name = ?", {hostile}).toString(),
              hostile);
    // A "?" inside a literal is text, not a placeholder.
    EXPECT_EQ(
        conn().scalar("SELECT COUNT(*) FROM Items WHERE Name <> '?' AND Item_id = ?", {1}).toInt(),
        1);
}

TEST_P(ConnectionTest, BracketNamesAndMixedCaseWorkOnBothEngines)
{
    conn().execute("CREATE TABLE [Doc_Store] ([Doc_id] INTEGER, [Doc_Name] VARCHAR(20))");
    conn().execute("INSERT INTO [Doc_Store] ([Doc_id], [Doc_Name]) VALUES (?, ?)", {7, "a[1]"});
    // Square-bracketed names and differently cased names resolve to the same table and columns,
    // while brackets inside a quoted literal stay text.
    const QueryResult r = conn().query("SELECT [Doc_Store].[Doc_Name] FROM doc_store WHERE "
                                       "DOC_ID = 7 AND [Doc_Name] = 'a[1]'");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, 0).toString(), "a[1]");
}

TEST_P(ConnectionTest, ScalarOfNoRowIsEmptyAndAggregatesKeepNumbers)
{
    makeTable();
    // A query with no rows gives an empty Variant, which is distinct from the null that MAX over
    // no rows returns.
    EXPECT_TRUE(conn().scalar("SELECT Name FROM Items").isEmpty());
    EXPECT_TRUE(conn().scalar("SELECT MAX(Item_id) FROM Items").isNull());
    conn().execute("INSERT INTO Items (Item_id, Price) VALUES (1, 2.5), (2, 3)");
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Items").toInt(), 2);
    // The sum of 2.5 and 3 comes back as Currency and prints as 5.5, without the trailing zeros of
    // the column's scale.
    EXPECT_EQ(conn().scalar("SELECT SUM(Price) FROM Items").toCurrency().toString(), "5.5");
}

TEST_P(ConnectionTest, ErrorsAreClassedAndKeepTheSql)
{
    makeTable();
    conn().execute("INSERT INTO Items (Item_id) VALUES (1)");
    try {
        // A duplicate key is caught as UniqueViolation, which carries the statement and a
        // non-empty engine code.
        conn().execute("INSERT INTO Items (Item_id) VALUES (1)");
        FAIL() << "duplicate accepted";
    } catch (const UniqueViolation& e) {
        EXPECT_EQ(e.sql(), "INSERT INTO Items (Item_id) VALUES (1)");
        EXPECT_FALSE(e.code().empty());
        // what() holds a short message without the SQL, which is available separately through
        // sql().
        EXPECT_EQ(std::string(e.what()).find("INSERT"), std::string::npos); // short message
    }
    // After the exception is caught, the connection still reports the last error and its
    // statement.
    EXPECT_FALSE(conn().lastError().empty());
    EXPECT_EQ(conn().lastErrorSql(), "INSERT INTO Items (Item_id) VALUES (1)");

    EXPECT_THROW(conn().query("SELECT nothing FROM nowhere"), SqlError);
    EXPECT_EQ(conn().lastErrorSql(), "SELECT nothing FROM nowhere");
    // The number of values must match the placeholders exactly; too few or too many is a
    // UsageError.
    EXPECT_THROW(conn().execute("SELECT ?", {}), UsageError);     // missing value
    EXPECT_THROW(conn().execute("SELECT ?", {1, 2}), UsageError); // one too many
    EXPECT_THROW(conn().execute("SELECT 1; SELECT 2"), Error);    // one at a time
    // The connection stays usable after errors.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Items").toInt(), 1);
}

TEST_P(ConnectionTest, ClosedConnectionRefusesWorkAndReopens)
{
    // After close, work is refused with UsageError, and open on the same object makes it usable
    // again.
    conn().close();
    EXPECT_FALSE(conn().isOpen());
    EXPECT_THROW(conn().query("SELECT 1"), UsageError);
    conn().open();
    EXPECT_EQ(conn().scalar("SELECT 1").toInt(), 1);
}

TEST_P(ConnectionTest, UnreachableDatabaseIsAConnectionError)
{
    // withDatabase changes only the target, so the open fails on an unknown Postgres database or
    // on a SQLite path in a folder that does not exist.
    ConnectionParams p = database().params().withDatabase(isPostgres() ? "no_such_database_qm"
                                                                       : "/nonexistent-dir/x/y.db");
    Connection c(p);
    EXPECT_THROW(c.open(), ConnectionError);
    // A failed open leaves the connection closed, with the reason in lastError.
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(c.lastError().empty());
}

TEST_P(ConnectionTest, NotADatabaseFileIsRefused)
{
    // This case applies to SQLite only, since it needs a file beside the test database.
    if (isPostgres())
        return;
    const auto path = database().params().file.parent_path() / "junk.db";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("this is not a database file, just some text long enough to matter", f);
        std::fclose(f);
    }
    Connection c(ConnectionParams::sqlite(path));
    EXPECT_THROW(c.open(), ConnectionError);
}

TEST_P(ConnectionTest, OpenOtherReachesASecondDatabase)
{
    // Postgres gets a generated unique name, SQLite a plain file name.
    std::string name = isPostgres() ? testenv::uniqueName("QmOther") : "Other.db";
    conn().dialect().createDatabase(conn(), name);
    {
        // openOther returns a separate connection; it is released at the closing brace, before the
        // database is dropped.
        auto other = conn().openOther(name);
        other->execute("CREATE TABLE OnlyThere (x INTEGER)");
        EXPECT_TRUE(Catalog(*other).hasTable("OnlyThere"));
    }
    EXPECT_FALSE(Catalog(conn()).hasTable("OnlyThere"));
    conn().dialect().dropDatabase(conn(), name);
    if (!isPostgres()) {
        // On SQLite, names that climb out of the database folder with .. are refused by both
        // openOther and createDatabase.
        EXPECT_THROW(conn().openOther("../escape.db"), UsageError);
        EXPECT_THROW(conn().dialect().createDatabase(conn(), "sub/../../escape.db"), UsageError);
    }
}

TEST_P(ConnectionTest, SchemaChangesAreSeenByARepeatedStatement)
{
    conn().execute("CREATE TABLE S (a INTEGER)");
    conn().execute("INSERT INTO S VALUES (1)");
    EXPECT_EQ(conn().query("SELECT * FROM S").columns.size(), 1u);
    // A second connection replaces the table; the repeated SELECT must report the new column and
    // its size, not the shape it saw before.
    auto other = connectAgain();
    other->execute("DROP TABLE S");
    other->execute("CREATE TABLE S (a INTEGER, b VARCHAR(5))");
    other->execute("INSERT INTO S VALUES (2, 'x')");
    const QueryResult r = conn().query("SELECT * FROM S");
    ASSERT_EQ(r.columns.size(), 2u);
    EXPECT_EQ(r.value(0, 1).toString(), "x");
    EXPECT_EQ(r.columns[1].size, 5);
}

TEST(ConnectionParams, ConninfoIsParsedByLibpqNotSpliced)
{
    const auto p =
        ConnectionParams::postgresFromConninfo("host=127.0.0.1 port=5999 dbname='odd name' user=u");
    // The quoted value containing a space comes back unquoted, and withDatabase accepts a name
    // with a space.
    EXPECT_EQ(p.get("dbname"), "odd name");
    EXPECT_EQ(p.get("port"), "5999");
    EXPECT_EQ(p.withDatabase("x y").get("dbname"), "x y");
    // An unterminated quote is a UsageError.
    EXPECT_THROW(ConnectionParams::postgresFromConninfo("host='unterminated"), UsageError);
}

QM_DB_TEST_SUITE(ConnectionTest);

} // namespace

namespace {

class ParameterTypingTest : public testenv::DbTest {};

TEST_P(ParameterTypingTest, ValuesTakeTheirTypeFromTheContextAsLiteralsWould)
{
    conn().execute("CREATE TABLE P (n INTEGER, t VARCHAR(10), m NUMERIC(19,4), b SMALLINT)");
    // Strings go into numeric columns and numbers into text, converted as the equivalent literals
    // would be: n holds 5 and t holds the text 12.
    conn().execute("INSERT INTO P VALUES (?, ?, ?, ?)", {"5", 12, "2.5", true});
    EXPECT_EQ(conn().scalar("SELECT n FROM P WHERE t = ?", {12}).toInt(), 5);
    EXPECT_EQ(conn().scalar("SELECT t FROM P WHERE n = ?", {"5"}).toString(), "12");
    EXPECT_EQ(
        conn().scalar("SELECT m FROM P WHERE m = ?", {Currency::fromScaled(25000)}).toCurrency(),
        Currency::fromScaled(25000));
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM P WHERE b = ?", {true}).toInt(), 1);
    // With n = 5 and a bound 2 the sum is 7, so the parameter is treated as a number from its
    // context.
    EXPECT_EQ(conn().scalar("SELECT n + ? FROM P", {2}).toInt(), 7);
    // No row has n above 100, so MAX is null and COALESCE falls back to the bound 0.
    EXPECT_EQ(conn().scalar("SELECT COALESCE(MAX(n), ?) FROM P WHERE n > ?", {0, 100}).toInt(), 0);
    EXPECT_EQ(conn().scalar("SELECT ?", {"free text"}).toString(), "free text");
    const double precise = 0.1 + 0.2; // needs 17 digits
    conn().execute("CREATE TABLE F (x FLOAT)");
    conn().execute("INSERT INTO F VALUES (?)", {precise});
    // The stored value must come back exactly equal, so no digits may be lost on the way in or
    // out.
    EXPECT_EQ(conn().scalar("SELECT x FROM F").toDouble(), precise);
    // Comparing with a bound null matches no row, so the scalar result is empty.
    EXPECT_TRUE(conn().scalar("SELECT t FROM P WHERE t = ?", {Variant::null()}).isEmpty());
}

QM_DB_TEST_SUITE(ParameterTypingTest);

} // namespace
