#include "schema/SchemaInstaller.h"

#include "platform/db/Catalog.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"
#include "support/DbFixture.h"
#include "support/QueryColumns.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace db = platform::db;
using schema::ColumnType;
using schema::SchemaDescription;
using schema::SchemaInstaller;

namespace {

const SchemaDescription& desc()
{
    return SchemaDescription::current();
}

schema::InitialData initialData()
{
    return {"Administrators المديرين", "Admin", "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA",
            "/srv/quarrimel/files/BackUp/"};
}

std::string repeat(const std::string& piece, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += piece;
    return s;
}

// What the catalogue should report for a column of each declared type.
db::FieldType expectedFieldType(const schema::Column& c, bool postgres)
{
    switch (c.type) {
    case ColumnType::Integer:
        return db::FieldType::Integer;
    case ColumnType::Smallint:
    case ColumnType::Tinyint:
    case ColumnType::Bit:
        return db::FieldType::SmallInt;
    case ColumnType::Money:
        return db::FieldType::Currency;
    case ColumnType::Varchar:
        return db::FieldType::String;
    // citext does not tell long text from short.
    case ColumnType::VarcharMax:
    case ColumnType::Text:
        return postgres ? db::FieldType::String : db::FieldType::Memo;
    case ColumnType::VarBinaryMax:
        return db::FieldType::Blob;
    }
    return db::FieldType::Unknown;
}

class SchemaInstallerTest : public testenv::DbTest {
protected:
    void createWithData() { SchemaInstaller::createWithInitialData(conn(), initialData()); }

    std::int64_t count(const std::string& sql, const db::Params& params = {})
    {
        return conn().scalar(sql, params).toInt64();
    }

    // The statement must be refused by a constraint other than a unique one.
    void expectRefused(const std::string& sql, const db::Params& params)
    {
        try {
            conn().execute(sql, params);
            ADD_FAILURE() << "accepted: " << sql;
        } catch (const db::UniqueViolation& e) {
            ADD_FAILURE() << "unique violation instead of a check: " << e.what();
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::Sql) << e.what();
        }
    }
};

} // namespace

TEST_P(SchemaInstallerTest, CreatesExactlyTheTablesColumnsKeysAndIndexes)
{
    SchemaInstaller::create(conn());
    const db::Catalog catalog(conn());
    ASSERT_EQ(catalog.tables().size(), 49u);

    for (const schema::Table& t : desc().tables()) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(catalog.hasTable(t.name));
        const auto columns = catalog.columns(t.name);
        ASSERT_EQ(columns.size(), t.columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const schema::Column& c = t.columns[i];
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(schema::sameName(columns[i].name, c.name)) << columns[i].name;
            EXPECT_EQ(columns[i].type, expectedFieldType(c, isPostgres()));
            EXPECT_EQ(columns[i].nullable, !t.requiresValue(c));
            EXPECT_EQ(columns[i].primaryKey, t.inPrimaryKey(c.name));
        }

        const auto indexes = catalog.indexes(t.name);
        for (const schema::Index& want : t.indexes) {
            SCOPED_TRACE(want.name);
            auto got = std::find_if(indexes.begin(), indexes.end(), [&](const db::IndexDef& d) {
                return schema::sameName(d.name, want.name);
            });
            ASSERT_NE(got, indexes.end());
            EXPECT_EQ(got->unique, want.unique);
            ASSERT_EQ(got->columns.size(), want.columns.size());
            for (std::size_t i = 0; i < want.columns.size(); ++i)
                EXPECT_TRUE(schema::sameName(got->columns[i], want.columns[i]));
        }
        // No index beyond the primary key and the described ones.
        const auto secondary = std::count_if(indexes.begin(), indexes.end(),
                                             [](const db::IndexDef& d) { return !d.primary; });
        EXPECT_EQ(static_cast<std::size_t>(secondary), t.indexes.size());
    }
}

