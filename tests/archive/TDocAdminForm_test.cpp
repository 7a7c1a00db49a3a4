// The document browser driven headless on both engines: the tree, the list and its filters,
// the status bar, the remembered panel width, the actions' enabling and menus per right and
// per row state, the folder actions with their refusals, the current row after an action,
// and the shown columns.
#include "ArchiveFixture.h"

#include "archive/DocDialogs.h"
#include "archive/TFolderEdit.h"
#include "domain/workflow/WorkflowEngine.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Grid.h"
#include "platform/web/QueryRowSource.h"
#include "platform/web/TreeView.h"

#include <set>

namespace web = platform::web;
using namespace archivetest;

namespace {

class DocBrowser : public ArchiveTest {
protected:
    // Root 1 "الأرشيف" with "Contracts" (2, its sub-folder "Leases" 3) and "Letters" (6), held
    // locked by user 5.
    void seed()
    {
        folder(1, 0, "الأرشيف");
        folder(2, 1, "Contracts");
        folder(3, 2, "Leases");
        folder(6, 1, "Letters", 1, 5);
    }
};

TEST_P(DocBrowser, TreeListAndStatusBarFollowTheChosenFolder)
{
    seed();
    doc(10, 2, "b.pdf", 3 * 1024 * 1024);
    doc(11, 2, "a.txt", 500, 1);                  // checked out
    doc(12, 2, "c.doc", 2048, 0, 1, 5);           // locked by user 5
    open();
    ASSERT_TRUE(shown("DocAdminForm"));
    const auto tree = h.driver->treeTexts(B + "Folders");
    EXPECT_EQ(tree, (std::vector<std::string>{"1:الأرشيف", "2:Contracts", "3:Leases", "6:Letters"}));
    // The root is listed first and can be neither deleted nor moved.
    EXPECT_EQ(h.driver->caption(B + "CapDocs"), "الأرشيف");
    EXPECT_FALSE(h.driver->enabled(B + "btnFolderDel"));
    EXPECT_FALSE(h.driver->enabled(B + "btnFolderMove"));
    EXPECT_EQ(h.driver->gridTotal(B + "List"), 0);

    int statements = 0;
    onForm([&](TDocAdminForm& f) { statements = f.Docs->statementsRun(); });
    selectFolder("Contracts");
    onForm([&](TDocAdminForm& f) {
        // One window of rows for a click, not the list twice; a folder shorter than the first
        // page is not counted apart.
        EXPECT_EQ(f.Docs->statementsRun() - statements, 1);
    });
    EXPECT_EQ(h.driver->caption(B + "CapDocs"), "الأرشيف :: Contracts");
    EXPECT_TRUE(h.driver->enabled(B + "btnFolderDel"));
    EXPECT_EQ(h.driver->statusText(B + "StatusBar1", 0), "Total documents : 3");
    EXPECT_EQ(h.driver->statusText(B + "StatusBar1", 1), "Total size : 3 MB");
    // Only the name column by default; the rows in the key's order.
    const auto rows = h.driver->gridRows(B + "List", 0, 3);
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"b.pdf"}, {"a.txt"}, {"c.doc"}}));

    // The locked folder switches the lock buttons.
    EXPECT_TRUE(h.driver->visible(B + "btnLockFolder"));
    selectFolder("Letters");
    EXPECT_FALSE(h.driver->visible(B + "btnLockFolder"));
    EXPECT_TRUE(h.driver->visible(B + "btnUnlockFolder"));
    EXPECT_EQ(h.driver->statusText(B + "StatusBar1", 1), "Total size : 0 KB");
}

