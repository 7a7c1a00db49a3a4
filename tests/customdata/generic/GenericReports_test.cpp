// The object tables' reports on both engines: the default card of a row rendered to PDF in
// both languages, templates kept with their CRC, a broken template refused, and report names
// that cannot leave their folder.
#include "GenericTableFixture.h"
#include "../reports/ReportsFixture.h"

#include "customdata/generic/GenericReports.h"
#include "customdata/generic/PictureCodec.h"
#include "customdata/generic/TGeneralTableForm.h"
#include "platform/web/Edit.h"
#include "platform/report/Report.h"

#include <filesystem>
#include <sstream>

using namespace customdatatest;
using namespace generictest;
namespace fs = std::filesystem;

namespace {

const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!"
                       "\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
                       "\x00\x00\x02\x02" "D\x01\x00;",
                       43);

class GenericReportsTest : public CustomDataTest {
protected:
    fs::path out_ = fs::temp_directory_path() / ("genrep-" + std::to_string(::getpid()));
    void TearDown() override
    {
        fs::remove_all(out_);
        CustomDataTest::TearDown();
    }
    int tableId(const std::string& name)
    {
        return dbc->scalar("SELECT Table_id FROM Table_List WHERE Table_Name = ?", {name}).toInt();
    }
    // Renders the one row of Cards through text; the PDF's text.
    std::string render(const std::string& text, const std::string& pdfName, int* images = nullptr)
    {
        fs::create_directories(out_);
        const fs::path pdf = out_ / pdfName;
        h.run([&] {
            SessionContext& m = CurrentSession();
            generic::GenericTable t(m.Conn, "Cards", generic::LoadRegisteredFields(m.Conn, "Cards"));
            const generic::Values row =
                t.Read(m.Conn.scalar("SELECT " + t.keyExpression() + " FROM " + t.quotedTable()));
            ASSERT_FALSE(row.empty());
            platform::report::Report r;
            std::string error;
            ASSERT_TRUE(generic::LoadRowReport(r, text, t, row, "Cards", error)) << error;
            ASSERT_TRUE(r.prepare()) << r.lastError();
            ASSERT_TRUE(r.exportPdf(pdf)) << r.lastError();
        });
        if (images) {
            // pdfimages -list: one line per picture and per transparency mask.
            std::istringstream list(
                reporttest::run("pdfimages -list " + reporttest::quoteArg(pdf)));
            *images = 0;
            for (std::string line; std::getline(list, line);) {
                std::istringstream words(line);
                std::string page, num, type;
                words >> page >> num >> type;
                *images += type == "image";
            }
        }
        return reportstest::readText(pdf);
    }
    std::string card(bool arabic)
    {
        std::string s;
        h.run([&] {
            SessionContext& m = CurrentSession();
            generic::GenericTable t(m.Conn, "Cards", generic::LoadRegisteredFields(m.Conn, "Cards"));
            s = generic::CardTemplate(t, arabic);
        });
        return s;
    }
    void cardsWithARow()
    {
        std::vector<Design> d = Cards();
        d.push_back({"Name", TTable_Operation::ctText});
        CreateTable(h, "Cards", d);
        h.run([] {
            SessionContext& m = CurrentSession();
            generic::GenericTable t(m.Conn, "Cards", generic::LoadRegisteredFields(m.Conn, "Cards"));
            generic::Values v;
            v["AutoNo"] = platform::db::Variant(1);
            v["Code"] = platform::db::Variant("A1");
            v["Name"] = platform::db::Variant("O'Brien [x]");
            v["Qty"] = t.Typed(*t.field("Qty"), "42");
            v["Born"] = t.Typed(*t.field("Born"), "2024-05-01");
            v["At"] = t.Typed(*t.field("At"), "09:05");
            v["Photo"] = platform::db::Variant(generic::ToPng(kGif));
            try {
                t.Save(v, {});
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        });
    }
};

} // namespace

TEST_P(GenericReportsTest, TheDefaultCardPrintsEveryFieldInBothLanguages)
{
    cardsWithARow();
    h.run([] {
        auto& s = CurrentSession().AppSettings;
        s.DateFormat = "yyyy/mm/dd";
        s.DateSeparator = "-";
        s.UseHijri = false;
        s.TimeAM_PM = false;
    });
    int images = 0;
    const std::string en = render(card(false), "en.pdf", &images);
    for (const char* s : {"Cards", "Code", "A1", "Qty", "42", "Born", "2024-05-01", "At",
                          "9:05", "Name", "O'Brien [x]", "Photo", "Page 1 of 1"})
        EXPECT_NE(en.find(s), std::string::npos) << s << "\n" << en;
    EXPECT_EQ(images, 1) << "the picture field is drawn";

    const std::string ar = render(card(true), "ar.pdf", &images);
    for (const char* s : {"Cards", "Code", "A1", "42", "2024-05-01", "9:05", "O'Brien",
                          "صفحة", "تاريخ الطباعة"})
        EXPECT_NE(ar.find(s), std::string::npos) << s << "\n" << ar;
    EXPECT_EQ(images, 1);
    // Mirrored: the caption column sits on the right.
    const std::string bbox = reporttest::run("pdftotext -bbox " +
                                             reporttest::quoteArg(out_ / "ar.pdf") + " -");
    const auto xOf = [&](const std::string& word) {
        const auto at = bbox.find(">" + word + "<");
        const auto x = bbox.rfind("xMin=\"", at);
        return std::stod(bbox.substr(x + 6));
    };
    EXPECT_GT(xOf("Code"), xOf("A1"));
}

