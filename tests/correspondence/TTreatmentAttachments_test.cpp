// Which document action of a correspondence record may go on, over the user's right, the
// editor's lock flag, the current row, the document's status and its lock; and, hosted in a bare
// window on both engines, the labels, the user assignment the documents share, and a new
// document taking the record's class and assignment.
#include "archive/ArchiveFixture.h"

#include "archive/TDocAddOne.h"
#include "common/LabelOpeners.h"
#include "correspondence/TTreatmentAttachments.h"
#include "platform/db/Currency.h"

#include <gtest/gtest.h>

namespace {

namespace web = platform::web;
using namespace archivetest;

using corrdocs::Action;
using corrdocs::Decide;
using corrdocs::State;
using corrdocs::Verdict;

TEST(AttachmentActions, OneDecisionPerRightLockRowStatusAndDocumentLock)
{
    // right, editor lock, row, status, document lock.
    const State free{true, 0, true, 0, 0}, out{true, 0, true, 1, 0}, held{true, 0, true, 0, 1},
        noRow{true, 0, false, 0, 0}, noRight{false, 0, true, 0, 0},
        editorLocked{true, 1, true, 0, 0}, lockedNoRow{true, 1, false, 0, 0};
    const struct {
        Action action;
        State state;
        Verdict expected;
    } cases[] = {
        // The right first, then the editor's lock flag (never for preview and refresh).
        {Action::Add, noRight, Verdict::NoRight},
        {Action::Delete, noRight, Verdict::NoRight},
        {Action::Add, editorLocked, Verdict::FolderLocked},
        {Action::Delete, lockedNoRow, Verdict::FolderLocked},
        {Action::Lock, editorLocked, Verdict::FolderLocked},
        {Action::Preview, editorLocked, Verdict::Go},
        {Action::Refresh, {false, 1, false, 0, 0}, Verdict::Go},
        // Adding needs no row.
        {Action::Add, noRow, Verdict::Go},
        // Every document action needs a row: preview with none previews nothing.
        {Action::Preview, noRow, Verdict::Nothing},
        {Action::CheckOut, noRow, Verdict::Nothing},
        {Action::History, noRow, Verdict::Nothing},
        {Action::Properties, noRow, Verdict::Nothing},
        // A checked-out document: no check-out, delete or preview; check-in and undo go on.
        {Action::CheckOut, out, Verdict::Nothing},
        {Action::Delete, out, Verdict::Nothing},
        {Action::Preview, out, Verdict::Nothing},
        {Action::CheckIn, out, Verdict::Go},
        {Action::UndoCheckOut, out, Verdict::Go},
        // One in the archive: the opposite.
        {Action::CheckOut, free, Verdict::Go},
        {Action::Delete, free, Verdict::Go},
        {Action::Preview, free, Verdict::Go},
        {Action::CheckIn, free, Verdict::Nothing},
        {Action::UndoCheckOut, free, Verdict::Nothing},
        // A locked document is refused, except by lock and unlock.
        {Action::Delete, held, Verdict::DocLocked},
        {Action::CheckOut, held, Verdict::DocLocked},
        {Action::History, held, Verdict::DocLocked},
        {Action::Properties, held, Verdict::DocLocked},
        {Action::Preview, held, Verdict::DocLocked},
        {Action::CheckIn, {true, 0, true, 1, 1}, Verdict::DocLocked},
        // Lock and unlock: nothing when already so, nothing on a checked-out document.
        {Action::Lock, held, Verdict::Nothing},
        {Action::Lock, free, Verdict::Go},
        {Action::Unlock, free, Verdict::Nothing},
        {Action::Unlock, held, Verdict::Go},
        {Action::Lock, out, Verdict::Nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decide(c.action, c.state), c.expected)
            << "action " << static_cast<int>(c.action) << " right " << c.state.right << " lock "
            << c.state.editorLocked << " row " << c.state.row << " status " << c.state.status
            << " docLocked " << c.state.docLocked;
}

class DocsHost : public web::Form {
public:
    explicit DocsHost(web::Session& s) : Form(s, "DocsHost")
    {
        Docs = new TTreatmentAttachments(this, "Docs");
        Docs->AfterAdd = [this] { ++saves; };
    }
    TTreatmentAttachments* Docs;
    int saves = 0;
};

// What the label screens were asked to show.
struct LabelCall {
    std::string kind;
    int date = 0, attachments = 0;
    std::string serial;
};

class CorrAttachments : public ArchiveTest {
protected:
    const std::string D = "DocsHost.Docs.";
    std::vector<LabelCall> labels;

    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (HasFatalFailure())
            return;
        h.run([] { CurrentSession().ScreenRights.clear(); }); // every screen
        folder(1, 0, "Root");
        dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Treatment_id_, Folder_id, "
                     "Treatment_Name, treatment_Serial, Treatment_Date, Class_id, "
                     "Parent_Class_ID, Current_Assignment_Id, Owner_USer_ID) "
                     "Values (10, 10, 1, 'Supply letter', 'IN-0010', 20260314, 6, 2, 0, 3)");
        for (int id : {50, 51, 52}) {
            doc(id, 1, "d" + std::to_string(id) + ".pdf");
            dbc->execute("Update Doc_Store Set Treatment_id=10 Where Doc_id=?", {id});
        }
        doc(60, 1, "elsewhere.pdf"); // another record's
        LabelOpeners().ShowDocBarcodePrintFor = [this](int date, int attachments, double serial) {
            labels.push_back(
                {"doc", date, attachments, std::to_string(static_cast<long long>(serial))});
        };
        LabelOpeners().ShowTreatmentBarcodePrintFor = [this](int date, int attachments,
                                                             const std::string& serial, double) {
            labels.push_back({"record", date, attachments, serial});
        };
    }
    void TearDown() override
    {
        LabelOpeners() = TLabelOpeners{};
        ArchiveTest::TearDown();
    }
    void show(int id)
    {
        h.run([&] {
            auto& s = web::Session::current();
            auto* f = dynamic_cast<DocsHost*>(s.findForm("DocsHost"));
            if (!f) {
                f = s.create<DocsHost>();
                f->show();
            }
            f->Docs->SetRecord(id, 1, 0);
        });
    }
    template <class F> void onHost(F f)
    {
        h.run([&] {
            auto* host = dynamic_cast<DocsHost*>(web::Session::current().findForm("DocsHost"));
            ASSERT_NE(host, nullptr);
            f(*host);
        });
    }
    int assignmentOf(const std::string& table, const std::string& where)
    {
        return dbc->scalar("Select Current_Assignment_Id From " + table + " Where " + where)
            .toInt();
    }
};

