// Record buttons found by name: clicks insert, edit, post, cancel, move and (after Yes)
// delete on the named dataset, and the refresh enables each button by its dataset's state;
// on both engines.
#include "CommonFixture.h"

#include "common/NavButtons.h"
#include "library/Tx11AdoConnection.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/CheckBox.h"
#include "platform/web/DBEdit.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/SpeedButton.h"
#include "support/DbFixture.h"

using namespace commontest;

namespace {

class DocsForm : public Form {
public:
    DocsForm(Session& s, platform::db::Connection& conn)
        : Form(s, "DocsForm"), dbDocs(&conn, this, "dbDocs"), Q1(&conn, this, "Q1")
    {
        for (const char* n :
             {"btnAdd_dbDocs", "btn_Edit_dbDocs", "btnCancel_dbDocs", "btn_Save_dbDocs",
              "btnDel_dbDocs", "btnFirst_dbDocs", "btnPrior_dbDocs", "btnNext_dbDocs",
              "btnLast_dbDocs", "btn_Save_Q1", "btn_Add_dbMissing"}) {
            auto* b = new SpeedButton(this, n);
            b->onClick = [this](Control& c) { Button_BDClick_(this, c, sets()); };
        }
        // A push button is refreshed too, but clicks on it are not record actions.
        auto* plain = new Button(this, "btn_Add_dbDocs");
        plain->onClick = [this](Control& c) { Button_BDClick_(this, c, sets()); };
        for (auto* ds : {&dbDocs, &Q1}) {
            ds->setCommandText(ds == &dbDocs ? "select id, name from Docs order by id"
                                             : "select id, name from Docs where id = 2");
            auto refresh = [this](platform::db::Dataset&) { UpdateNavButtons(this, sets()); };
            ds->afterOpen = ds->afterInsert = ds->afterEdit = ds->afterPost = refresh;
            ds->afterCancel = ds->afterDelete = ds->afterScroll = refresh;
        }
        find("btn_Save_Q1")->setEnabled(false);
        dbDocs.open();
    }
    TNavDataSets sets() { return {&dbDocs, &Q1}; }
    Tx60ADODataSet dbDocs, Q1;
};

class NavButtonsTest : public testenv::DbTest, public CommonHarness {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("create table Docs (id integer primary key, name varchar(40))");
        start();
        d = open();
        run(*d, [this](TestMainForm& m) {
            CurrentSession().Conn.setParams(database().params());
            CurrentSession().Conn.open();
            form = m.session().create<DocsForm>(CurrentSession().Conn);
            form->show();
        });
        ASSERT_NE(form, nullptr);
    }

    // Which record buttons are enabled, in the order of `names`.
    std::string enabled()
    {
        std::string s;
        for (const char* n : {"btnAdd_dbDocs", "btn_Edit_dbDocs", "btnCancel_dbDocs",
                              "btn_Save_dbDocs", "btnDel_dbDocs", "btnFirst_dbDocs",
                              "btnPrior_dbDocs", "btnNext_dbDocs", "btnLast_dbDocs"})
            s += d->enabled(std::string("DocsForm.") + n) ? '1' : '0';
        return s;
    }

    void addDoc(int id, const char* name)
    {
        d->click("DocsForm.btnAdd_dbDocs");
        run(*d, [&](TestMainForm&) {
            form->dbDocs.fieldByName("id").setAsInteger(id);
            form->dbDocs.fieldByName("name").setAsString(name);
        });
        d->click("DocsForm.btn_Save_dbDocs");
    }

    int rowsInTable() { return conn().scalar("select count(*) from Docs").toInt(); }

    std::unique_ptr<HeadlessDriver> d;
    DocsForm* form = nullptr;
};

} // namespace

