// The correspondence browser driven headless on both engines: the tree and the list, who sees
// which record, the folder and record actions with their refusals, the current row after an
// action, the delete's questions and what it takes with it, and the shown columns.
#include "archive/ArchiveFixture.h"

#include "correspondence/TDocTreatmentAdmin.h"
#include "domain/workflow/WorkflowEngine.h"
#include "platform/db/Currency.h"
#include "platform/db/Transaction.h"
#include "platform/web/QueryRowSource.h"

#include <set>

namespace web = platform::web;
using namespace archivetest;

namespace {

const std::string T = "DocTreatmentAdmin.";
const std::string C = "TreatmentCustomizeColumns.";

class CorrBrowser : public ArchiveTest {
protected:
    // The archive's rights as the document browser's fixture gives them, the browser's own
    // screen right as asked; user id and group as asked (3 and 4 are in secUsers).
    void enter(Rights r = Rights(), bool arabic = false, int user = 3)
    {
        login(r, arabic);
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = user;
            m.ScreenRights.clear();
            TzSecUsersFormPreviliges p;
            p.ScreenKey = TDocTreatmentAdmin::kScreenKey;
            p.CanOperate = r.openList;
            p.CanAdd = p.CanEdit = p.CanDel = true;
            m.ScreenRights.push_back(p);
        });
    }
    // Root 1, "Inbox" 2 with its sub-folder "Old" 3, "Outbox" 4.
    void seed()
    {
        folder(1, 0, "Root");
        folder(2, 1, "Inbox");
        folder(3, 2, "Old");
        folder(4, 1, "Outbox");
    }
    void record(int id, int folderId, const std::string& name, int locked = 0, int status = 0,
                int owner = 5, int assignment = 0)
    {
        const auto t = platform::db::Currency::fromInt(id);
        dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Treatment_id_, Dept_id, Emp_id, "
                     "Treat_type_Id, Folder_id, Treatment_Name, treatment_Serial, Locked, "
                     "Status_id, User_id, Owner_USer_ID, Current_Assignment_Id) "
                     "Values (?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {t, t, folderId, name, "S-" + std::to_string(id), locked, status, owner,
                      owner, assignment});
    }
    void assign(int assignment, int treatment, const std::string& ids)
    {
        dbc->execute("Insert Into Doc_Assignent (Assignment_Id, Assigned_to_IDS, Doc_ID, "
                     "Treatment_id) Values (?, ?, 0, ?)",
                     {assignment, ids, platform::db::Currency::fromInt(treatment)});
        workflow::WriteAssignmentMembers(*dbc, assignment, ids);
    }
    void openBrowser()
    {
        h.run([] { ShowDocTreatmentAdmin(); });
    }
    void pickFolder(const std::string& caption)
    {
        h.driver->selectNode(T + "Folders", node(caption));
    }
    std::vector<std::string> listed() { return firstCells(T + "List"); }
    int rowOf(const std::string& name)
    {
        const auto l = listed();
        const auto it = std::find(l.begin(), l.end(), name);
        return it == l.end() ? -1 : static_cast<int>(it - l.begin());
    }
    void clickRow(const std::string& name)
    {
        const int r = rowOf(name);
        ASSERT_GE(r, 0) << name;
        h.driver->selectRow(T + "List", r);
    }
    std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        for (const auto& c : h.driver->props(T + "List").at("columns").as_array())
            out.emplace_back(c.at("title").as_string());
        return out;
    }
    // A menu item of the browser: "" hidden, "on" shown and enabled, "off" shown and disabled.
    std::string menuItem(const std::string& menu, const std::string& name)
    {
        return menuItemState(T + menu, name);
    }
    template <class F> void onBrowser(F f)
    {
        h.run([&] {
            auto* b = dynamic_cast<TDocTreatmentAdmin*>(
                web::Session::current().findForm(TDocTreatmentAdmin::kFormName));
            ASSERT_NE(b, nullptr);
            f(*b);
        });
    }
    std::string run(const std::string& action)
    {
        onBrowser([&](TDocTreatmentAdmin& b) { b.Run(action); });
        const auto x = boxes();
        return x.empty() ? std::string() : x.front();
    }
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (HasFatalFailure())
            return;
        enter();
    }
};

