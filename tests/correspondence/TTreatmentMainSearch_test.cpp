// The correspondence search screen on both engines: what the user types and chooses finds
// exactly the records he may see, a lookup left on "all" adds nothing, the results lead to the
// editor and the history (never of a locked record), and the picker hands back the chosen row.
#include "correspondence/TTreatmentMainSearch.h"
#include "CorrScreenFixture.h"
#include "common/ProcRegistry.h"
#include "platform/db/Transaction.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/web/QueryRowSource.h"

namespace {

using corrtest::NoRight;
const std::string S = "ClassGenForm.TreatmentMainSearch.";

class TreatmentSearchTest : public corrtest::CorrScreenTest {
protected:
    void SetUp() override
    {
        CorrScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc->execute("Insert Into department (Dept_id, Name_a) Values (5, 'Sales'), (6, 'Legal')");
        dbc->execute("Insert Into Folders (Folder_id, Parent_id, Caption) Values "
                     "(1, 0, 'Inbox'), (2, 0, 'Board')");
        // The user's group holds rights on folder 1; folder 2 belongs to user 7 alone.
        dbc->execute("Insert Into SecFolderDoc (User_id, Folder_ID, Doc_ID) Values (1, 1, 0), "
                     "(7, 2, 0)");
        dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Dept_id, Treatment_Name, "
                     "treatment_Serial, Folder_id, Treatment_Date, State_ID, Locked) Values "
                     "(7, 5, 'Contract renewal', 'S-7', 1, 20240305, 0, 0), "
                     "(8, 6, 'Contract 50% off', 'S-8', 1, 20240306, 0, 1), "
                     "(9, 5, 'Contract secret', 'S-9', 2, 20240307, 0, 0)");
    }
    std::vector<std::string> found()
    {
        auto ids = column(S + "G", 4);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // By the procedure name the browser's search button calls.
    void open()
    {
        h.run([] { CallProc("ShowTreatmentSearch"); });
        ASSERT_TRUE(h.driver->visible(S + "btnSearch"));
    }
};

TEST_P(TreatmentSearchTest, CriteriaFindWhatTheUserMaySee)
{
    using V = std::vector<std::string>;
    open();
    // Nothing entered: every record of a folder he has rights on, not the whole archive.
    h.driver->click(S + "btnSearch");
    EXPECT_EQ(found(), (V{"7", "8"}));
    EXPECT_EQ(h.driver->text(S + "xRecordCount"), "Treatments found: 2");

    struct Case {
        const char* name;
        int dept; // combo index: 0 "all", then the departments in id order
        V ids;
    };
    for (const Case& c : {Case{"Contract", 0, V{"7", "8"}}, Case{"Contract", 1, V{"7"}},
                          Case{"Contract", 2, V{"8"}}, Case{"*50%", 0, V{"8"}},
                          Case{"*' Or 1=1 --", 0, V{}}, Case{"contract*renewal", 0, V{"7"}}}) {
        SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(c.dept));
        h.driver->type(S + "xDocName", c.name);
        h.driver->select(S + "cmbDepartment", c.dept);
        h.driver->click(S + "btnSearch");
        EXPECT_EQ(found(), c.ids);
    }

    // The id of a record in a folder of someone else finds nothing.
    h.driver->click(S + "btnSearchClear");
    EXPECT_EQ(h.driver->text(S + "xRecordCount"), "");
    h.driver->type(S + "xTreatment_ID", "9");
    h.driver->click(S + "btnSearch");
    EXPECT_EQ(found(), V{});
    h.driver->type(S + "xTreatment_ID", "7");
    h.driver->click(S + "btnSearch");
    EXPECT_EQ(found(), V{"7"});
}

TEST_P(TreatmentSearchTest, ResultsOpenTheEditorAndHistoryButNotOfALockedRecord)
{
    open();
    h.driver->type(S + "xDocName", "Contract");
    h.driver->click(S + "btnSearch");
    selectRowWith(S + "G", "S-8");
    EXPECT_EQ(clickForBoxes(S + "btnHistory"), std::vector<std::string>{"This treatment is locked"});
    EXPECT_EQ(clickForBoxes(S + "btn_Edit"), std::vector<std::string>{"This treatment is locked"});
    EXPECT_FALSE(shown("TreatmentHistory"));
    EXPECT_FALSE(shown("frmTreatment_Edit"));

    selectRowWith(S + "G", "S-7");
    h.driver->click(S + "btnHistory");
    EXPECT_TRUE(shown("TreatmentHistory"));
    EXPECT_EQ(h.driver->text("TreatmentHistory.xName"), "Contract renewal");
    h.driver->click(S + "btn_Edit");
    EXPECT_TRUE(shown("frmTreatment_Edit"));
    EXPECT_EQ(h.driver->text("frmTreatment_Edit.xTreatment_Name"), "Contract renewal");
}