TEST_P(SchemaInstallerTest, NewDatabaseHoldsTheSeedsAndInitialRowsOnly)
{
    createWithData();

    for (const schema::Table& t : desc().tables()) {
        SCOPED_TRACE(t.name);
        std::size_t expected = t.seedRows.size();
        if (t.name == "secUsers")
            expected = 2;
        if (t.name == "Settings")
            expected = 5;
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + t.name), static_cast<std::int64_t>(expected));
        for (const auto& row : t.seedRows) {
            const auto id = std::get<std::int64_t>(row[0]);
            const auto& text = std::get<std::string>(row[1]);
            // Exact text, trailing blank of the first Treat_Entity row included.
            EXPECT_EQ(conn()
                          .scalar("SELECT " + t.seedColumns[1] + " FROM " + t.name + " WHERE " +
                                      t.seedColumns[0] + " = ?",
                                  {id})
                          .toString(),
                      text);
        }
    }

    const auto users = conn().query("SELECT User_id, Parent_id, User_name, User_pass, Features, "
                                    "Folder_perm, Doc_perm, Treat_perm, Expires, Dept_ID "
                                    "FROM secUsers ORDER BY User_id");
    ASSERT_EQ(users.rowCount(), 2u);
    using testenv::col;
    EXPECT_EQ(col(users, 0, "Parent_id").toInt(), 0); // a group
    EXPECT_EQ(col(users, 0, "User_name").toString(), "Administrators المديرين");
    EXPECT_TRUE(col(users, 0, "User_pass").isNullOrEmpty());
    EXPECT_EQ(col(users, 1, "Parent_id").toInt(), 1); // the administrator belongs to group 1
    EXPECT_EQ(col(users, 1, "User_name").toString(), "Admin");
    EXPECT_EQ(col(users, 1, "User_pass").toString(), initialData().adminPassword);
    for (const char* rights : {"Features", "Folder_perm", "Doc_perm", "Treat_perm"})
        EXPECT_EQ(col(users, 1, rights).toInt(), 4095) << rights; // Treat_perm by its default
    EXPECT_EQ(col(users, 1, "Expires").toInt(), 0);
    EXPECT_EQ(col(users, 1, "Dept_ID").toCurrency(), db::Currency::fromInt(0));

    const auto settings =
        conn().query("SELECT Setting_id, Setting_name, Setting_value, Dept_ID, User_ID FROM "
                     "Settings ORDER BY Setting_id");
    const std::vector<std::pair<int, std::pair<std::string, std::string>>> want = {
        {1, {"Version", "1.0.54"}},
        {3, {"DoBackup", "False"}},
        {4, {"BackupPath", initialData().backupPath}},
        {5, {"BackupLastDate", "0"}},
        {6, {"BackupCount", "1"}}};
    ASSERT_EQ(settings.rowCount(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(settings.value(i, 0).toInt(), want[i].first);
        EXPECT_EQ(settings.value(i, 1).toString(), want[i].second.first);
        EXPECT_EQ(settings.value(i, 2).toString(), want[i].second.second);
        EXPECT_EQ(settings.value(i, 3).toInt(), 0);
        EXPECT_EQ(settings.value(i, 4).toInt(), 0);
    }
}

TEST_P(SchemaInstallerTest, InitialNamesWithQuotesAreStoredUnchanged)
{
    auto data = initialData();
    data.adminGroupName = "O'Brien's group";
    data.adminUserName = "x'); DROP TABLE secUsers; --";
    SchemaInstaller::createWithInitialData(conn(), data);
    EXPECT_EQ(conn().scalar("SELECT User_name FROM secUsers WHERE User_id = 1").toString(),
              data.adminGroupName);
    EXPECT_EQ(conn().scalar("SELECT User_name FROM secUsers WHERE User_id = 2").toString(),
              data.adminUserName);
}

