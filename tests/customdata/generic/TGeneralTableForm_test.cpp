// The data-entry form in a headless session on both engines: editors built from the design,
// a new row's defaults and its refusals, search and reset, the bulk update, a second table
// opened over the first, its own temporary folder, and its texts in both languages.
#include "GenericTableFixture.h"

#include "customdata/generic/TGeneralTableForm.h"
#include "platform/web/CheckBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Edit.h"
#include "support/ScreenTexts.h"

#include <filesystem>
#include <fstream>

using namespace customdatatest;
using namespace generictest;

namespace {

const std::string F = "GeneralTableForm.";

class GeneralTableFormTest : public CustomDataTest {
protected:
    int tableId(const std::string& name)
    {
        return dbc->scalar("SELECT Table_id FROM Table_List WHERE Table_Name = ?", {name}).toInt();
    }
    void openOn(const std::string& table)
    {
        const int id = tableId(table);
        h.run([id] { ShowGeneralTableFormOn(id); });
        ASSERT_TRUE(shown("GeneralTableForm")) << testing::PrintToString(h.takeDialogs());
    }
    template <typename Fn>
    void withForm(Fn fn)
    {
        h.run([&] {
            auto* f = dynamic_cast<TGeneralTableForm*>(
                platform::web::Session::current().findForm(TGeneralTableForm::kFormName));
            ASSERT_NE(f, nullptr);
            fn(*f);
        });
    }
    std::size_t gridRows()
    {
        return h.driver->gridRows(F + "dbgrd1", 0, 1000).size();
    }
};

} // namespace

TEST_P(GeneralTableFormTest, AddSaveAndTheRefusals)
{
    std::vector<Design> d = Cards();
    d.push_back({"A_Note", TTable_Operation::ctText});
    CreateTable(h, "Cards", d);
    openOn("Cards");
    withForm([](TGeneralTableForm& f) {
        for (const char* name : {"Code", "Qty", "Born", "At", "Done", "Photo", "A_Note"})
            EXPECT_NE(f.editorOf(name), nullptr) << name;
        // An "A_" field is written right to left in an English session.
        EXPECT_TRUE(f.editorOf("A_Note")->rightToLeft());
        EXPECT_FALSE(f.editorOf("Code")->rightToLeft());
    });

    // A new row shows today's date before anything is typed; a blank required field is refused.
    EXPECT_EQ(click(F + "btnAdd_dbTable"), "");
    withForm([](TGeneralTableForm& f) {
        EXPECT_TRUE(f.inserting());
        EXPECT_GT(dynamic_cast<platform::web::DatePicker*>(f.editorOf("Born"))->date(), 20200101);
    });
    h.driver->type(F + "Code_Memo", "  ");
    EXPECT_EQ(click(F + "btnSave_dbTable"), "Field must have value  :Code");
    EXPECT_EQ(count("Cards"), 0);
    h.driver->type(F + "Code_Memo", "A1");
    h.driver->type(F + "Qty_text", "12");
    h.driver->setDate(F + "Born_Date", "2026-03-01");
    EXPECT_EQ(click(F + "btnSave_dbTable"), "");
    ASSERT_EQ(count("Cards"), 1);
    auto r = dbc->query("SELECT AutoNo, User_Id, Qty FROM Cards");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, 0).toInt(), 1);
    EXPECT_EQ(r.value(0, 1).toInt(), 2);
    EXPECT_EQ(r.value(0, 2).toInt(), 12);
    EXPECT_EQ(count("Cards", "Born = " + std::string(isPostgres() ? "DATE '2026-03-01'" : "'2026-03-01'")), 1);
    EXPECT_EQ(gridRows(), 1u);

    // The same code again.
    EXPECT_EQ(click(F + "btnAdd_dbTable"), "");
    h.driver->type(F + "Code_Memo", "A1");
    EXPECT_EQ(click(F + "btnSave_dbTable"), "Main Key value is repeated");
    h.driver->type(F + "Code_Memo", "B2");
    h.driver->type(F + "Qty_text", "5");
    EXPECT_EQ(click(F + "btnSave_dbTable"), "");
    EXPECT_EQ(count("Cards"), 2);

    // Delete asks first.
    h.driver->selectRow(F + "dbgrd1", 0);
    h.driver->click(F + "btnDelete_dbTable");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(6);
    EXPECT_EQ(count("Cards"), 1);
}

