// The value lists, custom fields and classes of the setup window, driven headless on both
// engines: numbering within a list, texts kept as typed, object lists bound to the chosen
// table's columns, the field rules, the deletes refused while in use, and writes refused to a
// user whose right went away after the window opened.
#include "CustomDataFixture.h"

#include "customdata/TGetObjectList.h"
#include "customdata/TMainSetup.h"
#include "customdata/TSetupProperitiesForm.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Session.h"

using namespace customdatatest;

namespace {

const std::string V = "MainSetup.SetupValueList.";
const std::string F = "MainSetup.SetupProperitiesForm.";
const std::string C = "MainSetup.SetupClasses.";

class SetupFramesTest : public CustomDataTest {
protected:
    void open()
    {
        h.run([] { ShowMainSetup(); });
        ASSERT_TRUE(shown("MainSetup"));
        const auto boxes = h.takeDialogs();
        ASSERT_TRUE(boxes.empty()) << boxes.front() << testing::PrintToString(h.appLog);
    }
    void type(const std::string& edit, const std::string& text) { h.driver->type(edit, text); }
    std::vector<std::vector<std::string>> rows(const std::string& grid)
    {
        return h.driver->gridRows(grid, 0, 100);
    }
    std::string value(const std::string& sql, const platform::db::Params& p = {})
    {
        return dbc->scalar(sql, p).toString();
    }
};

} // namespace

TEST_P(SetupFramesTest, ValueListsNumberTheirItemsAndKeepTheirTexts)
{
    open();
    EXPECT_EQ(click(V + "btn_Add_db"), "");
    type(V + "xList_name", "Cities");
    EXPECT_EQ(click(V + "btn_save_db"), "");
    EXPECT_EQ(click(V + "btn_Add_db"), "");
    type(V + "xList_name", "O'Neil; drop table ValueLists --");
    EXPECT_EQ(click(V + "btn_save_db"), "");
    EXPECT_EQ(value("Select List_name From ValueLists Where List_id=2"),
              "O'Neil; drop table ValueLists --");

    // Items of each list count from 1; a "." is kept, a "|" would split the item.
    for (const char* item : {"Riyadh", "St. Louis"}) {
        EXPECT_EQ(click(V + "btnAdd_db2"), "");
        type(V + "xRow_data", item);
        EXPECT_EQ(click(V + "btnSave_db2"), "");
    }
    EXPECT_EQ(rows(V + "GValueListD"),
              (std::vector<std::vector<std::string>>{{"1", "Riyadh"}, {"2", "St. Louis"}}));
    EXPECT_EQ(click(V + "btnAdd_db2"), "");
    type(V + "xRow_data", "a|b");
    EXPECT_NE(click(V + "btnSave_db2").find("\"|\""), std::string::npos);
    EXPECT_EQ(count("ValueListsD", "List_id=2"), 2);
    h.driver->selectRow(V + "GValueList", 0);
    EXPECT_EQ(click(V + "btnAdd_db2"), "");
    type(V + "xRow_data", "Jeddah");
    EXPECT_EQ(click(V + "btnSave_db2"), "");
    EXPECT_EQ(value("Select Row_id From ValueListsD Where List_id=1"), "1");
    // Empty names are refused.
    EXPECT_EQ(click(V + "btn_Add_db"), "");
    EXPECT_EQ(click(V + "btn_save_db"), "List name required");
    EXPECT_EQ(count("ValueLists"), 2);
}

TEST_P(SetupFramesTest, AListInUseIsKeptAndAFreeOneGoesWithItsItems)
{
    dbc->execute("Insert Into ValueLists (List_id, List_name) Values (1, 'Cities')");
    dbc->execute("Insert Into ValueListsD (List_id, Row_id, Row_data) Values (1, 1, 'Riyadh')");
    dbc->execute("Insert Into CustomFields (Field_id, Field_name, Data_type, List_id) "
                 "Values (4, 'City', 5, 1)");
    open();
    EXPECT_FALSE(click(V + "btn_Del_db").empty());
    EXPECT_EQ(count("ValueLists"), 1);
    dbc->execute("Delete From CustomFields");
    h.driver->click(V + "btn_Del_db");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_NE(h.driver->dialog().text.find("Cities"), std::string::npos);
    h.driver->answer(6);
    EXPECT_EQ(count("ValueLists"), 0);
    EXPECT_EQ(count("ValueListsD"), 0);
}

