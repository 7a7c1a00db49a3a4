// Controls bound to datasets through data sources, driven as the page drives them.
#include "platform/web/DataSource.h"

#include "platform/db/Dataset.h"
#include "platform/web/Application.h"
#include "platform/web/Button.h"
#include "platform/web/DBCheckBox.h"
#include "platform/web/DBEdit.h"
#include "platform/web/DBGrid.h"
#include "platform/web/DBLookupCombo.h"
#include "platform/web/DBText.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "platform/web/testing/HeadlessDriver.h"

#include "support/DbFixture.h"

#include <gtest/gtest.h>

namespace {

namespace db = platform::db;
using namespace platform::web;
using platform::web::testing::HeadlessDriver;

// An employees screen: the grid, a detail panel bound to the same record and the buttons.
class EmployeesForm : public Form {
public:
    EmployeesForm(Session& s, db::Connection& conn)
        : Form(s, "EmployeesForm"), qEmp(&conn), qClass(&conn)
    {
        qEmp.setCommandText("SELECT * FROM Emp ORDER BY Emp_id");
        qClass.setCommandText("SELECT * FROM Class ORDER BY Class_id");
        qClass.open();
        qEmp.open();
        dsEmp.setDataSet(&qEmp);
        dsClass.setDataSet(&qClass);

        G = new DBGrid(this, "G");
        G->addColumn("Emp_id", Text("الرقم", "Emp. #"));
        G->addColumn("Name", Text("الاسم", "Name"));
        G->addColumn("Active", Text("فعال", "Active"));
        G->setDataSource(&dsEmp);
        xName = new DBEdit(this, "xName");
        xName->setDataSource(&dsEmp);
        xName->setDataField("Name");
        xSalary = new DBEdit(this, "xSalary");
        xSalary->setDataSource(&dsEmp);
        xSalary->setDataField("Salary");
        lblName = new DBText(this, "lblName");
        lblName->setDataSource(&dsEmp);
        lblName->setDataField("Name");
        chkIsManager = new DBCheckBox(this, "chkIsManager", Text("مدير", "Manager"));
        chkIsManager->setDataSource(&dsEmp);
        chkIsManager->setDataField("IsManager");
        cmbClass = new DBLookupCombo(this, "cmbClass");
        cmbClass->setListSource(&dsClass);
        cmbClass->setKeyField("Class_id");
        cmbClass->setListField("Class_name");
        cmbClass->setDataSource(&dsEmp);
        cmbClass->setDataField("Class_id");

        btnSave = new Button(this, "btnSave", Text("تخزين", "Save"));
        btnSave->onClick = [this] { qEmp.post(); };
        btnCancel = new Button(this, "btnCancel", Text("إهمال", "Cancel"));
        btnCancel->onClick = [this] { qEmp.cancel(); };
        btnClose = new Button(this, "btnClose", "Close");
        btnClose->onClick = [this] { qEmp.close(); };
        btnOpen = new Button(this, "btnOpen", "Open");
        btnOpen->onClick = [this] { qEmp.open(); };
        btnLast = new Button(this, "btnLast", "Last");
        btnLast->onClick = [this] { qEmp.last(); };
    }

    // Datasets first: the data sources go before them.
    db::Dataset qEmp, qClass;
    DataSource dsEmp, dsClass;
    DBGrid* G;
    DBEdit *xName, *xSalary;
    DBText* lblName;
    DBCheckBox* chkIsManager;
    DBLookupCombo* cmbClass;
    Button *btnSave, *btnCancel, *btnClose, *btnOpen, *btnLast;
};

class DataSourceTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("CREATE TABLE Class (Class_id integer PRIMARY KEY, Class_name "
                       "varchar(30))");
        conn().execute("CREATE TABLE Emp (Emp_id integer PRIMARY KEY, Name varchar(20), "
                       "Salary integer, IsManager smallint, Active boolean, Class_id integer)");
        conn().execute("INSERT INTO Class VALUES (1, 'Clerk')");
        conn().execute("INSERT INTO Class VALUES (2, 'Engineer')");
        conn().execute("INSERT INTO Emp VALUES (1, 'Amal', 100, 0, TRUE, 1)");
        conn().execute("INSERT INTO Emp VALUES (2, 'Badr', 200, 1, FALSE, 2)");
        conn().execute("INSERT INTO Emp VALUES (3, 'Dana', NULL, 0, TRUE, NULL)");

