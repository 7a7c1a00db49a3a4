// PDF output: pages, texts, fonts, pictures, barcodes and QR codes as a reader sees them.
#include "ReportTestSupport.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/detail/PdfRenderer.h"
#include "support/TestEnv.h"

#include <cairo.h>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace platform::report;
using namespace reporttest;

namespace {

std::filesystem::path makePng(const std::filesystem::path& file, int w, int h)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.7);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
    return file;
}

std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 2 x 2 uncompressed 24-bit BMP, bottom-up rows padded to 4 bytes.
std::string tinyBmp()
{
    std::string b = "BM";
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    le(54 + 16, 4), le(0, 4), le(54, 4);
    le(40, 4), le(2, 4), le(2, 4), le(1, 2), le(24, 2), le(0, 4), le(16, 4);
    le(2835, 4), le(2835, 4), le(0, 4), le(0, 4);
    for (int row = 0; row < 2; ++row)
        b += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);
    return b;
}

// pdftotext marks right-to-left and embedded left-to-right stretches with U+202A to U+202E;
// a reader copying the text sees the letters alone.
std::string withoutBidiMarks(std::string s)
{
    for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"})
        for (std::size_t at; (at = s.find(mark)) != std::string::npos;)
            s.erase(at, std::string(mark).size());
    return s;
}

std::unique_ptr<MemoryRowSource> folderRows()
{
    auto rows = std::make_unique<MemoryRowSource>(
        "frxDBDataset1",
        std::vector<std::string>{"Folder_id", "Caption", "Doc_name", "Doc_size", "Days"});
    for (int n = 0; n < 135; ++n)
        rows->addRow({Value::ofNumber(n / 45), Value::ofText("Folder " + std::to_string(n / 45)),
                      Value::ofText("Doc-" + std::to_string(n)), Value::ofText("12 KB"),
                      Value::ofNumber(n % 7 + 1)});
    return rows;
}

TEST(ReportPdf, ThreePageListIsAValidPdfWithItsTexts)
{
    testenv::TempDir dir("report");
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("DocList.fr3")));
    r.addDataset(folderRows());
    ASSERT_TRUE(r.prepare()) << r.lastError();
    const auto pdf = dir / "R-101502.123.pdf";
    ASSERT_TRUE(r.exportPdf(pdf)) << r.lastError();
    EXPECT_EQ(pdfPageCount(pdf), 3);
    EXPECT_EQ(pdfPageSize(pdf, 3).substr(0, 14), "595.276 x 841."); // A4
    const std::string text = pdfText(pdf);
    for (const char* token :
         {"Documents by folder", "ACME Archives", "Page 1 of 3", "Page 3 of 3", "Doc-0", "Doc-134",
          "Total of Folder 2 (45 documents):", "Grand total days: 535.00"})
        EXPECT_NE(text.find(token), std::string::npos) << token;
    // Nothing but the PDF is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ReportPdf, ExportFailuresAreReported)
{
    testenv::TempDir dir("report");
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("DocList.fr3")));
    EXPECT_FALSE(r.exportPdf(dir / "a.pdf")); // not prepared
    EXPECT_NE(r.lastError().find("not prepared"), std::string::npos);
    r.addDataset(folderRows());
    ASSERT_TRUE(r.prepare());
    EXPECT_FALSE(r.exportPdf(dir / "no-such-folder" / "a.pdf"));
    EXPECT_FALSE(r.lastError().empty());
}

TEST(ReportPdf, DocumentLabelIsFiftyByTwentyFiveWithAReadableCode128)
{
    testenv::TempDir dir("report");
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("DocBarcodePrint.fr3")));
    r.setVariable("RepTitle", "'Archive label'");
    r.setVariable("DocSerial", "'DOC-000123'");
    r.setVariable("docDate", "'05/01/2024'");
    r.setVariable("DocAttachement", "'3'");
    r.setVariable("ImageName", "'" + makePng(dir / "logo.png", 40, 30).string() + "'");
    ASSERT_TRUE(r.prepare()) << r.lastError();
    const auto pdf = dir / "label.pdf";
    ASSERT_TRUE(r.exportPdf(pdf)) << r.lastError();
    EXPECT_EQ(pdfPageCount(pdf), 1);
    EXPECT_EQ(pdfPageSize(pdf).substr(0, 16), "141.732 x 70.866"); // 50 x 25 mm
    EXPECT_EQ(decodeSymbols(pdf), "CODE-128:DOC-000123\n");
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Archive label"), std::string::npos);
    EXPECT_NE(text.find("05/01/2024"), std::string::npos);
    EXPECT_NE(run("pdfimages -list " + quoteArg(pdf)).find("image      40    30"),
              std::string::npos);
}