// A folder longer than the first page: its first rows go out uncounted, the grid then asks for
// the total, which reaches the list and the status bar; an action deep in the list keeps its
// row.
TEST_P(DocBrowser, ALongFolderIsCountedAfterItsFirstRows)
{
    seed();
    const int n = web::QueryRowSource::kPage + 5;
    for (int i = 1; i <= n; ++i)
        doc(100 + i, 2, "d" + std::to_string(i) + ".txt");
    open();
    int statements = 0;
    onForm([&](TDocAdminForm& f) { statements = f.Docs->statementsRun(); });
    selectFolder("Contracts");
    // The click's own answer: the first page and no count yet.
    bool early = false;
    for (const auto& op : h.driver->lastOps()) {
        const auto& o = op.as_object();
        if (auto* p = o.if_contains("props"); p && p->as_object().contains("counting"))
            early = early || p->as_object().at("counting").as_bool();
    }
    EXPECT_TRUE(early);
    onForm([&](TDocAdminForm& f) { EXPECT_EQ(f.Docs->statementsRun() - statements, 2); });
    EXPECT_EQ(h.driver->gridTotal(B + "List"), n);
    EXPECT_FALSE(h.driver->props(B + "List").at("counting").as_bool());
    EXPECT_EQ(h.driver->statusText(B + "StatusBar1", 0), "Total documents : " + std::to_string(n));
    EXPECT_EQ(h.driver->gridRows(B + "List", n - 1, 1).front().front(),
              "d" + std::to_string(n) + ".txt");

    selectRow(n - 2);
    h.driver->click(B + "btnRefresh");
    EXPECT_EQ(h.driver->gridRowIndex(B + "List"), n - 2);
    EXPECT_EQ(h.driver->gridTotal(B + "List"), n);
    EXPECT_EQ(h.driver->statusText(B + "StatusBar1", 0), "Total documents : " + std::to_string(n));
}

TEST_P(DocBrowser, FixedColumnsShowStatusUserAndLockAndSortInTheDatabase)
{
    seed();
    doc(10, 2, "b.pdf", 3000);
    doc(11, 2, "a.txt", 500, 1);
    doc(12, 2, "c.doc", 2048, 0, 1, 5);
    doc(13, 2, "d.odt", 100, 7); // a status of neither kind
    h.run([] {
        WriteIniValue("Shown Columns", "SystemColumns",
                      "User_id|Status_id|Doc_ver|Doc_size|Doc_name|State");
    });
    open();
    selectFolder("Contracts");
    const auto rows = h.driver->gridRows(B + "List", 0, 4);
    using R = std::vector<std::string>;
    EXPECT_EQ(rows[0], (R{"b.pdf", "3 KB", "1", "Archived", "Clerk", ""}));
    EXPECT_EQ(rows[1], (R{"a.txt", "1 KB", "1", "Checked-out", "Clerk", ""}));
    EXPECT_EQ(rows[2], (R{"c.doc", "2 KB", "1", "", "", "Locked"}));
    EXPECT_EQ(rows[3], (R{"d.odt", "1 KB", "1", "", "Clerk", ""}));

    h.driver->sort(B + "List", "Doc_name");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.pdf", "c.doc", "d.odt"}));
    h.driver->sort(B + "List", "Doc_name");
    EXPECT_EQ(names(), (std::vector<std::string>{"d.odt", "c.doc", "b.pdf", "a.txt"}));
    h.driver->sort(B + "List", "Doc_SizeStr");
    EXPECT_EQ(names(), (std::vector<std::string>{"d.odt", "a.txt", "c.doc", "b.pdf"}));
}

// Which documents a user sees: all of them with the screen's right; with "Show Assigned to me"
// those whose current assignment names him or his group as a whole item; without the right
// those and the ones he holds.
TEST_P(DocBrowser, AssignedToMatchesWholeItemsOfTheIdList)
{
    folder(1, 0, "Root");
    const struct {
        const char* ids;
        bool assigned; // to user 3 or group 4
    } cases[] = {
        {"3", true},      {"3,8", true},    {"8,3", true},  {"8,3,9", true},
        {"8, 3 ,9", true}, {"4", true},     {"9,4", true},  {"33", false},
        {"13,30", false}, {"8,31,43", false}, {"", false},  {"34,", false},
    };
    int id = 100;
    std::set<std::string> assigned, all;
    for (const auto& c : cases) {
        ++id;
        dbc->execute("Insert Into Doc_Assignent (Assignment_Id, Assigned_to_IDS, Doc_ID) "
                     "Values (?, ?, ?)",
                     {id, std::string(c.ids), id});
        workflow::WriteAssignmentMembers(*dbc, id, c.ids); // as every writer keeps them
        const std::string name = std::string("[") + c.ids + "]";
        doc(id, 1, name, 10, 0, 0, 5, id);
        all.insert(name);
        if (c.assigned)
            assigned.insert(name);
    }
    doc(200, 1, "mine", 10, 0, 0, 3); // held by the user, assigned to nobody
    all.insert("mine");
    const auto listed = [&] {
        const auto n = names();
        return std::set<std::string>(n.begin(), n.end());
    };

    open();
    EXPECT_EQ(listed().size(), all.size());
    h.driver->setChecked(B + "xShowAssigned", true);
    EXPECT_EQ(listed(), assigned);

    Rights noOpen;
    noOpen.openList = false;
    login(noOpen);
    h.driver->setChecked(B + "xShowAssigned", false);
    auto mine = assigned;
    mine.insert("mine");
    EXPECT_EQ(listed(), mine) << "without the right, the check box changes nothing";
    h.driver->setChecked(B + "xShowAssigned", true);
    EXPECT_EQ(listed(), mine);
}