        ApplicationOptions o;
        o.home = home.path();
        app = std::make_unique<Application>(o);
        app->setLogger([this](const std::string& line) { log.push_back(line); });
        app->setSessionFactory([this](Session& s) {
            form = s.create<EmployeesForm>(conn());
            s.setMainForm(form);
            form->show();
        });
        d = std::make_unique<HeadlessDriver>(*app);
        d->open();
    }
    void TearDown() override
    {
        d.reset();
        app.reset();
        DbTest::TearDown();
    }
    std::string name(int empId)
    {
        return conn().scalar("SELECT Name FROM Emp WHERE Emp_id = ?", {empId}).toString();
    }

    testenv::TempDir home{"qmbind"};
    std::unique_ptr<Application> app;
    std::unique_ptr<HeadlessDriver> d;
    EmployeesForm* form = nullptr;
    std::vector<std::string> log;
};

TEST_P(DataSourceTest, BoundControlsFollowTheCurrentRecord)
{
    EXPECT_EQ(d->gridTotal("EmployeesForm.G"), 3);
    EXPECT_EQ(d->gridRows("EmployeesForm.G", 0, 3),
              (std::vector<std::vector<std::string>>{
                  {"1", "Amal", "X"}, {"2", "Badr", "O"}, {"3", "Dana", "X"}}));
    EXPECT_EQ(d->text("EmployeesForm.xName"), "Amal");
    EXPECT_EQ(d->text("EmployeesForm.lblName"), "Amal");
    EXPECT_EQ(d->items("EmployeesForm.cmbClass"), (std::vector<std::string>{"Clerk", "Engineer"}));
    EXPECT_EQ(d->text("EmployeesForm.cmbClass"), "Clerk");
    EXPECT_FALSE(d->checked("EmployeesForm.chkIsManager"));

    d->selectRow("EmployeesForm.G", 1);
    EXPECT_EQ(form->qEmp.recNo(), 2);
    EXPECT_EQ(d->text("EmployeesForm.xName"), "Badr");
    EXPECT_EQ(d->text("EmployeesForm.xSalary"), "200");
    EXPECT_EQ(d->text("EmployeesForm.cmbClass"), "Engineer");
    EXPECT_TRUE(d->checked("EmployeesForm.chkIsManager"));

    d->click("EmployeesForm.btnLast"); // the screen moves the dataset: the grid follows
    EXPECT_EQ(d->gridRowIndex("EmployeesForm.G"), 2);
    EXPECT_EQ(d->text("EmployeesForm.lblName"), "Dana");
    EXPECT_EQ(d->text("EmployeesForm.xSalary"), "");
    EXPECT_EQ(d->itemIndex("EmployeesForm.cmbClass"), -1);
}

TEST_P(DataSourceTest, EditsPostBack)
{
    d->selectRow("EmployeesForm.G", 1);
    d->type("EmployeesForm.xName", "Bashir");
    d->setChecked("EmployeesForm.chkIsManager", false);
    d->selectText("EmployeesForm.cmbClass", "Clerk");
    d->type("EmployeesForm.xSalary", "");
    d->click("EmployeesForm.btnSave");
    EXPECT_EQ(form->qEmp.state(), db::DatasetState::Browse);
    EXPECT_EQ(name(2), "Bashir");
    const auto row = conn().query("SELECT IsManager, Class_id, Salary FROM Emp WHERE Emp_id = 2");
    EXPECT_EQ(row.value(0, 0).toInt(), 0);
    EXPECT_EQ(row.value(0, 1).toInt(), 1);
    EXPECT_TRUE(row.value(0, 2).isNull());
    EXPECT_EQ(d->gridRows("EmployeesForm.G", 1, 1)[0][1], "Bashir");
    EXPECT_EQ(d->text("EmployeesForm.lblName"), "Bashir");

    // Moving to another row posts the pending edit, as the dataset does.
    d->type("EmployeesForm.xName", "Amina");
    d->selectRow("EmployeesForm.G", 0);
    EXPECT_EQ(name(2), "Amina");
    EXPECT_EQ(d->text("EmployeesForm.xName"), "Amal");

    // The page cannot type past the field's size.
    d->type("EmployeesForm.xName", std::string(40, 'x'));
    d->click("EmployeesForm.btnSave");
    EXPECT_EQ(name(1), std::string(20, 'x'));
}

