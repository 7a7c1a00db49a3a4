// The library's label, data-aware label and edit, in a session driven as the page drives it.
#include "library/LibPaths.h"
#include "library/Tx11CustomLabel.h"
#include "library/Tx11dbText.h"
#include "library/Tx60DataStore.h"
#include "library/Tx60Edit.h"

#include "platform/db/Dataset.h"
#include "platform/web/Application.h"
#include "platform/web/Button.h"
#include "platform/web/DataSource.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "platform/web/testing/HeadlessDriver.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace db = platform::db;
namespace web = platform::web;

// Form used by every test here: a two-record department dataset behind a data source, a label with
// a caption for each reading order, a data-aware label bound to the dataset, two edits and two
// buttons. The session factory builds it, so each session gets its own copy.
class ControlsForm : public web::Form {
public:
    // The dataset is defined, filled and put on its first record before the data-aware label is
    // bound. The label's first render therefore shows record 1, and btnNext is the only thing that
    // moves it.
    explicit ControlsForm(web::Session& s) : Form(s, "ControlsForm")
    {
        qDept.addFieldDef({"Dept_id", db::FieldType::Integer});
        qDept.addFieldDef({"Name_a", db::FieldType::String, 50});
        qDept.addFieldDef({"Name_e", db::FieldType::String, 50});
        qDept.createDataSet();
        qDept.appendRecord({1, "المالية", "Finance"});
        qDept.appendRecord({2, "الأرشيف", "Archive"});
        qDept.first();
        dsDept.setDataSet(&qDept);

        // Each label is given both an Arabic and an English caption or field name. Which one shows
        // depends on the session's reading order, or on a later SetBiDiMode call.
        lblTitle = new Tx11CustomLabel(this, "lblTitle");
        lblTitle->_Caption_a("العنوان");
        lblTitle->_Caption_e("Title");
        lblDept = new Tx11dbText(this, "lblDept");
        lblDept->_DataField_a("Name_a");
        lblDept->_DataField_e("Name_e");
        lblDept->SetDataSource(&dsDept);
        xFrom = new Tx60Edit(this, "xFrom");
        xTo = new Tx60Edit(this, "xTo");
        btnOk = new web::Button(this, "btnOk", "OK");
        // okClicks counts presses of the default button. EditKeysMoveTheFocus expects it to stay
        // 0, which shows that the edit consumed Enter rather than passing it to btnOk.
        btnOk->onClick = [this] { ++okClicks; };
        // With a default button set, Enter on the form presses btnOk unless a control takes the
        // key first.
        setDefaultButton(btnOk);
        btnNext = new web::Button(this, "btnNext", "Next");
        btnNext->onClick = [this] { qDept.next(); };
    }

    db::Dataset qDept;
    web::DataSource dsDept;
    // Raw pointers to controls constructed with this form as their parent. The tests reach them
    // through the fixture's form pointer.
    Tx11CustomLabel* lblTitle;
    Tx11dbText* lblDept;
    Tx60Edit *xFrom, *xTo;
    web::Button *btnOk, *btnNext;
    int okClicks = 0;
};

// Each test gets an application rooted in a fresh scratch folder. No session exists until start()
// runs, so a test can choose the reading order first.
class LibraryControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Library paths point at the scratch folder before the application is built, so whatever
        // the library writes lands there.
        SetLibPaths(TLibPaths::ForStartFolder(home.path().string()));
        web::ApplicationOptions o;
        o.home = home.path();
        app = std::make_unique<web::Application>(o);
        // Runs when the headless driver opens a session. The reading order is set before the form
        // is created, so the controls render in that language from their first show. The form
        // pointer is kept for the tests to use.
        app->setSessionFactory([this](web::Session& s) {
            s.setArabic(arabic);
            form = s.create<ControlsForm>();
            s.setMainForm(form);
            form->show();
        });
    }
    // Sets the language flag and then opens the driver, which runs the factory. form is valid only
    // after this call.
    void start(bool inArabic)
    {
        arabic = inArabic;
        d = std::make_unique<web::testing::HeadlessDriver>(*app);
        d->open();
    }

    testenv::TempDir home{"libctl"};
    std::unique_ptr<web::Application> app;
    std::unique_ptr<web::testing::HeadlessDriver> d;
    ControlsForm* form = nullptr;
    bool arabic = false;
};

