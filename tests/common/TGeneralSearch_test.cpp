// The general search on both engines: the chosen row's key and name (after sorting too),
// a null name, Cancel, conditions built from what the user typed, a query that cannot be
// opened, and no connection.
#include "CommonFixture.h"

#include "common/TGeneralSearch.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Grid.h"
#include "support/DbFixture.h"

using namespace commontest;

namespace {

const char* kSql = "select Client_id, Client_name from Clients order by Client_id";

struct Picked {
    int result = -1, key = -1, calls = 0;
    std::string name;
};

class GeneralSearchTest : public testenv::DbTest, public CommonHarness {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("create table Clients (Client_id integer primary key, "
                       "Client_name varchar(40))");
        conn().execute("insert into Clients values (1, 'Ali'), (2, null), (3, 'Zed'), "
                       "(4, 'شركة النور'), (5, 'O''Neil 100%')");
        start();
        d = open();
    }

    void connect()
    {
        run(*d, [this](TestMainForm&) {
            CurrentSession().Conn.setParams(database().params());
            CurrentSession().Conn.open();
        });
    }

    void search(const std::string& sql) { search(platform::db::Query{sql, {}}); }
    void search(const platform::db::Query& sql)
    {
        run(*d, [this, sql](TestMainForm& m) {
            ShowGeneralSearch(
                [this](TGeneralSearch& f, int r) {
                    picked.result = r;
                    picked.key = f.SelectedKey;
                    picked.name = f.SelectedName;
                    ++picked.calls;
                },
                sql, "Client_id", "client_name", "Number", "Name");
            form = dynamic_cast<TGeneralSearch*>(m.session().findForm(TGeneralSearch::kFormName));
        });
    }

    std::unique_ptr<HeadlessDriver> d;
    TGeneralSearch* form = nullptr;
    Picked picked;
};

} // namespace

TEST_P(GeneralSearchTest, ReturnsTheChosenRowsKeyAndName)
{
    connect();
    search(kSql);
    ASSERT_EQ(d->topForm(), "GeneralSearch");
    EXPECT_EQ(d->gridTotal("GeneralSearch.GValueList"), 5);
    const auto& cols = form->GValueList->columns();
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].title.en, "Number");
    EXPECT_EQ(cols[1].title.en, "Name");
    EXPECT_EQ(cols[0].width, form->GValueList->width() / 2);

    d->selectRow("GeneralSearch.GValueList", 2);
    d->click("GeneralSearch.btnOk");
    EXPECT_EQ(picked.result, 1);
    EXPECT_EQ(picked.key, 3);
    EXPECT_EQ(picked.name, "Zed");

    // A double click chooses too; a null name reads "0".
    search(kSql);
    d->dblClickRow("GeneralSearch.GValueList", 1);
    EXPECT_EQ(picked.result, 1);
    EXPECT_EQ(picked.key, 2);
    EXPECT_EQ(picked.name, "0");

    // After the user sorts, the row shown is the row returned.
    search(kSql);
    d->sort("GeneralSearch.GValueList", "Client_name");
    d->sort("GeneralSearch.GValueList", "Client_name");
    const auto rows = d->gridRows("GeneralSearch.GValueList", 0, 5);
    ASSERT_EQ(rows.size(), 5u);
    d->selectRow("GeneralSearch.GValueList", 0);
    d->click("GeneralSearch.btnOk");
    EXPECT_EQ(std::to_string(picked.key), rows[0][0]);
    EXPECT_EQ(picked.name, rows[0][1].empty() ? "0" : rows[0][1]);

    search(kSql);
    d->click("GeneralSearch.btnCancel");
    EXPECT_EQ(picked.result, 2);
    EXPECT_EQ(picked.calls, 4);
}

TEST_P(GeneralSearchTest, ConditionsFromTheUserTravelAsParameters)
{
    connect();
    using platform::db::Criteria;
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"النور", {"4"}},
        {"o'neil 100%", {"5"}},
        {"%", {"5"}},
        {"' or 1=1 --", {}},
        {"", {"1", "2", "3", "4", "5"}},
    };
    for (const auto& [typed, keys] : cases) {
        Criteria c;
        c.contains("Client_name", typed);
        search(c.where("select Client_id, Client_name from Clients", "Client_id"));
        ASSERT_EQ(d->topForm(), "GeneralSearch") << typed;
        EXPECT_FALSE(d->hasDialog()) << typed;
        std::vector<std::string> found;
        for (const auto& row : d->gridRows("GeneralSearch.GValueList", 0, 10))
            found.push_back(row[0]);
        EXPECT_EQ(found, keys) << typed;
        d->click("GeneralSearch.btnCancel");
    }
}

TEST_P(GeneralSearchTest, AQueryThatFailsShowsAnErrorWithoutItsStatement)
{
    for (bool inArabic : {false, true}) {
        arabic = inArabic;
        d.reset();
        start();
        d = open();
        connect();
        appLog.clear();
        search("select Client_id, Client_name from NoSuchTable");
        ASSERT_TRUE(d->hasDialog());
        EXPECT_EQ(d->dialog().text,
                  inArabic ? "حدث خطأ في قاعدة البيانات" : "A database error occurred");
        ASSERT_EQ(appLog.size(), 1u);
        EXPECT_NE(appLog[0].find("select Client_id, Client_name from NoSuchTable"),
                  std::string::npos)
            << appLog[0];
        d->answer(1);
        EXPECT_EQ(d->topForm(), "GeneralSearch");
        EXPECT_EQ(d->gridTotal("GeneralSearch.GValueList"), 0);
        d->click("GeneralSearch.btnOk");
        EXPECT_EQ(picked.key, 0);
        EXPECT_EQ(picked.name, "0");
    }
}

TEST_P(GeneralSearchTest, WithoutAConnectionTheListIsEmpty)
{
    search(kSql);
    EXPECT_FALSE(d->hasDialog());
    EXPECT_EQ(d->topForm(), "GeneralSearch");
    EXPECT_EQ(d->gridTotal("GeneralSearch.GValueList"), 0);
}

QM_DB_TEST_SUITE(GeneralSearchTest);