TEST_P(CorrBrowser, TreeListColumnsAndStatusBarFollowTheChosenFolder)
{
    seed();
    folder(5, 1, "Secret");
    dbc->execute("Delete From SecFolderDoc Where Folder_ID=5");
    record(10, 2, "Invoice");
    record(11, 2, "Reply");
    record(12, 3, "Older");
    record(13, 5, "Hidden");
    openBrowser();
    ASSERT_TRUE(shown("DocTreatmentAdmin"));
    EXPECT_EQ(h.driver->treeTexts(T + "Folders"),
              (std::vector<std::string>{"1:Root", "2:Inbox", "3:Old", "4:Outbox", "5:Secret"}));
    // No list until a folder is chosen.
    EXPECT_EQ(h.driver->gridTotal(T + "List"), 0);

    int before = 0;
    onBrowser([&](TDocTreatmentAdmin& b) { before = b.Rows->statementsRun(); });
    pickFolder("Inbox");
    onBrowser([&](TDocTreatmentAdmin& b) {
        EXPECT_EQ(b.Rows->statementsRun() - before, 1)
            << "one window per selection, which counts a short folder too";
    });
    EXPECT_EQ(h.driver->caption(T + "CapDocs"), "Root :: Inbox");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Invoice", "Reply"}));
    EXPECT_EQ(h.driver->statusText(T + "StatusBar1", 0), "Total documents : 2");
    // Nothing stored anywhere: the first column and all sixteen.
    const auto t = titles();
    ASSERT_EQ(t.size(), 17u);
    EXPECT_EQ(t[0], "Treatment ");
    EXPECT_EQ(t[1], "Treatment id");
    EXPECT_EQ(t[16], "Remarks");
    EXPECT_EQ(h.driver->gridRows(T + "List", 0, 1)[0][2], "S-10");
    EXPECT_TRUE(h.driver->enabled(T + "btnFolderDel"));

    // A folder without any rights row lists nothing; the root can be neither deleted nor moved.
    pickFolder("Secret");
    EXPECT_EQ(h.driver->gridTotal(T + "List"), 0);
    EXPECT_EQ(h.driver->statusText(T + "StatusBar1", 0), "Total documents : 0");
    pickFolder("Root");
    EXPECT_FALSE(h.driver->enabled(T + "btnFolderDel"));
    EXPECT_FALSE(h.driver->enabled(T + "btnFolderMove"));
    EXPECT_EQ(menuItem("mFolder", "mnuFolderDel"), "");
    EXPECT_EQ(menuItem("mFolder", "mnuLockFolder"), "");
    EXPECT_EQ(menuItem("mFolder", "mnuFolderAdd"), "on");
}

// A folder longer than the first rows: they go out first, the total follows; a record far down
// the list is still found.
TEST_P(CorrBrowser, ALongFolderIsCountedAfterItsFirstRows)
{
    seed();
    {
        platform::db::Transaction tx(*dbc);
        for (int id = 1; id <= 250; ++id)
            record(id, 2, "R" + std::to_string(1000 + id));
        tx.commit();
    }
    openBrowser();
    pickFolder("Inbox");
    EXPECT_EQ(h.driver->gridTotal(T + "List"), 250);
    EXPECT_EQ(h.driver->statusText(T + "StatusBar1", 0), "Total documents : 250");
    onBrowser([](TDocTreatmentAdmin& b) { EXPECT_TRUE(b.LocateTreatment(250)); });
    EXPECT_EQ(h.driver->gridRowIndex(T + "List"), 249);
}