TEST_P(DataSourceTest, AValueTheFieldRefusesIsShownAndUndone)
{
    d->type("EmployeesForm.xSalary", "a lot");
    d->click("EmployeesForm.btnSave");
    ASSERT_TRUE(d->hasDialog());
    d->answer(1);
    EXPECT_EQ(d->text("EmployeesForm.xSalary"), "100");
    EXPECT_EQ(conn().scalar("SELECT Salary FROM Emp WHERE Emp_id = 1").toInt(), 100);
}

TEST_P(DataSourceTest, StateChangesEnableAndDisable)
{
    d->click("EmployeesForm.btnClose");
    for (const char* c : {"xName", "chkIsManager", "cmbClass"})
        EXPECT_FALSE(d->enabled(std::string("EmployeesForm.") + c)) << c;
    EXPECT_EQ(d->text("EmployeesForm.xName"), "");
    EXPECT_EQ(d->gridTotal("EmployeesForm.G"), 0);
    d->click("EmployeesForm.btnOpen");
    for (const char* c : {"xName", "chkIsManager", "cmbClass"})
        EXPECT_TRUE(d->enabled(std::string("EmployeesForm.") + c)) << c;
    EXPECT_EQ(d->gridTotal("EmployeesForm.G"), 3);
    EXPECT_EQ(d->text("EmployeesForm.xName"), "Amal");

    // Without auto-edit the fields are read-only until the screen starts the edit.
    form->dsEmp.setAutoEdit(false);
    d->click("EmployeesForm.btnCancel");
    EXPECT_THROW(d->type("EmployeesForm.xName", "No"), platform::web::testing::DriverError);
    form->btnCancel->onClick = [this] { form->qEmp.edit(); };
    d->click("EmployeesForm.btnCancel");
    d->type("EmployeesForm.xName", "Yes");
    d->click("EmployeesForm.btnSave");
    EXPECT_EQ(name(1), "Yes");
    EXPECT_EQ(d->props("EmployeesForm.xName").at("readOnly"), true);
}

TEST_P(DataSourceTest, GridOverAHundredThousandRecords)
{
    conn().execute("CREATE TABLE Big (Id integer PRIMARY KEY, Title varchar(20), Flag boolean)");
    conn().execute("INSERT INTO Big (Id, Title, Flag) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                   "SELECT i + 1 FROM n WHERE i < 100000) SELECT i, 'Doc ' || i, (i % 2 = 1) "
                   "FROM n");
    db::Dataset qBig(&conn());
    qBig.setCommandText("SELECT * FROM Big ORDER BY Id");
    DataSource dsBig(&qBig);
    DBGrid* grid = nullptr;
    DBText* title = nullptr;
    form->btnOpen->onClick = [&] {
        grid = new DBGrid(form, "gBig"); // no columns of its own: every field
        grid->setDataSource(&dsBig);
        title = new DBText(form, "lblTitle");
        title->setDataSource(&dsBig);
        title->setDataField("Title");
        qBig.open();
    };
    d->click("EmployeesForm.btnOpen");
    EXPECT_EQ(d->gridTotal("EmployeesForm.gBig"), 100000);
    auto rows = d->gridRows("EmployeesForm.gBig", 70000, 20);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"70001", "Doc 70001", "X"}));
    EXPECT_EQ(rows[1][2], "O");

    d->selectRow("EmployeesForm.gBig", 99999);
    EXPECT_EQ(qBig.recNo(), 100000);
    EXPECT_EQ(d->text("EmployeesForm.lblTitle"), "Doc 100000");

    d->sort("EmployeesForm.gBig", "Id");
    d->sort("EmployeesForm.gBig", "Id"); // again: descending
    EXPECT_EQ(qBig.sort(), "Id DESC");
    EXPECT_EQ(d->gridRows("EmployeesForm.gBig", 0, 1)[0][0], "100000");
    EXPECT_EQ(d->gridRows("EmployeesForm.gBig", 99999, 1)[0][0], "1");

    form->btnLast->onClick = [&] { qBig.first(); };
    d->click("EmployeesForm.btnLast");
    EXPECT_EQ(d->gridRowIndex("EmployeesForm.gBig"), 0);
    EXPECT_EQ(d->text("EmployeesForm.lblTitle"), "Doc 100000");
    // The data source must go before its dataset; the form outlives this test body.
    dsBig.setDataSet(nullptr);
}

QM_DB_TEST_SUITE(DataSourceTest);

} // namespace
