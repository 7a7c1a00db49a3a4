// What is assigned to whom: the filter text, what it selects on both engines, the department
// subtree (with a cycle), the users a manager manages, and the names of an id list.
#include "CommonFixture.h"

#include "common/AssignmentFilters.h"
#include "common/SessionConnection.h"
#include "library/LibUtils.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <tuple>

using namespace commontest;

namespace {

std::size_t occurrences(const std::string& s, const std::string& what)
{
    std::size_t n = 0;
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

} // namespace

TEST(AssignmentFilters, OnlyIdsReachTheFilterText)
{
    EXPECT_EQ(AssignedToIdCondition("7"),
              "(Doc_Assignent.Assignment_Id IN (SELECT Doc_Assignent_Users.Assignment_Id FROM "
              "Doc_Assignent_Users WHERE Doc_Assignent_Users.User_id = 7))");
    EXPECT_EQ(AssignedToIdCondition("7 or 1=1"), "(1=0)");

    const std::string plain = AssignedToFilter("Doc_TreatmentStore", 3, 10, "");
    EXPECT_NE(plain.find("User_id IN (3, 10)"), std::string::npos) << plain;
    EXPECT_EQ(plain.rfind("  (  Doc_TreatmentStore.Treatment_id in ", 0), 0u);
    EXPECT_NE(AssignedToFilter("T", 3, 10, "5,,9").find("User_id IN (3, 10, 5, 9)"),
              std::string::npos);
    const std::string odd = AssignedToFilter("T", 3, 10, "5,1') or ('1'='1,9");
    EXPECT_NE(odd.find("User_id IN (3, 10, 5, 9)"), std::string::npos);
    EXPECT_EQ(odd.find("'1'='1"), std::string::npos);
    // Id 0 names nobody: a user without a group, or an entry "0", adds nothing.
    EXPECT_NE(AssignedToFilter("T", 3, 0, "0,00,9").find("User_id IN (3, 9)"), std::string::npos);
    EXPECT_EQ(AssignedToFilter("T", 0, 0, "0"), "(1=0)");
    const auto none = AssignedToIds("Doc_Assignent.Assigned_to_IDS", {0, -1});
    EXPECT_NE(none.sql().find("1=0"), std::string::npos) << none.sql();
    EXPECT_TRUE(none.params().empty());
}

class AssignmentFiltersTest : public testenv::DbTest, public CommonHarness {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        schema::SchemaInstaller::create(conn());
        // Departments 4 > (7 > 12), 8; 20 and 21 point at each other.
        conn().execute("insert into department (Dept_id, Parent_id) values (4, 0), (7, 4), "
                       "(12, 7), (8, 4), (20, 21), (21, 20)");
        conn().execute("insert into Employees (Emp_id, Dept_ID, IsManager, Manage_Dept_ID) values "
                       "(50, 1, 1, 7), (51, 12, 0, 0), (52, 8, 0, 0), (53, 7, 0, 0), "
                       "(54, 1, 1, 8), (55, 1, 1, 30)");
        conn().execute("insert into secUsers (User_id, Parent_id, User_name, Emp_Id) values "
                       "(1, 10, 'boss', 50), (2, 10, ' ali ', 51), (3, 10, 'huda', 52), "
                       "(4, 10, 'omar', 53), (5, 10, 'nada', 54), (6, 10, 'zaid', 55), "
                       "(7, 10, 'sara', 0)");
        start();
        d = open();
        run(*d, [this](TestMainForm&) {
            CurrentSession().Conn.setParams(database().params());
            CurrentSession().Conn.open();
        });
    }

    // Runs f as the session's user.
    template <class F> void as(int user, int group, F f)
    {
        run(*d, [&](TestMainForm&) {
            CurrentSession().LoginUserInfo.User_id = user;
            CurrentSession().LoginUserInfo.Parent_ID = group;
            f();
        });
    }

    // Assignments with their id lists, and their member rows as the writers keep them.
    void assignments(const std::vector<std::tuple<int, int, int, std::string>>& rows)
    {
        for (const auto& [id, treatment, doc, ids] : rows) {
            conn().execute("insert into Doc_Assignent (Assignment_Id, Treatment_id, Doc_ID, "
                           "Assigned_to_IDS) values (?, ?, ?, ?)",
                           {id, treatment, doc, ids});
            std::string rest = ids;
            while (!rest.empty()) {
                const std::string piece = CutToken(rest, ",");
                if (!Trim(piece).empty())
                    conn().execute("insert into Doc_Assignent_Users (Assignment_Id, User_id) "
                                   "values (?, ?)",
                                   {id, std::stoi(piece)});
            }
        }
    }

    std::unique_ptr<HeadlessDriver> d;
};

