// The label screens on both engines: the printed label read back (texts with pdftotext, the
// Code 128 and the QR code with zbarimg) in both languages, the document-serial rules, a
// correspondence serial in Arabic, and the logo upload.
#include "ReportsFixture.h"

#include "common/AppSettings.h"
#include "customdata/reports/TBarcodePrint.h"
#include "library/LibUtils.h"
#include "platform/report/PictureView.h"
#include "platform/web/Edit.h"

#include <fstream>
#include <regex>

using namespace reportstest;

namespace {

const std::string D = "DocBarcodePrint.";
const std::string T = "TreatmentBarcodePrint.";

// The bytes of the first QR code on page 1, as they were encoded (zbar would otherwise guess a
// character set for them).
std::string qrBytes(const fs::path& pdf)
{
    fs::path png = pdf;
    png.replace_extension();
    reporttest::run("pdftoppm -r 300 -f 1 -l 1 -singlefile -png " + reporttest::quoteArg(pdf) +
                    " " + reporttest::quoteArg(png));
    png += ".png";
    std::string out = reporttest::run("zbarimg -q --raw -Sdisable -Sqrcode.enable -Sbinary " +
                                      reporttest::quoteArg(png) + " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class LabelsTest : public ReportsTest {
protected:
    void setLastSerial(const std::string& v)
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            TAppSetupDataRec rec;
            LoadAppSettings(m.Conn, rec, 0, 0, m.StartFolder);
            rec.LastBarcodeDocSerial = v;
            SaveAppSettings(m.Conn, rec, 0);
        });
    }
    std::string lastSerial()
    {
        std::string v;
        h.run([&] {
            SessionContext& m = CurrentSession();
            TAppSetupDataRec rec;
            LoadAppSettings(m.Conn, rec, 0, 0, m.StartFolder);
            v = rec.LastBarcodeDocSerial;
        });
        return v;
    }
    std::string ini(const std::string& section, const std::string& key)
    {
        std::string v;
        h.run([&] { v = ReadIniValue(section, key, ""); });
        return v;
    }
    std::string text(const std::string& control)
    {
        return h.driver->text(control);
    }
    void closeForm(const std::string& form)
    {
        if (shown(form))
            h.driver->click(form + ".btnOk");
    }
};

} // namespace

TEST(LabelRules, SerialsProposedAndRefused)
{
    EXPECT_EQ(ProposedDocSerial("41"), "42");
    EXPECT_EQ(ProposedDocSerial("abc"), "1");
    EXPECT_EQ(ProposedDocSerial(""), "1");
    EXPECT_EQ(ProposedTreatmentSerial("41"), "42");
    EXPECT_EQ(ProposedTreatmentSerial("وارد-7"), "وارد-7");

    struct Case {
        const char *typed, *last;
        bool given;
        int refusal;
    };
    const Case cases[] = {
        {"41", "41", false, 0}, // equal is accepted
        {"42", "41", false, 0},  {"40", "41", false, 1},
        {"abc", "41", false, 1}, // no number reads as 0
        {"abc", "0", false, 0},  {"", "41", false, 1}, {" ", "0", false, 2},
        {"5", "41", true, 0}, // a given serial is never compared
        {"", "41", true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocSerialRefusal(c.typed, c.last, c.given), c.refusal)
            << c.typed << " / " << c.last << " / " << c.given;

    EXPECT_EQ(Code128Text(" AB-12 "), "AB-12");
    EXPECT_EQ(Code128Text("وارد/12"), "");
}

TEST_P(LabelsTest, DocumentLabelPrintsTitleSerialAndBothSymbolsInEitherLanguage)
{
    const std::string title = "O'Brien's \"files\" ['x']";
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        setLanguage(arabic);
        setLastSerial("41");
        clearPdfs();
        h.run([] { ShowDocBarcodePrint(); });
        ASSERT_TRUE(shown("DocBarcodePrint")) << testing::PrintToString(h.takeDialogs());
        EXPECT_EQ(text(D + "xDocSerial"), "42");
        h.driver->type(D + "xTitle", title);
        h.driver->type(D + "xAttachement", "3");
        EXPECT_EQ(click(D + "btnPRint"), "");
        const auto files = pdfs();
        ASSERT_EQ(files.size(), 1u) << testing::PrintToString(h.appLog);
        EXPECT_EQ(reporttest::pdfPageCount(files[0]), 1);
        const std::string t = readText(files[0]);
        // A value, never an expression. pdftotext reorders the neutral signs around a Latin
        // line in a right-to-left layout, so the Arabic one is read by its words.
        if (!arabic)
            EXPECT_NE(t.find(title), std::string::npos) << t;
        for (const char* word : {"O'Brien's", "\"files\""})
            EXPECT_NE(t.find(word), std::string::npos) << word << "\n" << t;
        EXPECT_NE(t.find(arabic ? "التاريخ" : "Date:"), std::string::npos) << t;
        EXPECT_NE(t.find(arabic ? "المرفقات" : "Attachments: 3"), std::string::npos) << t;
        const std::string symbols = reporttest::decodeSymbols(files[0]);
        EXPECT_NE(symbols.find("CODE-128:42"), std::string::npos) << symbols;
        EXPECT_NE(symbols.find("QR-Code:42"), std::string::npos) << symbols;
        EXPECT_EQ(lastSerial(), "42");
        EXPECT_EQ(ini("BarcodeSetting", "Title"), title);
        closeForm("DocBarcodePrint");
    }
}