TEST_P(SetupFramesTest, ObjectListsTakeOnlyColumnsOfTheirTable)
{
    dbc->execute("Create Table Cars (AutoNo integer, Plate varchar(20))");
    dbc->execute("Insert Into Table_List (Table_id, Table_Name, Class_ID) Values (1, 'Cars', 0)");
    dbc->execute("Insert Into ValueLists (List_id, List_name) Values (1, 'Cars')");
    open();
    h.driver->click(V + "btnObjectList");
    ASSERT_EQ(h.driver->topForm(), "GetObjectList");
    // Ok before the table and both columns are chosen says so and stays.
    EXPECT_EQ(click("GetObjectList.btnOk"), "Data not completed");
    EXPECT_EQ(h.driver->topForm(), "GetObjectList");
    h.driver->click("GetObjectList.Button1");
    ASSERT_EQ(h.driver->topForm(), "TableSearch");
    h.driver->dblClickRow("TableSearch.GValueList", 0);
    const auto items = h.driver->items("GetObjectList.LsListKey");
    ASSERT_EQ(items.size(), 2u);
    h.driver->select("GetObjectList.LsListKey", 0);
    h.driver->select("GetObjectList.LsListText", 1);
    EXPECT_EQ(click("GetObjectList.btnOk"), "");
    const auto r = dbc->query("Select Table_Name, Tb_Key, Tb_FieldName From ValueLists");
    EXPECT_EQ(r.value(0, 0).toString(), "Cars");
    EXPECT_EQ(r.value(0, 1).toString(), items[0]);
    EXPECT_EQ(r.value(0, 2).toString(), items[1]);

    // A column the table does not have, sent as if typed, is refused.
    dbc->execute("Update ValueLists Set Table_Name=NULL, Tb_Key=NULL, Tb_FieldName=NULL");
    h.driver->click(V + "btnObjectList");
    h.driver->click("GetObjectList.Button1");
    h.driver->dblClickRow("TableSearch.GValueList", 0);
    h.run([] {
        auto* f = dynamic_cast<TGetObjectList*>(
            platform::web::Session::current().findForm("GetObjectList"));
        f->LsListKey->setItems({"AutoNo", "Plate; drop table Cars"});
        f->LsListKey->setItemIndex(1);
        f->LsListText->setItemIndex(1);
    });
    EXPECT_EQ(click("GetObjectList.btnOk"), "The chosen column is not a column of the table.");
    EXPECT_TRUE(dbc->scalar("Select Tb_Key From ValueLists").isNullOrEmpty());
}

TEST_P(SetupFramesTest, CustomFieldsOfEveryTypeAndTheirRules)
{
    dbc->execute("Insert Into ValueLists (List_id, List_name) Values (1, 'Cities')");
    open();
    // One field of each type; the value-list field without a name takes its list's name.
    for (int code = 0; code < 7; ++code) {
        EXPECT_EQ(click(F + "btnAdd"), "");
        h.driver->select(F + "xData_type", code);
        if (code == TSetupProperitiesForm::kValueList)
            h.driver->select(F + "xList", 1);
        else
            type(F + "xField_name", "Field" + std::to_string(code));
        EXPECT_EQ(click(F + "btnSave"), "") << code;
    }
    EXPECT_EQ(count("CustomFields"), 7);
    EXPECT_EQ(value("Select Field_name From CustomFields Where Data_type=5"), "Cities");
    EXPECT_EQ(value("Select List_id From CustomFields Where Data_type=5"), "1");
    EXPECT_EQ(count("CustomFields", "Data_type<>5 And List_id<>0"), 0);

    // Refusals: no name, no type, a value list without its list.
    EXPECT_EQ(click(F + "btnAdd"), "");
    h.driver->select(F + "xData_type", 0);
    EXPECT_EQ(click(F + "btnSave"), "Properity name required");
    type(F + "xField_name", "Spare");
    h.driver->select(F + "xData_type", -1);
    EXPECT_EQ(click(F + "btnSave"), "Please select data type");
    h.driver->select(F + "xData_type", 5);
    EXPECT_EQ(click(F + "btnSave"), "Please select list name");
    EXPECT_EQ(count("CustomFields"), 7);
    EXPECT_EQ(click(F + "btnCancel"), "");

    // A value-list field turned into text loses its list.
    const auto grid = rows(F + "G");
    int row = -1;
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (grid[i][1] == "Cities")
            row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    h.driver->selectRow(F + "G", row);
    h.driver->select(F + "xData_type", 0);
    EXPECT_EQ(click(F + "btnSave"), "");
    EXPECT_EQ(value("Select List_id From CustomFields Where Field_name='Cities'"), "0");
}