TEST(ReportPdf, EachTemplatePageKeepsItsPaperSize)
{
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report>
        <page width="297" height="210"><summary height="20"><memo width="300" height="20">Landscape A4</memo></summary></page>
        <page width="50" height="25" margins="1 1 1 1"><summary height="20"><memo width="180" height="20">Small label</memo></summary></page>
        </report>)"));
    ASSERT_TRUE(r.prepare()) << r.lastError();
    testenv::TempDir dir("report");
    ASSERT_TRUE(r.exportPdf(dir / "sizes.pdf")) << r.lastError();
    EXPECT_EQ(pdfPageCount(dir / "sizes.pdf"), 2);
    EXPECT_EQ(pdfPageSize(dir / "sizes.pdf", 1).substr(0, 16), "841.89 x 595.276");
    EXPECT_EQ(pdfPageSize(dir / "sizes.pdf", 2).substr(0, 16), "141.732 x 70.866");
    const std::string text = pdfText(dir / "sizes.pdf");
    EXPECT_NE(text.find("Landscape A4"), std::string::npos);
    EXPECT_NE(text.find("Small label"), std::string::npos);
}

TEST(ReportPdf, CorrespondenceLabelQrCodeDecodes)
{
    testenv::TempDir dir("report");
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("TreatmentBarcodePrint.fr3")));
    r.setVariable("RepTitle", "'معاملة واردة'");
    r.setVariable("DocSerial", "'TR-2024/0042'");
    r.setVariable("docDate", "'2024/01/05'");
    ASSERT_TRUE(r.prepare()) << r.lastError();
    const auto pdf = dir / "qr.pdf";
    ASSERT_TRUE(r.exportPdf(pdf)) << r.lastError();
    EXPECT_EQ(decodeSymbols(pdf), "QR-Code:TR-2024/0042\n");
}

TEST(ReportPdf, BarcodeTypesAndQrTextsDecode)
{
    struct Case {
        std::string element, expected;
    };
    const Case cases[] = {
        {R"(<barcode width="300" height="80" text="[V]"/>)", "CODE-128:ABC-12345"},
        {R"(<barcode width="300" height="80" type="code39" text="[V]"/>)", "CODE-39:ABC-12345"},
        {R"(<barcode width="300" height="80" type="ean13" text="590123412345"/>)",
         "EAN-13:5901234123457"},
        {R"(<qrcode text="[V] / [V]"/>)", "QR-Code:ABC-12345 / ABC-12345"},
        {R"(<qrcode pixelSize="2" level="3" text="https://example.test/doc?id=7"/>)",
         "QR-Code:https://example.test/doc?id=7"},
    };
    testenv::TempDir dir("report");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        Report r;
        ASSERT_TRUE(
            r.loadFromString("<report><page width=\"100\" height=\"70\"><summary height=\"200\">" +
                             c.element + "</summary></page></report>"))
            << r.lastError();
        r.setVariable("V", "'ABC-12345'");
        ASSERT_TRUE(r.prepare()) << r.lastError();
        const auto pdf = dir / "symbol.pdf";
        ASSERT_TRUE(r.exportPdf(pdf)) << r.lastError();
        EXPECT_EQ(decodeSymbols(pdf), c.expected + "\n");
    }
}

TEST(ReportPdf, BarcodeWithTextItsSymbologyCannotHoldFailsToPrepare)
{
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page><summary height="100">
        <barcode name="B" width="200" height="50" type="ean13" text="not digits"/>
        </summary></page></report>)"));
    EXPECT_FALSE(r.prepare());
    EXPECT_NE(r.lastError().find("B:"), std::string::npos) << r.lastError();
}

