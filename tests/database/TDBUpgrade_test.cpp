#include "database/SchemaUpgrader.h"

#include "common/SessionHarness.h"
#include "database/TDBUpgrade.h"
#include "security/PasswordHash.h"

#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "schema/DdlGenerator.h"
#include "schema/SchemaDescription.h"
#include "schema/SchemaInstaller.h"
#include "schema/SearchIndexes.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::db::Catalog;
using platform::db::Connection;
using schema::SchemaDescription;

// What the upgrade steps add, by the patch level of the step that adds it ("1.0.<from>"): a
// database at version 1.0.v has none of what the steps from v on add. A whole table when the
// column is empty.
struct Addition {
    int from;
    const char* table;
    const char* column;
};

const std::vector<Addition>& additions()
{
    static const std::vector<Addition> list = [] {
        std::vector<Addition> a = {
            {0, "Doc_Ver", "Folder_ID"},
            {0, "Doc_Ver", "Time_In"},
            {0, "Folders", "User_id"},
            {11, "Doc_RelationShips", ""},
            {12, "Folders", "Folder_Code"},
            {19, "Doc_Store", "Parent_Class_ID"},
            {19, "Folders", "Class_ID"},
            {19, "QuarrimelInfo", "Folder_ID"},
            {19, "Keywords", "Folder_ID"},
            {19, "ClassFields", "Allow_Inhirit"},
            {33, "secUsers", "Dept_ID"},
            {33, "secUsers", "Emp_Id"},
            {33, "secUsers", "wFeatures"},
            {33, "QuarrimelInfo", "Emp_ID"},
            {33, "QuarrimelInfo", "Dept_ID"},
            {33, "QuarrimelInfo", "Treatment_id"},
            {33, "Keywords", "Treatment_id"},
            {33, "Doc_Store", "Treatment_id"},
            {33, "Doc_Assignent", "Treatment_id"},
            {33, "Treatment_RelationShips", ""},
            {34, "Doc_TreatmentStore", "Treatment_id_"},
            {35, "SecFolderDoc", "Treat_Perm"},
            {35, "SecFolderDoc", "Treatment_ID"},
            {35, "secUsers", "Treat_perm"},
            {36, "RelationShips_Type", ""},
            {36, "Treatment_RelationShips", "Rel_id"},
            {36, "Treatment_RelationShips", "Rel_Name"},
            {36, "Treatment_RelationShips", "Rel_Remark"},
            {37, "workflowStates", "sate_Period_Days"},
            {37, "workflowStates", "sate_Expire_Action_AssignToUser"},
            {37, "workflowStates", "sate_Expire_Action_AssignToUserIDs"},
            {37, "workflowStates", "sate_Expire_Action_SendNotify"},
            {37, "workflowStates", "sate_Expire_Action_Notify_ID"},
            {37, "workflowStates", "State_ID"},
            {38, "WorkflowInbox", "Message_Notify"},
            {42, "Table_List", "TableSchemab"},
            {47, "Doc_Assignent_Users", ""},
        };
        for (const char* t : {"department", "Employees", "Groups", "Treat_type", "Treat_Entity",
                              "Treat_priority_level", "Treat_File_OF_Saved", "Treat_Direction",
                              "Treat_Source_type", "Doc_TreatmentStore"})
            a.push_back({33, t, ""});
        for (const char* t :
             {"Doc_Ver", "DocumentTransitionHistory", "WorkflowInbox", "WorkflowProcessInstance"})
            a.push_back({33, t, "Treatment_id"});
        for (const char* t : {"DocumentTransitionHistory", "WorkflowProcessInstance",
                              "WorkflowInbox", "Doc_Assignent", "Doc_Ver", "Doc_Store"}) {
            a.push_back({33, t, "Dept_id"});
            a.push_back({33, t, "Emp_id"});
        }
        return a;
    }();
    return list;
}

