// Loading report templates: the English variant first in an English session, the firm's data as
// variables (quotes kept as text), a missing template and names that would leave the reports
// folder refused with the message; mirroring a template for right-to-left output.
#include "CommonFixture.h"

#include "common/ReportLoading.h"
#include "library/LibPaths.h"
#include "platform/report/Report.h"

#include <fstream>

using namespace commontest;
namespace report = platform::report;

namespace {

std::string templateText(const std::string& name)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report version=\"1\" name=\"" + name +
           "\">\n  <page name=\"Page1\">\n    <reportTitle height=\"40\">\n"
           "      <memo left=\"0\" top=\"0\" width=\"700\" height=\"20\">[FirmName]|[Phone]"
           "</memo>\n    </reportTitle>\n  </page>\n</report>\n";
}

void writeFile(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The text printed by the first text object of the prepared report.
std::string printedText(report::Report& r)
{
    if (!r.prepare() || r.preparedPages().empty())
        return "(not prepared: " + r.lastError() + ")";
    for (const auto& o : r.preparedPages().front().objects)
        if (auto* m = o->as<report::MemoView>())
            return m->text();
    return {};
}

} // namespace

class ReportLoadingTest : public CommonTest {
protected:
    void SetUp() override
    {
        CommonTest::SetUp();
        reports = home.path() / "files" / "Reports";
    }

    void session(bool inArabic)
    {
        arabic = inArabic;
        d = open();
    }

    bool load(report::Report& r, const std::string& name, int printer = -1)
    {
        bool ok = false;
        run(*d, [&](TestMainForm&) {
            SessionContext& m = CurrentSession();
            m.AppSettings.FirmInfo.FirmName = firmName;
            m.AppSettings.FirmInfo.Phone = "555 1234";
            m.AppSettings.FirmInfo.CRFooter.Footer3 = "Credit three";
            ok = LoadReport(r, name, printer);
        });
        return ok;
    }

    std::vector<std::string> takeDialogs()
    {
        std::vector<std::string> texts;
        while (d->hasDialog()) {
            texts.push_back(d->dialog().text);
            d->answer(1);
        }
        return texts;
    }

    std::filesystem::path reports;
    std::string firmName = "O'Neil & Sons";
    std::unique_ptr<HeadlessDriver> d;
};

TEST_F(ReportLoadingTest, EnglishSessionTakesTheEnglishVariantWhenThereIsOne)
{
    writeFile(reports / "Rep.fr3", templateText("Arabic layout"));
    writeFile(reports / "Other.fr3", templateText("Only layout"));
    writeFile(reports / "Repe.fr3", templateText("English layout"));
    session(false);

    report::Report r;
    ASSERT_TRUE(load(r, "Rep"));
    EXPECT_EQ(r.name(), "English layout");
    ASSERT_TRUE(load(r, "Other", 3));
    EXPECT_EQ(r.name(), "Only layout");
    EXPECT_TRUE(takeDialogs().empty());

    // The firm's data reaches the template; a quote in it stays text.
    EXPECT_EQ(r.variable("FirmName_"), "'O''Neil & Sons'");
    EXPECT_EQ(r.variable("CRFooter3"), "'Credit three'");
    EXPECT_EQ(r.variable("DebFooter5"), "''");
    EXPECT_EQ(r.variable("_AppName"), "'" + AppName() + "'");
    EXPECT_EQ(printedText(r), "O'Neil & Sons|Phone: 555 1234");
}

TEST_F(ReportLoadingTest, ArabicSessionNeverTakesTheEnglishVariant)
{
    writeFile(reports / "Repe.fr3", templateText("English layout"));
    writeFile(reports / "Old.fr3", templateText("Loaded before"));
    session(true);

    report::Report r;
    ASSERT_TRUE(load(r, "Old"));
    EXPECT_FALSE(load(r, "Rep"));
    // The report keeps what it held.
    EXPECT_EQ(r.name(), "Loaded before");
    EXPECT_EQ(printedText(r), "O'Neil & Sons|هاتف: 555 1234");
    const auto boxes = takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "لم يمكن تحميل ملف التقرير.\r\n" + ReportsPath() + "Rep");
}

TEST_F(ReportLoadingTest, NamesThatWouldLeaveTheReportsFolderAreRefused)
{
    // Templates the names below would reach if they were followed.
    writeFile(home.path() / "files" / "secret.fr3", templateText("Outside"));
    writeFile(reports / "sub" / "Rep.fr3", templateText("Below"));
    writeFile(reports / "Rep.fr3", templateText("Inside"));
    session(false);

    for (const std::string& name :
         std::vector<std::string>{"../secret", "..\\secret", "sub/Rep", "sub\\Rep",
                                  (reports / "Rep").string(), "C:Rep", "", "  ", "Rep/../Rep"}) {
        SCOPED_TRACE(name);
        report::Report r;
        EXPECT_FALSE(load(r, name));
        EXPECT_EQ(r.name(), "");
        const auto boxes = takeDialogs();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Can't load report file.\r\n" + ReportsPath() + name);
    }
    report::Report r;
    EXPECT_TRUE(load(r, "Rep"));
}