TEST_P(NavButtonsTest, ButtonsFollowTheDatasetState)
{
    //                    Add Edit Cancel Save Del First Prior Next Last
    EXPECT_EQ(enabled(), "110000000"); // browsing an empty dataset
    EXPECT_TRUE(d->enabled("DocsForm.btn_Add_dbDocs"));
    EXPECT_FALSE(d->enabled("DocsForm.btn_Add_dbMissing"));
    EXPECT_FALSE(d->enabled("DocsForm.btn_Save_Q1")); // no "_db": left as the screen set it

    d->click("DocsForm.btnAdd_dbDocs");
    EXPECT_EQ(form->dbDocs.state(), platform::db::DatasetState::Insert);
    EXPECT_EQ(enabled(), "001100000");
    EXPECT_FALSE(d->enabled("DocsForm.btn_Add_dbDocs"));
    d->click("DocsForm.btnCancel_dbDocs");
    EXPECT_EQ(form->dbDocs.recordCount(), 0);
    EXPECT_EQ(enabled(), "110000000");

    addDoc(1, "one");
    addDoc(2, "two");
    addDoc(3, "three");
    EXPECT_EQ(rowsInTable(), 3);
    EXPECT_EQ(enabled(), "110011111");

    d->click("DocsForm.btnFirst_dbDocs");
    EXPECT_EQ(form->dbDocs.recNo(), 1);
    d->click("DocsForm.btnNext_dbDocs");
    d->click("DocsForm.btnNext_dbDocs");
    EXPECT_EQ(form->dbDocs.recNo(), 3);
    d->click("DocsForm.btnPrior_dbDocs");
    EXPECT_EQ(form->dbDocs.recNo(), 2);
    d->click("DocsForm.btnLast_dbDocs");
    EXPECT_EQ(form->dbDocs.recNo(), 3);

    d->click("DocsForm.btn_Edit_dbDocs");
    EXPECT_EQ(enabled(), "001100000");
    run(*d, [&](TestMainForm&) { form->dbDocs.fieldByName("name").setAsString("third"); });
    d->click("DocsForm.btn_Save_dbDocs");
    // Insert puts a new record before the current one: the last record is the first added.
    EXPECT_EQ(form->dbDocs.fieldByName("id").asInteger(), 1);
    EXPECT_EQ(conn().scalar("select name from Docs where id = 1").toString(), "third");

    // A push button's click is no record action.
    d->click("DocsForm.btn_Add_dbDocs");
    EXPECT_EQ(form->dbDocs.state(), platform::db::DatasetState::Browse);
}

TEST_P(NavButtonsTest, DeleteAsksAndNoKeepsTheRecord)
{
    addDoc(1, "one");
    addDoc(2, "two");
    d->click("DocsForm.btnDel_dbDocs");
    ASSERT_TRUE(d->hasDialog());
    EXPECT_EQ(d->dialog().text, "This record will be deleted ");
    d->answer(7); // No
    EXPECT_EQ(form->dbDocs.recordCount(), 2);
    EXPECT_EQ(rowsInTable(), 2);

    d->click("DocsForm.btnDel_dbDocs");
    d->answer(6); // Yes
    EXPECT_EQ(form->dbDocs.recordCount(), 1);
    EXPECT_EQ(rowsInTable(), 1);
    d->click("DocsForm.btnDel_dbDocs");
    d->answer(6);
    EXPECT_EQ(rowsInTable(), 0);
    EXPECT_EQ(enabled(), "110000000"); // nothing left to delete or move through
}

TEST_P(NavButtonsTest, NamesWithoutDbAndMissingDatasets)
{
    addDoc(2, "two");
    // btn_Save_Q1 posts Q1 though the refresh never touches it.
    run(*d, [&](TestMainForm&) {
        form->Q1.open();
        form->Q1.edit();
        form->Q1.fieldByName("name").setAsString("second");
        form->find("btn_Save_Q1")->setEnabled(true);
    });
    d->click("DocsForm.btn_Save_Q1");
    EXPECT_EQ(form->Q1.state(), platform::db::DatasetState::Browse);
    EXPECT_EQ(conn().scalar("select name from Docs where id = 2").toString(), "second");
    EXPECT_TRUE(d->enabled("DocsForm.btn_Save_Q1"));

    // A button naming no dataset of the screen: the click raises; the page shows a general
    // text and the log names the dataset.
    run(*d, [&](TestMainForm&) { form->find("btn_Add_dbMissing")->setEnabled(true); });
    appLog.clear();
    d->click("DocsForm.btn_Add_dbMissing");
    ASSERT_TRUE(d->hasDialog());
    EXPECT_EQ(d->dialog().text, "An unexpected error occurred");
    ASSERT_EQ(appLog.size(), 1u);
    EXPECT_NE(appLog[0].find("dbMissing"), std::string::npos);
}