TEST_F(LibraryControlsTest, EditAccessors)
{
    start(false);
    Tx60Edit& e = *form->xFrom;
    struct Case {
        const char* text;
        int asInteger;
        const char* asHex;
        double asFloat;
    };
    // The two parsers differ on each row. "abc" gives 0 everywhere. " 12.5" gives 0 as an integer
    // but 12.5 as a float. "$1F" reads as hex 31 for the integer but 0 as a float. "-1" shows its
    // 32-bit two's complement in hex.
    for (const Case& c :
         {Case{"abc", 0, "0", 0}, Case{"255", 255, "FF", 255}, Case{" 12.5", 0, "0", 12.5},
          Case{"$1F", 31, "1F", 0}, Case{"-1", -1, "FFFFFFFF", -1}}) {
        e.setText(c.text);
        EXPECT_EQ(e.AsInteger(), c.asInteger) << c.text;
        EXPECT_EQ(e.AsHex(), c.asHex) << c.text;
        EXPECT_DOUBLE_EQ(e.AsFloat(), c.asFloat) << c.text;
    }
    // The AsHex setter parses hex and writes the decimal result: "1f" becomes "31", and "G1"
    // becomes "1".
    e.AsHex("1f");
    EXPECT_EQ(e.text(), "31");
    e.AsHex("G1");
    EXPECT_EQ(e.text(), "1");
    e.AsFloat(2.5);
    EXPECT_EQ(e.text(), "2.5");
    e.AsInteger(-7);
    EXPECT_EQ(e.text(), "-7");

    // 0.75 of a day is 18:00. AsDate writes only day/month/year and reads the time back as zero.
    // AsDateTime keeps the time. A zero date gives empty text, and an out-of-range value or an
    // impossible date reads back as 0.
    const TDateTime march5 = *TryEncodeDate(2024, 3, 5);
    e.AsDate(march5 + 0.75);
    EXPECT_EQ(e.text(), "05/03/2024");
    EXPECT_EQ(e.AsDate(), march5);
    e.AsDateTime(march5 + 0.75);
    EXPECT_EQ(e.text(), "05/03/2024 18:00:00");
    EXPECT_DOUBLE_EQ(e.AsDateTime(), march5 + 0.75);
    EXPECT_EQ(e.AsDate(), march5);
    e.AsDate(0);
    EXPECT_EQ(e.text(), "");
    EXPECT_TRUE(e.IsEmpty());
    e.AsDateTime(1e12);
    EXPECT_EQ(e.text(), "#Error#");
    EXPECT_EQ(e.AsDate(), 0);
    e.setText("31/02/2024");
    EXPECT_EQ(e.AsDate(), 0);
    e.setText("   ");
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_EQ(Tx60Edit::About(), "v7.2013-10-25");
    EXPECT_EQ(e.width(), 93);
}

TEST_F(LibraryControlsTest, EditKeysMoveTheFocus)
{
    start(false);
    // Enter and Down move the focus forward in creation order, and Up moves it back. Down from xTo
    // reaches btnOk.
    d->key("ControlsForm.xFrom", "Enter");
    EXPECT_EQ(d->focused(), d->idOf("ControlsForm.xTo"));
    EXPECT_EQ(form->okClicks, 0); // Enter was swallowed, not the default button's
    d->key("ControlsForm.xTo", "Up");
    EXPECT_EQ(d->focused(), d->idOf("ControlsForm.xFrom"));
    d->key("ControlsForm.xFrom", "Down");
    EXPECT_EQ(d->focused(), d->idOf("ControlsForm.xTo"));
    d->key("ControlsForm.xTo", "Down");
    EXPECT_EQ(d->focused(), d->idOf("ControlsForm.btnOk"));
    d->key("ControlsForm.xTo", "Up", true); // with Shift: not the edit's key
    EXPECT_EQ(d->focused(), d->idOf("ControlsForm.btnOk"));

    // The screen's own handler sees the key first and may take it.
    form->xFrom->onKeyDown = [](web::Key& k) { k.handled = k.key == "Enter"; };
    // The screen handler marks Enter as handled, so the edit no longer moves the focus. The focus
    // stays on btnOk, where the previous steps left it.
    d->key("ControlsForm.xFrom", "Enter");
    EXPECT_EQ(d->focused(), d->idOf("ControlsForm.btnOk"));
}