TEST_P(DocBrowser, PanelWidthIsReadAtOpeningAndWrittenAtClosing)
{
    seed();
    const struct {
        const char* stored;
        int width;
    } cases[] = {{"", 220}, {"100", 220}, {"310", 310}, {"wide", 220}};
    for (const auto& c : cases) {
        h.run([&] {
            if (*c.stored)
                WriteIniValue("DocAdminForm", "Panel folders", c.stored);
        });
        open();
        EXPECT_EQ(h.driver->props(B + "PanelFolders").at("width").as_int64(), c.width)
            << c.stored;
        h.driver->closeBox("DocAdminForm");
        std::string written;
        h.run([&] { written = ReadIniValue("DocAdminForm", "Panel folders", ""); });
        EXPECT_EQ(written, std::to_string(c.width));
    }
}

// The document menu per selection and row state, and per right; the folder menu per folder.
TEST_P(DocBrowser, MenusFollowTheSelectionTheRowAndTheRights)
{
    seed();
    doc(10, 2, "in.txt");
    doc(11, 2, "out.txt", 100, 1);
    doc(12, 2, "locked.txt", 100, 0, 1, 3);
    open();
    selectFolder("Contracts");

    const std::vector<std::string> items = {
        "mnuDocAdd",   "mnuSearch",   "mnuDocProps",   "mnuHistory",   "mnuPreview",
        "mnuCheckOut", "mnuCheckIn",  "mnuUndoCheckOut", "mnuDocMove", "mnuDeleteDoc",
        "mnuLockDoc",  "mnuUnlockDoc", "mnuAssign",    "mnuChangeState", "mnuComplete"};
    // Shown items ("on" or "off" when the dialog is not in this program) in that order.
    const auto state = [&] {
        std::string s;
        for (const auto& i : items)
            s += (item("MOper", i).empty() ? "-" : "+");
        return s;
    };
    //                    add srch prop hist prev out in undo move del lock unlk asg st cmp
    EXPECT_EQ(state(), "++---" "---" "--" "--" "+++");
    selectRow(0); // in the archive, free
    EXPECT_EQ(state(), "--+++" "+--" "++" "+-" "+++");
    selectRow(1); // checked out
    EXPECT_EQ(state(), "--+++" "-++" "++" "+-" "+++");
    selectRow(2); // locked
    EXPECT_EQ(state(), "--+++" "+--" "++" "-+" "+++");
    h.driver->selectRows(B + "List", 2, {0, 2});
    EXPECT_EQ(state(), "--+--" "+++" "++" "--" "+++");

    Rights none;
    none.docDel = none.docMove = none.docCheck = false;
    login(none);
    selectRow(0);
    EXPECT_EQ(item("MOper", "mnuDeleteDoc"), "");
    EXPECT_EQ(item("MOper", "mnuDocMove"), "");
    EXPECT_EQ(item("MOper", "mnuCheckOut"), "");
    EXPECT_FALSE(h.driver->enabled(B + "btnDeleteDoc"));
    EXPECT_FALSE(h.driver->enabled(B + "btnDocMove"));
    EXPECT_TRUE(h.driver->enabled(B + "btnLockDoc"));

    // The folder menu: the root offers adding and renaming only.
    selectFolder("الأرشيف");
    EXPECT_EQ(item("mFolder", "mnuFolderAdd"), "on");
    EXPECT_EQ(item("mFolder", "mnuFolderDel"), "");
    EXPECT_EQ(item("mFolder", "mnuLockFolder"), "");
    EXPECT_EQ(item("mFolder", "mnuCustomize"), "on");
    selectFolder("Letters");
    EXPECT_EQ(item("mFolder", "mnuFolderDel"), "on");
    EXPECT_EQ(item("mFolder", "mnuLockFolder"), "");
    EXPECT_EQ(item("mFolder", "mnuUnlockFolder"), "on");
}

