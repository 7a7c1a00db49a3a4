// The correspondence history on both engines: the view of a record with and without documents
// (each document's state changes with the record's own, its versions), and the printed history
// read back from its PDF in both languages: the record's own changes are listed and only the
// versions of its documents, never the rest of the archive.
#include "correspondence/TTreatmentHistory.h"
#include "CorrScreenFixture.h"
#include "platform/report/ReportTestSupport.h"

namespace {

using corrtest::NoRight;
const std::string H = "TreatmentHistory.";

std::string readText(const std::filesystem::path& pdf)
{
    std::string s = reporttest::pdfText(pdf);
    for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"})
        for (std::size_t at; (at = s.find(mark)) != std::string::npos;)
            s.erase(at, std::string(mark).size());
    return s;
}

class TreatmentHistoryTest : public corrtest::CorrScreenTest {
protected:
    void SetUp() override
    {
        CorrScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name) Values (2, 1, 'Clerk')");
        dbc->execute("Insert Into department (Dept_id, Name_a) Values (5, 'Sales')");
        dbc->execute("Insert Into Folders (Folder_id, Parent_id, Caption) Values (1, 0, 'Inbox')");
        dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Dept_id, Treatment_Name, "
                     "treatment_Serial, Folder_id, Treatment_Date, State_ID) Values "
                     "(7, 5, 'Contract renewal', 'S-7', 1, 20240305, 0), "
                     "(8, 5, 'Bare record', 'S-8', 1, 20240306, 0)");
        // Record 7: documents 71 and 72; document 99 belongs to nothing.
        for (const auto& [doc, record, name] : std::vector<std::tuple<int, int, std::string>>{
                 {71, 7, "offer.pdf"}, {72, 7, "reply.pdf"}, {99, 0, "unrelated.pdf"}}) {
            dbc->execute("Insert Into Doc_Store (Doc_id, Treatment_id, Folder_id, Doc_name, "
                         "Doc_ver) Values (?, ?, 1, ?, 1)",
                         {doc, record, name});
            dbc->execute("Insert Into Doc_Ver (Folder_ID, Doc_id, Treatment_id, Doc_ver, Date_in, "
                         "Time_In, Remarks, User_id) Values (1, ?, ?, 1, 20240306, 930, ?, 2)",
                         {doc, record, "stored " + name});
        }
        transition(1, 0, 1, "", "Draft");          // the record itself
        transition(2, 71, 2, "Draft", "Review");   // document 71
        transition(3, 72, 3, "Draft", "Archived"); // document 72
    }
    void transition(int id, int doc, int order, const std::string& from, const std::string& to)
    {
        dbc->execute("Insert Into DocumentTransitionHistory (Transition_Id, Treatment_id, Doc_Id, "
                     "User_ID, TransitionTime, TransitionDate, Trans_Order, flow_ID, "
                     "InitialStateID, InitialState, DestinationStateID, DestinationState) Values "
                     "(?, 7, ?, 2, 1015, 20240307, ?, 1, 0, ?, 0, ?)",
                     {id, doc, order, from, to});
    }
};

TEST_P(TreatmentHistoryTest, TheViewFollowsTheChosenDocument)
{
    h.run([] { ShowTreatmentHistory(7); });
    ASSERT_TRUE(shown("TreatmentHistory"));
    EXPECT_EQ(h.driver->text(H + "xName"), "Contract renewal");
    EXPECT_EQ(h.driver->text(H + "xDepartment"), "Sales");
    EXPECT_EQ(h.driver->text(H + "xFolder"), "Inbox");
    EXPECT_EQ(column(H + "GDocs", 1), (std::vector<std::string>{"offer.pdf", "reply.pdf"}));
    // The first document: its change and the record's own, newest first.
    EXPECT_EQ(column(H + "GTransitions", 8), (std::vector<std::string>{"Review", "Draft"}));
    EXPECT_EQ(column(H + "GVersions", 4), (std::vector<std::string>{"stored offer.pdf"}));
    h.driver->selectRow(H + "GDocs", 1);
    EXPECT_EQ(column(H + "GTransitions", 8), (std::vector<std::string>{"Archived", "Draft"}));
    EXPECT_EQ(column(H + "GVersions", 4), (std::vector<std::string>{"stored reply.pdf"}));

    // A record without documents: empty lists (the same open view switches to it).
    h.run([] { ShowTreatmentHistory(8); });
    EXPECT_EQ(h.driver->text(H + "xName"), "Bare record");
    EXPECT_EQ(h.driver->gridTotal(H + "GDocs"), 0);
    EXPECT_EQ(h.driver->gridTotal(H + "GTransitions"), 0);
    EXPECT_EQ(h.driver->gridTotal(H + "GVersions"), 0);
}

TEST_P(TreatmentHistoryTest, ThePrintedHistoryInBothLanguages)
{
    struct Case {
        bool arabic;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {false,
         {"Treatment History", "Contract renewal", "Attached documents", "offer.pdf",
          "reply.pdf", "State changes", "The record itself", "Review", "Archived",
          "Document versions", "stored offer.pdf", "stored reply.pdf", "Page 1 of 1"}},
        {true,
         {"تاريخ المعاملة", "Contract renewal", "الوثائق المرفقة", "offer.pdf", "reply.pdf",
          "تغييرات الحالة", "المعاملة نفسها", "Review", "Archived", "إصدارات الوثائق",
          "stored reply.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arabic ? "Arabic" : "English");
        for (const auto& f : pdfs())
            std::filesystem::remove(f);
        login({}, true, c.arabic);
        h.run([] { ShowRepDocHistory(false, 7); });
        EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
        const auto files = pdfs();
        ASSERT_EQ(files.size(), 1u);
        const std::string text = readText(files[0]);
        for (const std::string& s : c.shown)
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        EXPECT_EQ(text.find("unrelated.pdf"), std::string::npos) << "not a version of this record";
        EXPECT_EQ(text.find("20240307"), std::string::npos) << "dates print formatted";
    }
}

TEST_P(TreatmentHistoryTest, RightsAndLocks)
{
    login(only("Rep_DocHistory", false, false, false, false));
    h.run([] { ShowRepDocHistory(false, 7); });
    EXPECT_EQ(h.takeDialogs(),
              std::vector<std::string>{"You have no permission to show Treatment history."});
    EXPECT_TRUE(pdfs().empty());

    login(only("Treatment_History", false, false, false, false));
    h.run([] { ShowTreatmentHistory(7); });
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{NoRight});
    EXPECT_FALSE(shown("TreatmentHistory"));

    // A locked record is not opened for editing from the view.
    login();
    dbc->execute("Update Doc_TreatmentStore Set Locked = 1 Where Treatment_id = 7");
    h.run([] { ShowTreatmentHistory(7); });
    EXPECT_EQ(clickForBoxes(H + "btn_Edit"), std::vector<std::string>{"This treatment is locked"});
    EXPECT_FALSE(shown("frmTreatment_Edit"));
    h.run([] { ShowTreatmentHistory(8); });
    h.driver->click(H + "btn_Edit");
    EXPECT_TRUE(shown("frmTreatment_Edit"));
    EXPECT_EQ(h.driver->text("frmTreatment_Edit.xTreatment_Name"), "Bare record");
}

QM_DB_TEST_SUITE(TreatmentHistoryTest);

} // namespace