TEST_P(GeneralTableFormTest, SearchResetAndBulkUpdate)
{
    CreateTable(h, "Cards", Cards());
    for (int i = 1; i <= 3; ++i)
        dbc->execute("INSERT INTO Cards (AutoNo, Code, Qty) VALUES (?, ?, ?)",
                     {i, "c" + std::to_string(i), i * 10});
    openOn("Cards");
    EXPECT_EQ(gridRows(), 3u);

    EXPECT_EQ(click(F + "btnSearch"), "");
    h.driver->selectText(F + "cbFieldName2", "Qty");
    h.driver->selectText(F + "cmbOperator", "Like");
    h.driver->type(F + "xSearchField", "1");
    EXPECT_EQ(click(F + "btn1"), "Please serlect correct operator.");
    h.driver->selectText(F + "cmbOperator", ">=");
    h.driver->type(F + "xSearchField", "20");
    EXPECT_EQ(click(F + "btn3"), "");
    EXPECT_EQ(gridRows(), 2u);
    // No row is added while a search is applied.
    EXPECT_EQ(click(F + "btnAdd_dbTable"), "Clear History First");
    // A search that finds nothing says so.
    EXPECT_EQ(click(F + "btnSearch"), "");
    h.driver->selectText(F + "cbFieldName2", "Code");
    h.driver->selectText(F + "cmbOperator", "=");
    h.driver->type(F + "xSearchField", "x' OR '1'='1");
    EXPECT_EQ(click(F + "btn3"), "This record does not exist ");
    EXPECT_EQ(gridRows(), 0u);
    EXPECT_EQ(click(F + "btn5"), "");
    EXPECT_EQ(gridRows(), 3u);
    EXPECT_EQ(click(F + "btnAdd_dbTable"), "");
    EXPECT_EQ(click(F + "btnCancel_dbTable"), "");

    // Bulk update of a unique field over three rows: the second fails, nothing changes.
    EXPECT_EQ(click(F + "btnEdit_dbTable"), "");
    h.driver->selectRows(F + "dbgrd1", 0, {0, 1, 2});
    h.driver->selectText(F + "cbFieldName3", "Code");
    h.driver->type(F + "xEdit", "same");
    const std::string said = click(F + "btnUpdate");
    EXPECT_NE(said.find("row 2"), std::string::npos) << said;
    EXPECT_NE(said.find("Main Key value is repeated"), std::string::npos) << said;
    EXPECT_EQ(count("Cards", "Code = 'same'"), 0);
    h.driver->selectText(F + "cbFieldName3", "Qty");
    h.driver->type(F + "xEdit", "7");
    EXPECT_EQ(click(F + "btnUpdate"), "The rows were updated");
    EXPECT_EQ(count("Cards", "Qty = 7"), 3);
}

TEST_P(GeneralTableFormTest, ASecondTableReplacesTheFirstAndTheTempFolderIsItsOwn)
{
    CreateTable(h, "Cards", Cards());
    CreateTable(h, "Notes", {{"Title", TTable_Operation::ctText}});
    dbc->execute("INSERT INTO Cards (AutoNo, Code) VALUES (1, 'c1')");
    dbc->execute("INSERT INTO Notes (Title) VALUES ('n1')");
    dbc->execute("INSERT INTO Notes (Title) VALUES ('n2')");
    openOn("Cards");
    EXPECT_EQ(gridRows(), 1u);
    openOn("Notes");
    EXPECT_EQ(gridRows(), 2u);
    std::filesystem::path temp;
    withForm([&](TGeneralTableForm& f) {
        EXPECT_EQ(f.editorOf("Code"), nullptr);
        EXPECT_NE(f.editorOf("Title"), nullptr);
        temp = f.tempFolder();
    });
    // Closing removes the form's own folder and nothing beside it.
    ASSERT_FALSE(temp.empty());
    std::filesystem::create_directories(temp);
    const std::filesystem::path other = temp.parent_path() / "another-session.tmp";
    std::ofstream(other) << "x";
    h.driver->click(F + "btnClose");
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_TRUE(std::filesystem::exists(other));
    std::filesystem::remove(other);
}