// No record in the editor: every button does nothing; a record the editor could not save stops
// every action before it starts.
TEST_P(CorrAttachments, NothingWithoutARecordOrWhenItsSaveIsRefused)
{
    show(0);
    EXPECT_EQ(h.driver->gridTotal(D + "g"), 0);
    for (const char* b : {"btnDocAdd", "btnBarcodePrint", "btnUserAssignment", "btnRefresh"}) {
        onHost([&](DocsHost& f) { f.Docs->Run(b); });
        EXPECT_FALSE(h.driver->enabled(D + b)) << b;
    }
    onHost([](DocsHost& f) {
        f.Docs->btnBarcodePrintClick();
        f.Docs->btnUserAssignmentClick();
    });
    EXPECT_TRUE(labels.empty());
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(shown("DocAddOne"));

    show(10);
    int asked = 0;
    onHost([&](DocsHost& f) {
        f.Docs->BeforeAction = [&asked] {
            ++asked;
            return false;
        };
    });
    h.driver->click(D + "btnDocAdd");
    h.driver->click(D + "btnUserAssignment");
    h.driver->selectRow(D + "g", 0);
    h.driver->click(D + "btnDeleteDoc");
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(shown("DocAddOne"));
    EXPECT_FALSE(shown("DocAssignUserEdit"));
    EXPECT_FALSE(h.driver->hasDialog());
    EXPECT_EQ(count("Doc_Store", "Treatment_id=10"), 3);
}

