// The search criteria builder on both engines: which rows each kind of condition finds, with
// Arabic text, quotes and the LIKE wildcards in what the user typed, and that the text the
// user typed travels as a parameter, never in the statement.
#include "platform/db/Criteria.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform::db;

namespace {

// The nine rows are chosen to test matching: mixed-case Latin, Arabic with spaces and brackets, a
// quote, the LIKE wildcards % and _, the ! escape character, a zero date, and negative, zero and
// fractional amounts.
class CriteriaTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // If the base SetUp failed there is no usable connection, so creating the table would only
        // add errors.
        if (HasFatalFailure())
            return;
        conn().execute("CREATE TABLE Items (Id INTEGER PRIMARY KEY, Name VARCHAR(60), "
                       "Item_Date INTEGER, Amount NUMERIC(19,4))");
        // Item_Date holds yyyymmdd integers; row 6's 0 lies below every real date, which is why
        // date-to-only finds it.
        const std::vector<std::tuple<int, std::string, int, double>> rows = {
            {1, "Ali", 20240105, 10.5},
            {2, "ALIYA", 20240620, 200},
            {3, "محمد علي", 20241231, 0},
            {4, "O'Brien", 20230101, -3},
            {5, "50% off", 20250101, 50},
            {6, "a_b", 0, 7},
            {7, "ab", 20240301, 7.25},
            {8, "x!y", 20240302, 1000},
            {9, "عبد الله (المدير)", 20240303, 12},
        };
        for (const auto& [id, name, date, amount] : rows)
            conn().execute("INSERT INTO Items VALUES (?, ?, ?, ?)", {id, name, date, amount});
    }

    // The second argument to where becomes the ORDER BY, so ids come back sorted and compare
    // directly with the expected lists.
    std::vector<int> ids(const Criteria& c)
    {
        Query q = c.where("SELECT Id FROM Items", "Id");
        std::vector<int> out;
        auto r = conn().query(q.sql, q.params);
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out.push_back(r.value(i, 0).toInt());
        return out;
    }
};

struct Case {
    const char* name;
    std::function<void(Criteria&)> build;
    std::vector<int> found;
    std::string typed; // what the user typed: never in the statement
};

} // namespace