TEST_P(GenericReportsTest, QrCodesAndPicturesAreFilledFromEachRow)
{
    cardsWithARow();
    dbc->execute("INSERT INTO Cards (AutoNo, Code, Qty) VALUES (2, 'B2', 7)");
    // The QR objects take their text from the row's fields (joined by the hint); a picture
    // object described by a picture field shows that field, one described "Logo" the
    // template's logo; the fixed QR and a footer without a picture stay as they are.
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" name="Badge">
  <data><dataset name="frxDBDataset1"/></data>
  <page name="Page1" width="210" height="297" margins="10 10 10 10">
    <masterData name="M" height="200" dataset="frxDBDataset1">
      <memo name="N" left="0" top="0" width="300" height="22">[frxDBDataset1."Code"]</memo>
      <qrcode name="Q" left="0" top="30" description="Code|Qty" hint="-" pixelSize="4"/>
      <qrcode name="Fixed" left="250" top="30" text="fixed [TableName]" pixelSize="4"/>
      <picture name="P" left="450" top="30" width="100" height="100" description="Photo"/>
      <picture name="L" left="560" top="30" width="100" height="100" description="Logo"/>
      <picture name="F1" left="560" top="140" width="100" height="40" description="Footer_Page1"/>
    </masterData>
  </page>
</report>)";
    fs::create_directories(out_);
    const auto renderRows = [&](int rows, const fs::path& pdf) {
        h.run([&] {
            SessionContext& m = CurrentSession();
            generic::GenericTable t(m.Conn, "Cards", generic::LoadRegisteredFields(m.Conn, "Cards"));
            std::vector<generic::Values> values;
            for (int i = 1; i <= rows; ++i)
                values.push_back(t.Read(platform::db::Variant(i)));
            generic::ReportPictures pictures;
            const platform::db::Blob logo = generic::ToPng(kGif);
            pictures.logo.assign(logo.begin(), logo.end());
            platform::report::Report r;
            std::string error;
            ASSERT_TRUE(generic::LoadRowsReport(r, text, t, values, "O'Brien's \"cards\"",
                                                pictures, error))
                << error;
            ASSERT_TRUE(r.prepare()) << r.lastError();
            ASSERT_TRUE(r.exportPdf(pdf)) << r.lastError();
        });
    };
    renderRows(1, out_ / "one.pdf");
    const std::string symbols = reporttest::decodeSymbols(out_ / "one.pdf");
    EXPECT_NE(symbols.find("QR-Code:A1-42"), std::string::npos) << symbols;
    // The title is a value: its quotes print as typed.
    EXPECT_NE(symbols.find("QR-Code:fixed O'Brien's \"cards\""), std::string::npos) << symbols;
    std::istringstream list(reporttest::run("pdfimages -list " + reporttest::quoteArg(out_ / "one.pdf")));
    int images = 0;
    for (std::string line; std::getline(list, line);) {
        std::istringstream words(line);
        std::string page, num, type;
        words >> page >> num >> type;
        images += type == "image";
    }
    EXPECT_EQ(images, 2) << "the row's photo and the logo";

    // Two rows: each row's band has its own QR text.
    renderRows(2, out_ / "two.pdf");
    const std::string both = reporttest::decodeSymbols(out_ / "two.pdf");
    EXPECT_NE(both.find("QR-Code:A1-42"), std::string::npos) << both;
    EXPECT_NE(both.find("QR-Code:B2-7"), std::string::npos) << both;
    const std::string words = reportstest::readText(out_ / "two.pdf");
    EXPECT_NE(words.find("B2"), std::string::npos) << words;
}

