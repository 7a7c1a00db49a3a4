// Templates: loading, saving, failures, walking and mirroring.
#include "ReportTestSupport.h"
#include "platform/report/Report.h"
#include "support/TestEnv.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace platform::report;
using reporttest::dataFile;

namespace {

// Writes text byte for byte to p, replacing any file already there; the temporary stream closes at
// the end of the statement, so the file is complete before the next line reads it.
void writeFile(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

TEST(ReportTemplate, LoadsSampleWithEveryKindOfBandAndObject)
{
    Report r;
    // Streaming lastError() into the assertion prints the loader's reason when the sample does not
    // load.
    ASSERT_TRUE(r.loadFromFile(dataFile("DocList.fr3"))) << r.lastError();
    EXPECT_EQ(r.name(), "DocList");
    ASSERT_EQ(r.pages().size(), 2u);
    EXPECT_TRUE(r.pages()[0]->isDataPage());
    EXPECT_EQ(r.declaredDatasets(), std::vector<std::string>{"frxDBDataset1"});
    // The stored value keeps its quotes, so variable() returns the expression text rather than an
    // evaluated string; value_or("") turns a missing variable into a failed comparison instead of
    // an exception.
    EXPECT_EQ(r.variable("reptitle").value_or(""), "'Documents by folder'");

    // The layout is on the second page: the first is the data page, so every object index below
    // reads pages()[1].
    const ReportPage& page = *r.pages()[1];
    EXPECT_DOUBLE_EQ(page.paperWidth(), 210);
    ASSERT_EQ(page.objects().size(), 7u);
    // Every band spans the printable width, the paper width less the margins, which is 190 mm
    // here, converted with kPxPerMm; the tolerance absorbs floating-point error in that
    // conversion.
    for (const auto& band : page.objects())
        EXPECT_NEAR(band->width(), 190 * kPxPerMm, 1e-9) << band->name();
    // as<Band>() yields null for an object of another type, so the ASSERT stops the test before
    // the pointer is used.
    auto* group = page.objects()[2]->as<Band>();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->type(), BandType::GroupHeader);
    EXPECT_EQ(group->condition(), "frxDBDataset1.\"Folder_id\"");

    // findObject searches the whole report by name, so the memo is found without naming its band
    // or page.
    auto* memo = r.findObject("hsize")->as<MemoView>();
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->text(), "Size");
    EXPECT_EQ(memo->hAlign(), HAlign::Right);
    EXPECT_TRUE(memo->frame().left && memo->frame().right && memo->frame().top &&
                memo->frame().bottom);
    EXPECT_TRUE(memo->font().bold);
    // Color::rgb builds the expected value from three channel bytes, and the fill must match it
    // exactly.
    EXPECT_EQ(memo->fill(), Color::rgb(0xDD, 0xE4, 0xEE));
    EXPECT_DOUBLE_EQ(memo->left(), 420);
    EXPECT_DOUBLE_EQ(memo->width(), 148);
}

// Each sample must survive save and reload. Comparing the reloaded report's saveToString with the
// first one catches any attribute that is written but not read back, or read back differently.
TEST(ReportTemplate, SaveAndLoadAgainKeepsEverything)
{
    for (const char* name : {"DocList.fr3", "DocBarcodePrint.fr3", "TreatmentBarcodePrint.fr3",
                             "FolderDetails.fr3", "Rep_User_Performance.fr3"}) {
        SCOPED_TRACE(name);
        Report first;
        ASSERT_TRUE(first.loadFromFile(dataFile(name))) << first.lastError();
        // Change what mirroring changes, so the non-default values travel too.
        reporttest::mirror(first);
        // The value holds both quote kinds, angle brackets and an ampersand, so the writer must
        // escape every XML special character and the reader must restore each one.
        first.setVariable("Extra", "'a \"quoted\" <text> & more'");
        // saved is taken before the file save, so the file route and the string route are both
        // compared against one text.
        const std::string saved = first.saveToString();

        testenv::TempDir dir("report");
        ASSERT_TRUE(first.saveToFile(dir / "copy.fr3"));
        Report second;
        // Streaming saved on failure shows the exact text that did not load.
        ASSERT_TRUE(second.loadFromFile(dir / "copy.fr3")) << second.lastError() << saved;
        EXPECT_EQ(second.saveToString(), saved);
        EXPECT_EQ(second.variable("Extra").value_or(""), "'a \"quoted\" <text> & more'");
        // allObjects returns a fixed walk order, so equal sizes plus an index-by-index comparison
        // show that no object was lost, added or reordered.
        auto a = first.allObjects(), b = second.allObjects();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i]->name(), b[i]->name());
            EXPECT_DOUBLE_EQ(a[i]->left(), b[i]->left());
            EXPECT_DOUBLE_EQ(a[i]->width(), b[i]->width());
            // Besides the text, these are the memo settings that mirroring changes: direction,
            // gapX and the left and right frame edges.
            if (auto* m = a[i]->as<MemoView>()) {
                auto* n = b[i]->as<MemoView>();
                ASSERT_TRUE(n);
                EXPECT_EQ(m->text(), n->text());
                EXPECT_EQ(m->rightToLeft(), n->rightToLeft());
                EXPECT_EQ(m->gapX(), n->gapX());
                EXPECT_EQ(m->frame().left, n->frame().left);
                EXPECT_EQ(m->frame().right, n->frame().right);
            }
        }
    }
}