TEST_P(SchemaInstallerTest, OverlongInitialTextsAreRefusedBeforeAnythingIsWritten)
{
    auto longName = initialData();
    longName.adminUserName = repeat("م", 51);
    EXPECT_THROW(SchemaInstaller::createWithInitialData(conn(), longName), std::invalid_argument);
    EXPECT_TRUE(db::Catalog(conn()).tables().empty());

    // Setting values have no length limit, so a long backup path is kept whole.
    auto fits = initialData();
    fits.adminUserName = repeat("م", 50);
    fits.backupPath = "/" + repeat("d", 120) + "/BackUp/";
    SchemaInstaller::createWithInitialData(conn(), fits);
    EXPECT_EQ(count("SELECT COUNT(*) FROM secUsers WHERE User_name = ?", {fits.adminUserName}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Settings WHERE Setting_value = ?", {fits.backupPath}), 1);
}

TEST_P(SchemaInstallerTest, UniqueNamesAndKeysRefuseDuplicatesWhateverTheCase)
{
    createWithData();
    struct Case {
        const char* first;
        const char* duplicate;
    };
    const Case cases[] = {
        // secUsers_K1 on User_name
        {"INSERT INTO secUsers (User_id, User_name) VALUES (10, 'Clerk')",
         "INSERT INTO secUsers (User_id, User_name) VALUES (11, 'CLERK')"},
        // Folders_K0 on Folder_id (no primary key)
        {"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (1, 0, 'Root')",
         "INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (1, 5, 'Other')"},
        // Table_List_Ko and Table_Reports_Ko
        {"INSERT INTO Table_List (Table_id, Table_Name) VALUES (1, 'Items')",
         "INSERT INTO Table_List (Table_id, Table_Name) VALUES (1, 'Others')"},
        {"INSERT INTO Table_Reports (Table_id, Rep_ID) VALUES (1, 1)",
         "INSERT INTO Table_Reports (Table_id, Rep_ID) VALUES (1, 1)"},
        // Text keys compare without case: a keyword, a file extension, a screen right.
        {"INSERT INTO Keywords (Keyword, Doc_id) VALUES ('Invoice', 7)",
         "INSERT INTO Keywords (Keyword, Doc_id) VALUES ('INVOICE', 7)"},
        {"INSERT INTO File_Type (Type_id, File_ext) VALUES (1, 'pdf')",
         "INSERT INTO File_Type (Type_id, File_ext) VALUES (1, 'PDF')"},
        {"INSERT INTO RelationShips_Type (Rel_id, Rel_Name) VALUES (3, 'Reply')",
         "INSERT INTO RelationShips_Type (Rel_id, Rel_Name) VALUES (3, 'reply')"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.duplicate);
        conn().execute(k.first);
        EXPECT_THROW(conn().execute(k.duplicate), db::UniqueViolation);
    }
    // The seeded administrator is taken in any case.
    EXPECT_THROW(conn().execute("INSERT INTO secUsers (User_id, User_name) VALUES (12, 'ADMIN')"),
                 db::UniqueViolation);
}

TEST_P(SchemaInstallerTest, TextComparesWithoutRegardToCase)
{
    createWithData();
    conn().execute("INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES "
                   "(20, 'MailHost', 'smtp.example.test')");
    // Bound parameter, literal, LIKE and ORDER BY.
    EXPECT_EQ(count("SELECT COUNT(*) FROM secUsers WHERE User_name = ?", {"admin"}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Settings WHERE Setting_name = 'DOBACKUP'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Settings WHERE Setting_name LIKE ?", {"mail%"}), 1);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM Settings WHERE Setting_name IN ('VERSION', 'backuppath')"), 2);
    conn().execute("INSERT INTO Classes (Class_id, Class_name) VALUES (1, 'beta'), (2, 'Alpha'), "
                   "(3, 'GAMMA')");
    const auto r = conn().query("SELECT Class_name FROM Classes ORDER BY Class_name");
    ASSERT_EQ(r.rowCount(), 3u);
    EXPECT_EQ(r.value(0, 0).toString(), "Alpha");
    EXPECT_EQ(r.value(1, 0).toString(), "beta");
    EXPECT_EQ(r.value(2, 0).toString(), "GAMMA");
}

TEST_P(SchemaInstallerTest, DeclaredLengthsAreEnforcedInCharacters)
{
    SchemaInstaller::create(conn());
    struct Case {
        const char* table;
        const char* column;
        const char* insert; // one "?" for the text
    };
    const Case cases[] = {
        {"Keywords", "Keyword", "INSERT INTO Keywords (Keyword, Doc_id) VALUES (?, ?)"},
        {"secLog", "OP_Remarks",
         "INSERT INTO secLog (Log_date, Log_time, User_id, OP_Remarks) VALUES (20260101, ?, 1, ?)"},
        {"secUsers", "User_name", "INSERT INTO secUsers (User_id, User_name) VALUES (?, ?)"},
        {"Doc_Store", "Doc_name",
         "INSERT INTO Doc_Store (Folder_id, Doc_id, Doc_name) VALUES (1, ?, ?)"},
    };
    int key = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.table) + "." + k.column);
        const int n = desc().column(k.table, k.column).length;
        // Arabic letters take two bytes each: the limit counts characters.
        const std::string fits = repeat("ب", n);
        const std::string tooLong = repeat("ب", n) + "x";
        auto bind = [&](const std::string& text) -> db::Params {
            const std::string sql = k.insert;
            // Key column first where the statement has one, then the text.
            if (std::count(sql.begin(), sql.end(), '?') == 2) {
                if (std::string(k.table) == "Keywords" || std::string(k.table) == "Settings")
                    return {text, key++};
                return {key++, text};
            }
            return {text};
        };
        EXPECT_NO_THROW(conn().execute(k.insert, bind(fits)));
        expectRefused(k.insert, bind(tooLong));
    }
}