TEST_P(GenericReportsTest, StoredTemplatesKeepTheirCrcAndTheDefault)
{
    cardsWithARow();
    const int id = tableId("Cards");
    const std::string text = card(false);
    h.run([&] {
        SessionContext& m = CurrentSession();
        EXPECT_FALSE(generic::DefaultReport(generic::LoadReports(m.Conn, id)));
        EXPECT_EQ(generic::SaveReportTemplate(m.Conn, id, 0, "Card", text), 1);
        EXPECT_EQ(generic::SaveReportTemplate(m.Conn, id, 0, "Other", text + " "), 2);
        const auto reports = generic::LoadReports(m.Conn, id);
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].text, text);
        EXPECT_EQ(reports[0].crc, generic::TemplateCrc(text));
        EXPECT_EQ(reports[1].crc, generic::TemplateCrc(text + " "));
        EXPECT_EQ(generic::DefaultReport(reports)->repId, 1);
    });
    // Without a marked default the first is taken.
    dbc->execute("UPDATE Table_Reports SET ISDefualtRep = 0");
    dbc->execute("UPDATE Table_Reports SET ISDefualtRep = 1 WHERE Rep_ID = 2");
    h.run([&] {
        EXPECT_EQ(generic::DefaultReport(generic::LoadReports(CurrentSession().Conn, id))->repId,
                  2);
    });
    dbc->execute("UPDATE Table_Reports SET ISDefualtRep = 0");
    h.run([&] {
        EXPECT_EQ(generic::DefaultReport(generic::LoadReports(CurrentSession().Conn, id))->repId,
                  1);
    });
    // A known CRC value (zlib's check value of "123456789").
    EXPECT_EQ(static_cast<std::uint32_t>(generic::TemplateCrc("123456789")), 0xCBF43926u);
    EXPECT_NE(render(generic::LoadReports(*dbc, id)[0].text, "stored.pdf").find("A1"),
              std::string::npos);
}

TEST_P(GenericReportsTest, ABrokenTemplateIsRefusedAndNothingIsWritten)
{
    cardsWithARow();
    const int id = tableId("Cards");
    const std::string good = card(false);
    h.run([&] { generic::SaveReportTemplate(CurrentSession().Conn, id, 0, "Card", good); });
    for (const std::string& broken :
         {std::string("<report version=\"1\"><page><memo lefty=\"1\"/></page></report>"),
          std::string("not a report"), good.substr(0, good.size() / 2)}) {
        h.run([&] {
            EXPECT_FALSE(generic::CheckTemplate(broken).empty());
            try {
                generic::SaveReportTemplate(CurrentSession().Conn, id, 1, "Card", broken);
                ADD_FAILURE() << "saved: " << broken;
            } catch (const platform::UserError& e) {
                EXPECT_NE(std::string(e.what()).find("Can't load report file."), std::string::npos)
                    << e.what();
            }
        });
    }
    EXPECT_EQ(generic::LoadReports(*dbc, id).at(0).text, good);
    EXPECT_EQ(dbc->scalar("SELECT COUNT(*) FROM Table_Reports").toInt(), 1);
}

TEST_P(GenericReportsTest, ReportNamesAreReducedToABaseName)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Card", "Card"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\Windows\\win.ini", "win.ini"},
        {"C:evil.fr3", "evil.fr3"},
        {"..", ""},
        {"a/..", ""},
        {"  .hidden", "hidden"},
        {"bad<name>|?*", "badname"},
        {"بطاقة", "بطاقة"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(generic::SafeReportName(in), want) << in;
    CreateTable(h, "Cards", Cards());
    const int id = tableId("Cards");
    const std::string text = card(false);
    h.run([&] {
        SessionContext& m = CurrentSession();
        generic::SaveReportTemplate(m.Conn, id, 0, "../../x/Card", text);
        EXPECT_EQ(generic::LoadReports(m.Conn, id).at(0).name, "Card");
        EXPECT_THROW(generic::SaveReportTemplate(m.Conn, id, 0, "../..", text),
                     platform::UserError);
    });
}