// A report built entirely in code, with no file behind it, must save to a string that loads back.
TEST(ReportTemplate, BuiltInCodeSavesAndLoads)
{
    Report r;
    r.setName("Built");
    // A new Report already holds one page, so the page added here is pages()[1], the one checked
    // at the end.
    ReportPage& page = r.addPage();
    page.setPaperSize(100, 50);
    page.setMargins(5, 5, 5, 5);
    auto band = std::make_unique<Band>(BandType::ReportTitle);
    band->setHeight(40);
    auto memo = std::make_unique<MemoView>();
    memo->setName("M");
    // The newline inside the text must come back as a single newline after passing through the
    // saved template.
    memo->setText("line one\nline two");
    memo->setWidth(100);
    memo->setHeight(30);
    band->add(std::move(memo));
    page.add(std::move(band));
    // Runs once the band is on the page, so the new band gets its width from the page as loaded
    // templates' bands do.
    page.updateBandWidths();

    Report back;
    // The built report goes through saveToString and loadFromString only, with no file.
    ASSERT_TRUE(back.loadFromString(r.saveToString())) << back.lastError();
    auto* m = back.findObject("M")->as<MemoView>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(), "line one\nline two");
    EXPECT_DOUBLE_EQ(back.pages()[1]->paperHeight(), 50);
}

// A failed load must return false, put the given fragment into lastError(), and leave the report
// exactly as the last good load left it, including settings changed after that load.
TEST(ReportTemplate, BadTemplatesFailAndKeepWhatWasLoaded)
{
    struct Case {
        const char* what;
        std::string text;
        // Matched as a substring, so the full message may carry more than this fragment.
        const char* message; // a part of lastError()
    };
    // A minimal valid template. The truncated case cuts its last 16 characters, which removes the
    // closing page and report tags, so the parser finds unclosed elements.
    const std::string ok =
        "<report version=\"1\"><page><masterData height=\"10\"/></page></report>";
    // The cases run from the XML level (empty, not XML, truncated, unknown entity) through the
    // template schema (root, version, bands, objects, attributes, numbers, colours, barcode types)
    // to layout rules (no room between margins, a group header without a condition, data after the
    // pages).
    const Case cases[] = {
        {"empty file", "", "root element"},
        {"not xml", "PK\x03\x04 binary zip", "root element"},
        {"truncated", ok.substr(0, ok.size() - 16), "not closed"},
        {"other root", "<html><body/></html>", "not a report template"},
        {"future version", "<report version=\"9\"/>", "version 9"},
        {"unknown band", "<report><page><detailBand/></page></report>",
         "unknown band <detailBand>"},
        {"unknown object", "<report><page><summary><table/></summary></page></report>",
         "unknown object <table>"},
        {"misspelt attribute", "<report><page><summary heigth=\"3\"/></page></report>",
         "unknown attribute heigth"},
        {"bad number", "<report><page><summary height=\"tall\"/></page></report>", "not a number"},
        {"bad colour", "<report><page><summary><memo fill=\"red\"/></summary></page></report>",
         "colour"},
        {"bad barcode type",
         "<report><page><summary><barcode type=\"qr2000\"/></summary></page></report>",
         "unknown barcode type"},
        {"margins too wide", "<report><page width=\"50\" margins=\"30 1 30 1\"/></report>",
         "no room"},
        {"group without condition", "<report><page><groupHeader/><masterData/></page></report>",
         "condition"},
        {"unknown entity", "<report name=\"&nbsp;\"/>", "unknown entity"},
        {"data after pages", "<report><page/><data/></report>", "before the pages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Report r;
        ASSERT_TRUE(r.loadFromFile(dataFile("DocList.fr3")));
        // The printer name is set after the good load, so the check below proves that a failed
        // load resets neither the loaded content nor later settings.
        r.setPrinterName("Office");
        EXPECT_FALSE(r.loadFromString(c.text));
        EXPECT_NE(r.lastError().find(c.message), std::string::npos) << r.lastError();
        EXPECT_EQ(r.name(), "DocList");
        EXPECT_EQ(r.pages().size(), 2u);
        EXPECT_EQ(r.printerName(), "Office");
    }
}

TEST(ReportTemplate, EveryCutOrDamagedCopyOfATemplateLoadsOrFailsCleanly)
{
    std::ifstream in(dataFile("FolderDetails.fr3"), std::ios::binary);
    // Reads the whole sample into one string; the empty braces are a default-constructed end
    // iterator.
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(whole.size(), 1000u);
    int loaded = 0;
    // Tries every prefix in steps of 7 characters, from the empty string up to just before the
    // final closing tag, so no prefix is a whole template and each must fail with a non-empty
    // message.
    for (std::size_t cut = 0; cut < whole.rfind("</report>"); cut += 7) {
        Report r;
        if (r.loadFromString(whole.substr(0, cut)))
            ++loaded;
        else
            EXPECT_FALSE(r.lastError().empty());
    }
    EXPECT_EQ(loaded, 0); // a cut file never passes for a whole one
    // A fixed seed makes the damage repeatable, so every run produces the same 300 damaged copies.
    unsigned seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = whole;
        for (int k = 0; k < 3; ++k) {
            // A linear congruential step. Bits from 8 upward pick the position, kept in range by
            // the modulo, and the top 8 bits give the new byte, so any byte value can be written;
            // three bytes change per round.
            seed = seed * 1103515245u + 12345u;
            damaged[(seed >> 8) % damaged.size()] = static_cast<char>(seed >> 24);
        }
        Report r;
        // A damaged copy may still load, for example when only a text value changed; nothing is
        // asserted on the result, only that loading and preparing return.
        if (r.loadFromString(damaged))
            r.prepare(); // whatever loads must also prepare or fail without crashing
    }
}