TEST_P(GeneralTableFormTest, PicturesInTheRowAndInTheStore)
{
    // A 1x1 GIF: accepted by its content and kept as PNG.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!"
                          "\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
                          "\x00\x00\x02\x02" "D\x01\x00;",
                          43);
    CreateTable(h, "Cards", Cards());
    dbc->execute("INSERT INTO Cards (AutoNo, Code) VALUES (1, 'c1')");
    openOn("Cards");
    h.driver->selectRow(F + "dbgrd1", 0);
    // Not a picture, whatever its name says.
    h.driver->upload(F + "Photo_btn2", {{"photo.png", std::string("<svg xmlns='x'/>")}});
    auto boxes = h.takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The file is not a picture (PNG, JPEG, GIF, BMP or TIFF)");
    EXPECT_EQ(count("Cards", "Photo IS NOT NULL"), 0);

    h.driver->upload(F + "Photo_btn2", {{"photo.gif", gif}});
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
    const platform::db::Blob png = dbc->scalar("SELECT Photo FROM Cards").toBlob();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin(), png.begin() + 4), "\x89PNG");
    EXPECT_FALSE(h.driver->props(F + "Photo_pnl").at("url").as_string().empty());
    // Clear asks, then empties the field.
    h.driver->click(F + "Photo_btn4");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(6);
    EXPECT_EQ(count("Cards", "Photo IS NOT NULL"), 0);

    // A picture kept as a file: stored through the store, its name in the row, shown again.
    CreateTable(h, "Gallery", {{"AutoNo", TO::ctAutoNumber}, {"Title", TO::ctText},
                               {"Pic", TO::ctText, false, false, 2048, true}});
    dbc->execute("INSERT INTO Gallery (AutoNo, Title) VALUES (1, 'g1')");
    openOn("Gallery");
    h.driver->selectRow(F + "dbgrd1", 0);
    h.driver->upload(F + "Pic_btn2", {{"p.gif", gif}});
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
    const std::string stored = dbc->scalar("SELECT Pic FROM Gallery").toString();
    EXPECT_EQ(stored.size(), 32u) << stored; // the store's own name, 32 hexadecimal digits
    h.driver->selectRow(F + "dbgrd1", 0);
    EXPECT_FALSE(h.driver->props(F + "Pic_pnl").at("url").as_string().empty())
        << testing::PrintToString(h.appLog);

    // Copy on one row, Paste on another: the second row gets its own stored copy; the menu
    // offers Paste only while a picture is kept.
    dbc->execute("INSERT INTO Gallery (AutoNo, Title) VALUES (2, 'g2')");
    EXPECT_EQ(click(F + "btn5"), "");
    ASSERT_EQ(gridRows(), 2u);
    h.driver->selectRow(F + "dbgrd1", 0);
    h.driver->menu(F + "Pic_pm1", "mCopy1");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
    withForm([](TGeneralTableForm& f) { EXPECT_TRUE(f.hasCopiedPicture()); });
    h.driver->selectRow(F + "dbgrd1", 1);
    EXPECT_TRUE(h.driver->props(F + "Pic_pnl").at("url").as_string().empty());
    h.driver->menu(F + "Pic_pm1", "mPaste1");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
    withForm([](TGeneralTableForm& f) { EXPECT_FALSE(f.hasCopiedPicture()); });
    const std::string second = dbc->scalar("SELECT Pic FROM Gallery WHERE AutoNo = 2").toString();
    EXPECT_EQ(second.size(), 32u) << second;
    EXPECT_NE(second, stored);
    EXPECT_FALSE(h.driver->props(F + "Pic_pnl").at("url").as_string().empty());
    // Nothing kept: Paste is not offered and nothing changes.
    h.driver->selectRow(F + "dbgrd1", 0);
    EXPECT_ANY_THROW(h.driver->menu(F + "Pic_pm1", "mPaste1"));
    EXPECT_EQ(dbc->scalar("SELECT Pic FROM Gallery WHERE AutoNo = 1").toString(), stored);
}