TEST(ReportPdf, PicturesFromFilesFieldsAndCode)
{
    testenv::TempDir dir("report");
    // A JPEG made by poppler from a one-page PDF.
    {
        Report page;
        ASSERT_TRUE(page.loadFromString(
            R"(<report><page width="20" height="10" margins="0 0 0 0"/></report>)"));
        ASSERT_TRUE(page.prepare());
        ASSERT_TRUE(page.exportPdf(dir / "blank.pdf"));
        run("pdftoppm -r 30 -singlefile -jpeg " + quoteArg(dir / "blank.pdf") + " " +
            quoteArg(dir / "blank"));
    }
    const std::string jpeg = readBytes(dir / "blank.jpg");
    ASSERT_GT(jpeg.size(), 100u);

    MemoryRowSource rows("db", {"Photo"});
    rows.addRow({Value::ofBlob(jpeg)});
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page><summary height="300">
        <picture name="FromFile" width="50" height="50" file="[Folder]/logo.png"/>
        <picture name="FromField" left="60" width="50" height="50" dataset="db" field="Photo"/>
        <picture name="FromCode" left="120" width="50" height="50"/>
        <picture name="Missing" left="180" width="50" height="50" file="[Folder]/none.png"/>
        <picture name="NotAPicture" left="240" width="50" height="50"/>
        </summary></page></report>)"));
    makePng(dir / "logo.png", 16, 8);
    r.setVariable("Folder", "'" + dir.path().string() + "'");
    r.addDataset(rows);
    r.findObject("FromCode")->as<PictureView>()->setPicture(tinyBmp());
    r.findObject("NotAPicture")->as<PictureView>()->setPicture("GIF89a not really");
    ASSERT_TRUE(r.prepare()) << r.lastError();
    ASSERT_TRUE(r.exportPdf(dir / "pictures.pdf")) << r.lastError();
    const std::string list = run("pdfimages -list " + quoteArg(dir / "pictures.pdf"));
    EXPECT_NE(list.find("image      16     8"), std::string::npos) << list;
    EXPECT_NE(list.find("jpeg"), std::string::npos) << list; // passed through as it is
    EXPECT_NE(list.find("image       2     2"), std::string::npos) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2 + 3) << list;
}

TEST(ReportPdf, SessionsExportInParallel)
{
    testenv::TempDir dir("report");
    std::vector<std::thread> threads;
    std::vector<int> ok(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            Report r;
            if (!r.loadFromFile(dataFile(t % 2 ? "FolderDetails.fr3" : "DocList.fr3")))
                return;
            auto rows = std::make_unique<MemoryRowSource>(
                "frxDBDataset1",
                std::vector<std::string>{"Folder_id", "Caption", "Doc_name", "Doc_size", "Days",
                                         "DocSize", "Doc_ver", "DocStatus", "CurrentUser",
                                         "Class_name"});
            for (int i = 0; i < 60; ++i)
                rows->addRow({Value::ofNumber(i / 20),
                              Value::ofText("مجلد " + std::to_string(i / 20)),
                              Value::ofText("Doc-" + std::to_string(i))});
            r.addDataset(std::move(rows));
            const auto pdf = dir / ("R-" + std::to_string(t) + ".pdf");
            ok[t] = r.prepare() && r.exportPdf(pdf) && pdfPageCount(pdf) >= 1;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(ok, std::vector<int>(6, 1));
}

TEST(ReportPdf, ArabicReportUsesTheArabicFaceAndKeepsLatinText)
{
    auto rows = std::make_unique<MemoryRowSource>(
        "frxDBDataset1",
        std::vector<std::string>{"Folder_id", "Caption", "Doc_name", "DocSize", "Doc_ver",
                                 "DocStatus", "CurrentUser", "Class_name"});
    rows->addRow({Value::ofNumber(1), Value::ofText("العقود"), Value::ofText("Contract-7.pdf"),
                  Value::ofText("120 KB"), Value::ofNumber(2), Value::ofText("مؤرشف"),
                  Value::ofText("سارة"), Value::ofText("عقود")});
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("FolderDetails.fr3")));
    r.setVariable("FirmName", "'شركة الأرشيف'");
    r.setVariable("PrintDate", "'05-01-2024'");
    r.addDataset(std::move(rows));
    ASSERT_TRUE(r.prepare()) << r.lastError();
    testenv::TempDir dir("report");
    ASSERT_TRUE(r.exportPdf(dir / "ar.pdf")) << r.lastError();
    EXPECT_NE(run("pdffonts " + quoteArg(dir / "ar.pdf")).find("NotoNaskhArabic"),
              std::string::npos);
    const std::string text = pdfText(dir / "ar.pdf");
    EXPECT_NE(text.find("Contract-7.pdf"), std::string::npos);
}