TEST_P(SetupFramesTest, ClassesKeepOneRowPerFieldAndTheirDeletesWaitForTheirUsers)
{
    dbc->execute("Insert Into CustomFields (Field_id, Field_name, Data_type, List_id) "
                 "Values (1, 'Amount', 1, 0), (2, 'Due', 2, 0)");
    open();
    EXPECT_EQ(click(C + "btnAdd_db"), "");
    EXPECT_EQ(click(C + "btnSave_db"), "Class name required");
    type(C + "xClass_name", "Invoices");
    EXPECT_EQ(click(C + "btnSave_db"), "");
    EXPECT_EQ(value("Select Class_name From Classes Where Class_id=1"), "Invoices");

    EXPECT_EQ(click(C + "btnAdd_db2"), "");
    h.driver->select(C + "xField", 0);
    h.driver->setChecked(C + "xAllow_Inhirit", true);
    EXPECT_EQ(click(C + "btnSave_db2"), "");
    EXPECT_EQ(click(C + "btnAdd_db2"), "");
    h.driver->select(C + "xField", 0);
    EXPECT_EQ(click(C + "btnSave_db2"), "This Class Field alredy exist.");
    // Saved again unchanged: exactly one row has the pair, and that passes.
    EXPECT_EQ(click(C + "btnCancel_db2"), "");
    EXPECT_EQ(click(C + "btnSave_db2"), "");
    EXPECT_EQ(count("ClassFields", "Class_id=1"), 1);
    EXPECT_EQ(value("Select Allow_Inhirit From ClassFields Where Class_id=1"), "1");

    // A document of the class keeps it; without one the class goes with its fields.
    dbc->execute("Insert Into Folders (Folder_id, Parent_id, Caption, Class_id) "
                 "Values (1, 0, 'Archive', 1)");
    EXPECT_EQ(click(C + "btnDel_db"),
              "This record can't be deleted because it's aleady used");
    EXPECT_EQ(count("Classes"), 1);
    dbc->execute("Update Folders Set Class_id=0");
    h.driver->click(C + "btnDel_db");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(6);
    EXPECT_EQ(count("Classes"), 0);
    EXPECT_EQ(count("ClassFields"), 0);
}

TEST_P(SetupFramesTest, AFieldUsedByAClassIsKept)
{
    dbc->execute("Insert Into CustomFields (Field_id, Field_name, Data_type) Values (1, 'Amount', 1)");
    dbc->execute("Insert Into Classes (Class_id, Class_name) Values (1, 'Invoices')");
    dbc->execute("Insert Into ClassFields (Field_id, Class_id) Values (1, 1)");
    open();
    EXPECT_EQ(click(F + "btnDelete"), "This record can't be deleted because it is already used ");
    EXPECT_EQ(count("CustomFields"), 1);
    dbc->execute("Delete From ClassFields");
    h.driver->click(F + "btnDelete");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(6);
    EXPECT_EQ(count("CustomFields"), 0);
}

TEST_P(SetupFramesTest, TabsFollowTheirRightsAndFramesTheProgramHas)
{
    const auto visible = [this](const std::string& tab) {
        return h.driver->exists("MainSetup." + tab) && h.driver->visible("MainSetup." + tab);
    };
    open();
    // This program has no workflow or correspondence frames: their tabs are left out, and the
    // correspondence group with them.
    for (const char* tab : {"Page_1", "Page_2", "Page_3", "Page_4"})
        EXPECT_TRUE(visible(tab)) << tab;
    for (const char* tab : {"Page_5", "Page_6", "Pgg1", "pgg4", "Pg2"})
        EXPECT_FALSE(visible(tab)) << tab;
    h.driver->click("MainSetup.btnExit");

    TScreenRights rights(1);
    rights[0].ScreenKey = "Setup_Properities_form"; // every right refused
    login(rights);
    open();
    EXPECT_TRUE(visible("Page_1"));
    EXPECT_FALSE(visible("Page_2"));
    h.driver->click("MainSetup.btnExit");

    rights[0].ScreenKey = "Main_Setup";
    login(rights);
    h.run([] { ShowMainSetup(); });
    EXPECT_FALSE(shown("MainSetup"));
    EXPECT_EQ(h.takeDialogs(),
              std::vector<std::string>{"You do not have permission to do this task"});
}

TEST_P(SetupFramesTest, ATabShownAgainOffersWhatTheOthersDefined)
{
    open();
    EXPECT_EQ(click(V + "btn_Add_db"), "");
    type(V + "xList_name", "Cities");
    EXPECT_EQ(click(V + "btn_save_db"), "");
    EXPECT_EQ(h.driver->items(F + "xList").size(), 1u); // "(no list)" only, as it opened
    h.driver->tab("MainSetup.pg", 1);
    EXPECT_EQ(h.driver->items(F + "xList"),
              (std::vector<std::string>{"(no list)", "Cities"}));
}

TEST_P(SetupFramesTest, AWriteAfterTheRightWentAwayIsRefused)
{
    open();
    TScreenRights rights(1);
    rights[0].ScreenKey = "Setup_Value_List"; // every right refused
    login(rights);
    EXPECT_EQ(click(V + "btn_Add_db"), "You have no premission to do this task");
    type(V + "xList_name", "Sneaky");
    EXPECT_EQ(click(V + "btn_save_db"), "You have no premission to do this task");
    EXPECT_EQ(count("ValueLists"), 0);
}

QM_DB_TEST_SUITE(SetupFramesTest);
