// The correspondence assigned to the user on both engines: what is listed (his, his group's,
// complete but still current; never another's or a document's assignment), lock and unlock
// through the store with the lock right tested on the server, history of a locked record,
// the screen right, the printed list and the texts in both languages.
#include "archive/ArchiveFixture.h"

#include "correspondence/TDocTreatmentAssigned.h"
#include "domain/workflow/WorkflowEngine.h"
#include "platform/ini/SourceTree.h"
#include "platform/report/ReportTestSupport.h"

#include <filesystem>

namespace {

using namespace archivetest;
const std::string A = "DocTreatmentAssigned.";
using V = std::vector<std::string>;

// Clerk 3 of group 4; user 5 is another; folder 2 "Inbox" under "Root".
class AssignedRecordsTest : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (HasFatalFailure())
            return;
        folder(1, 0, "Root");
        folder(2, 1, "Inbox");
        const struct {
            int id;
            const char* ids;
            int docId, completed;
        } cases[] = {
            {201, "3", 0, 0},    // his
            {202, "5,4", 0, 0},  // his group's
            {203, "3", 0, 1},    // complete but still current
            {204, "5", 0, 0},    // another's
            {205, "13,33", 0, 0}, // ids that only contain his
            {206, "3", 9, 0},    // a document's assignment
        };
        for (const auto& c : cases) {
            dbc->execute("Insert Into Doc_Assignent (Assignment_Id, Doc_ID, Treatment_id, "
                         "Assigned_to_IDS, Completed) Values (?, ?, ?, ?, ?)",
                         {c.id, c.docId, c.id, std::string(c.ids), c.completed});
            workflow::WriteAssignmentMembers(*dbc, c.id, c.ids);
            dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Current_Assignment_Id, "
                         "Treatment_Name, treatment_Serial, Treatment_Date, Folder_id, Locked, "
                         "Status_id, State) Values (?, ?, ?, ?, 20240510, 2, 0, 0, 'Review')",
                         {c.id, c.id, "Letter " + std::to_string(c.id),
                          "S-" + std::to_string(c.id)});
        }
        allScreens();
    }
    void allScreens()
    {
        h.run([] { CurrentSession().ScreenRights.clear(); });
    }
    V ids() { return column(A + "x60DBGrid1", 0); }
    V column(const std::string& grid, int col)
    {
        V out;
        for (const auto& row : h.driver->gridRows(grid, 0, h.driver->gridTotal(grid)))
            out.push_back(row.at(col));
        return out;
    }
    bool shown(const std::string& form) const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), form) != f.end();
    }
    V clickForBoxes(const std::string& path)
    {
        h.driver->click(path);
        return h.takeDialogs();
    }
    int locked(int id)
    {
        return static_cast<int>(
            dbc->scalar("Select Locked From Doc_TreatmentStore Where Treatment_id = ?", {id})
                .toInt());
    }
};

TEST_P(AssignedRecordsTest, ListsWhatIsAssignedToHimOrHisGroup)
{
    h.run([] { ShowDocTreatmentAssigned(); });
    ASSERT_TRUE(shown("DocTreatmentAssigned"));
    EXPECT_EQ(ids(), (V{"201", "202", "203"}));
    EXPECT_EQ(column(A + "x60DBGrid1", 2)[0], "2024-05-10");
    EXPECT_EQ(h.driver->caption(A + "lblrecordCount"), "Count( 3)");
    EXPECT_EQ(h.driver->caption(A + "CapDocs"), "Root :: Inbox");

    // An assignment made elsewhere shows when the list is brought back.
    dbc->execute("Update Doc_Assignent Set Assigned_to_IDS = '3' Where Assignment_Id = 204");
    dbc->execute("Insert Into Doc_Assignent_Users (Assignment_Id, User_id) Values (204, 3)");
    h.run([] { ShowDocTreatmentAssigned(); });
    EXPECT_EQ(ids(), (V{"201", "202", "203", "204"}));

    // A user with nothing assigned: an empty list and the count 0.
    h.driver->closeBox("DocTreatmentAssigned");
    h.run([] {
        CurrentSession().LoginUserInfo.User_id = 7;
        CurrentSession().LoginUserInfo.Parent_ID = 0;
    });
    h.run([] { ShowDocTreatmentAssigned(); });
    EXPECT_EQ(h.driver->gridTotal(A + "x60DBGrid1"), 0);
    EXPECT_EQ(h.driver->caption(A + "lblrecordCount"), "Count( 0)");
}