TEST_P(GeneralTableFormTest, ADoubleClickStoresThePictureAgain)
{
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!"
                          "\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
                          "\x00\x00\x02\x02" "D\x01\x00;",
                          43);
    // A picture in the row, kept as it came (a GIF): stored again, it is kept as PNG.
    CreateTable(h, "Cards", Cards());
    dbc->execute("INSERT INTO Cards (AutoNo, Code, Photo) VALUES (1, 'c1', ?)",
                 {platform::db::Variant(platform::db::Blob(gif.begin(), gif.end()))});
    dbc->execute("INSERT INTO Cards (AutoNo, Code) VALUES (2, 'c2')");
    openOn("Cards");
    h.driver->selectRow(F + "dbgrd1", 0);
    h.driver->dblClick(F + "Photo_pnl");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
    const platform::db::Blob png = dbc->scalar("SELECT Photo FROM Cards WHERE AutoNo = 1").toBlob();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin(), png.begin() + 4), "\x89PNG");
    EXPECT_FALSE(h.driver->props(F + "Photo_pnl").at("url").as_string().empty());
    // No picture: nothing is stored and nothing is said.
    h.driver->selectRow(F + "dbgrd1", 1);
    h.driver->dblClick(F + "Photo_pnl");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
    EXPECT_EQ(count("Cards", "Photo IS NOT NULL"), 1);

    // A picture kept as a file: the store gets a fresh copy under a new name, still shown.
    CreateTable(h, "Gallery", {{"AutoNo", TO::ctAutoNumber}, {"Title", TO::ctText},
                               {"Pic", TO::ctText, false, false, 2048, true}});
    dbc->execute("INSERT INTO Gallery (AutoNo, Title) VALUES (1, 'g1')");
    dbc->execute("INSERT INTO Gallery (AutoNo, Title, Pic) VALUES (2, 'g2', ?)",
                 {std::string(32, 'A')});
    openOn("Gallery");
    h.driver->selectRow(F + "dbgrd1", 0);
    h.driver->upload(F + "Pic_btn2", {{"p.gif", gif}});
    ASSERT_EQ(h.takeDialogs(), std::vector<std::string>{});
    const std::string stored = dbc->scalar("SELECT Pic FROM Gallery WHERE AutoNo = 1").toString();
    h.driver->dblClick(F + "Pic_pnl");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
    const std::string again = dbc->scalar("SELECT Pic FROM Gallery WHERE AutoNo = 1").toString();
    EXPECT_EQ(again.size(), 32u) << again;
    EXPECT_NE(again, stored);
    EXPECT_FALSE(h.driver->props(F + "Pic_pnl").at("url").as_string().empty());
    // A stored name the store does not know: the failure is silent and the row keeps its name.
    h.driver->selectRow(F + "dbgrd1", 1);
    h.driver->dblClick(F + "Pic_pnl");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
    EXPECT_EQ(dbc->scalar("SELECT Pic FROM Gallery WHERE AutoNo = 2").toString(), std::string(32, 'A'));
}

TEST_P(GeneralTableFormTest, LockControlsScrollsTheEditorsBackToTheStart)
{
    CreateTable(h, "Cards", Cards());
    openOn("Cards");
    const auto requests = [&] {
        const auto& p = h.driver->props(F + "ScrollBox1");
        return p.contains("scrollHome") ? p.at("scrollHome").as_int64() : 0;
    };
    EXPECT_EQ(requests(), 0);
    h.driver->setChecked(F + "cbLockControl", true);
    EXPECT_EQ(requests(), 1);
    // Unchecking leaves the editors where the user put them.
    h.driver->setChecked(F + "cbLockControl", false);
    EXPECT_EQ(requests(), 1);
    h.driver->setChecked(F + "cbLockControl", true);
    EXPECT_EQ(requests(), 2);
}

