// The folder documents report on both engines: the whole subtree in tree order with each
// folder's rows together, the rights rows that limit it, the computed status and holder
// texts, and the printed report in both languages.
#include "ReportsFixture.h"

#include "customdata/reports/TRepFolderDocDetails.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Edit.h"

#include <strings.h>

using namespace reportstest;

namespace {

const std::string F = "RepFolderDocDetails.";

class FolderReportTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (HasFatalFailure())
            return;
        folder(10, 0, "Root");
        folder(11, 10, "Child A");
        folder(12, 11, "Grandchild");
        folder(16, 12, "Great grandchild");
        folder(13, 10, "Child B", 1); // rights for the user's group only
        folder(14, 13, "Empty");
        folder(15, 10, "No rights", 0);
        doc(101, 10, "خطاب.pdf", 3 * 1024 * 1024);
        doc(102, 11, "a.pdf", 2048, 0, 1, 1); // locked by Staff
        doc(103, 12, "deep.pdf", 100, 1);     // checked out
        doc(104, 13, "b.pdf");
        doc(105, 15, "hidden.pdf");
        doc(106, 16, "deepest.pdf");
        doc(107, 10, "second.pdf");
        h.run([] { ShowRepFolderDocuments(); });
        ASSERT_TRUE(shown("RepFolderDocDetails")) << testing::PrintToString(h.takeDialogs());
    }
    void choose(int folderId, const std::string& caption, bool sub)
    {
        h.run([&] {
            auto* f = dynamic_cast<TRepFolderDocDetails*>(
                platform::web::Session::current().findForm(TRepFolderDocDetails::kFormName));
            f->FolderId = folderId;
            f->xFolderName->setText(caption);
            f->cbShowSubFolders->setChecked(sub);
        });
    }
    // Folder_id, Doc_name, DocStatus and CurrentUser of each row, in the report's order.
    std::vector<std::vector<std::string>> rows()
    {
        std::vector<std::vector<std::string>> out;
        h.run([&] {
            auto* f = dynamic_cast<TRepFolderDocDetails*>(
                platform::web::Session::current().findForm(TRepFolderDocDetails::kFormName));
            auto r = f->BuildRows();
            const auto names = r->fieldNames();
            const auto at = [&](const char* n) {
                for (std::size_t i = 0; i < names.size(); ++i)
                    if (strcasecmp(names[i].c_str(), n) == 0) // PostgreSQL's names are lower case
                        return static_cast<int>(i);
                return -1;
            };
            for (r->first(); !r->eof(); r->next())
                out.push_back({r->value(at("Folder_id")).toText(), r->value(at("Doc_name")).toText(),
                               r->value(at("DocStatus")).toText(),
                               r->value(at("CurrentUser")).toText()});
        });
        return out;
    }
};

using Rows = std::vector<std::vector<std::string>>;

} // namespace

TEST(FolderTree, WholeSubtreeDepthFirstEachFolderOnce)
{
    const std::vector<FolderLink> links = {{11, 10}, {13, 10}, {12, 11}, {16, 12},
                                           {14, 13}, {20, 0},  {30, 31}, {31, 30}};
    EXPECT_EQ(FolderTreeOrder(links, 10, true), (std::vector<int>{10, 11, 12, 16, 13, 14}));
    EXPECT_EQ(FolderTreeOrder(links, 10, false), (std::vector<int>{10}));
    EXPECT_EQ(FolderTreeOrder(links, 14, true), (std::vector<int>{14}));
    EXPECT_EQ(FolderTreeOrder(links, 30, true), (std::vector<int>{30, 31})); // a loop ends
    // Rows of one folder stay together in their order; other folders' rows and a document
    // listed twice are dropped.
    EXPECT_EQ(RowsInTreeOrder({10, 11, 12}, {12, 10, 11, 10, 99, 10}, {5, 1, 2, 3, 4, 1}),
              (std::vector<int>{1, 3, 2, 0}));
}

TEST_P(FolderReportTest, SubFoldersAtEveryDepthInTreeOrderWithTheirTexts)
{
    choose(10, "Root", true);
    EXPECT_EQ(rows(), (Rows{{"10", "خطاب.pdf", "Archived", "Staff"},
                            {"10", "second.pdf", "Archived", "Staff"},
                            {"11", "a.pdf", "Locked", "Staff"},
                            {"12", "deep.pdf", "Checked-out", "Staff"},
                            {"16", "deepest.pdf", "Archived", "Staff"},
                            {"13", "b.pdf", "Archived", "Staff"},
                            {"14", "", "", ""}})); // a folder without documents: one row
    choose(10, "Root", false);
    EXPECT_EQ(rows().size(), 2u);
    choose(14, "Empty", true); // no sub folders: the folder alone
    EXPECT_EQ(rows(), (Rows{{"14", "", "", ""}}));
    choose(15, "No rights", true);
    EXPECT_TRUE(rows().empty());
    setLanguage(true);
    choose(11, "Child A", false);
    EXPECT_EQ(rows(), (Rows{{"11", "a.pdf", "مغلق", "Staff"}}));
}

TEST_P(FolderReportTest, PrintsGroupedByFolderInEitherLanguage)
{
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        setLanguage(arabic);
        clearPdfs();
        choose(10, "Root", true);
        EXPECT_EQ(click(F + "btnPRint"), "");
        auto files = pdfs();
        ASSERT_EQ(files.size(), 1u) << testing::PrintToString(h.appLog);
        const std::string t = readText(files[0]);
        EXPECT_NE(t.find(arabic ? "معلومات عن مجلد" : "Folder Details"), std::string::npos) << t;
        EXPECT_NE(t.find("خطاب"), std::string::npos) << t; // pdftotext moves the ".pdf" 
        EXPECT_NE(t.find(arabic ? "مغلق" : "Locked"), std::string::npos) << t;
        EXPECT_NE(t.find(arabic ? "خارج الأرشيف" : "Checked-out"), std::string::npos) << t;
        EXPECT_NE(t.find("3 MB"), std::string::npos) << t;
        // Folder groups in tree order.
        const auto grand = t.find("Grandchild"), childB = t.find("Child B");
        ASSERT_NE(grand, std::string::npos) << t;
        EXPECT_LT(t.find("Child A"), grand);
        EXPECT_LT(t.find("Great grandchild"), childB);
        EXPECT_EQ(t.find("hidden.pdf"), std::string::npos);

        // No folder: an empty report after one with rows.
        clearPdfs();
        choose(0, "", false);
        EXPECT_EQ(click(F + "btnPRint"), "");
        files = pdfs();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(reporttest::pdfPageCount(files[0]), 1);
        EXPECT_EQ(readText(files[0]).find(".pdf"), std::string::npos);
    }
}

TEST_P(FolderReportTest, OpensOnlyWithTheRight)
{
    h.driver->click(F + "btnOk");
    TScreenRights r(1);
    r[0].ScreenKey = TRepFolderDocDetails::kScreenKey;
    r[0].CanOperate = false;
    login(r);
    h.run([] { ShowRepFolderDocuments(); });
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{"You do not have permission to do this task"});
    EXPECT_FALSE(shown("RepFolderDocDetails"));
}

QM_DB_TEST_SUITE(FolderReportTest);