// The table as it stood at version 1.0.v: without the columns later steps add (and without
// keys, indexes and seed rows that use them).
schema::Table tableAt(int v, const schema::Table& current, std::vector<std::string> drop = {})
{
    for (const Addition& a : additions())
        if (a.from >= v && *a.column && schema::sameName(a.table, current.name))
            drop.push_back(a.column);
    auto dropped = [&](std::string_view c) {
        return std::any_of(drop.begin(), drop.end(),
                           [&](const std::string& d) { return schema::sameName(d, c); });
    };
    schema::Table t = current;
    std::erase_if(t.columns, [&](const schema::Column& c) { return dropped(c.name); });
    std::erase_if(t.primaryKey, dropped);
    std::erase_if(t.indexes, [&](const schema::Index& i) {
        return std::any_of(i.columns.begin(), i.columns.end(), dropped) ||
               (v <= 0 && schema::sameName(i.name, "Doc_Ver_K4"));
    });
    if (std::any_of(t.seedColumns.begin(), t.seedColumns.end(), dropped)) {
        t.seedColumns.clear();
        t.seedRows.clear();
    }
    if (v <= 13 && schema::sameName(t.name, "Doc_Store"))
        for (auto& c : t.columns)
            if (schema::sameName(c.name, "Doc_name"))
                c.length = 100;
    return t;
}

class TDBUpgradeTest : public testenv::DbTest {
protected:
    schema::DdlGenerator gen() const { return schema::DdlGenerator(engine()); }

    void create(const schema::Table& t)
    {
        conn().execute(gen().createTable(t));
        for (const auto& i : t.indexes)
            conn().execute(gen().createIndex(t, i));
        for (const auto& s : gen().seedInserts(t))
            conn().execute(s);
    }

    // A database as version 1.0.v had it. The oldest one has only the tables every version
    // had; later ones every table no later step creates. The version row says "1.0.v".
    void buildVersion(int v)
    {
        for (const auto& sql : gen().prelude())
            conn().execute(sql);
        const SchemaDescription& d = SchemaDescription::current();
        for (const schema::Table& t : d.tables()) {
            const bool core =
                std::any_of(d.coreTables().begin(), d.coreTables().end(),
                            [&](const std::string& c) { return schema::sameName(c, t.name); });
            const bool later =
                std::any_of(additions().begin(), additions().end(), [&](const Addition& a) {
                    return a.from >= v && !*a.column && schema::sameName(a.table, t.name);
                });
            if ((v == 0 && !core) || later)
                continue;
            create(tableAt(v, t));
        }
        // Indexes the steps redefine, in their old form.
        if (v <= 0)
            conn().execute("CREATE UNIQUE INDEX Doc_Ver_K0 ON Doc_Ver (Doc_id, Doc_ver)");
        if (v <= 20) {
            conn().execute(
                "CREATE UNIQUE INDEX QuarrimelInfo_K0 ON QuarrimelInfo (Doc_id, Field_id)");
            conn().execute(std::string("CREATE UNIQUE INDEX Keywords_K0 ON Keywords (Keyword, ") +
                           (v <= 19 ? "Doc_id)" : "Folder_ID, Doc_id)"));
        }
        setVersion("1.0." + std::to_string(v));
    }

    void setVersion(const std::string& version)
    {
        conn().execute("DELETE FROM Settings WHERE Setting_id = 1");
        conn().execute("INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, "
                       "User_ID) VALUES (1, 'Version', ?, 0, 0)",
                       {version});
    }
    std::string version()
    {
        return conn().scalar("SELECT Setting_value FROM Settings WHERE Setting_id = 1").toString();
    }

    // Every table and column of the current schema, and the indexes the chain makes.
    void expectCurrentShape()
    {
        Catalog catalog(conn());
        const SchemaDescription& d = SchemaDescription::current();
        for (const schema::Table& t : d.tables()) {
            ASSERT_TRUE(catalog.hasTable(t.name)) << t.name;
            for (const schema::Column& c : t.columns)
                EXPECT_TRUE(catalog.hasColumn(t.name, c.name)) << t.name << "." << c.name;
            const auto indexes = catalog.indexes(t.name);
            for (const schema::Index& i : t.indexes) {
                if (i.unique)
                    continue;
                EXPECT_TRUE(
                    std::any_of(indexes.begin(), indexes.end(),
                                [&](const auto& x) { return schema::sameName(x.name, i.name); }))
                    << t.name << " index " << i.name;
            }
        }
    }