TEST_F(LibraryControlsTest, EditTextKeptInItsDataStore)
{
    start(false);
    Tx60DataStore store("Store1", "ControlsForm");
    form->xFrom->_DataStore(&store);
    // Typing and then clicking OK makes a round trip, so the typed text is on the edit before
    // DataWrite copies it into the store under the edit's name. DataRead puts it back after the
    // text is cleared.
    d->type("ControlsForm.xFrom", "2024");
    d->click("ControlsForm.btnOk");
    store.DataWrite();
    EXPECT_EQ(store.ReadItemData("xFrom"), "2024");
    form->xFrom->setText("");
    store.DataRead();
    EXPECT_EQ(form->xFrom->text(), "2024");
    // Unbinds the store before this local object goes out of scope.
    form->xFrom->_DataStore(nullptr);
}

TEST_F(LibraryControlsTest, LabelsFollowTheReadingOrder)
{
    start(false);
    EXPECT_EQ(d->caption("ControlsForm.lblTitle"), "Title");
    EXPECT_EQ(d->caption("ControlsForm.lblDept"), "Finance");
    EXPECT_EQ(form->lblTitle->width(), 101);
    EXPECT_EQ(form->lblTitle->height(), 21);
    EXPECT_EQ(d->props("ControlsForm.lblTitle").at("color"), "#C8F0FA");
    EXPECT_EQ(d->props("ControlsForm.lblTitle").at("fontColor"), "#000080");

    // The click runs qDept.next(), and the data-aware label renders record 2.
    d->click("ControlsForm.btnNext"); // the data-aware label follows the record
    EXPECT_EQ(d->caption("ControlsForm.lblDept"), "Archive");

    form->lblDept->SetBiDiMode(true);
    form->lblTitle->SetBiDiMode(true);
    form->lblTitle->_TextStyle(TxTextStyle::TxShadow);
    form->lblTitle->_TextShadowPos(2);
    form->lblTitle->_Rectangle(true);
    // The click is a round trip, so the page picks up the changed reading order and style. A
    // shadow position of 2 becomes a 2px offset, and _Rectangle adds a 1px frame.
    d->click("ControlsForm.btnOk");
    EXPECT_EQ(d->caption("ControlsForm.lblDept"), "الأرشيف");
    EXPECT_EQ(d->caption("ControlsForm.lblTitle"), "العنوان");
    EXPECT_EQ(d->props("ControlsForm.lblTitle").at("textShadow"), "2px 2px 0 #808080");
    EXPECT_EQ(d->props("ControlsForm.lblTitle").at("frame"), "1px solid #000000");

    // A blank caption of the reading order leaves the text as it is.
    form->lblTitle->_Caption_e("");
    // The English caption is now blank, so switching back leaves the Arabic text showing.
    form->lblTitle->SetBiDiMode(false);
    EXPECT_EQ(form->lblTitle->GetLabelText(), "العنوان");
}

TEST_F(LibraryControlsTest, ArabicSessionShowsTheArabicTexts)
{
    start(true);
    EXPECT_EQ(d->caption("ControlsForm.lblTitle"), "العنوان");
    EXPECT_EQ(d->caption("ControlsForm.lblDept"), "المالية");
    // With no dataset behind the source, the data-aware label renders empty after the next round
    // trip.
    form->dsDept.setDataSet(nullptr);
    d->click("ControlsForm.btnOk");
    EXPECT_EQ(d->caption("ControlsForm.lblDept"), "");
}

} // namespace