// A dialog that is not part of the program leaves its button and item disabled; once its
// entry is filled they work.
TEST_P(DocBrowser, DialogEntriesDecideTheirActions)
{
    seed();
    doc(10, 2, "a.txt");
    auto& d = archive::Dialogs();
    const auto saved = d.ShowDocHistory;
    d.ShowDocHistory = nullptr;
    open();
    selectFolder("Contracts");
    selectRow(0);
    EXPECT_FALSE(h.driver->enabled(B + "btnHistory"));
    EXPECT_EQ(item("MOper", "mnuHistory"), "off");
    int opened = 0;
    d.ShowDocHistory = [&](int docId) { opened = docId; };
    h.driver->click(B + "btnRefresh");
    selectRow(0);
    EXPECT_TRUE(h.driver->enabled(B + "btnHistory"));
    h.driver->click(B + "btnHistory");
    EXPECT_EQ(opened, 10);
    d.ShowDocHistory = saved;
}

// The list is read again only once the user has confirmed the check-out, not when the
// dialog opens nor after a cancel.
TEST_P(DocBrowser, CheckOutRefreshesTheListOnOk)
{
    seed();
    doc(10, 2, "a.txt");
    doc(11, 2, "b.txt");
    auto& d = archive::Dialogs();
    const auto savedOne = d.ShowDocCopy;
    const auto savedMany = d.ShowDocCopyList;
    archive::ResultCallback answer;
    d.ShowDocCopy = [&](archive::ResultCallback cb, int, int, const std::string&,
                        const std::string&) { answer = std::move(cb); };
    d.ShowDocCopyList = [&](archive::ResultCallback cb, int, const std::string&,
                            const std::string&, const std::string&,
                            const std::string&) { answer = std::move(cb); };
    open();
    selectFolder("Contracts");
    for (const std::vector<int>& rows : {std::vector<int>{0}, std::vector<int>{0, 1}}) {
        h.driver->selectRows(B + "List", 0, rows);
        int statements = 0;
        onForm([&](TDocAdminForm& f) { statements = f.Docs->statementsRun(); });
        answer = nullptr;
        h.driver->click(B + "btnCheckOut");
        ASSERT_TRUE(answer) << rows.size();
        onForm([&](TDocAdminForm& f) {
            EXPECT_EQ(f.Docs->statementsRun(), statements);
            answer(web::mrCancel);
            EXPECT_EQ(f.Docs->statementsRun(), statements);
        });
        dbc->execute("Update Doc_Store Set Status_id=1, User_id=3 Where Doc_id=10");
        onForm([&](TDocAdminForm& f) {
            answer(web::mrOk);
            EXPECT_GT(f.Docs->statementsRun(), statements);
            EXPECT_EQ(f.Docs->value(0, "Status_id").toInt(), 1);
        });
        dbc->execute("Update Doc_Store Set Status_id=0 Where Doc_id=10");
        h.driver->click(B + "btnRefresh");
    }
    d.ShowDocCopy = savedOne;
    d.ShowDocCopyList = savedMany;
}