    std::vector<std::string> folderCodes()
    {
        std::vector<std::string> out;
        const auto r = conn().query("SELECT Folder_Code FROM Folders ORDER BY Folder_id");
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out.push_back(r.value(i, 0).toString());
        return out;
    }
};

TEST_P(TDBUpgradeTest, OldestVersionClimbsToCurrentKeepingItsData)
{
    buildVersion(0);
    conn().execute("ALTER TABLE Doc_Store ADD COLUMN Old_Notes Varchar(50)");
    conn().execute("INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (1, 0, 'أ'), "
                   "(2, 0, 'B'), (3, 1, 'C1'), (4, 1, 'C2'), (5, 3, 'G')");
    conn().execute("INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Old_Notes) VALUES "
                   "(10, 3, 'تقرير سنوي', 'legacy'), (11, 4, 'B', NULL)");
    conn().execute("INSERT INTO Doc_Ver (Doc_id, Doc_ver, Date_in) VALUES (10, 1, 20200101), "
                   "(11, 1, 20200102), (11, 2, 20200103)");
    conn().execute("INSERT INTO Keywords (Keyword, Doc_id) VALUES ('عقد', 10), ('contract', 11)");
    conn().execute("INSERT INTO QuarrimelInfo (Doc_id, Field_id, Field_data) VALUES (10, 1, 'x')");

    SchemaUpgrader upgrader(conn());
    std::vector<std::string> reached;
    upgrader.onStep = [&](const std::string& v) { reached.push_back(v); };
    const auto outcome = upgrader.run();
    EXPECT_EQ(outcome.fromVersion, "1.0.0");
    EXPECT_EQ(outcome.toVersion, "1.0.54");
    EXPECT_EQ(version(), "1.0.54");
    ASSERT_FALSE(reached.empty());
    EXPECT_EQ(reached.front(), "1.0.1");
    EXPECT_EQ(reached.back(), "1.0.54");
    expectCurrentShape();

    // Rows and the column the schema does not know are kept; new columns filled.
    const auto docs = conn().query(
        "SELECT Doc_id, Doc_name, Old_Notes, Treatment_id FROM Doc_Store ORDER BY Doc_id");
    ASSERT_EQ(docs.rowCount(), 2u);
    EXPECT_EQ(docs.value(0, 1).toString(), "تقرير سنوي");
    EXPECT_EQ(docs.value(0, 2).toString(), "legacy");
    EXPECT_EQ(docs.value(1, 3).toInt64(), 0);
    const auto vers = conn().query("SELECT Folder_ID FROM Doc_Ver ORDER BY Doc_id, Doc_ver");
    ASSERT_EQ(vers.rowCount(), 3u);
    EXPECT_EQ(vers.value(0, 0).toInt64(), 3);
    EXPECT_EQ(vers.value(2, 0).toInt64(), 4);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Keywords WHERE Treatment_id = 0").toInt64(), 2);
    EXPECT_EQ(conn().scalar("SELECT Field_data FROM QuarrimelInfo WHERE Doc_id = 10").toString(),
              "x");
    // Doc_name grew with its table's rebuild.
    conn().execute("INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name) VALUES (12, 3, ?)",
                   {std::string(200, 'n')});
    // Lookup seeds of the tables the chain created.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Treat_type").toInt64(), 6);

    EXPECT_EQ(folderCodes(), (std::vector<std::string>{"0 . 1", "0 . 1", "0 . 1 . 1", "0 . 1. 2",
                                                       "0 . 1 . 1 . 1"}));

    // A second connect finds the current version and does nothing.
    EXPECT_EQ(SchemaUpgrader(conn()).run().stepsRun, 0);
}