// The printed list holds every record found (and only those), its dates formatted, in either
// language; before a search there is nothing to print.
TEST_P(TreatmentSearchTest, ThePrintedListInBothLanguages)
{
    struct Case {
        bool arabic;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {false,
         {"Treatment list Report", "Treat id", "Treatment name", "Contract renewal", "S-7",
          "Contract 50% off", "S-8", "Sales", "Legal", "Inbox", "05-03-2024", "Treatments found: 2",
          "Page 1 of 1"}},
        {true,
         {"قائمة المعاملات", "رقم المعاملة", "اسم المعاملة", "Contract renewal", "S-7",
          "Contract 50% off", "Sales", "Legal", "Inbox", "05-03-2024", "عدد المعاملات",
          "صفحة"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arabic ? "Arabic" : "English");
        for (const auto& f : pdfs())
            std::filesystem::remove(f);
        login({}, true, c.arabic);
        open();
        h.driver->click(S + "btnPrint");
        EXPECT_TRUE(pdfs().empty()) << "nothing searched yet";
        h.driver->type(S + "xDocName", "Contract");
        h.driver->click(S + "btnSearch");
        h.driver->click(S + "btnPrint");
        EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
        const auto files = pdfs();
        ASSERT_EQ(files.size(), 1u);
        std::string text = reporttest::pdfText(files[0]);
        for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"})
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
                text.erase(at, std::string(mark).size());
        for (const std::string& s : c.shown)
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        EXPECT_EQ(text.find("Contract secret"), std::string::npos) << "a folder he may not see";
        EXPECT_EQ(text.find("20240305"), std::string::npos) << "dates print formatted";
        h.driver->click("ClassGenForm.btnCancel");
    }
}

TEST_P(TreatmentSearchTest, TheScreenNeedsItsRightThePickerDoesNot)
{
    login(only("Treatment_search", false, false, false, false));
    h.run([] { ShowTreatmentSearch(); });
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{NoRight});
    EXPECT_FALSE(shown("ClassGenForm"));

    TCurrencyId id = -1;
    std::string serial, name;
    h.run([&] {
        ShowTreatmentPicker([&](int result, TCurrencyId i, const std::string& s,
                                const std::string& n) {
            if (result == platform::web::mrOk) {
                id = i;
                serial = s;
                name = n;
            }
        });
    });
    ASSERT_TRUE(shown("ClassGenForm"));
    h.driver->type(S + "xDocName", "contract r");
    h.driver->click(S + "btnSearch");
    h.driver->selectRow(S + "G", 0);
    h.driver->click("ClassGenForm.btnOk");
    EXPECT_EQ(id, 7);
    EXPECT_EQ(serial, "S-7");
    EXPECT_EQ(name, "Contract renewal");
}

// A result longer than a few pages reads the same rows in the same order as one statement over
// the whole result, read on forward or jumped into, sorted by the key, a column of the records
// (names repeating, some missing) or the folder's name (some missing) both ways.
TEST_P(TreatmentSearchTest, ALongResultPagesInTheOrderOfTheWholeResult)
{
    const int n = 2 * platform::web::QueryRowSource::kPage + 57;
    dbc->execute("Insert Into Folders (Folder_id, Parent_id, Caption) Values (3, 0, 'Archive')");
    dbc->execute("Insert Into SecFolderDoc (User_id, Folder_ID, Doc_ID) Values (1, 3, 0)");
    {
        platform::db::Transaction tx(*dbc);
        for (int i = 100; i < 100 + n; ++i)
            dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Treatment_Name, "
                         "Folder_id, State_ID, Locked) Values (?, ?, ?, 0, 0)",
                         {i,
                          i % 11 == 0 ? platform::db::Variant::null()
                                      : platform::db::Variant("r" + std::to_string(i % 7)),
                          i % 3 == 0 ? 3 : 1});
        tx.commit();
    }
    auto whole = [&](const std::string& orderBy) {
        std::vector<std::string> ids;
        const auto r = dbc->query("Select Doc_TreatmentStore.Treatment_id From Doc_TreatmentStore "
                                  "Left Join Folders On Folders.Folder_id = "
                                  "Doc_TreatmentStore.Folder_id Where Doc_TreatmentStore.Folder_id "
                                  "In (1, 3) Order By " +
                                  orderBy);
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            ids.push_back(r.value(i, 0).toString());
        return ids;
    };
    const struct {
        const char* sortClick; // the column header clicked since the last case ("" none)
        std::string orderBy;
    } cases[] = {
        {"", "Doc_TreatmentStore.Treatment_id"},
        {"Treatment_Name", "Doc_TreatmentStore.Treatment_Name, Doc_TreatmentStore.Treatment_id"},
        {"Treatment_Name",
         "Doc_TreatmentStore.Treatment_Name Desc, Doc_TreatmentStore.Treatment_id Desc"},
        {"Caption", "Folders.Caption, Doc_TreatmentStore.Treatment_id"},
        {"Caption", "Folders.Caption Desc, Doc_TreatmentStore.Treatment_id Desc"},
    };
    open();
    h.driver->click(S + "btnSearch");
    ASSERT_EQ(h.driver->gridTotal(S + "G"), n + 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderBy);
        if (*c.sortClick)
            h.driver->sort(S + "G", c.sortClick);
        const auto expected = whole(c.orderBy);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(n + 2));
        // The far end first, then on from the top in steps that straddle the pages.
        const auto tail = h.driver->gridRows(S + "G", n - 8, 10);
        ASSERT_EQ(tail.size(), 10u);
        for (int r = 0; r < 10; ++r)
            EXPECT_EQ(tail[r].at(4), expected[n - 8 + r]) << "row " << n - 8 + r;
        for (int start = 0; start < n + 2; start += 150) {
            const auto rows = h.driver->gridRows(S + "G", start, 150);
            for (std::size_t r = 0; r < rows.size(); ++r)
                ASSERT_EQ(rows[r].at(4), expected[start + r]) << "row " << start + r;
        }
    }
}

QM_DB_TEST_SUITE(TreatmentSearchTest);

} // namespace
