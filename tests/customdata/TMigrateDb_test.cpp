// The object-table designer driven headless on both engines: a class's fields as designer
// rows, creating the table, renames and deletes recorded on an existing table (main columns
// protected), updates that keep recording, and a failed create that registers nothing.
#include "CustomDataFixture.h"

#include "customdata/TMainSetup.h"
#include "customdata/TMigrateDb.h"
#include "platform/db/Catalog.h"
#include "platform/db/Dataset.h"
#include "platform/web/Session.h"

using namespace customdatatest;

namespace {

const std::string D = "MainSetup.MigrateDb.";

class MigrateDbTest : public CustomDataTest {
protected:
    void SetUp() override
    {
        CustomDataTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc->execute("Insert Into ValueLists (List_id, List_name) Values (1, 'Cities')");
        dbc->execute("Insert Into CustomFields (Field_id, Field_name, Data_type, List_id) Values "
                     "(1, 'Model', 0, 0), (2, 'City', 5, 1), (3, 'Serial', 6, 0)");
        dbc->execute("Insert Into Classes (Class_id, Class_name) Values (1, 'Cars')");
        dbc->execute("Insert Into ClassFields (Field_id, Class_id) Values (1, 1), (2, 1), (3, 1)");
        h.run([] { ShowMainSetup(); });
        ASSERT_TRUE(h.takeDialogs().empty());
    }
    TMigrateDb* frame()
    {
        TMigrateDb* f = nullptr;
        h.run([&] {
            f = dynamic_cast<TMigrateDb*>(
                platform::web::Session::current().findForm("MainSetup")->find("MigrateDb"));
        });
        return f;
    }
    std::vector<std::string> column(const char* field)
    {
        std::vector<std::string> out;
        auto& d = *frame()->db;
        for (int i = 0; i < d.recordCount(); ++i)
            out.push_back(d.valueAt(i, d[field].index()).toString());
        return out;
    }
    int rowOf(const std::string& name)
    {
        const auto names = column("Field_name");
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int>(i);
        return -1;
    }
    void chooseClass()
    {
        h.driver->click(D + "xClassID");
        ASSERT_EQ(h.driver->topForm(), "ClassSearch");
        h.driver->dblClickRow("ClassSearch.GValueList", 0);
    }
    std::string rename(const std::string& from, const std::string& to)
    {
        h.driver->selectRow(D + "G", rowOf(from));
        h.driver->type(D + "xField_name", to);
        return click(D + "btnSaveRow");
    }
    bool hasColumn(const std::string& table, const std::string& col)
    {
        return platform::db::Catalog(*dbc).hasColumn(table, col);
    }
};

} // namespace