// Every action refuses on the server what its hidden button stands for, in its checks' order.
TEST_P(DocBrowser, ActionsSentAnywayAreRefusedWithTheirTexts)
{
    seed();
    doc(10, 2, "a.txt");
    doc(11, 6, "in-locked.txt");
    doc(12, 2, "held.txt", 10, 0, 1, 5);
    open();
    const auto run = [&](const std::string& action) {
        onForm([&](TDocAdminForm& f) { f.Run(action); });
        const auto b = boxes();
        return b.empty() ? std::string() : b.front();
    };
    const std::string noRight = "You don't have the permission to access this task";
    Rights none;
    none.folderAdd = none.folderDel = none.folderMove = none.folderLock = false;
    none.docDel = none.docLock = false;
    login(none);
    selectFolder("Contracts");
    for (const char* a : {"btnFolderAdd", "btnFolderEdit", "btnFolderDel", "btnFolderMove",
                          "btnLockFolder", "mnuFolderAdd"})
        EXPECT_EQ(run(a), noRight) << a;
    selectRow(0);
    EXPECT_EQ(run("btnDeleteDoc"), noRight);
    EXPECT_EQ(run("btnLockDoc"), noRight);
    EXPECT_EQ(count("Doc_Store", "Doc_id=10"), 1);

    login();
    // No row selected.
    h.driver->selectRows(B + "List", 0, {});
    EXPECT_EQ(run("btnDeleteDoc"), "Please select document first");
    // A locked document.
    selectRow(1);
    EXPECT_EQ(run("btnDeleteDoc"), "This Document is locked by another user.");
    // A workflow is needed for the menu's workflow items.
    EXPECT_EQ(run("mnuComplete"), "You must select workflow from properties");
    // A folder locked by another user, then by the user himself.
    selectFolder("Letters");
    selectRow(0);
    EXPECT_EQ(run("btnDeleteDoc"), "This folder is locked by another user.");
    EXPECT_EQ(run("btnFolderEdit"), "This folder is locked by another user.");
    dbc->execute("Update Folders Set User_id=3 Where Folder_id=6");
    h.driver->click(B + "btnRefresh");
    selectFolder("Contracts");
    selectFolder("Letters");
    EXPECT_EQ(run("btnDocAdd"), "This folder is locked by Clerk.");
    EXPECT_EQ(count("Doc_Store", "Doc_id=11"), 1);
}

TEST_P(DocBrowser, FolderAddRenameMoveLockAndDelete)
{
    folder(1, 0, "Root");
    open();
    // Add under the root.
    h.driver->click(B + "btnFolderAdd");
    ASSERT_TRUE(shown("FolderEdit"));
    h.driver->click("FolderEdit.btnOk");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Please enter folder name."});
    h.driver->type("FolderEdit.FolderName", "Invoices");
    h.driver->click("FolderEdit.btnOk");
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(count("Folders", "Caption='Invoices'"), 1);
    const int invoices = dbc->scalar("Select Folder_id From Folders Where Caption='Invoices'").toInt();
    EXPECT_EQ(h.driver->selectedNode(B + "Folders"), node("Invoices"));

    // Rename it.
    h.driver->click(B + "btnFolderEdit");
    EXPECT_EQ(h.driver->text("FolderEdit.FolderName"), "Invoices");
    h.driver->type("FolderEdit.FolderName", "Bills 'old'");
    h.driver->click("FolderEdit.btnOk");
    EXPECT_EQ(dbc->scalar("Select Caption From Folders Where Folder_id=?", {invoices}).toString(),
              "Bills 'old'");

    // A second folder; move the first into it through the picker.
    selectFolder("Root");
    h.driver->click(B + "btnFolderAdd");
    h.driver->type("FolderEdit.FolderName", "Archive 2020");
    h.driver->click("FolderEdit.btnOk");
    selectFolder("Bills 'old'");
    h.driver->click(B + "btnFolderMove");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text, "You will move this folder to another folder");
    h.driver->answer(6);
    ASSERT_TRUE(shown("SelectFolderForm"));
    h.driver->selectNode("SelectFolderForm.Folders", node("Archive 2020"));
    h.driver->click("SelectFolderForm.btnOk");
    const int target =
        dbc->scalar("Select Folder_id From Folders Where Caption='Archive 2020'").toInt();
    EXPECT_EQ(dbc->scalar("Select Parent_id From Folders Where Folder_id=?", {invoices}).toInt(),
              target);
    EXPECT_EQ(h.driver->caption(B + "CapDocs"), "Root :: Archive 2020 :: Bills 'old'");

    // Lock and unlock.
    h.driver->click(B + "btnLockFolder");
    EXPECT_EQ(dbc->scalar("Select Locked From Folders Where Folder_id=?", {invoices}).toInt(), 1);
    EXPECT_TRUE(h.driver->visible(B + "btnUnlockFolder"));
    h.driver->click(B + "btnUnlockFolder");
    EXPECT_EQ(dbc->scalar("Select Locked From Folders Where Folder_id=?", {invoices}).toInt(), 0);

    // Delete: refused while it holds a document or a correspondence record, or has a child.
    selectFolder("Archive 2020");
    h.driver->click(B + "btnFolderDel");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Folder has childrens. Can't delete."});
    selectFolder("Bills 'old'");
    doc(50, invoices, "x.txt");
    dbc->execute("Update Doc_Store Set User_id=5, Locked=0 Where Doc_id=50");
    Rights noOpen;
    noOpen.openList = false; // the document is not listed for him; the folder still holds it
    login(noOpen);
    h.driver->click(B + "btnRefresh");
    EXPECT_EQ(h.driver->gridTotal(B + "List"), 0);
    h.driver->click(B + "btnFolderDel");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Folder not empty. Can't delete."});
    dbc->execute("Delete From Doc_Store");
    dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Folder_id) Values (9, ?)",
                 {invoices});
    h.driver->click(B + "btnFolderDel");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Folder not empty. Can't delete."});
    dbc->execute("Delete From Doc_TreatmentStore");
    h.driver->click(B + "btnFolderDel");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text, "Attempt to delete the following folder:\nBills 'old'\n");
    h.driver->answer(6);
    EXPECT_EQ(count("Folders", "Folder_id=?", {invoices}), 0);
    EXPECT_EQ(h.driver->selectedNode(B + "Folders"), node("Archive 2020"));
}