// User 12 of group 4: assigned when his id is a whole item of the current assignment's list.
TEST_P(CorrBrowser, AssignedToMatchesWholeItemsOfTheIdList)
{
    folder(1, 0, "Root");
    const struct {
        const char* ids;
        bool assigned;
    } cases[] = {{"12", true},     {"5,12", true},   {"12,7", true}, {"5,12,7", true},
                 {"112", false},   {"5,120", false}, {"4", true},    {"", false}};
    int id = 100;
    std::set<std::string> assigned, all;
    for (const auto& c : cases) {
        ++id;
        const std::string name = std::string("[") + c.ids + "]";
        record(id, 1, name, 0, 0, 5, id);
        assign(id, id, c.ids);
        all.insert(name);
        if (c.assigned)
            assigned.insert(name);
    }
    record(200, 1, "mine", 0, 0, 12);
    all.insert("mine");
    const auto set = [&] {
        const auto l = listed();
        return std::set<std::string>(l.begin(), l.end());
    };
    enter(Rights(), false, 12);
    openBrowser();
    pickFolder("Root");
    EXPECT_EQ(set(), all);
    h.driver->setChecked(T + "xShowAssigned", true);
    EXPECT_EQ(set(), assigned);

    Rights noOpen;
    noOpen.openList = false;
    enter(noOpen, false, 12);
    h.driver->setChecked(T + "xShowAssigned", false);
    auto mine = assigned;
    mine.insert("mine");
    EXPECT_EQ(set(), mine) << "without the right the box changes nothing";
    h.driver->setChecked(T + "xShowAssigned", true);
    EXPECT_EQ(set(), mine);
}

TEST_P(CorrBrowser, ActionsSentAnywayAreRefusedWithTheirTexts)
{
    seed();
    record(10, 2, "Free");
    record(11, 2, "Held", 1);
    record(12, 2, "Out", 0, 1);
    openBrowser();
    pickFolder("Inbox");
    const std::string noRight = "You don't have the permission to access this task";
    Rights none;
    none.folderAdd = none.folderDel = none.folderMove = none.folderLock = false;
    none.docDel = none.docLock = none.docMove = none.docAdd = false;
    enter(none);
    h.driver->click(T + "btnRefresh");
    clickRow("Free");
    for (const char* a : {"btnFolderAdd", "btnFolderEdit", "btnFolderDel", "btnFolderMove",
                          "btnLockFolder", "mnuFolderAdd", "btnDocAdd", "btnDeleteDoc",
                          "mnuDeleteDoc", "btnDocMove", "btnLockDoc", "mnuLockDoc"})
        EXPECT_EQ(run(a), noRight) << a;
    EXPECT_FALSE(h.driver->enabled(T + "btnDeleteDoc"));
    EXPECT_EQ(menuItem("MOper", "mnuDeleteDoc"), "");

    enter();
    // No current row (an empty folder).
    pickFolder("Outbox");
    EXPECT_EQ(run("btnDeleteDoc"), "Please select a treatment first");
    pickFolder("Inbox");
    // A locked record: delete and move refused, edit and history too.
    clickRow("Held");
    EXPECT_EQ(run("btnDeleteDoc"), "This Document is locked by another user.");
    EXPECT_EQ(run("btnDocMove"), "This Document is locked by another user.");
    EXPECT_EQ(run("btnEdit"), "This document is locked");
    EXPECT_EQ(run("btnHistory"), "This document is locked");
    // Locking a locked record, or anything on a record of status 1, does nothing at all.
    EXPECT_EQ(run("btnLockDoc"), "");
    clickRow("Out");
    EXPECT_EQ(run("btnDeleteDoc"), "");
    EXPECT_FALSE(h.driver->hasDialog());
    EXPECT_EQ(count("Doc_TreatmentStore", "Treatment_id=12"), 1);
    // A folder locked meanwhile by another session.
    dbc->execute("Update Folders Set Locked=1, User_id=5 Where Folder_id=2");
    clickRow("Free");
    EXPECT_EQ(run("btnDeleteDoc"), "This folder is locked by another user.");
    EXPECT_EQ(run("btnDocAdd"), "This folder is locked by another user.");
    EXPECT_EQ(count("Doc_TreatmentStore", "Treatment_id=10"), 1);
}