TEST_P(CriteriaTest, EachConditionFindsItsRows)
{
    using V = std::vector<int>;
    const std::vector<Case> cases = {
        {"nothing filled in", [](Criteria&) {}, V{1, 2, 3, 4, 5, 6, 7, 8, 9}, ""},
        {"blank fields are left out",
         [](Criteria& c) {
             // Whitespace-only text, an empty Variant, a bound null, an empty string, both dates 0
             // and an empty anyOf group each add no condition, so every row comes back.
             c.contains("Name", "   ")
                 .equals("Id", Variant())
                 .equals("Name", " ")
                 .range("Amount", Variant::null(), "");
             // A 0 at one end of dateRange leaves that end open, and 0 at both ends drops the
             // condition; an empty anyOf group is skipped rather than matching nothing.
             c.dateRange("Item_Date", 0, 0).add(Criteria::anyOf());
         },
         V{1, 2, 3, 4, 5, 6, 7, 8, 9}, ""},
        {"contains ignores letter case", [](Criteria& c) { c.contains("Name", "aLi"); }, V{1, 2},
         "aLi"},
        {"contains Arabic", [](Criteria& c) { c.contains("Name", "علي"); }, V{3}, "علي"},
        {"Arabic with brackets", [](Criteria& c) { c.contains("Name", "(المدير)"); }, V{9},
         "(المدير)"},
        {"a quote", [](Criteria& c) { c.contains("Name", "o'b"); }, V{4}, "o'b"},
        {"percent is a percent", [](Criteria& c) { c.contains("Name", "%"); }, V{5}, ""},
        {"underscore is an underscore", [](Criteria& c) { c.contains("Name", "_"); }, V{6}, ""},
        {"the escape character", [](Criteria& c) { c.contains("Name", "!"); }, V{8}, ""},
        {"starts with", [](Criteria& c) { c.startsWith("Name", "a"); }, V{1, 2, 6, 7}, ""},
        {"starts with an underscore", [](Criteria& c) { c.startsWith("Name", "a_"); }, V{6}, ""},
        {"an injection attempt stays text", [](Criteria& c) { c.contains("Name", "' OR '1'='1"); },
         V{}, "' OR '1'='1"},
        {"equals", [](Criteria& c) { c.equals("Name", "ab"); }, V{7}, "ab"},
        {"date range", [](Criteria& c) { c.dateRange("Item_Date", 20240101, 20241231); },
         V{1, 2, 3, 7, 8, 9}, ""},
        {"date from only", [](Criteria& c) { c.dateRange("Item_Date", 20241231, 0); }, V{3, 5}, ""},
        {"date to only", [](Criteria& c) { c.dateRange("Item_Date", 0, 20231231); }, V{4, 6}, ""},
        {"number range", [](Criteria& c) { c.range("Amount", 7, 12); }, V{1, 6, 7, 9}, ""},
        {"number range with fractions", [](Criteria& c) { c.range("Amount", 7.1, 10.5); }, V{1, 7},
         ""},
        {"numbers below", [](Criteria& c) { c.range("Amount", Variant(), 0); }, V{3, 4}, ""},
        {"in a list",
         [](Criteria& c) {
             // An id that matches no row, such as 77, is harmless, and results come back in Id
             // order, not list order.
             c.in("Id", {9, 2, 4, 77});
         },
         V{2, 4, 9}, ""},
        {"in an empty list", [](Criteria& c) { c.in("Id", {}); }, V{}, ""},
        {"and", [](Criteria& c) { c.contains("Name", "a").range("Amount", 100, Variant()); }, V{2},
         ""},
        {"an or group inside and",
         [](Criteria& c) {
             // The anyOf group joins its conditions with OR inside the AND chain: ids 1, 3 and 5
             // all pass the date, 3 through the Arabic name and 1 and 5 through the list.
             c.dateRange("Item_Date", 20240101, 0)
                 .add(Criteria::anyOf().contains("Name", "علي").in("Id", {1, 5}));
         },
         V{1, 3, 5}, ""},
        {"or at the top",
         [](Criteria& c) {
             // Assigning anyOf to the outer criteria makes the top level OR, so two equals on Id
             // find both rows.
             c = Criteria::anyOf();
             c.equals("Id", 1).equals("Id", 2);
         },
         V{1, 2}, ""},
        {"a condition of the program's own",
         [](Criteria& c) {
             // condition adds SQL with its own placeholders, joined by AND: names containing a in
             // any case are 1, 2, 6 and 7; Amount above 7 drops 6, and Id below 7 drops 7.
             c.contains("Name", "a").condition("Amount > ? AND Id < ?", {Variant(7), Variant(7)});
         },
         V{1, 2}, ""},
    };
    // Each case gets a fresh Criteria, so no condition carries over from one case to the next.
    for (const auto& c : cases) {
        Criteria criteria;
        c.build(criteria);
        EXPECT_EQ(ids(criteria), c.found) << c.name;
        // Single characters such as a or ! occur in the SQL anyway (the ESCAPE '!' clause, for
        // one), so those cases leave typed empty and skip this check.
        if (!c.typed.empty()) {
            EXPECT_EQ(criteria.sql().find(c.typed), std::string::npos)
                << c.name << ": " << criteria.sql();
        }
    }
}

TEST(Criteria, TextAndParametersStayInStep)
{
    Criteria c;
    // Nesting and order are checked on the text: the OR group is bracketed, and parameters follow
    // in the order their ? appear.
    c.equals("A", 1).add(Criteria::anyOf().contains("B", "x%").in("C", {2, 3})).range("D", 4, 5);
    Query q = c.where("SELECT * FROM T", "A DESC");
    EXPECT_EQ(q.sql, "SELECT * FROM T WHERE A = ? AND (LOWER(B) LIKE LOWER(?) ESCAPE '!' OR "
                     "C IN (?, ?)) AND D >= ? AND D <= ? ORDER BY A DESC");
    // contains wraps the text in % and escapes the user's own % with !, so x% becomes %x!%%.
    const Params expected = {Variant(1), Variant("%x!%%"), Variant(2),
                             Variant(3), Variant(4),       Variant(5)};
    EXPECT_EQ(q.params, expected);

    // With no conditions no WHERE is added, and without an order argument no ORDER BY is added.
    Query none = Criteria().where("SELECT * FROM T");
    EXPECT_EQ(none.sql, "SELECT * FROM T");
    EXPECT_TRUE(none.params.empty());
}

QM_DB_TEST_SUITE(CriteriaTest);