TEST(ReportTemplate, MissingOrUnreadableFileFails)
{
    testenv::TempDir dir("report");
    Report r;
    // The error message names the file that could not be opened.
    EXPECT_FALSE(r.loadFromFile(dir / "Nothing.fr3"));
    EXPECT_NE(r.lastError().find("Nothing.fr3"), std::string::npos);
    // A directory path must fail just as a missing file does.
    EXPECT_FALSE(r.loadFromFile(dir.path())); // a folder
    // The file can be read but its elements are never closed, so the failure comes from parsing,
    // and the message still names the file.
    writeFile(dir / "Broken.fr3", "<report><page>");
    EXPECT_FALSE(r.loadFromFile(dir / "Broken.fr3"));
    EXPECT_NE(r.lastError().find("Broken.fr3"), std::string::npos);
    EXPECT_EQ(r.pages().size(), 1u); // still the empty report it was
}

TEST(ReportTemplate, VariablesAreSetByNameAndAddedWhenMissing)
{
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("DocBarcodePrint.fr3")));
    // Names match case-insensitively. "docserial" updates the existing DocSerial, which keeps its
    // stored spelling and place, while "NewOne" is not found and is appended.
    r.setVariable("docserial", "'42'");
    r.setVariable("NewOne", "1 + 2");
    EXPECT_EQ(r.variable("DocSerial").value_or(""), "'42'");
    // Six after one addition means the sample declares five variables, so the first call added
    // nothing.
    EXPECT_EQ(r.variables().size(), 6u);
    EXPECT_EQ(r.variables().back().first, "NewOne");
}

TEST(ReportTemplate, MirroringMovesObjectsAndTextSettings)
{
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("DocList.fr3")));
    // Mirroring reflects positions within the printable width of the layout page: new left = width
    // − left − object width.
    const double bandWidth = r.pages()[1]->printableWidth();
    auto* docName = r.findObject("DocName")->as<MemoView>(); // frame left right bottom
    auto* docSize = r.findObject("DocSize")->as<MemoView>(); // frame right bottom, right-aligned
    auto* line = r.findObject("FooterLine")->as<LineView>();
    ASSERT_TRUE(docName && docSize && line);

    reporttest::mirror(r);
    // DocSize sits at left 420 with width 148, so it moves to bandWidth − 568.
    EXPECT_DOUBLE_EQ(docSize->left(), bandWidth - 420 - 148);
    // Before mirroring, the line's left plus its width is 718.
    EXPECT_DOUBLE_EQ(line->left(), bandWidth - 718);
    EXPECT_TRUE(docSize->rightToLeft());
    // gapX becomes 4 and is still 4 after the second mirror, so mirroring back does not revert the
    // gap.
    EXPECT_EQ(docSize->gapX(), 4);
    // Right alignment flips to left; the second mirror leaves it left, so the alignment flip goes
    // one way only.
    EXPECT_EQ(docSize->hAlign(), HAlign::Left);
    // An edge set on one side only moves to the other side, while a frame with both sides set
    // stays as it was.
    EXPECT_TRUE(docSize->frame().left);
    EXPECT_FALSE(docSize->frame().right);
    EXPECT_TRUE(docName->frame().left && docName->frame().right); // both: unchanged

    // Mirroring twice restores the position, the direction and a one-sided frame, but not the
    // alignment.
    reporttest::mirror(r);
    EXPECT_DOUBLE_EQ(docSize->left(), 420);
    EXPECT_FALSE(docSize->rightToLeft());
    EXPECT_TRUE(docSize->frame().right);
    EXPECT_FALSE(docSize->frame().left);
    EXPECT_EQ(docSize->hAlign(), HAlign::Left); // right alignment does not come back
    EXPECT_EQ(docSize->gapX(), 4);
}

TEST(ReportTemplate, AllObjectsWalksBandsAndTheirObjects)
{
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("DocBarcodePrint.fr3")));
    std::vector<std::string> names;
    // The names come in walk order, so the comparison also fixes the order in which objects are
    // visited.
    for (auto* c : r.allObjects())
        names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Label1", "Logo", "Title", "Serial", "Date",
                                               "Attachments"}));
}

} // namespace