TEST_P(DocBrowser, FolderEditorMembersAndTheRootsName)
{
    folder(1, 0, "Root");
    open();
    // The root keeps its name; with the right to assign, the members may change.
    h.driver->click(B + "btnFolderEdit");
    EXPECT_FALSE(h.driver->enabled("FolderEdit.FolderName"));
    EXPECT_TRUE(h.driver->visible("FolderEdit.P1"));
    EXPECT_TRUE(h.driver->enabled("FolderEdit.btnOk"));
    // "Add All" offers groups only.
    h.driver->click("FolderEdit.btnAddAll");
    onForm([](TDocAdminForm&) {});
    h.run([&] {
        auto* e = dynamic_cast<TFolderEdit*>(
            platform::web::Session::current().findForm(TFolderEdit::kFormName));
        ASSERT_NE(e, nullptr);
        std::vector<std::string> captions;
        for (auto* c : e->Entries())
            captions.push_back(c->captionText().pick(false));
        EXPECT_EQ(captions, std::vector<std::string>{"Clerks"});
    });
    h.driver->click("FolderEdit.btnCancel");

    Rights noAssign;
    noAssign.folderAssign = false;
    login(noAssign);
    h.driver->click(B + "btnRefresh");
    h.driver->click(B + "btnFolderAdd");
    EXPECT_FALSE(h.driver->visible("FolderEdit.P1"));
    h.driver->type("FolderEdit.FolderName", "Mine");
    h.driver->click("FolderEdit.btnOk");
    const int id = dbc->scalar("Select Folder_id From Folders Where Caption='Mine'").toInt();
    // Only the maker's own rights row: no member was passed.
    EXPECT_EQ(count("SecFolderDoc", "Folder_ID=?", {id}), 1);
}

// After an action the list is rebuilt; the row acted on stays current while it is listed, and a
// row that is gone leaves no current row.
TEST_P(DocBrowser, TheCurrentRowIsTheOneActedOnOrNone)
{
    seed();
    doc(10, 2, "a.txt");
    doc(11, 2, "b.txt");
    doc(12, 2, "c.txt");
    open();
    selectFolder("Contracts");
    selectRow(1);
    h.driver->click(B + "btnLockDoc");
    EXPECT_EQ(dbc->scalar("Select Locked From Doc_Store Where Doc_id=11").toInt(), 1);
    EXPECT_EQ(h.driver->gridRowIndex(B + "List"), 1);
    EXPECT_TRUE(h.driver->visible(B + "btnUnlockDoc"));
    h.driver->click(B + "btnUnlockDoc");
    EXPECT_EQ(dbc->scalar("Select Locked From Doc_Store Where Doc_id=11").toInt(), 0);

    // Another session deletes the row the user clicked; his action finds it gone.
    dbc->execute("Delete From Doc_Store Where Doc_id=11");
    h.driver->click(B + "btnLockDoc");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Please select document first"});
    EXPECT_EQ(h.driver->gridRowIndex(B + "List"), -1);
    EXPECT_EQ(dbc->scalar("Select Locked From Doc_Store Where Doc_id=12").toInt(), 0)
        << "never the next row";
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "c.txt"}));
}