TEST_P(LabelsTest, DocumentSerialBelowTheSavedOneOrBlankPrintsAndStoresNothing)
{
    setLastSerial("41");
    h.run([] { ShowDocBarcodePrint(); });
    ASSERT_TRUE(shown("DocBarcodePrint"));
    const struct {
        const char* typed;
        const char* box;
    } refused[] = {{"40", "Serial  No must be greater than the saved serial "},
                   {"abc", "Serial  No must be greater than the saved serial "}};
    for (const auto& r : refused) {
        h.driver->type(D + "xDocSerial", r.typed);
        EXPECT_EQ(click(D + "btnPRint"), r.box) << r.typed;
    }
    EXPECT_TRUE(pdfs().empty());
    EXPECT_EQ(lastSerial(), "41");
    h.driver->type(D + "xDocSerial", "41"); // the saved serial itself is accepted
    EXPECT_EQ(click(D + "btnPRint"), "");
    EXPECT_EQ(pdfs().size(), 1u);
    EXPECT_EQ(lastSerial(), "41");

    setLastSerial("0");
    h.driver->type(D + "xDocSerial", "  ");
    EXPECT_EQ(click(D + "btnPRint"), "Invalid serial No.");
    EXPECT_EQ(pdfs().size(), 1u);
}

TEST_P(LabelsTest, GivenDocumentSerialPrintsLowerAndLeavesTheCounter)
{
    setLastSerial("41");
    h.run([] { ShowDocBarcodePrintFor(20240105, 2, 7); });
    ASSERT_TRUE(shown("DocBarcodePrint")) << testing::PrintToString(h.takeDialogs());
    EXPECT_EQ(text(D + "xDocSerial"), "7");
    EXPECT_EQ(text(D + "xAttachement"), "2");
    EXPECT_EQ(click(D + "btnPRint"), "");
    ASSERT_EQ(pdfs().size(), 1u);
    EXPECT_NE(readText(pdfs()[0]).find("05/01/2024"), std::string::npos);
    EXPECT_EQ(lastSerial(), "41");
}

TEST_P(LabelsTest, CorrespondenceLabelCarriesAnArabicSerialInItsQrCode)
{
    setLanguage(true);
    setLastSerial("41");
    h.run([] { ShowTreatmentBarcodePrint(); });
    ASSERT_TRUE(shown("TreatmentBarcodePrint"));
    EXPECT_EQ(text(T + "xDocSerial"), "42"); // the document counter plus 1
    h.driver->click(T + "btnOk");

    const std::string serial = "وارد/١٢٣";
    h.run([&] { ShowTreatmentBarcodePrintFor(20240105, 3, serial, 9); });
    ASSERT_TRUE(shown("TreatmentBarcodePrint"));
    h.driver->type(T + "xTitle", "الإدارة العامة");
    EXPECT_EQ(click(T + "btnPRint"), "");
    ASSERT_EQ(pdfs().size(), 1u) << testing::PrintToString(h.appLog);
    EXPECT_EQ(qrBytes(pdfs()[0]), serial); // UTF-8
    const std::string symbols = reporttest::decodeSymbols(pdfs()[0]);
    EXPECT_EQ(symbols.find("CODE-128"), std::string::npos) << symbols;
    const std::string t = readText(pdfs()[0]);
    EXPECT_NE(t.find("الإدارة العامة"), std::string::npos) << t;
    EXPECT_NE(t.find("المرفقات"), std::string::npos) << t;
    EXPECT_EQ(lastSerial(), "41"); // never changed here
    EXPECT_EQ(ini("TreatMentBarcodeSetting", "Title"), "الإدارة العامة");

    h.driver->type(T + "xDocSerial", "");
    EXPECT_EQ(click(T + "btnPRint"), "رقم السريال غير صحيح");
    EXPECT_EQ(pdfs().size(), 1u);
}

TEST_P(LabelsTest, LogoIsAPictureByContentStoredUnderARandomName)
{
    h.run([] { WriteIniValue("BarcodeSetting", "Picture", "/nowhere/gone.png"); });
    h.run([] { ShowDocBarcodePrint(); });
    ASSERT_TRUE(shown("DocBarcodePrint"));
    // The logo named is gone: the plain one is written to the program folder and used.
    const std::string fallback = ini("BarcodeSetting", "Picture");
    EXPECT_EQ(fs::path(fallback).filename(), "Log.png");
    EXPECT_TRUE(fs::is_regular_file(fallback));

    h.driver->upload(D + "OD", {{"logo.png", "GIF89a not really a picture"}});
    EXPECT_EQ(h.takeDialogs(),
              std::vector<std::string>{"The chosen file is not a picture (PNG, JPEG or BMP)."});
    EXPECT_EQ(ini("BarcodeSetting", "Picture"), fallback);

    h.driver->upload(D + "OD", {{"../../evil.exe", platform::report::plainLogoPng()}});
    EXPECT_TRUE(h.takeDialogs().empty());
    const fs::path stored = ini("BarcodeSetting", "Picture");
    EXPECT_EQ(stored.parent_path(), fs::path(h.module->StartFolder) / "files" / "files");
    EXPECT_TRUE(std::regex_match(stored.filename().string(), std::regex("[0-9A-Fa-f]{32}\\.png")))
        << stored;
    EXPECT_TRUE(fs::is_regular_file(stored));

    // Too large for a logo: refused by the upload itself, the stored logo stays.
    h.driver->upload(D + "OD",
                     {{"big.png", std::string(TBarcodePrintForm::kMaxLogoBytes + 1, 'x')}});
    h.takeDialogs();
    EXPECT_EQ(fs::path(ini("BarcodeSetting", "Picture")), stored);
    EXPECT_EQ(click(D + "btnPRint"), "");
    EXPECT_EQ(pdfs().size(), 1u);
}

QM_DB_TEST_SUITE(LabelsTest);
