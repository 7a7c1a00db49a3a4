// The general search on both engines: the chosen row's key and name (after sorting too),
// a null name, Cancel, a query that cannot be opened, and no connection.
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
        conn().execute("insert into Clients values (1, 'Ali'), (2, null), (3, 'Zed')");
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

    void search(const std::string& sql)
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
    EXPECT_EQ(d->gridTotal("GeneralSearch.GValueList"), 3);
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
    const auto rows = d->gridRows("GeneralSearch.GValueList", 0, 3);
    ASSERT_EQ(rows.size(), 3u);
    d->selectRow("GeneralSearch.GValueList", 0);
    d->click("GeneralSearch.btnOk");
    EXPECT_EQ(std::to_string(picked.key), rows[0][0]);
    EXPECT_EQ(picked.name, rows[0][1].empty() ? "0" : rows[0][1]);

    search(kSql);
    d->click("GeneralSearch.btnCancel");
    EXPECT_EQ(picked.result, 2);
    EXPECT_EQ(picked.calls, 4);
}

TEST_P(GeneralSearchTest, AQueryThatFailsShowsItsErrorAndAnEmptyList)
{
    connect();
    search("select Client_id, Client_name from NoSuchTable");
    ASSERT_TRUE(d->hasDialog());
    EXPECT_NE(d->dialog().text.find("NoSuchTable"), std::string::npos);
    d->answer(1);
    EXPECT_EQ(d->topForm(), "GeneralSearch");
    EXPECT_EQ(d->gridTotal("GeneralSearch.GValueList"), 0);
    d->click("GeneralSearch.btnOk");
    EXPECT_EQ(picked.key, 0);
    EXPECT_EQ(picked.name, "0");
}

TEST_P(GeneralSearchTest, WithoutAConnectionTheListIsEmpty)
{
    search(kSql);
    EXPECT_FALSE(d->hasDialog());
    EXPECT_EQ(d->topForm(), "GeneralSearch");
    EXPECT_EQ(d->gridTotal("GeneralSearch.GValueList"), 0);
}

QM_DB_TEST_SUITE(GeneralSearchTest);