TEST_P(GeneralTableFormTest, ListModeShowsTheRowsOfTheChosenValue)
{
    dbc->execute("INSERT INTO ValueListsD (List_id, Row_id, Row_data) VALUES (7, 1, 'North')");
    dbc->execute("INSERT INTO ValueListsD (List_id, Row_id, Row_data) VALUES (7, 2, 'O''Hara')");
    CreateTable(h, "Shops", {{"AutoNo", TO::ctAutoNumber},
                             {"Region", TO::ctText, false, false, 100, false, true, 7},
                             {"Title", TO::ctText},
                             {"Qty", TO::ctNumber}});
    int n = 0;
    for (const char* region : {"North", "O'Hara", "North", "South"})
        dbc->execute("INSERT INTO Shops (AutoNo, Region, Title, Qty) VALUES (?, ?, ?, ?)",
                     {++n, region, "t" + std::to_string(n), n * 10});
    openOn("Shops");
    withForm([](TGeneralTableForm& f) { EXPECT_TRUE(f.listMode()); });
    EXPECT_TRUE(h.driver->visible(F + "G1"));
    EXPECT_EQ(h.driver->gridRows(F + "G1", 0, 10).size(), 2u);
    EXPECT_EQ(gridRows(), 2u); // the first value's rows
    // A value with a quote is bound, not spliced into the statement.
    h.driver->selectRow(F + "G1", 1);
    EXPECT_EQ(gridRows(), 1u);
    // A search stays within the chosen value.
    h.driver->selectRow(F + "G1", 0);
    EXPECT_EQ(click(F + "btnSearch"), "");
    h.driver->selectText(F + "cbFieldName2", "Qty");
    h.driver->selectText(F + "cmbOperator", ">");
    h.driver->type(F + "xSearchField", "15");
    EXPECT_EQ(click(F + "btn3"), "");
    EXPECT_EQ(gridRows(), 1u);
    EXPECT_EQ(click(F + "btn5"), "");
    // A new row belongs to the chosen value.
    h.driver->selectRow(F + "G1", 1);
    EXPECT_EQ(click(F + "btnAdd_dbTable"), "");
    EXPECT_EQ(h.driver->text(F + "Region_Memo"), "O'Hara");
    h.driver->type(F + "Title_Memo", "new");
    EXPECT_EQ(click(F + "btnSave_dbTable"), "");
    EXPECT_EQ(count("Shops", "Region = 'O''Hara'"), 2);
    EXPECT_EQ(gridRows(), 2u);

    // The designer's parent field is a list field: its rows hold the value's text, or the
    // value's number when the form's list chose it; both belong to the value.
    CreateTable(h, "Stores", {{"AutoNo", TO::ctAutoNumber},
                              {"Region", TO::ctList, false, false, 0, false, true, 7},
                              {"Title", TO::ctText}});
    dbc->execute("INSERT INTO Stores (AutoNo, Region, Title) VALUES (1, 'North', 'a')");
    dbc->execute("INSERT INTO Stores (AutoNo, Region, Title) VALUES (2, '1', 'b')");
    dbc->execute("INSERT INTO Stores (AutoNo, Region, Title) VALUES (3, '2', 'c')");
    openOn("Stores");
    EXPECT_EQ(gridRows(), 2u);
    // The grid shows the value's text whichever way the row keeps it.
    for (const auto& r : h.driver->gridRows(F + "dbgrd1", 0, 10))
        EXPECT_NE(std::find(r.begin(), r.end(), "North"), r.end()) << testing::PrintToString(r);
    EXPECT_EQ(click(F + "btnAdd_dbTable"), "");
    EXPECT_EQ(h.driver->itemIndex(F + "Region_FixedList"), 1); // "1:North"
    h.driver->type(F + "Title_Memo", "d");
    EXPECT_EQ(click(F + "btnSave_dbTable"), "");
    EXPECT_EQ(count("Stores", "Region = '1'"), 2);
    EXPECT_EQ(gridRows(), 3u);

    // A table without a parent field has no list.
    CreateTable(h, "Notes", {{"Title", TTable_Operation::ctText}});
    openOn("Notes");
    EXPECT_FALSE(h.driver->visible(F + "G1"));
}

TEST_P(GeneralTableFormTest, TextsInBothLanguages)
{
    CreateTable(h, "Cards", Cards());
    for (bool arabic : {false, true}) {
        login({}, arabic);
        h.run([] { ShowGeneralTableFormOn(0); });
        withForm([&](TGeneralTableForm& f) {
            EXPECT_EQ(testenv::textsInTheWrongLanguage(f, arabic), std::vector<std::string>{})
                << arabic;
            f.close();
        });
    }
}

QM_DB_TEST_SUITE(GeneralTableFormTest);