TEST_P(TDBUpgradeTest, MiddleVersionAddsColumnsAndCopiesTheirValues)
{
    buildVersion(30);
    conn().execute("INSERT INTO secUsers (User_id, User_name, Doc_perm) VALUES (1, 'admin', 7)");
    conn().execute(
        "INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Doc_perm) VALUES (1, 1, 0, 5)");
    conn().execute(
        "INSERT INTO workflowStates (flow_ID, StateID, StateName) VALUES (1, 4, 'مراجعة')");
    conn().execute("INSERT INTO Keywords (Keyword, Folder_ID, Doc_id) VALUES ('k', 1, 10)");
    conn().execute("INSERT INTO Doc_Assignent (Assignment_Id, Doc_ID) VALUES (1, 10)");

    const auto outcome = SchemaUpgrader(conn()).run();
    EXPECT_EQ(outcome.fromVersion, "1.0.30");
    EXPECT_EQ(version(), "1.0.54");
    expectCurrentShape();
    EXPECT_EQ(conn().scalar("SELECT Treat_perm FROM secUsers WHERE User_id = 1").toInt64(), 7);
    EXPECT_EQ(conn().scalar("SELECT Treat_Perm FROM SecFolderDoc WHERE User_id = 1").toInt64(), 5);
    EXPECT_EQ(conn().scalar("SELECT State_ID FROM workflowStates WHERE StateID = 4").toInt64(), 4);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Keywords").toInt64(), 1);
    EXPECT_EQ(conn().scalar("SELECT Emp_id FROM Doc_Assignent WHERE Assignment_Id = 1").toInt64(),
              0);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM RelationShips_Type").toInt64(), 2);
}

TEST_P(TDBUpgradeTest, CurrentVersionIsLeftAlone)
{
    schema::SchemaInstaller::create(conn());
    setVersion("1.0.54");
    const auto before = Catalog(conn()).tables();
    const auto outcome = SchemaUpgrader(conn()).run();
    EXPECT_EQ(outcome.stepsRun, 0);
    EXPECT_EQ(version(), "1.0.54");
    EXPECT_EQ(Catalog(conn()).tables(), before);

    // A database without the version row is taken as current and gets the row.
    conn().execute("DELETE FROM Settings");
    EXPECT_EQ(SchemaUpgrader(conn()).run().stepsRun, 0);
    EXPECT_EQ(version(), "1.0.54");
}

TEST_P(TDBUpgradeTest, ProgramListTablesAreMadeOnlyWhenMissing)
{
    schema::SchemaInstaller::create(conn());
    conn().execute("DROP TABLE Lists");
    conn().execute("INSERT INTO List_Names (List_Id, Name_a, Name_e) VALUES (3, 'x', 'y')");
    setVersion("1.0.51");
    EXPECT_EQ(SchemaUpgrader(conn()).run().stepsRun, 3);
    EXPECT_EQ(version(), "1.0.54");
    EXPECT_TRUE(Catalog(conn()).hasTable("Lists"));
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM List_Names").toInt(), 1);
}

TEST_P(TDBUpgradeTest, CorrespondenceIdsBecomeUniqueOnlyWithoutDuplicates)
{
    schema::SchemaInstaller::create(conn());
    conn().execute("DROP INDEX " + conn().dialect().quoteIdentifier("Doc_TreatmentStore_UQ1"));
    conn().execute("INSERT INTO Doc_TreatmentStore (Treatment_id, Dept_id) VALUES (5, 1), "
                   "(5, 2), (9, 1), (12, 1), (12, 3), (12, 4)");
    setVersion("1.0.53");
    try {
        SchemaUpgrader(conn()).run();
        ADD_FAILURE() << "duplicates must stop the upgrade";
    } catch (const TUpgradeError& e) {
        const std::string text = e.english();
        EXPECT_NE(text.find("5 (2 rows), 12 (3 rows)"), std::string::npos) << text;
        EXPECT_EQ(text.find("9 ("), std::string::npos) << text;
        EXPECT_NE(e.arabic().find("12"), std::string::npos);
        EXPECT_EQ(e.version(), "1.0.53");
    }
    EXPECT_EQ(version(), "1.0.53");
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Doc_TreatmentStore").toInt(), 6);

    conn().execute("DELETE FROM Doc_TreatmentStore WHERE Dept_id > 1");
    EXPECT_EQ(SchemaUpgrader(conn()).run().toVersion, "1.0.54");
    EXPECT_ANY_THROW(
        conn().execute("INSERT INTO Doc_TreatmentStore (Treatment_id, Dept_id) VALUES (9, 2)"));
}