TEST_P(SchemaInstallerTest, FlagRangesAreEnforced)
{
    SchemaInstaller::create(conn());
    conn().execute("INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_Archived, Locked) VALUES (1, 1, "
                   "1, 255)");
    expectRefused("INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_Archived) VALUES (?, 1, ?)",
                  {2, 2});
    expectRefused("INSERT INTO Doc_Store (Doc_id, Folder_id, Locked) VALUES (?, 1, ?)", {3, 256});
    expectRefused("INSERT INTO Doc_Store (Doc_id, Folder_id, Locked) VALUES (?, 1, ?)", {4, -1});
    expectRefused("INSERT INTO secUsersList (User_id, Sec_ID, Sec_name) VALUES (1, ?, 'x')",
                  {40000});
    // Booleans bound from C++ arrive as 0 and 1.
    conn().execute("INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_Archived) VALUES (?, 1, ?)",
                   {5, true});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Doc_Store WHERE Doc_Archived = 1"), 2);
}

TEST_P(SchemaInstallerTest, MoneyColumnsRoundTripAsCurrency)
{
    SchemaInstaller::create(conn());
    const db::Currency values[] = {
        db::Currency::fromInt(0),
        db::Currency::fromInt(1),
        db::Currency::fromInt(900000000000), // a large correspondence id
        *db::Currency::parse("12345.6789"),
        *db::Currency::parse("-0.0001"),
    };
    int type = 0;
    for (const db::Currency& v : values) {
        SCOPED_TRACE(v.toString());
        conn().execute("INSERT INTO Doc_TreatmentStore (Treatment_id, Dept_id, Emp_id, "
                       "Treat_type_Id) VALUES (?, ?, 0, ?)",
                       {v, v, ++type});
        const auto r = conn().query(
            "SELECT Treatment_id, Dept_id FROM Doc_TreatmentStore WHERE Treat_type_Id = ?", {type});
        ASSERT_EQ(r.rowCount(), 1u);
        EXPECT_EQ(r.columns[0].type, db::FieldType::Currency);
        EXPECT_EQ(r.value(0, 0).kind(), db::VariantKind::Currency);
        EXPECT_EQ(r.value(0, 0).asCurrency(), v);
        EXPECT_EQ(r.value(0, 1).toCurrency(), v);
        // Found again by the same value.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Doc_TreatmentStore WHERE Treatment_id = ?", {v}), 1);
    }
}

TEST_P(SchemaInstallerTest, TellsItsOwnDatabaseFromEmptyAndForeignOnes)
{
    // Empty.
    EXPECT_FALSE(SchemaInstaller::isSystemDatabase(conn()));
    EXPECT_EQ(SchemaInstaller::missingTables(conn()).size(), 49u);

    // Foreign, even with a table of a shared name.
    conn().execute("CREATE TABLE customers (id integer PRIMARY KEY, name varchar(50))");
    conn().execute("CREATE TABLE Settings (k integer)");
    EXPECT_FALSE(SchemaInstaller::isSystemDatabase(conn()));
    EXPECT_EQ(SchemaInstaller::missingTables(conn()).size(), 48u);
}

TEST_P(SchemaInstallerTest, RecognisesCurrentAndOlderDatabases)
{
    SchemaInstaller::create(conn());
    EXPECT_TRUE(SchemaInstaller::isSystemDatabase(conn()));
    EXPECT_TRUE(SchemaInstaller::missingTables(conn()).empty());

    // An older database lacks tables the upgrade chain creates later; still one of ours.
    conn().execute("DROP TABLE Groups");
    conn().execute("DROP TABLE Treatment_RelationShips");
    EXPECT_TRUE(SchemaInstaller::isSystemDatabase(conn()));
    EXPECT_EQ(SchemaInstaller::missingTables(conn()),
              (std::vector<std::string>{"Treatment_RelationShips", "Groups"}));
}

TEST_P(SchemaInstallerTest, FailedCreationLeavesNothingBehind)
{
    // A table in the way of the last table of the script.
    conn().execute("CREATE TABLE Groups (x integer)");
    EXPECT_THROW(SchemaInstaller::createWithInitialData(conn(), initialData()), db::Error);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(db::Catalog(conn()).tables().size(), 1u);
}

TEST_P(SchemaInstallerTest, JoinsTheCallersTransaction)
{
    {
        db::Transaction tx(conn(), db::TransactionMode::Immediate);
        SchemaInstaller::createWithInitialData(conn(), initialData());
        EXPECT_TRUE(conn().inTransaction());
        tx.rollback();
    }
    EXPECT_TRUE(db::Catalog(conn()).tables().empty());
    SchemaInstaller::createWithInitialData(conn(), initialData());
    EXPECT_EQ(count("SELECT COUNT(*) FROM secUsers"), 2);
}

QM_DB_TEST_SUITE(SchemaInstallerTest);
