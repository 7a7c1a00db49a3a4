// The folder, users-and-groups and user list pickers on both engines: the chosen ids and
// names, double click, keys, Cancel, nobody logged in, and an empty users table.
#include "CommonFixture.h"

#include "common/TFolderSearch.h"
#include "common/TSelectUser.h"
#include "common/TUniFormSelectUser.h"
#include "library/Tx11AdoConnection.h"
#include "support/DbFixture.h"

using namespace commontest;

namespace {

// -1 values mark that the callback never fired; calls counts every answer, Cancel included.
struct Picked {
    int result = -1, id = -1, calls = 0;
    std::string name;
};

// DbTest supplies the database and CommonHarness the headless application; the tables are rebuilt
// for each test.
class PickersTest : public testenv::DbTest, public CommonHarness {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("create table secUsers (User_id integer primary key, Parent_id integer, "
                       "User_name varchar(50), User_pass varchar(16))");
        conn().execute("create table Folders (Folder_id integer primary key, Parent_id integer, "
                       "Caption varchar(64), Doc_count integer, Map varchar(50), Locked smallint)");
        // Parent_id 0 rows head the tree, with one user under each. User 40000 is wider than 16
        // bits.
        conn().execute("insert into secUsers (User_id, Parent_id, User_name) values "
                       "(1, 0, 'المدراء'), (2, 1, 'أحمد'), (4, 0, 'المحاسبة'), (40000, 4, 'خالد')");
        conn().execute("insert into Folders values (1, 0, 'الأرشيف', 0, '', 0), "
                       "(2, 1, 'الرسائل', 3, '', 0), (3, 1, 'العقود', 0, '', 0)");
    }

    // Must run before any picker: the pickers query through CurrentSession().Conn, which is opened
    // here with the test database's parameters.
    void begin()
    {
        start();
        d = open();
        run(*d, [this](TestMainForm&) {
            CurrentSession().Conn.setParams(database().params());
            CurrentSession().Conn.open();
        });
    }

    // Returns a callback for picker type F that copies its result, id and name into picked; folder
    // and user pickers expose differently named fields, hence the compile-time branch.
    template <class F> auto recorder()
    {
        return [this](F& f, int r) {
            picked.result = r;
            ++picked.calls;
            if constexpr (std::is_same_v<F, TFolderSearch>) {
                picked.id = f.SelectedFolderId;
                picked.name = f.SelectedFolderName;
            } else {
                picked.id = f.SelectedUserId;
                picked.name = f.SelectedUserName;
            }
        };
    }

    void showFolders()
    {
        // id starts at 7 and outName at "stale" so the tests can see whether the picker overwrites
        // them.
        run(*d, [this](TestMainForm&) {
            int id = 7;
            outName = "stale";
            ShowFolderSearch(recorder<TFolderSearch>(), id, outName);
        });
    }
    void showTree()
    {
        run(*d, [this](TestMainForm&) {
            int id = 7;
            ShowSelectUser(recorder<TSelectUser>(), id);
        });
    }
    void showList(bool forReport = false)
    {
        // The report variant clears outName; the plain one leaves it as it was.
        run(*d, [this, forReport](TestMainForm&) {
            int id = 7;
            outName = "stale";
            if (forReport)
                ShowUniFormSelectUserForReport(recorder<TUniFormSelectUser>(), id, outName);
            else
                ShowUniFormSelectUser(recorder<TUniFormSelectUser>(), id, outName);
        });
    }

    std::unique_ptr<HeadlessDriver> d;
    Picked picked;
    std::string outName;
};

} // namespace

TEST_P(PickersTest, FolderPickerReturnsTheChosenFolder)
{
    begin();
    showFolders();
    ASSERT_EQ(d->topForm(), "FolderSearch");
    EXPECT_TRUE(d->modal("FolderSearch"));
    EXPECT_EQ(outName, "");
    EXPECT_EQ(d->treeTexts("FolderSearch.Folders"),
              (std::vector<std::string>{"1:الأرشيف", "2:الرسائل", "3:العقود"}));
    d->selectNode("FolderSearch.Folders", "2:الرسائل");
    d->click("FolderSearch.btnOk");
    EXPECT_EQ(picked.calls, 1);
    // OK answers 1 and Cancel answers 2, as the checks below show.
    EXPECT_EQ(picked.result, 1);
    EXPECT_EQ(picked.id, 2);
    EXPECT_EQ(picked.name, "الرسائل");
    EXPECT_NE(d->topForm(), "FolderSearch");

    // A double click answers as OK does, with the folder clicked.
    showFolders();
    d->dblClickNode("FolderSearch.Folders", "3:العقود");
    EXPECT_EQ(picked.calls, 2);
    EXPECT_EQ(picked.result, 1);
    EXPECT_EQ(picked.id, 3);
    EXPECT_EQ(picked.name, "العقود");

    // OK with no folder current answers nothing chosen.
    showFolders();
    // With no folder current, OK still answers 1 but with id 0 and an empty name.
    d->click("FolderSearch.btnOk");
    EXPECT_EQ(picked.result, 1);
    EXPECT_EQ(picked.id, 0);
    EXPECT_EQ(picked.name, "");

    showFolders();
    d->selectNode("FolderSearch.Folders", "2:الرسائل");
    d->click("FolderSearch.btnCancel");
    EXPECT_EQ(picked.result, 2);
    // Cancel leaves outName as the picker set it on opening, empty.
    EXPECT_EQ(outName, "");
    EXPECT_FALSE(d->hasDialog());
}