TEST_P(TDBUpgradeTest, NewerOrUnknownVersionIsRefusedAndNothingChanges)
{
    buildVersion(0);
    const struct {
        const char* stored;
        const char* english;
    } cases[] = {
        {"1.0.55", "newer version (1.0.55)"},
        {"2.0", "newer version (2.0)"},
        {"1.1.0", "newer version"},
        {"abc", "version (abc) is unknown"},
        {"0.9", "version (0.9) is unknown"},
        {"1.0", "is unknown"},
        {"", "is unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        setVersion(c.stored);
        try {
            SchemaUpgrader(conn()).run();
            ADD_FAILURE() << "not refused";
        } catch (const TUpgradeError& e) {
            EXPECT_NE(e.english().find(c.english), std::string::npos) << e.english();
            EXPECT_FALSE(e.arabic().empty());
        }
        EXPECT_EQ(version(), c.stored);
        EXPECT_FALSE(Catalog(conn()).hasColumn("Doc_Ver", "Folder_ID"));
        EXPECT_FALSE(Catalog(conn()).hasTable("Treat_type"));
    }
}

TEST_P(TDBUpgradeTest, NamesDifferingInCaseCountAsPresent)
{
    buildVersion(0);
    // Spelled otherwise than the steps spell them ("User_Id", "Time_In", "Doc_Ver_K4").
    conn().execute("ALTER TABLE Folders ADD COLUMN \"USER_ID\" Integer DEFAULT 0");
    conn().execute("ALTER TABLE Doc_Ver ADD COLUMN \"time_in\" Integer DEFAULT 0");
    conn().execute("CREATE INDEX \"DOC_VER_K4\" ON Doc_Ver (Date_in)");

    SchemaUpgrader(conn()).run();
    EXPECT_EQ(version(), "1.0.54");
    auto count = [&](const char* table, const char* column) {
        const auto cols = Catalog(conn()).columns(table);
        return std::count_if(cols.begin(), cols.end(),
                             [&](const auto& c) { return schema::sameName(c.name, column); });
    };
    EXPECT_EQ(count("Folders", "User_id"), 1);
    EXPECT_EQ(count("Doc_Ver", "Time_In"), 1);
    const auto indexes = Catalog(conn()).indexes("Doc_Ver");
    EXPECT_EQ(std::count_if(indexes.begin(), indexes.end(),
                            [](const auto& i) { return schema::sameName(i.name, "Doc_Ver_K4"); }),
              1);
}

TEST_P(TDBUpgradeTest, FailingStepIsReportedAndLeavesTheLastGoodVersion)
{
    buildVersion(30);
    // A correspondence table without the column the 1.0.34 step copies from.
    create(tableAt(30, SchemaDescription::current().table("Doc_TreatmentStore"),
                   {"Treatment_id", "Treatment_id_"}));

    try {
        SchemaUpgrader(conn()).run();
        FAIL() << "the step did not fail";
    } catch (const TUpgradeError& e) {
        EXPECT_EQ(e.english().rfind("Upgrade Fail.", 0), 0u) << e.english();
        EXPECT_EQ(e.arabic().rfind("فشل فى التحديث.", 0), 0u) << e.arabic();
        EXPECT_NE(e.english().find("1.0.34 → 1.0.35"), std::string::npos) << e.english();
        EXPECT_EQ(e.version(), "1.0.34");
    }
    EXPECT_EQ(version(), "1.0.34");
    EXPECT_TRUE(Catalog(conn()).hasTable("Treatment_RelationShips")) << "earlier steps stay";
    EXPECT_FALSE(Catalog(conn()).hasColumn("Doc_TreatmentStore", "Treatment_id_"))
        << "the failed step is rolled back";

    // Mended, the next connect goes on from there.
    conn().execute("ALTER TABLE Doc_TreatmentStore ADD COLUMN Treatment_id Money DEFAULT 0");
    EXPECT_EQ(SchemaUpgrader(conn()).run().fromVersion, "1.0.34");
    EXPECT_EQ(version(), "1.0.54");
}

TEST_P(TDBUpgradeTest, SecondSessionClimbingMeanwhileIsFollowedNotRepeated)
{
    buildVersion(30);
    SchemaUpgrader first(conn());
    auto other = connectAgain();
    std::vector<std::string> reached;
    first.onStep = [&](const std::string& v) {
        reached.push_back(v);
        if (v == "1.0.33")
            SchemaUpgrader(*other).run(); // another session connects and finishes the climb
    };
    const auto outcome = first.run();
    EXPECT_EQ(outcome.toVersion, "1.0.54");
    EXPECT_EQ(reached, (std::vector<std::string>{"1.0.33"}));
    EXPECT_EQ(version(), "1.0.54");
}

TEST_P(TDBUpgradeTest, FolderCodesFollowTheNumberingRule)
{
    buildVersion(30);
    conn().execute("INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (1, 0, 'R'), "
                   "(2, 1, 'a'), (3, 1, 'b'), (4, 1, 'c'), (5, 4, 'd'), (6, 6, 'self')");
    SchemaUpgrader upgrader(conn());
    upgrader.RebuildFolderCodes(0);
    upgrader.RebuildFolderCodes(6); // its own parent: visited once, no endless descent
    EXPECT_EQ(folderCodes(), (std::vector<std::string>{"0 . 1", "0 . 1 . 1", "0 . 1. 2", "0 . 1. 3",
                                                       "0 . 1. 3 . 1", "0"}));
    EXPECT_EQ(upgrader.GetNextFolderCode(1), "0 . 1. 4");
    EXPECT_EQ(upgrader.GetNextFolderCode(5), "0 . 1. 3 . 1 . 1");
}

TEST_P(TDBUpgradeTest, UpgradeDatabaseInASessionClimbsOrShowsTheRefusal)
{
    buildVersion(38);
    sessiontest::SessionHarness h;
    h.connect(database().params());
    h.run([] { UpgradeDatabase(CurrentSession().Conn); });
    EXPECT_EQ(version(), "1.0.54");
    EXPECT_TRUE(h.takeDialogs().empty());
    const auto forms = h.driver->shownForms();
    EXPECT_EQ(std::count(forms.begin(), forms.end(), "DBUpgrade"), 0) << "the form is closed";

    setVersion("1.0.55");
    h.run([] { UpgradeDatabase(CurrentSession().Conn); });
    const auto boxes = h.takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("newer version (1.0.55)"), std::string::npos) << boxes[0];
    EXPECT_EQ(version(), "1.0.55");
}