TEST_P(AssignedRecordsTest, LockUnlockHistoryAndRights)
{
    h.run([] { ShowDocTreatmentAssigned(); });
    h.driver->selectRow(A + "x60DBGrid1", 1);
    EXPECT_FALSE(h.driver->visible(A + "btnUnlockDoc"));
    h.driver->click(A + "btnLockDoc");
    EXPECT_EQ(h.takeDialogs(), V{});
    EXPECT_EQ(locked(202), 1);
    EXPECT_EQ(h.driver->gridRowIndex(A + "x60DBGrid1"), 1) << "the cursor stays on the record";
    EXPECT_TRUE(h.driver->visible(A + "btnUnlockDoc"));
    EXPECT_FALSE(h.driver->visible(A + "btnLockDoc"));
    EXPECT_EQ(clickForBoxes(A + "btnHistory"), V{"This document is locked"});
    EXPECT_FALSE(shown("TreatmentHistory"));
    h.driver->click(A + "btnUnlockDoc");
    EXPECT_EQ(locked(202), 0);
    h.driver->click(A + "btnHistory");
    EXPECT_TRUE(shown("TreatmentHistory"));
    h.driver->closeBox("TreatmentHistory");

    // Without the lock right the server refuses, whatever the page sends.
    login(Rights{.docLock = false});
    allScreens();
    h.driver->selectRow(A + "x60DBGrid1", 0);
    EXPECT_EQ(clickForBoxes(A + "btnLockDoc"),
              V{"You don't have the permission to access this task"});
    EXPECT_EQ(locked(201), 0);

    // No open right on the screen: refused, nothing opens.
    h.driver->closeBox("DocTreatmentAssigned");
    h.run([] {
        TzSecUsersFormPreviliges p;
        p.ScreenKey = TDocTreatmentAssigned::kScreenKey;
        CurrentSession().ScreenRights = {p};
    });
    h.run([] { ShowDocTreatmentAssigned(); });
    EXPECT_EQ(h.takeDialogs(), V{"You do not have permission to do this task"});
    EXPECT_FALSE(shown("DocTreatmentAssigned"));
}

TEST_P(AssignedRecordsTest, PrintsTheListInBothLanguages)
{
    const auto reports = h.home.path() / "files" / "Reports";
    std::filesystem::create_directories(reports);
    for (const char* name : {"Doc_Treatment_Admin.fr3", "eDoc_Treatment_Admin.fr3"})
        std::filesystem::copy_file(platform::sourceTreePath() / "files" / "Reports" / name,
                                   reports / name);
    dbc->execute("Update Doc_TreatmentStore Set Treatment_Date = 20240511 Where Treatment_id = 202");
    const struct {
        bool arabic;
        V shown;
    } cases[] = {
        {false, {"Document Treatments Assigned", "Treatment ID", "Letter 201", "S-202", "10-05-2024",
                 "11-05-2024", "Review", "Page 1 of 1"}},
        {true, {"معاملات الوثائق الموجهه", "Letter 201", "S-202", "10-05-2024", "11-05-2024",
                "Review"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arabic ? "Arabic" : "English");
        std::vector<std::filesystem::path> pdfs;
        const auto listPdfs = [&] {
            pdfs.clear();
            if (std::filesystem::exists(h.module->CacheFolder()))
                for (const auto& e : std::filesystem::directory_iterator(h.module->CacheFolder()))
                    if (e.path().extension() == ".pdf")
                        pdfs.push_back(e.path());
        };
        listPdfs();
        for (const auto& f : pdfs)
            std::filesystem::remove(f);
        login(Rights(), c.arabic);
        allScreens();
        h.run([] { ShowDocTreatmentAssigned(); });
        h.driver->click(A + "btnPrint");
        EXPECT_EQ(h.takeDialogs(), V{});
        listPdfs();
        ASSERT_EQ(pdfs.size(), 1u);
        std::string text = reporttest::pdfText(pdfs[0]);
        for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066",
                                 "\u2067", "\u2068", "\u2069"})
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
                text.erase(at, std::string(mark).size());
        for (const std::string& s : c.shown)
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const char* other : {"Letter 204", "Letter 205", "Letter 206"})
            EXPECT_EQ(text.find(other), std::string::npos) << other << " is not his";
        // Listed in the order of the list, by Treatment_id.
        EXPECT_LT(text.find("Letter 201"), text.find("Letter 202"));
        EXPECT_LT(text.find("Letter 202"), text.find("Letter 203"));
        h.driver->closeBox("DocTreatmentAssigned");
    }
}

TEST_P(AssignedRecordsTest, ArabicTexts)
{
    login(Rights(), true);
    allScreens();
    h.run([] { ShowDocTreatmentAssigned(); });
    ASSERT_TRUE(shown("DocTreatmentAssigned"));
    EXPECT_EQ(h.driver->caption(A + "lblrecordCount"), "العدد ( 3)");
    EXPECT_EQ(h.driver->caption(A + "btnExit"), "خروج");
}

} // namespace

QM_DB_TEST_SUITE(AssignedRecordsTest);