TEST(ReportPrinter, IndexPicksThePrinterOrTheFirst)
{
    const std::vector<std::string> printers = {"Front desk", "Archive"};
    EXPECT_EQ(ChooseReportPrinter(printers, 1), "Archive");
    EXPECT_EQ(ChooseReportPrinter(printers, 0), "Front desk");
    EXPECT_EQ(ChooseReportPrinter(printers, 7), "Front desk");
    EXPECT_EQ(ChooseReportPrinter(printers, -2), "Front desk");
    EXPECT_EQ(ChooseReportPrinter({}, 0), "");
}

TEST(ReportFirmPhone, PhoneAndFaxText)
{
    struct Case {
        std::string phone, fax;
        bool arabic;
        std::string text;
    };
    const Case cases[] = {
        {"111", "", false, "Phone: 111"},
        {"", "222", false, "Fax: 222"},
        {"111", "222", false, "Phone: 111  Fax: 222"},
        {"  ", " ", false, ""},
        {"111", "222", true, "هاتف: 111  فاكس: 222"},
        {"", "222", true, "فاكس: 222"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirmPhoneFaxText(c.phone, c.fax, c.arabic), c.text)
            << c.phone << "/" << c.fax << "/" << c.arabic;
}

TEST(ReportMirror, MirrorsObjectsWithinTheirBandsAndTwiceRestoresThem)
{
    report::Report r;
    ASSERT_TRUE(r.loadFromString(
        "<report version=\"1\" name=\"M\">\n"
        "  <page name=\"Page1\">\n"
        "    <reportTitle height=\"40\">\n"
        "      <memo left=\"10\" top=\"0\" width=\"100\" height=\"20\" align=\"right\" "
        "frame=\"left\">A</memo>\n"
        "      <memo left=\"200\" top=\"0\" width=\"50\" height=\"20\" frame=\"left right\" "
        "rtl=\"true\">B</memo>\n"
        "      <line left=\"0\" top=\"30\" width=\"718\" height=\"0\"/>\n"
        "    </reportTitle>\n"
        "  </page>\n"
        "</report>\n"))
        << r.lastError();
    auto& band = *r.pages().at(1)->objects().at(0);
    const double w = band.width();
    ASSERT_GT(w, 300);
    auto* a = band.objects().at(0)->as<report::MemoView>();
    auto* b = band.objects().at(1)->as<report::MemoView>();
    auto* line = band.objects().at(2).get();

    MirrorReportRTL(r);
    EXPECT_DOUBLE_EQ(a->left(), w - 110);
    EXPECT_TRUE(a->rightToLeft());
    EXPECT_EQ(a->hAlign(), report::HAlign::Left);
    EXPECT_DOUBLE_EQ(a->gapX(), 4);
    EXPECT_FALSE(a->frame().left);
    EXPECT_TRUE(a->frame().right);
    EXPECT_DOUBLE_EQ(b->left(), w - 250);
    EXPECT_FALSE(b->rightToLeft());
    EXPECT_TRUE(b->frame().left && b->frame().right);
    EXPECT_DOUBLE_EQ(line->left(), w - 718);

    MirrorReportRTL(r);
    EXPECT_DOUBLE_EQ(a->left(), 10);
    EXPECT_FALSE(a->rightToLeft());
    EXPECT_TRUE(a->frame().left);
    EXPECT_FALSE(a->frame().right);
    // Right alignment and the old gap are not restored.
    EXPECT_EQ(a->hAlign(), report::HAlign::Left);
    EXPECT_DOUBLE_EQ(a->gapX(), 4);
    EXPECT_DOUBLE_EQ(b->left(), 200);
    EXPECT_TRUE(b->rightToLeft());
    EXPECT_DOUBLE_EQ(line->left(), 0);
}

// A fresh program folder has no templates of its own: the ones shipped with the program stand
// in, and a copy in the data folder (edited locally) wins over the shipped one.
TEST_F(ReportLoadingTest, ShippedTemplatesStandInForOnesTheDataFolderLacks)
{
    session(false);
    report::Report r;
    ASSERT_TRUE(load(r, "UserLog"));
    EXPECT_NE(r.name(), "Local layout");
    EXPECT_TRUE(takeDialogs().empty());

    writeFile(reports / "UserLog.fr3", templateText("Local layout"));
    session(true);
    ASSERT_TRUE(load(r, "UserLog"));
    EXPECT_EQ(r.name(), "Local layout");
}