TEST_P(TDBUpgradeTest, AssignmentMembersAreFilledFromTheirIdTexts)
{
    buildVersion(47);
    conn().execute("INSERT INTO Doc_Assignent (Assignment_Id, Assigned_to_IDS) VALUES "
                   "(1, '3,5'), (2, ',7, x,7,0,'), (3, ''), (4, NULL), (5, '12'), (6, '-4')");
    const auto members = [&] {
        std::string out;
        const auto r = conn().query("SELECT Assignment_Id, User_id FROM Doc_Assignent_Users "
                                    "ORDER BY Assignment_Id, User_id");
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out += r.value(i, 0).toString() + ":" + r.value(i, 1).toString() + " ";
        return out;
    };
    EXPECT_EQ(SchemaUpgrader(conn()).run().toVersion, "1.0.54");
    EXPECT_EQ(members(), "1:3 1:5 2:7 5:12 ");
    // Run again over the same rows (a step repeated after a failed stamp): nothing doubles.
    setVersion("1.0.47");
    EXPECT_EQ(SchemaUpgrader(conn()).run().stepsRun, 7); // this step and the ones after it
    EXPECT_EQ(members(), "1:3 1:5 2:7 5:12 ");
}

TEST_P(TDBUpgradeTest, EmployeePasswordsStoredAsTypedAreHashed)
{
    // At the current version and on the way up from an older one alike.
    for (const bool older : {false, true}) {
        if (older) {
            conn().execute("DELETE FROM Employees");
            setVersion("1.0.43");
        } else {
            schema::SchemaInstaller::create(conn());
        }
        const std::string kept = HashPassword("already");
        conn().execute("INSERT INTO Employees (Emp_id, Dept_ID, Password) VALUES (1, 0, 'p1'), "
                       "(2, 0, ?), (3, 0, ''), (4, 0, NULL), (5, 0, 'p;''5')",
                       {kept});
        EXPECT_EQ(SchemaUpgrader(conn()).run().toVersion, "1.0.54");
        const auto pass = [&](int id) {
            return conn().scalar("SELECT Password FROM Employees WHERE Emp_id = ?", {id});
        };
        EXPECT_EQ(CheckPassword(pass(1).toString(), "p1"), TPasswordMatch::Match) << older;
        EXPECT_EQ(CheckPassword(pass(5).toString(), "p;'5"), TPasswordMatch::Match) << older;
        EXPECT_EQ(pass(2).toString(), kept) << "a hash is not hashed again";
        EXPECT_EQ(pass(3).toString(), "");
        EXPECT_TRUE(pass(4).isNull());
        EXPECT_EQ(SchemaUpgrader(conn()).hashEmployeePasswords(), 0) << "nothing left to hash";
    }
}