TEST_P(GenericReportsTest, PrintAndDesignOnTheForm)
{
    const std::string F = "GeneralTableForm.";
    cardsWithARow();
    const int id = tableId("Cards");
    h.run([id] { ShowGeneralTableFormOn(id); });
    ASSERT_TRUE(shown("GeneralTableForm")) << testing::PrintToString(h.takeDialogs());
    const fs::path cache = h.module->CacheFolder();
    const auto lastPdf = [&] {
        fs::path last;
        if (fs::exists(cache))
            for (const auto& e : fs::directory_iterator(cache))
                if (e.path().extension() == ".pdf" &&
                    (last.empty() || fs::last_write_time(e) >= fs::last_write_time(last)))
                    last = e.path();
        return last;
    };

    // No stored template: the card of the chosen row.
    h.driver->selectRow(F + "dbgrd1", 0);
    EXPECT_EQ(click(F + "btnPrint"), "");
    ASSERT_FALSE(lastPdf().empty());
    EXPECT_NE(reportstest::readText(lastPdf()).find("O'Brien [x]"), std::string::npos);
    fs::remove(lastPdf());

    // Design starts from the card; a broken text is refused with the engine's message.
    EXPECT_EQ(click(F + "btnDesign"), "");
    EXPECT_TRUE(h.driver->visible(F + "pnlDesign"));
    std::string text = h.driver->text(F + "xTemplate");
    ASSERT_NE(text.find("<report"), std::string::npos);
    h.driver->type(F + "xTemplate", "<report version=\"1\"><page><memo lefty=\"1\"/>");
    EXPECT_NE(click(F + "btnSaveRep").find("Can't load report file."), std::string::npos);
    EXPECT_EQ(count("Table_Reports"), 0);

    // A sound one is stored with its CRC and printed from then on.
    text.replace(text.find("[TableName]"), 11, "Member card [TableName]");
    h.driver->type(F + "xTemplate", text);
    EXPECT_EQ(click(F + "btnSaveRep"), "The report was saved");
    const auto stored = generic::LoadReports(*dbc, id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text, text);
    EXPECT_EQ(stored[0].crc, generic::TemplateCrc(text));
    EXPECT_EQ(stored[0].name, "Cards");
    // With templates, Print lists them; the chosen one prints the row.
    EXPECT_EQ(click(F + "btnPrint"), "");
    EXPECT_TRUE(h.driver->visible(F + "pnl4"));
    EXPECT_FALSE(h.driver->visible(F + "btnNewRep"));
    EXPECT_EQ(h.driver->gridRows(F + "GValueList", 0, 10).size(), 1u);
    EXPECT_EQ(click(F + "btnOk"), "");
    EXPECT_FALSE(h.driver->visible(F + "pnl4"));
    EXPECT_NE(reportstest::readText(lastPdf()).find("Member card Cards"), std::string::npos);
    fs::remove(lastPdf());
    // Preview: the default template, at once.
    EXPECT_EQ(click(F + "btnPrev"), "");
    EXPECT_NE(reportstest::readText(lastPdf()).find("Member card Cards"), std::string::npos);
    fs::remove(lastPdf());

    // Several rows chosen: one PDF with each of them, and a user-log row for each.
    dbc->execute("INSERT INTO Cards (AutoNo, Code, Name) VALUES (2, 'B2', 'Second row')");
    EXPECT_EQ(click(F + "btn5"), "");
    const int logged = count("secLog");
    h.driver->selectRows(F + "dbgrd1", 0, {0, 1});
    EXPECT_EQ(click(F + "btnPrint"), "");
    EXPECT_EQ(click(F + "btnOk"), "");
    const std::string two = reportstest::readText(lastPdf());
    EXPECT_NE(two.find("O'Brien [x]"), std::string::npos) << two;
    EXPECT_NE(two.find("Second row"), std::string::npos) << two;
    EXPECT_EQ(count("secLog"), logged + 2);
    h.driver->selectRow(F + "dbgrd1", 0);

    // New and Delete from the design list; the default passes to the one left.
    EXPECT_EQ(click(F + "btnDesign"), "");
    EXPECT_TRUE(h.driver->visible(F + "btnNewRep"));
    EXPECT_EQ(click(F + "btnNewRep"), "");
    EXPECT_TRUE(h.driver->visible(F + "pnlDesign"));
    h.driver->type(F + "xRepName", "../Second");
    EXPECT_EQ(click(F + "btnSaveRep"), "The report was saved");
    ASSERT_EQ(generic::LoadReports(*dbc, id).size(), 2u);
    EXPECT_EQ(generic::LoadReports(*dbc, id)[1].name, "Second");
    EXPECT_EQ(click(F + "btnDesign"), "");
    h.driver->selectRow(F + "GValueList", 0);
    h.driver->click(F + "btnDelRep");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(6);
    const auto left = generic::LoadReports(*dbc, id);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "Second");
    EXPECT_TRUE(left[0].isDefault);
    generic::SaveReportTemplate(*dbc, id, left[0].repId, "Second", text);

    // A second design edits the chosen template; without the edit right the server refuses.
    EXPECT_EQ(click(F + "btnDesign"), "");
    EXPECT_EQ(click(F + "btnOk"), "");
    EXPECT_EQ(h.driver->text(F + "xTemplate"), text);
    TzSecUsersFormPreviliges right;
    right.ScreenKey = TGeneralTableForm::kScreenKey;
    right.CanOperate = right.CanAdd = true;
    right.CanEdit = right.CanDel = false;
    login({right});
    EXPECT_EQ(click(F + "btnSaveRep"), "You do not have permission to do this task");
    EXPECT_EQ(click(F + "btnDesign"), "You do not have permission to do this task");
    EXPECT_EQ(generic::LoadReports(*dbc, id).size(), 1u);
}

QM_DB_TEST_SUITE(GenericReportsTest);