TEST_P(CorrAttachments, LabelsOfTheRecordAndOfTheChosenDocument)
{
    show(10);
    EXPECT_EQ(h.driver->gridTotal(D + "g"), 3);
    // No document chosen: its label cannot be asked for.
    EXPECT_FALSE(h.driver->enabled(D + "x60SpeedButton1"));
    h.run([this] {
        auto* host = dynamic_cast<DocsHost*>(web::Session::current().findForm("DocsHost"));
        host->Docs->x60SpeedButton1Click();
    });
    EXPECT_TRUE(labels.empty());

    h.driver->click(D + "btnBarcodePrint");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].kind, "record");
    EXPECT_EQ(labels[0].date, 20260314);
    EXPECT_EQ(labels[0].attachments, 3);
    EXPECT_EQ(labels[0].serial, "IN-0010");

    h.driver->selectRow(D + "g", 1);
    EXPECT_TRUE(h.driver->enabled(D + "x60SpeedButton1"));
    h.driver->click(D + "x60SpeedButton1");
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1].kind, "doc");
    EXPECT_EQ(labels[1].serial, "51");
    EXPECT_EQ(labels[1].date, 20260314);
    EXPECT_EQ(labels[1].attachments, 0);

    // Without the label screens in the program both buttons are disabled and say why.
    LabelOpeners() = TLabelOpeners{};
    show(10);
    EXPECT_FALSE(h.driver->enabled(D + "btnBarcodePrint"));
    EXPECT_EQ(h.driver->props(D + "btnBarcodePrint").at("hint").as_string(),
              "Barcode labels are not available in this version");
}

TEST_P(CorrAttachments, AnAssignmentIsTheRecordsAndEveryOneOfItsDocuments)
{
    dbc->execute("Insert Into Doc_Assignent (Assignment_Id, Assigned_to_IDS, Doc_ID, "
                 "Treatment_id, Name_title) Values (40, '3', 0, 10, 'Earlier')");
    dbc->execute("Update Doc_TreatmentStore Set Current_Assignment_Id=40 Where Treatment_id=10");
    show(10);
    h.driver->click(D + "btnUserAssignment");
    ASSERT_TRUE(shown("DocAssignUserEdit"));
    EXPECT_EQ(h.driver->caption("DocAssignUserEdit.xDocName"), "Supply letter");
    EXPECT_EQ(h.driver->text("DocAssignUserEdit.xName_title"), "Earlier") << "the record's own";
    h.driver->click("DocAssignUserEdit.btnCancel");

    // Closed without users: nothing changes.
    onHost([](DocsHost& f) { f.Docs->Assigned(41, ""); });
    EXPECT_EQ(assignmentOf("Doc_TreatmentStore", "Treatment_id=10"), 40);
    EXPECT_EQ(count("Doc_Store", "Current_Assignment_Id=41"), 0);

    onHost([](DocsHost& f) { f.Docs->Assigned(41, "3,5"); });
    EXPECT_EQ(assignmentOf("Doc_TreatmentStore", "Treatment_id=10"), 41);
    EXPECT_EQ(count("Doc_Store", "Treatment_id=10 And Current_Assignment_Id=41"), 3);
    EXPECT_EQ(assignmentOf("Doc_Store", "Doc_id=60"), 0) << "another record's document";
    onHost([](DocsHost& f) { EXPECT_EQ(f.saves, 1) << "the editor saves the record after"; });
}

TEST_P(CorrAttachments, ANewDocumentTakesTheRecordsClassAndAssignment)
{
    dbc->execute("Update Doc_TreatmentStore Set Current_Assignment_Id=41 Where Treatment_id=10");
    show(10);
    h.driver->click(D + "btnDocAdd");
    ASSERT_TRUE(shown("DocAddOne"));
    // The upload stored document 61 in the record (what the dialog does on Ok).
    doc(61, 1, "new.pdf");
    h.run([] {
        auto* f = dynamic_cast<TDocAddOne*>(web::Session::current().findForm("DocAddOne"));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->TreatmentId, 10);
        f->DocId = 61;
        f->close(web::mrOk);
    });
    const auto r = dbc->query("Select Treatment_id, Class_id, Parent_Class_ID, "
                              "Current_Assignment_Id From Doc_Store Where Doc_id=61");
    EXPECT_EQ(r.value(0, 0).toInt(), 10);
    EXPECT_EQ(r.value(0, 1).toInt(), 6);
    EXPECT_EQ(r.value(0, 2).toInt(), 2);
    EXPECT_EQ(r.value(0, 3).toInt(), 41);
    EXPECT_EQ(h.driver->gridTotal(D + "g"), 4);
    onHost([](DocsHost& f) { EXPECT_EQ(f.saves, 1); });
}

} // namespace

QM_DB_TEST_SUITE(CorrAttachments);