TEST_P(AssignmentFiltersTest, FilterSelectsCorrespondenceWhoseCurrentAssignmentNamesAnId)
{
    // Treatment -> current assignment: its ids and whether it is a document's.
    assignments({{1, 1, 0, "2"},
                 {2, 2, 0, "2,5"},
                 {3, 3, 0, "5,2"},
                 {4, 4, 0, "5,2,9"},
                 {5, 5, 0, "12,22"},
                 {6, 6, 4, "2"},
                 {7, 7, 0, "10"},
                 {8, 8, 0, "9"},
                 {9, 9, 0, "2"}});
    conn().execute("insert into Doc_TreatmentStore (Treatment_id, Current_Assignment_Id) values "
                   "(1, 1), (2, 2), (3, 3), (4, 4), (5, 5), (6, 6), (7, 7), (8, 8), (9, 0)");
    auto ids = [&](const std::string& extra) {
        std::string f;
        as(2, 10, [&] { MakeAssignedToFilter("Doc_TreatmentStore", extra, f); });
        const auto r = conn().query("select Treatment_id from Doc_TreatmentStore where (" + f +
                                    ") order by Treatment_id");
        std::vector<std::string> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out.push_back(r.value(i, 0).toCurrency().toString());
        return out;
    };
    // Not 5 ("12,22"), 6 (a document's), 8 (someone else), 9 (not its current assignment).
    EXPECT_EQ(ids(""), (std::vector<std::string>{"1", "2", "3", "4", "7"}));
    EXPECT_EQ(ids("9"), (std::vector<std::string>{"1", "2", "3", "4", "7", "8"}));
}

TEST_P(AssignmentFiltersTest, AssignedToIdsMatchesWholeIdsOnly)
{
    assignments({{1, 0, 1, "1"}, {2, 0, 2, "11"}, {3, 0, 3, "21,1"}, {4, 0, 4, "3"},
                 {5, 0, 5, "110,3"}});
    auto matching = [&](const std::vector<std::int64_t>& ids) {
        const auto c = AssignedToIds("Doc_Assignent.Assigned_to_IDS", ids);
        const auto r = conn().query("select Assignment_Id from Doc_Assignent where " + c.sql() +
                                        " order by Assignment_Id",
                                    c.params());
        std::vector<int> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out.push_back(r.value(i, 0).toInt());
        return out;
    };
    EXPECT_EQ(matching({1}), (std::vector<int>{1, 3})) << "1 never matches 11, 21 or 110";
    EXPECT_EQ(matching({11, 3}), (std::vector<int>{2, 4, 5}));
    EXPECT_TRUE(matching({}).empty());
}

TEST_P(AssignmentFiltersTest, DepartmentSubtreeIsDepthFirstAndCyclesEnd)
{
    std::string four, cycle, leaf;
    as(1, 10, [&] {
        GetDeptSubtreeIds(four, 4);
        GetDeptSubtreeIds(cycle, 20);
        GetDeptSubtreeIds(leaf, 12);
    });
    EXPECT_EQ(four, "4,7,12,8");
    EXPECT_EQ(cycle, "20,21");
    EXPECT_EQ(leaf, "12");
}

TEST_P(AssignmentFiltersTest, ManagedUsersAreThoseOfTheManagedSubtree)
{
    const std::pair<int, std::string> cases[] = {
        {1, "2,4"}, // manages 7: employees of 7 and 12
        {5, "3"},   // manages 8
        {6, "6"},   // manages 30, where nobody works: himself
        {2, "2"},   // no manager
        {7, "7"},   // no employee
    };
    for (const auto& [user, expected] : cases) {
        std::string got;
        as(user, 10, [&, user = user] { GetManagedUserIds(user, got); });
        std::vector<std::string> sorted;
        std::string rest = got;
        for (std::size_t p; (p = rest.find(',')) != std::string::npos; rest.erase(0, p + 1))
            sorted.push_back(rest.substr(0, p));
        sorted.push_back(rest);
        std::sort(sorted.begin(), sorted.end());
        std::string joined;
        for (const auto& s : sorted)
            joined += (joined.empty() ? "" : ",") + s;
        EXPECT_EQ(joined, expected) << user;
    }
}

TEST_P(AssignmentFiltersTest, NamesFollowTheOrderOfTheIds)
{
    const std::pair<std::string, std::string> cases[] = {
        {"3,2,3,99", "huda,ali,huda"},
        {"", ""},
        {" 4 ,x,1", "omar,boss"},
    };
    for (const auto& [ids, names] : cases) {
        std::string got = "?";
        as(1, 10, [&, ids = ids] { GetAssigned_to_UserNames(ids, got); });
        EXPECT_EQ(got, names) << ids;
    }
}

QM_DB_TEST_SUITE(AssignmentFiltersTest);
