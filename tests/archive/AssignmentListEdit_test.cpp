// The documents assigned to the user, driven headless on both engines: which documents one
// fixture of assignments lists (user, group, whole items only, completed, another user's, a
// folder without rights, a version stored by a deleted user), in the order of their ids;
// several checked documents with a locked one in the middle; mark complete; the server's
// checks behind the buttons; both languages.
#include "archive/TAssignmentListEdit.h"
#include "domain/workflow/WorkflowEngine.h"
#include "support/ScreenTexts.h"
#include "ArchiveFixture.h"

#include <set>

namespace {

using namespace archivetest;
const std::string L = "AssignmentLisTEdit.";

class AssignedDocs : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (HasFatalFailure())
            return;
        folder(1, 0, "Root");
        // A folder without any rights row: nothing in it is listed.
        dbc->execute("Insert Into Folders (Folder_id, Parent_id, Caption, Map, Locked, User_id, "
                     "Owner_USer_ID) Values (2, 0, 'Hidden', '', 0, 0, 0)");
    }
    // Document id in folder, assigned (assignment id = document id) to ids.
    void assigned(int id, const std::string& ids, int completed = 0, int folderId = 1,
                  int locked = 0, int flow = 1)
    {
        dbc->execute("Insert Into Doc_Assignent (Assignment_Id, Assigned_to_IDS, Doc_ID, "
                     "Completed) Values (?, ?, ?, ?)",
                     {id, ids, id, completed});
        workflow::WriteAssignmentMembers(*dbc, id, ids);
        doc(id, folderId, "d" + std::to_string(id), 2048, 0, locked, locked ? 5 : 3, id);
        dbc->execute("Update Doc_Store Set Flow_ID = ? Where Doc_id = ?", {flow, id});
        // A stored name (its file is not there, which a delete takes as already gone).
        const std::string map = std::string(30, '0') + (id < 10 ? "0" : "") + std::to_string(id);
        dbc->execute("Update Doc_Ver Set Doc_map = ? Where Doc_id = ?", {map, id});
    }
    void openList()
    {
        h.run([] { ShowAssignmentListEdit(); });
    }
    std::vector<std::string> listed()
    {
        std::vector<std::string> out;
        const int total = h.driver->gridTotal(L + "List");
        for (const auto& row : h.driver->gridRows(L + "List", 0, total))
            out.push_back(row.front());
        return out;
    }
    void check(std::vector<int> rows)
    {
        h.driver->selectRows(L + "List", rows.back(), rows);
    }
};

using V = std::vector<std::string>;

TEST_P(AssignedDocs, ListsWhatIsAssignedToTheUserOrHisGroupAndNotComplete)
{
    const struct {
        int id;
        const char* ids;
        int completed, folder;
        bool listed;
    } cases[] = {
        {10, "3", 0, 1, true},        // the user
        {11, "4", 0, 1, true},        // his group
        {12, "12,3", 0, 1, true},     // the last of several
        {13, "33,43", 0, 1, false},   // only the digits match
        {14, "5", 0, 1, false},       // another user
        {15, "3", 1, 1, false},       // complete
        {16, "3", 0, 2, false},       // a folder without rights
        {17, "0", 0, 1, false},       // nobody
    };
    for (const auto& c : cases)
        assigned(c.id, c.ids, c.completed, c.folder);
    // The current version of 18 was stored by a user since deleted: it stays listed.
    assigned(18, "3");
    dbc->execute("Update Doc_Ver Set User_id = 99 Where Doc_id = 18");
    openList();
    V want;
    for (const auto& c : cases)
        if (c.listed)
            want.push_back("d" + std::to_string(c.id));
    want.push_back("d18");
    EXPECT_EQ(listed(), want) << "in the order of the ids";
    EXPECT_EQ(h.driver->statusText(L + "StatusBar1", 0), "Total documents : 4");
    const auto row = h.driver->gridRows(L + "List", 0, 1).front();
    EXPECT_EQ(row, (V{"d10", "2 KB", "1", "Archived", "Clerk", ""}));
    EXPECT_EQ(h.driver->gridRows(L + "List", 3, 1).front()[4], "") << "no user name, still listed";

    // A user whose group is 0 does not match an assignment to "0".
    h.run([] { CurrentSession().LoginUserInfo.Parent_ID = 0; });
    h.driver->click(L + "btnRefresh");
    EXPECT_EQ(listed(), (V{"d10", "d12", "d18"}));
}

