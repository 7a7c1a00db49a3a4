// The class picker on both engines: classes in name order, the answer of Ok, of a double
// click and of Cancel, Ok on an empty list, and nobody logged in.
#include "CustomDataFixture.h"

#include "common/TClassSearch.h"

using namespace customdatatest;

namespace {

const std::string P = "ClassSearch.";

class ClassSearchTest : public CustomDataTest {
protected:
    void show()
    {
        h.run([this] {
            ShowClassSearch([this](TClassSearch& f, int r) {
                ++calls;
                result = r;
                id = f.ClassId;
                name = f.ClassName;
            });
        });
    }
    int calls = 0, result = -1, id = -1;
    std::string name;
};

} // namespace

TEST_P(ClassSearchTest, ListsByNameAndAnswersTheChosenClass)
{
    dbc->execute("Insert Into Classes (Class_id, Class_name) Values (1, 'Zeta'), (2, 'Alpha'), "
                 "(3, 'عقود')");
    show();
    ASSERT_EQ(h.driver->topForm(), "ClassSearch");
    EXPECT_TRUE(h.driver->modal("ClassSearch"));
    const auto rows = h.driver->gridRows(P + "GValueList", 0, 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"2", "Alpha"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "Zeta"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"3", "عقود"}));

    h.driver->selectRow(P + "GValueList", 1);
    h.driver->click(P + "btnOk");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(name, "Zeta");
    EXPECT_NE(h.driver->topForm(), "ClassSearch");

    show();
    h.driver->dblClickRow(P + "GValueList", 2);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(name, "عقود");

    show();
    h.driver->click(P + "btnCancel");
    EXPECT_EQ(result, 2);
    EXPECT_EQ(calls, 3);
}

TEST_P(ClassSearchTest, OkWithNoClassAnswersNoClass)
{
    show();
    EXPECT_EQ(h.driver->gridTotal(P + "GValueList"), 0);
    h.driver->click(P + "btnOk");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(name, "");
}

TEST_P(ClassSearchTest, ClosesAtOnceWhenNobodyIsLoggedIn)
{
    dbc->execute("Insert Into Classes (Class_id, Class_name) Values (1, 'Zeta')");
    login({}, false, 0);
    show();
    EXPECT_FALSE(shown("ClassSearch"));
}

QM_DB_TEST_SUITE(ClassSearchTest);