QM_DB_TEST_SUITE(NavButtonsTest);

TEST(NavButtonNames, PrefixesAndDatasetNames)
{
    struct Row {
        const char* name;
        TNavAction click, refresh;
        const char* clickDataSet;
    };
    const Row rows[] = {
        {"btnAdd_dbDocs", TNavAction::Add, TNavAction::Add, "dbDocs"},
        {"BTNSAVE_dbDocs", TNavAction::Save, TNavAction::Save, "dbDocs"},
        {"btndel_dbX", TNavAction::Delete, TNavAction::Delete, "dbX"},
        {"btnFirst_dbA", TNavAction::First, TNavAction::First, "dbA"},
        {"btn_Save_Q1", TNavAction::Save, TNavAction::Save, "Q1"},
        // Both prefixes: the click tests Edit first, the refresh Add first.
        {"btn_Add_btn_Edit_dbA", TNavAction::Edit, TNavAction::Add, "btn_Add_dbA"},
        {"btnPreview", TNavAction::None, TNavAction::None, "btnPreview"},
    };
    for (const Row& r : rows) {
        const std::string n = NormalizeNavButtonName(r.name);
        EXPECT_EQ(NavClickAction(n), r.click) << r.name;
        EXPECT_EQ(NavRefreshAction(n), r.refresh) << r.name;
        if (r.click != TNavAction::None)
            EXPECT_EQ(NavDataSetName(n, r.click), r.clickDataSet) << r.name;
    }
}

TEST_F(CommonTest, ScrollBoxCheckBoxes)
{
    auto d = open();
    int index = -2, missing = -2, after = -2;
    run(*d, [&](TestMainForm& m) {
        auto* f = m.session().create<Form>("Lists");
        auto* box = new ScrollBox(f, "sbUsers");
        AddScrollCheckBox(box, "Ali");
        AddScrollCheckBox(box, "Sara");
        AddScrollCheckBox(box, "ali");
        index = IndexOfCheckBox(box, "ALI");
        missing = IndexOfCheckBox(box, "Omar");
        SetAllCheckBoxes(box, true);
        f->show();
        ClearScrollBox(box);
        after = static_cast<int>(box->children().size());
        AddScrollCheckBox(box, "Omar");
    });
    EXPECT_EQ(index, 2); // the later of two equal captions
    EXPECT_EQ(missing, -1);
    EXPECT_EQ(after, 0);
}

TEST_F(CommonTest, DataEditsTakeTheirHintAsField)
{
    auto d = open();
    std::string bound, kept, none, tooltip = "?";
    run(*d, [&](TestMainForm& m) {
        auto* f = m.session().create<Form>("Edits");
        auto* byHint = new DBEdit(f, "edtName");
        byHint->setHint(Text("Doc_Name"));
        auto* own = new DBEdit(f, "edtId");
        own->setDataField("Doc_id");
        own->setHint(Text("Other"));
        auto* noHint = new DBEdit(f, "edtNote");
        BindDBEditsByHint(f);
        bound = byHint->dataField();
        tooltip = byHint->hint();
        kept = own->dataField();
        none = noHint->dataField();
    });
    EXPECT_EQ(bound, "Doc_Name");
    EXPECT_EQ(tooltip, "") << "the field name stays on the server";
    EXPECT_EQ(kept, "Doc_id");
    EXPECT_EQ(none, "");
}