TEST(SchemaUpgraderVersion, ParsesDottedNumbersOnly)
{
    EXPECT_EQ(SchemaUpgrader::parseVersion(" 1.0.5 "), (std::vector<int>{1, 0, 5}));
    EXPECT_EQ(SchemaUpgrader::parseVersion("2.0"), (std::vector<int>{2, 0}));
    for (const char* bad : {"", "1..0", "1.0.", "v1.0.1", "1.0.x", "-1.0.0"})
        EXPECT_FALSE(SchemaUpgrader::parseVersion(bad)) << bad;
}

QM_DB_TEST_SUITE(TDBUpgradeTest);

} // namespace

TEST_P(TDBUpgradeTest, SearchIndexesAreMadeForTheRowsAlreadyThere)
{
    buildVersion(52);
    conn().execute("INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name) VALUES "
                   "(1, 1, 'Annual Report'), (2, 1, 'Plan'), (3, 1, 'تقرير سنوي')");
    EXPECT_FALSE(schema::hasSearchIndexes(conn()));
    EXPECT_EQ(SchemaUpgrader(conn()).run().toVersion, "1.0.54");
    ASSERT_TRUE(schema::hasSearchIndexes(conn()));
    const auto found = [&](const std::string& fragment) {
        if (conn().engine() == platform::db::Engine::SQLite)
            return conn()
                .scalar("SELECT group_concat(rowid) FROM Doc_Name_Fts WHERE Doc_Name_Fts MATCH ?",
                        {"\"" + fragment + "\""})
                .toString();
        return conn()
            .scalar("SELECT string_agg(Doc_id::text, ',') FROM Doc_Store "
                    "WHERE lower(Doc_name::text) LIKE ?",
                    {"%" + fragment + "%"})
            .toString();
    };
    EXPECT_EQ(found("report"), "1");
    EXPECT_EQ(found("سنوي"), "3");
    // Rows written after the upgrade are indexed with the row.
    conn().execute("UPDATE Doc_Store SET Doc_name = 'Reported plan' WHERE Doc_id = 2");
    EXPECT_EQ(found("report"), "1,2");
    // The step again over the same database (a failed stamp): nothing doubles or fails.
    setVersion("1.0.52");
    EXPECT_EQ(SchemaUpgrader(conn()).run().stepsRun, 2);
    EXPECT_EQ(found("report"), "1,2");
}