TEST_P(DocBrowser, ShownColumnsRoundTripByFieldId)
{
    seed();
    dbc->execute("Insert Into CustomFields (Field_id, Field_name) Values (7, 'Contract no'), "
                 "(8, 'Party')");
    doc(10, 2, "a.txt");
    dbc->execute("Insert Into QuarrimelInfo (Doc_id, Folder_ID, Field_id, Field_data) "
                 "Values (10, 2, 8, 'ACME')");
    open();
    selectFolder("Contracts");
    h.driver->click(B + "btnCustomize");
    ASSERT_TRUE(shown("CustomizeColumns"));
    EXPECT_TRUE(h.driver->checked("CustomizeColumns.chkDoc_name"));
    h.driver->setChecked("CustomizeColumns.chkDoc_size", true);
    h.driver->setChecked("CustomizeColumns.chkField8", true);
    h.driver->click("CustomizeColumns.btnOk");
    std::string system, custom, parent;
    h.run([&] {
        system = ReadIniValue("Shown Columns", "SystemColumns2", "");
        custom = ReadIniValue("Shown Columns", "CustomColumns2", "");
    });
    EXPECT_EQ(system, "Doc_size|Doc_name");
    EXPECT_EQ(custom, "8");
    const auto cols = h.driver->props(B + "List").at("columns").as_array();
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[2].at("title").as_string(), "Party");
    EXPECT_EQ(h.driver->gridRows(B + "List", 0, 1).front(),
              (std::vector<std::string>{"a.txt", "2 KB", "ACME"}));

    // A sub-folder without a choice of its own shows its parent's.
    selectFolder("Leases");
    EXPECT_EQ(h.driver->props(B + "List").at("columns").as_array().size(), 3u);
    // Lists written by field name before are still understood.
    h.run([] { WriteIniValue("Shown Columns", "CustomColumns6", "Contract no|Party"); });
    selectFolder("Letters");
    const auto six = h.driver->props(B + "List").at("columns").as_array();
    ASSERT_EQ(six.size(), 3u);
    EXPECT_EQ(six[1].at("title").as_string(), "Contract no");

    // Nothing ticked: an empty system list and "-1", no custom column, the parent's fixed ones.
    selectFolder("Contracts");
    h.driver->click(B + "btnCustomize");
    EXPECT_TRUE(h.driver->checked("CustomizeColumns.chkField8"));
    for (const char* c : {"chkDoc_size", "chkDoc_name", "chkField8"})
        h.driver->setChecked(std::string("CustomizeColumns.") + c, false);
    h.driver->click("CustomizeColumns.btnOk");
    h.run([&] { custom = ReadIniValue("Shown Columns", "CustomColumns2", ""); });
    EXPECT_EQ(custom, "-1");
    EXPECT_EQ(h.driver->props(B + "List").at("columns").as_array().size(), 1u);
}

TEST_P(DocBrowser, OpeningNeedsTheRightAndShowsOneBrowser)
{
    seed();
    Rights noOpen;
    noOpen.openList = false;
    login(noOpen);
    open();
    EXPECT_FALSE(shown("DocAdminForm"));
    EXPECT_EQ(boxes(), std::vector<std::string>{"You do not have permission to do this task"});
    login();
    open();
    open();
    const auto forms = h.driver->shownForms();
    EXPECT_EQ(std::count(forms.begin(), forms.end(), std::string("DocAdminForm")), 1);
    // The Arabic session reads its own texts.
    login(Rights(), true);
    h.driver->closeBox("DocAdminForm");
    open();
    EXPECT_EQ(h.driver->caption(B + "xShowAssigned"), "اظهار الملفات الموجة لى");
}

} // namespace

QM_DB_TEST_SUITE(DocBrowser);
