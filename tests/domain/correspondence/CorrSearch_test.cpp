// The correspondence search on both engines: typed text is data, never SQL ("*" is the only
// wildcard); the rights clause holds for every search, the empty one included; lookups left
// unchosen add nothing while a chosen 0 is a real choice; group 0 matches nothing.
#include "domain/correspondence/CorrSearch.h"
#include "security/SchemaTest.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace db = platform::db;
using Ids = std::set<long long>;

class CorrSearchTest : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        // User 2 of group 1 has rights in folder 1, his group in folder 2; nobody in folder 3;
        // a row of "user 0" in folder 4.
        dbc->execute("Insert Into SecFolderDoc (User_id, Folder_ID, Doc_ID) Values (2, 1, 0), "
                     "(1, 2, 0), (0, 4, 0), (9, 5, 0)");
        record(1, 1, "O'Brien letter", 5, 0);
        record(2, 2, "Contract 100%", 6, 1);
        record(3, 3, "Secret plan", 5, 1);
        record(4, 3, "Assigned memo", 5, 2);
        record(5, 4, "Nobody's folder", 5, 2);
        record(6, 5, "Managed user's", 5, 2);
        // Record 4's current assignment names user 2 among others.
        dbc->execute("Insert Into Doc_Assignent (Assignment_Id, Treatment_id, Doc_ID, "
                     "Assigned_to_IDS) Values (30, 4, 0, '7,2,8')");
        dbc->execute("Insert Into Doc_Assignent_Users (Assignment_Id, User_id) Values (30, 7), "
                     "(30, 2), (30, 8)");
        dbc->execute("Update Doc_TreatmentStore Set Current_Assignment_Id = 30 "
                     "Where Treatment_id = 4");
        dbc->execute("Insert Into Keywords (Keyword, Folder_ID, Treatment_id, Doc_id) Values "
                     "('contract', 2, 2, 0), ('letter', 1, 1, 0), ('plan', 3, 3, 0)");
    }
    void record(long long id, int folder, const std::string& name, int dept, int priority)
    {
        dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Folder_id, Treatment_Name, "
                     "Dept_id, priority_level_Id) Values (?, ?, ?, ?, ?)",
                     {db::Currency::fromInt(id), folder, name, db::Currency::fromInt(dept),
                      priority});
    }
    Ids found(const corr::TCorrSearchCriteria& c, int user = 2, int group = 1,
              std::vector<int> managed = {})
    {
        const auto s = corr::BuildCorrSearch(*dbc, c, user, group, managed);
        const auto r = corr::PageCorrSearch(*dbc, s, 0, 100);
        Ids ids;
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            ids.insert(r.value(i, r.columnIndex("Treatment_id")).toCurrency().roundToInt());
        EXPECT_EQ(corr::CountCorrSearch(*dbc, s), static_cast<long long>(ids.size()));
        return ids;
    }
};

TEST_P(CorrSearchTest, AnEmptySearchListsOnlyWhatTheUserMaySee)
{
    EXPECT_EQ(found({}), (Ids{1, 2, 4})) << "his folder, his group's folder, his assignment";
    EXPECT_EQ(found({}, 2, 0), (Ids{1, 4})) << "group 0 is no group: not folder 4's user 0";
    EXPECT_EQ(found({}, 2, 1, {9}), (Ids{1, 2, 4, 6})) << "a managed user's folders too";
    EXPECT_EQ(found({}, 77, 0), Ids{}) << "a user without rights sees nothing";
    // Criteria narrow within what may be seen; they never widen it.
    corr::TCorrSearchCriteria c;
    c.name = "Secret";
    EXPECT_EQ(found(c), Ids{});
    c = {};
    c.folderId = 3;
    EXPECT_EQ(found(c), (Ids{4})) << "folder 3 shows only the record assigned to him";
}

// Rights in more folders than the search names one by one: the same records.
TEST_P(CorrSearchTest, RightsInManyFolders)
{
    std::string rows;
    for (int folder = 100; folder < 700; ++folder)
        rows += (rows.empty() ? "" : ", ") + std::string("(2, ") + std::to_string(folder) + ", 0)";
    dbc->execute("Insert Into SecFolderDoc (User_id, Folder_ID, Doc_ID) Values " + rows);
    record(7, 650, "Far away", 5, 0);
    record(8, 700, "Just outside", 5, 0);
    EXPECT_EQ(found({}), (Ids{1, 2, 4, 7}));
    corr::TCorrSearchCriteria c;
    c.name = "Far";
    EXPECT_EQ(found(c), (Ids{7}));
}

TEST_P(CorrSearchTest, TypedTextIsDataAndStarIsTheWildcard)
{
    struct Case {
        std::string name, keywords;
        Ids expected;
    };
    const std::vector<Case> cases{
        {"O'Brien", "", {1}},
        {"'; Delete From Doc_TreatmentStore --", "", {}},
        {"x' Or '1'='1", "", {}},
        {"Contract 100%", "", {2}},
        {"Contract 1*%", "", {2}},
        {"%", "", {}}, // a typed "%" is a percent sign
        {"_", "", {}},
        {"*", "", {1, 2, 4}},
        {"*memo", "", {4}},
        {"", "contract", {2}},
        {"", "letter contract", {1, 2}},
        {"", "plan", {}}, // keyword of a record he may not see
        {"", "x') Or 1=1 --", {}},
        {"", "   ", {1, 2, 4}}, // blanks only: no keyword criterion
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("name '" + k.name + "' keywords '" + k.keywords + "'");
        corr::TCorrSearchCriteria c;
        c.name = k.name;
        c.keywords = k.keywords;
        EXPECT_EQ(found(c), k.expected);
    }
    EXPECT_EQ(dbc->scalar("Select Count(*) From Doc_TreatmentStore").toInt64(), 6);
}

TEST_P(CorrSearchTest, LookupsAndCustomValues)
{
    corr::TCorrSearchCriteria c;
    c.deptId = std::nullopt; // nothing chosen: no criterion (not Dept_id = 0)
    EXPECT_EQ(found(c), (Ids{1, 2, 4}));
    c.deptId = 5;
    EXPECT_EQ(found(c), (Ids{1, 4}));
    c.deptId.reset();
    c.priority = 0; // "normal" is row 0 of its table: a real choice
    EXPECT_EQ(found(c), (Ids{1}));

    dbc->execute("Update Doc_TreatmentStore Set Class_id = 3 Where Treatment_id In (1, 2)");
    dbc->execute("Insert Into QuarrimelInfo (Doc_id, Folder_ID, Treatment_id, Emp_ID, Dept_ID, "
                 "Field_id, Field_data) Values (0, 1, 1, 0, 0, 8, 'Ref 10%'), "
                 "(0, 2, 2, 0, 0, 8, 'Ref 105')");
    c = {};
    c.classId = 3;
    // A whole value and a pattern alike ignore case; "%" and "_" typed match themselves.
    const struct {
        const char* typed;
        Ids expected;
    } values[] = {
        {"Ref 10%", {1}},  {"rEF 10%", {1}},    {"Ref 10*", {1, 2}}, {"REF 1*", {1, 2}},
        {"Ref 10_", {}},   {"Ref 1_*", {}},     {"Ref 10", {}},      {"Ref %", {}},
        {"*5", {2}},       {"' Or 1=1 --", {}},
    };
    for (const auto& v : values) {
        c.customValues = {{8, v.typed}};
        EXPECT_EQ(found(c), v.expected) << v.typed;
    }
}

QM_DB_TEST_SUITE(CorrSearchTest);

} // namespace