TEST_P(MigrateDbTest, AClassGivesItsFieldsAndTheTableFollowsTheDesign)
{
    chooseClass();
    EXPECT_EQ(h.driver->text(D + "xTableName"), "Cars"); // an empty name takes the class's
    EXPECT_EQ(column("Field_name"),
              (std::vector<std::string>{"AutoNo", "User_ID", "Model", "City", "Serial"}));
    EXPECT_EQ(column("Data_type"), (std::vector<std::string>{"7", "1", "0", "8", "7"}));
    EXPECT_EQ(column("Design_order"), (std::vector<std::string>{"1", "2", "2", "3", "4"}));
    EXPECT_EQ(column("List_ID")[3], "1");
    EXPECT_TRUE(h.driver->enabled(D + "btnNewTable"));
    EXPECT_FALSE(h.driver->enabled(D + "btnUpdate"));

    // A new column needs a name; its type defaults to text.
    EXPECT_EQ(click(D + "btnAddRow"), "");
    EXPECT_EQ(click(D + "btnSaveRow"), "Please Select Field data type");
    h.driver->type(D + "xField_name", "Qty");
    h.driver->select(D + "xDataType", 1);
    EXPECT_EQ(click(D + "btnSaveRow"), "");
    EXPECT_EQ(click(D + "btnAddRow"), "");
    h.driver->type(D + "xField_name", "Notes");
    EXPECT_EQ(click(D + "btnSaveRow"), "");
    EXPECT_EQ(column("Data_type").back(), "0");

    EXPECT_EQ(click(D + "btnNewTable"), "Operation Completed Successfully");
    EXPECT_TRUE(hasColumn("Cars", "Serial"));
    EXPECT_EQ(count("Table_List", "Class_ID=1"), 1);
    EXPECT_TRUE(frame()->ExistingTable);
    EXPECT_FALSE(h.driver->enabled(D + "btnNewTable"));

    // On the existing table: renames and deletes are recorded, main columns are kept.
    EXPECT_EQ(rename("Qty", "Quantity"), "");
    EXPECT_EQ(rename("Quantity", "Amount"), "");
    EXPECT_EQ(frame()->FieldNameChange, "[Qty].Amount");
    EXPECT_EQ(rename("User_ID", "Who"), "");
    EXPECT_EQ(rename("autono", "Number"), "");
    EXPECT_GE(rowOf("User_ID"), 0);
    EXPECT_EQ(frame()->FieldNameChange, "[Qty].Amount");
    h.driver->selectRow(D + "G", rowOf("AutoNo"));
    EXPECT_EQ(click(D + "btnDeleteRow"), "This Is Main Fields,Can't be deleted.");
    h.driver->selectRow(D + "G", rowOf("Notes"));
    EXPECT_EQ(click(D + "btnDeleteRow"), "");
    EXPECT_EQ(frame()->DeletedField, "Notes");

    EXPECT_EQ(click(D + "btnUpdate"), "Operation Completed Successfully");
    EXPECT_TRUE(hasColumn("Cars", "Amount"));
    EXPECT_FALSE(hasColumn("Cars", "Qty"));
    EXPECT_FALSE(hasColumn("Cars", "Notes"));
    EXPECT_TRUE(hasColumn("Cars", "AutoNo"));

    // After an update the table is still the existing one: the next rename is carried out.
    EXPECT_EQ(rename("Amount", "Total"), "");
    EXPECT_EQ(frame()->FieldNameChange, "[Amount].Total");
    EXPECT_EQ(click(D + "btnUpdate"), "Operation Completed Successfully");
    EXPECT_TRUE(hasColumn("Cars", "Total"));
    EXPECT_FALSE(hasColumn("Cars", "Amount"));
}

TEST_P(MigrateDbTest, AReopenedTableKeepsItsColumnsAndAFailedCreateRegistersNothing)
{
    dbc->execute("Create Table Cars (Plate varchar(20))");
    chooseClass();
    EXPECT_FALSE(click(D + "btnNewTable").empty());
    EXPECT_EQ(count("Table_List"), 0);
    EXPECT_FALSE(frame()->ExistingTable);

    // A table chosen in the picker opens with its columns as the database has them.
    h.driver->type(D + "xTableName", "Vans");
    EXPECT_EQ(click(D + "btnNewTable"), "Operation Completed Successfully");
    dbc->execute("Insert Into Vans (Model, City) Values ('T1', 'Riyadh')");
    h.driver->click(D + "btnSelectTable");
    ASSERT_EQ(h.driver->topForm(), "TableSearch");
    h.driver->dblClickRow("TableSearch.GValueList", 0);
    EXPECT_TRUE(frame()->ExistingTable);
    EXPECT_EQ(column("Data_type"), (std::vector<std::string>{"7", "1", "0", "8", "7"}));
    EXPECT_EQ(click(D + "btnUpdate"), "Operation Completed Successfully");
    EXPECT_EQ(dbc->scalar("Select Model From Vans").toString(), "T1");
    // Choosing a class for a loaded table stops at its first main column.
    h.driver->click(D + "xClassID");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text, "This change will delete existing field data ");
    h.driver->answer(6);
    h.driver->dblClickRow("ClassSearch.GValueList", 0);
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{"This Is Main Fields,Can't be deleted."});
}

QM_DB_TEST_SUITE(MigrateDbTest);