// The folder holds a record the user cannot see: the folder is still not empty.
TEST_P(CorrBrowser, FolderDeleteCountsEveryRecordAndDocument)
{
    seed();
    record(10, 4, "Not mine");
    openBrowser();
    Rights noOpen;
    noOpen.openList = false;
    enter(noOpen);
    pickFolder("Outbox");
    EXPECT_EQ(h.driver->gridTotal(T + "List"), 0);
    h.driver->click(T + "btnFolderDel");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Folder not empty. Can't delete."});
    dbc->execute("Delete From Doc_TreatmentStore");
    doc(50, 4, "x.txt");
    h.driver->click(T + "btnFolderDel");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Folder not empty. Can't delete."});
    pickFolder("Inbox");
    h.driver->click(T + "btnFolderDel");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Folder has childrens. Can't delete."});
    EXPECT_EQ(count("Folders", "Folder_id IN (2, 4)"), 2);
}

// After lock, unlock, delete or move the list is rebuilt: the record acted on stays current
// while it is listed, and a record that is gone leaves no current row, never its neighbour.
TEST_P(CorrBrowser, TheCurrentRowIsTheOneActedOnOrNone)
{
    seed();
    record(10, 2, "A");
    record(11, 2, "B");
    record(12, 2, "C");
    openBrowser();
    pickFolder("Inbox");
    clickRow("B");
    h.driver->click(T + "btnLockDoc");
    EXPECT_EQ(dbc->scalar("Select Locked From Doc_TreatmentStore Where Treatment_id=11").toInt(), 1);
    EXPECT_EQ(h.driver->gridRowIndex(T + "List"), rowOf("B"));
    EXPECT_TRUE(h.driver->visible(T + "btnUnlockDoc"));
    EXPECT_FALSE(h.driver->visible(T + "btnLockDoc"));
    h.driver->click(T + "btnUnlockDoc");
    EXPECT_EQ(dbc->scalar("Select Locked From Doc_TreatmentStore Where Treatment_id=11").toInt(), 0);

    // Another session deletes the record the user clicked.
    dbc->execute("Delete From Doc_TreatmentStore Where Treatment_id=11");
    h.driver->click(T + "btnLockDoc");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Please select a treatment first"});
    EXPECT_EQ(h.driver->gridRowIndex(T + "List"), -1);
    EXPECT_EQ(dbc->scalar("Select Locked From Doc_TreatmentStore Where Treatment_id=12").toInt(), 0)
        << "never the next row";
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "C"}));

    // Moved to another folder: gone from this list, no row current.
    clickRow("C");
    h.driver->click(T + "btnDocMove");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text, "You will move this Treatment to another folder");
    h.driver->answer(web::mrYes);
    ASSERT_TRUE(shown("SelectFolderForm"));
    h.driver->selectNode("SelectFolderForm.Folders", node("Outbox"));
    h.driver->click("SelectFolderForm.btnOk");
    EXPECT_EQ(dbc->scalar("Select Folder_id From Doc_TreatmentStore Where Treatment_id=12").toInt(), 4);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(h.driver->gridRowIndex(T + "List"), -1);
}

TEST_P(CorrBrowser, DeleteOfAnAssignedRecordAsksTwiceAndTakesItsRows)
{
    seed();
    record(10, 2, "Assigned", 0, 0, 5, 70);
    assign(70, 10, "3");
    record(11, 2, "Other");
    dbc->execute("Insert Into Treatment_RelationShips (Treatment_id, Rel_Treatment_id) "
                 "Values (11, 10)");
    openBrowser();
    pickFolder("Inbox");
    clickRow("Assigned");
    h.driver->click(T + "btnDeleteDoc");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text,
              "This Treatment will be deleted and all attachement belong to it");
    h.driver->answer(web::mrYes);
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text, "Treatment has been assigned to user  Are you sure?");
    EXPECT_EQ(h.driver->dialog().defaultResult, web::mrNo);
    h.driver->answer(web::mrNo);
    EXPECT_EQ(count("Doc_TreatmentStore", "Treatment_id=10"), 1) << "No keeps it";

    h.driver->click(T + "btnDeleteDoc");
    h.driver->answer(web::mrYes);
    h.driver->answer(web::mrYes);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(count("Doc_TreatmentStore", "Treatment_id=10"), 0);
    EXPECT_EQ(count("Doc_Assignent", "Assignment_Id=70"), 0);
    EXPECT_EQ(count("Doc_Assignent_Users", "Assignment_Id=70"), 0);
    EXPECT_EQ(count("Treatment_RelationShips", "1=1"), 0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Other"}));
    EXPECT_EQ(h.driver->gridRowIndex(T + "List"), -1);
}