TEST(ReportPdf, ArabicTextIsExtractedAsItReads)
{
    // Each text on its own line, in right-to-left and in left-to-right memos: words joined by
    // Arabic letters must not break apart, the ligature of "الله" must not come out reversed,
    // and vowel signs stay with their letters.
    const std::vector<std::string> texts = {
        "محمد عبد الله",   "بسم الله الرحمن الرحيم", "سجل مستخدم", "اسم المستخدم",
        "لا إله إلا الله", "حذف سجل مستخدم",         "عبدُ اللهِ"};
    std::string xml = R"(<report><page><reportTitle height="400">)";
    int top = 0;
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (const char* rtl : {"true", "false"}) {
            xml += "<memo left=\"0\" top=\"" + std::to_string(top) +
                   R"(" width="400" height="20" rtl=")" + rtl + "\">" + texts[i] + "</memo>";
            top += 24;
        }
    xml +=
        R"(<memo left="0" top=")" + std::to_string(top) +
        R"(" width="400" height="20" style="underline">Contract-7.pdf</memo></reportTitle></page></report>)";
    Report r;
    ASSERT_TRUE(r.loadFromString(xml)) << r.lastError();
    ASSERT_TRUE(r.prepare()) << r.lastError();
    testenv::TempDir dir("report");
    ASSERT_TRUE(r.exportPdf(dir / "ar.pdf")) << r.lastError();
    const std::string text = withoutBidiMarks(pdfText(dir / "ar.pdf"));
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty() && line != "\f")
            lines.push_back(line);
        at = end + 1;
    }
    std::vector<std::string> expected;
    for (const auto& t : texts)
        expected.insert(expected.end(), {t, t});
    expected.push_back("Contract-7.pdf");
    EXPECT_EQ(lines, expected);
}

TEST(ReportPdf, ArabicAndLatinTextShareTheBaselineOfTheirRow)
{
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page><masterData height="40" rowCount="1">
        <memo name="Ar" left="0" top="4" width="150" height="24" rtl="true">سجل مستخدم</memo>
        <memo name="En" left="150" top="4" width="150" height="24">User Log</memo>
        <memo name="Num" left="300" top="4" width="100" height="24">05-01-2024</memo>
        <memo name="Mixed" left="400" top="4" width="200" height="24">Clerk سجل 2024</memo>
        <memo name="ArMid" left="0" top="4" width="150" height="40" valign="center" rtl="true">مستخدم</memo>
        <memo name="EnMid" left="150" top="4" width="150" height="40" valign="center">Log</memo>
        </masterData></page></report>)"))
        << r.lastError();
    const auto runs = [&](const char* name) {
        return detail::layoutMemoText(*r.findObject(name)->as<MemoView>());
    };
    const auto ar = runs("Ar");
    ASSERT_FALSE(ar.empty());
    EXPECT_TRUE(ar[0].rtl);
    const double baseline = ar[0].baseline;
    for (const char* name : {"Ar", "En", "Num", "Mixed"}) {
        SCOPED_TRACE(name);
        const auto placed = runs(name);
        ASSERT_FALSE(placed.empty());
        for (const auto& run : placed)
            EXPECT_NEAR(run.baseline, baseline, 0.01) << run.text;
    }
    // Centred in the same box, one line of each script still sits on one baseline.
    const auto arMid = runs("ArMid"), enMid = runs("EnMid");
    ASSERT_FALSE(arMid.empty());
    ASSERT_FALSE(enMid.empty());
    EXPECT_NEAR(arMid[0].baseline, enMid[0].baseline, 0.01);
    EXPECT_GT(arMid[0].baseline, baseline);
}

TEST(ReportPdf, RightToLeftCellsAlignAtTheirRightEdge)
{
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page><masterData height="40" rowCount="1">
        <memo name="M" left="100" top="0" width="200" height="20"/>
        </masterData></page></report>)"))
        << r.lastError();
    auto* m = r.findObject("M")->as<MemoView>();
    struct Case {
        std::string text;
        bool rtl, wrap;
        HAlign align;
        bool atRight;
    };
    const Case cases[] = {
        {"محمد عبد الله", true, true, HAlign::Left, true},  // start of a right-to-left line
        {"محمد عبد الله", true, false, HAlign::Left, true}, // unwrapped too
        {"Login", true, true, HAlign::Left, true},          // Latin in a right-to-left column
        {"05-01-2024", true, true, HAlign::Left, true},
        {"محمد عبد الله", true, true, HAlign::Right, false}, // its end: the left edge
        {"Login", false, true, HAlign::Left, false},
        {"Login", false, true, HAlign::Right, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.rtl ? " rtl" : "") + (c.wrap ? "" : " unwrapped"));
        m->setText(c.text);
        m->setRightToLeft(c.rtl);
        m->setWordWrap(c.wrap);
        m->setHAlign(c.align);
        const auto runs = detail::layoutMemoText(*m);
        ASSERT_FALSE(runs.empty());
        double left = runs[0].left, right = runs[0].right;
        for (const auto& run : runs) {
            left = std::min(left, run.left);
            right = std::max(right, run.right);
        }
        if (c.atRight)
            EXPECT_NEAR(right, m->left() + m->width() - m->gapX(), 0.5);
        else
            EXPECT_NEAR(left, m->left() + m->gapX(), 0.5);
    }
}

} // namespace
