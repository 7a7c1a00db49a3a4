// The program lists window on both engines: its starting rows, items named in one language
// taking the other, the refusals, and the rights behind each change.
#include "CustomDataFixture.h"

#include "customdata/TSetupList.h"

using namespace customdatatest;

namespace {

const std::string S = "SetupList.";

class SetupListTest : public CustomDataTest {
protected:
    void open()
    {
        h.run([] { ShowSetupListForm(); });
    }
    TScreenRights rights(bool add, bool edit, bool del)
    {
        TScreenRights r(1);
        r[0].ScreenKey = TSetupList::kScreenKey;
        r[0].CanOperate = true;
        r[0].CanAdd = add;
        r[0].CanEdit = edit;
        r[0].CanDel = del;
        return r;
    }
};

} // namespace

TEST_P(SetupListTest, EmptyListsGetTheirStartingRowsOnce)
{
    open();
    ASSERT_TRUE(shown("SetupList")) << testing::PrintToString(h.takeDialogs()) << testing::PrintToString(h.appLog);
    EXPECT_EQ(count("List_Names"), 3);
    EXPECT_EQ(count("Lists", "List_Id=6"), 12);
    h.driver->click(S + "btnClose");
    dbc->execute("Delete From Lists Where Item_Id > 1");
    open();
    EXPECT_EQ(count("Lists"), 1); // a table with rows is left alone
}

TEST_P(SetupListTest, ItemsTakeTheOtherNameAndNeedANameAndTheRights)
{
    open();
    ASSERT_TRUE(shown("SetupList")) << testing::PrintToString(h.takeDialogs());
    h.driver->selectRow(S + "G", 0); // list 1, "Job titles"
    EXPECT_EQ(click(S + "btnAdd"), "");
    h.driver->type(S + "xName_e", "Other");
    EXPECT_EQ(click(S + "btnSave"), "");
    EXPECT_EQ(dbc->scalar("Select Name_a From Lists Where List_Id=1 And Item_Id=1").toString(),
              "Other");
    EXPECT_EQ(click(S + "btnAdd"), "");
    EXPECT_EQ(click(S + "btnSave"), " Lis name  required");
    EXPECT_EQ(count("Lists", "List_Id=1"), 1);
    EXPECT_EQ(click(S + "btnCancel"), "");
    // Items of list 1 are never deleted here.
    EXPECT_EQ(click(S + "btnDel"), "You do not have permission to do this task");
    EXPECT_EQ(count("Lists", "List_Id=1"), 1);

    // Another list: a delete asks first.
    h.driver->selectRow(S + "G", 2); // list 6, the months
    h.driver->click(S + "btnDel");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(6);
    EXPECT_EQ(count("Lists", "List_Id=6"), 11);

    // Edit without Add, and Delete without its right, are refused.
    login(rights(false, true, true));
    EXPECT_EQ(click(S + "btnSave"), "You do not have permission to do this task");
    login(rights(true, true, false));
    EXPECT_EQ(click(S + "btnDel"), "You do not have permission to do this task");
    EXPECT_EQ(count("Lists", "List_Id=6"), 11);
}

QM_DB_TEST_SUITE(SetupListTest);