TEST_P(PickersTest, UserTreePickerStartsOnTheFirstItemAndReturnsGroupsOrUsers)
{
    begin();
    showTree();
    ASSERT_EQ(d->topForm(), "SelectUser");
    EXPECT_EQ(d->treeTexts("SelectUser.Tree"),
              (std::vector<std::string>{"1:المدراء", "2:أحمد", "4:المحاسبة", "40000:خالد"}));
    // The tree opens on its first item, so OK without a click returns that group.
    d->click("SelectUser.btnOk"); // the first item, a group
    EXPECT_EQ(picked.result, 1);
    EXPECT_EQ(picked.id, 1);
    EXPECT_EQ(picked.name, "المدراء");

    showTree();
    d->dblClickNode("SelectUser.Tree", "40000:خالد");
    EXPECT_EQ(picked.result, 1);
    EXPECT_EQ(picked.id, 40000);
    EXPECT_EQ(picked.name, "خالد");

    showTree();
    d->click("SelectUser.btnCancel");
    EXPECT_EQ(picked.result, 2);
    // Three answers in all, counting the Cancel.
    EXPECT_EQ(picked.calls, 3);
}

TEST_P(PickersTest, UserListPickerRowsKeysAndCancel)
{
    begin();
    showList(true);
    ASSERT_EQ(d->topForm(), "UniFormSelectUser");
    EXPECT_EQ(outName, ""); // the report variant clears its out argument
    EXPECT_EQ(d->gridTotal("UniFormSelectUser.G"), 4);
    // Rows are counted from 0: row 3 is the fourth user, 40000, and row 1 below is user 2.
    d->selectRow("UniFormSelectUser.G", 3);
    d->key("UniFormSelectUser.G", "Enter");
    EXPECT_EQ(picked.result, 1);
    EXPECT_EQ(picked.id, 40000); // wider than a 16-bit field
    EXPECT_EQ(picked.name, "خالد");

    showList();
    EXPECT_EQ(outName, "stale"); // the plain variant leaves it alone
    d->dblClickRow("UniFormSelectUser.G", 1);
    EXPECT_EQ(picked.id, 2);

    showList();
    // Shift+Enter leaves the picker open; Escape then cancels, the third answer.
    d->key("UniFormSelectUser.G", "Enter", true); // Shift+Enter is not OK
    EXPECT_EQ(d->topForm(), "UniFormSelectUser");
    d->key("UniFormSelectUser.G", "Escape");
    EXPECT_EQ(picked.result, 2);
    EXPECT_EQ(picked.calls, 3);
}

TEST_P(PickersTest, EmptyUsersTable)
{
    // Emptied before begin. The list picker shows a dialog and never opens or answers, while the
    // tree opens empty and OK answers id 0.
    conn().execute("delete from secUsers");
    begin();
    showList();
    ASSERT_TRUE(d->hasDialog());
    EXPECT_EQ(d->dialog().text, "No records.");
    d->answer(1);
    EXPECT_NE(d->topForm(), "UniFormSelectUser");
    EXPECT_EQ(picked.calls, 0);

    showTree();
    EXPECT_EQ(d->topForm(), "SelectUser");
    EXPECT_TRUE(d->treeTexts("SelectUser.Tree").empty());
    d->click("SelectUser.btnOk");
    EXPECT_EQ(picked.result, 1);
    EXPECT_EQ(picked.id, 0);
    EXPECT_EQ(picked.name, "");
}

TEST_P(PickersTest, NobodyLoggedInClosesEveryPicker)
{
    // With no user logged in, every picker closes without calling back and the main form stays on
    // top; the report variant still clears outName.
    userId = 0;
    begin();
    showFolders();
    showTree();
    showList(true);
    EXPECT_EQ(d->topForm(), "MainForm");
    EXPECT_EQ(picked.calls, 0);
    EXPECT_EQ(outName, "");
    EXPECT_FALSE(d->hasDialog());
}

QM_DB_TEST_SUITE(PickersTest);