TEST_P(AssignedDocs, SeveralCheckedDocumentsSkipTheLockedOneAndNameIt)
{
    assigned(10, "3");
    assigned(11, "3", 0, 1, 1); // locked by user 5
    assigned(12, "3");
    openList();
    ASSERT_EQ(listed(), (V{"d10", "d11", "d12"}));
    EXPECT_EQ(h.driver->gridRows(L + "List", 1, 1).front()[3], "Locked");

    // Delete acts on each document: the locked one is skipped and named, the others go on.
    check({0, 1, 2});
    h.driver->click(L + "btnDeleteDoc");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text, "This document will be deleted");
    h.driver->answer(6);
    const auto said = boxes();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "The action was not done for these documents:\n"
                       "d11: This Document is locked by another user.");
    EXPECT_EQ(count("Doc_Store", "Doc_id In (10, 12)"), 0) << "both free ones deleted";
    EXPECT_EQ(count("Doc_Store", "Doc_id = 11"), 1);
    EXPECT_EQ(listed(), V{"d11"}) << "rebuilt once, after the loop";
}

TEST_P(AssignedDocs, UndoCheckOutActsOnlyOnCheckedOutDocumentsOfTheSelection)
{
    assigned(10, "3");
    assigned(11, "3");
    dbc->execute("Update Doc_Store Set Status_id = 1 Where Doc_id = 10");
    openList();
    check({0, 1});
    h.driver->click(L + "btnUndoCheckOut");
    h.driver->answer(6);
    const auto said = boxes();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "The action was not done for these documents:\n"
                       "d11: The document is not checked out.");
    EXPECT_EQ(count("Doc_Store", "Doc_id = 10 And Status_id = 0"), 1);
}

TEST_P(AssignedDocs, MarkAsCompleteTakesTheDocumentOffTheListAndSaysWhyNot)
{
    assigned(10, "3");
    assigned(11, "3", 0, 1, 0, 0); // no workflow
    openList();
    check({0, 1});
    h.driver->menu(L + "MOper", "mMarkascomplete1");
    const auto said = boxes();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "The action was not done for these documents:\n"
                       "d11: You must select workflow from properties");
    EXPECT_EQ(count("Doc_Assignent", "Assignment_Id = 10 And Completed = 1"), 1);
    EXPECT_EQ(listed(), V{"d11"});
    h.driver->menu(L + "MOper", "mMarkascomplete1");
    EXPECT_EQ(boxes(), V{"Please select document first"});
}

TEST_P(AssignedDocs, TheServerChecksTheRightsAndTheStateBehindEachButton)
{
    assigned(10, "3");
    Rights r;
    r.docDel = false;
    r.docLock = false;
    login(r);
    openList();
    EXPECT_FALSE(h.driver->enabled(L + "btnDeleteDoc"));
    check({0});
    // A forged click on a disabled button is refused and changes nothing.
    h.run([] {
        auto* f = dynamic_cast<TAssignmentListEdit*>(
            platform::web::Session::current().findForm(TAssignmentListEdit::kFormName));
        ASSERT_NE(f, nullptr);
        EXPECT_ANY_THROW(f->Run("btnDeleteDoc"));
        EXPECT_ANY_THROW(f->Run("btnLockDoc"));
    });
    EXPECT_EQ(boxes(), (V{"You don't have the permission to access this task",
                          "You don't have the permission to access this task"}));
    EXPECT_EQ(count("Doc_Store", "Doc_id = 10 And Locked = 0"), 1);

    login();
    openList();
    h.driver->click(L + "btnRefresh");
    check({0});
    h.driver->click(L + "btnLockDoc");
    EXPECT_EQ(boxes(), V{});
    EXPECT_EQ(count("Doc_Store", "Doc_id = 10 And Locked = 1"), 1);
    EXPECT_FALSE(h.driver->visible(L + "btnLockDoc"));
    check({0});
    h.driver->click(L + "btnCheckIn"); // locked: refused with the lock's text
    EXPECT_EQ(boxes(), V{"This Document is locked by another user."});
    h.driver->click(L + "btnUnlockDoc");
    EXPECT_EQ(count("Doc_Store", "Doc_id = 10 And Locked = 0"), 1);
}

TEST_P(AssignedDocs, RefusedWithoutTheRightAndWordedInBothLanguages)
{
    h.run([] {
        TzSecUsersFormPreviliges p;
        p.ScreenKey = TAssignmentListEdit::kScreenKey;
        CurrentSession().ScreenRights = {p};
    });
    openList();
    EXPECT_EQ(boxes(), V{"You do not have permission to do this task"});
    EXPECT_FALSE(shown("AssignmentLisTEdit"));
    for (bool arabic : {false, true}) {
        login(Rights(), arabic);
        h.run([] { CurrentSession().ScreenRights.clear(); });
        openList();
        h.run([&] {
            auto* f = platform::web::Session::current().findForm(TAssignmentListEdit::kFormName);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(testenv::textsInTheWrongLanguage(*f, arabic), std::vector<std::string>{});
            f->close();
        });
    }
}

QM_DB_TEST_SUITE(AssignedDocs);

} // namespace