// Stored per folder with the fallbacks folder, parent, bare key; custom fields by id, "-1" for
// none; each opening of the chooser shows exactly that folder's choice.
TEST_P(CorrBrowser, ShownColumnsFallBackAndTheChooserForgetsTheLastFolder)
{
    seed();
    dbc->execute("Insert Into CustomFields (Field_id, Field_name) Values (7, 'Ref no'), "
                 "(8, 'Party')");
    record(10, 2, "A");
    dbc->execute("Insert Into QuarrimelInfo (Doc_id, Folder_ID, Treatment_id, Field_id, "
                 "Field_data) Values (0, 2, 10, 8, 'ACME')");
    h.run([] { WriteIniValue("Shown ColumnsTr", "SystemColumns", "Remarks"); });
    openBrowser();
    pickFolder("Inbox");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Treatment ", "Remarks"})) << "the bare key";

    h.driver->click(T + "btnCustomize");
    ASSERT_TRUE(shown("TreatmentCustomizeColumns"));
    EXPECT_TRUE(h.driver->checked(C + "chTreatment_id_"));
    EXPECT_FALSE(h.driver->enabled(C + "chTreatment_id_"));
    EXPECT_TRUE(h.driver->checked(C + "chRemarks"));
    EXPECT_FALSE(h.driver->checked(C + "chtype_Name"));
    h.driver->setChecked(C + "chRemarks", false);
    h.driver->setChecked(C + "chLocked", true);
    h.driver->setChecked(C + "chkField8", true);
    h.driver->click(C + "btnOk");
    std::string system, custom;
    h.run([&] {
        system = ReadIniValue("Shown ColumnsTr", "SystemColumns2", "");
        custom = ReadIniValue("Shown ColumnsTr", "CustomColumns2", "");
    });
    EXPECT_EQ(system, "Treatment_id_|treatment_Serial|Locked");
    EXPECT_EQ(custom, "8");
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Treatment ", "Treatment id", "Serial", "Locked", "Party"}));
    EXPECT_EQ(h.driver->gridRows(T + "List", 0, 1)[0][4], "ACME");

    // The sub-folder reads its parent's choice.
    pickFolder("Old");
    EXPECT_EQ(titles().size(), 5u);
    // Another folder: the chooser shows its own (the bare key), nothing of Inbox's.
    pickFolder("Outbox");
    h.driver->click(T + "btnCustomize");
    EXPECT_TRUE(h.driver->checked(C + "chRemarks"));
    EXPECT_FALSE(h.driver->checked(C + "chLocked"));
    EXPECT_FALSE(h.driver->checked(C + "chkField8"));
    h.driver->click(C + "btnCancel");

    // No custom field chosen is stored as "-1" and shows none, not the parent's.
    h.run([] { WriteIniValue("Shown ColumnsTr", "CustomColumns3", "-1"); });
    h.run([] { WriteIniValue("Shown ColumnsTr", "SystemColumns3", "Remarks|Nonsense"); });
    pickFolder("Old");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Treatment ", "Remarks"}));
}

TEST_P(CorrBrowser, OpeningNeedsTheRightAndShowsOneBrowser)
{
    folder(1, 0, "Root");
    Rights noOpen;
    noOpen.openList = false;
    enter(noOpen);
    openBrowser();
    EXPECT_FALSE(shown("DocTreatmentAdmin"));
    EXPECT_EQ(boxes(), std::vector<std::string>{"You do not have permission to do this task"});
    enter();
    openBrowser();
    openBrowser();
    const auto forms = h.driver->shownForms();
    EXPECT_EQ(std::count(forms.begin(), forms.end(), std::string("DocTreatmentAdmin")), 1);
    enter(Rights(), true);
    h.driver->closeBox("DocTreatmentAdmin");
    openBrowser();
    EXPECT_EQ(h.driver->caption(T + "xShowAssigned"), "اظهار الملفات الموجة لى ");
}

} // namespace

QM_DB_TEST_SUITE(CorrBrowser);
