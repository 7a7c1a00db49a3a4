// The shared tree, combo, lookup and picture fillers on both engines: trees from a small
// Arabic fixture (rows out of order, a missing parent, loops), node records, combo select/read
// round trips, the lookup combo's binding and the picture box.
#include "CommonFixture.h"

#include "common/TreesAndCombos.h"
#include "library/TDepTreeNode.h"
#include "library/TFolderTreeNode.h"
#include "library/TUserTreeNode.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Dataset.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DBLookupCombo.h"
#include "platform/web/DataSource.h"
#include "platform/web/Image.h"
#include "platform/web/TreeView.h"
#include "support/DbFixture.h"

#include <fstream>

using namespace commontest;

namespace {

class TreesTest : public testenv::DbTest, public CommonHarness {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("create table secUsers (User_id integer primary key, Parent_id integer, "
                       "User_name varchar(50), User_pass varchar(16))");
        conn().execute("create table department (Dept_id numeric(19,4) primary key, "
                       "Parent_id numeric(19,4), Name_a varchar(100), Name_e varchar(100))");
        conn().execute("create table Folders (Folder_id integer primary key, Parent_id integer, "
                       "Caption varchar(64))");
    }

    void begin()
    {
        start();
        d = open();
        run(*d, [this](TestMainForm& m) {
            CurrentSession().Conn.setParams(database().params());
            CurrentSession().Conn.open();
            tree = new TreeView(&m, "tv");
            combo = new ComboBox(&m, "cb");
        });
    }

    std::vector<std::string> boxes()
    {
        std::vector<std::string> texts;
        while (d->hasDialog()) {
            texts.push_back(d->dialog().text);
            d->answer(1);
        }
        return texts;
    }

    std::unique_ptr<HeadlessDriver> d;
    TreeView* tree = nullptr;
    ComboBox* combo = nullptr;
};

void InsertUsers(platform::db::Connection& c)
{
    c.execute("insert into secUsers (User_id, Parent_id, User_name) values "
              "(1, 0, 'المدراء'), (4, 0, ' المحاسبة '), (2, 1, 'أحمد'), (3, 1, 'سارة'), "
              "(5, 4, 'خالد'), (12, 4, 'منى'), (6, 99, 'يتيم')");
}

} // namespace

TEST_P(TreesTest, UsersTreeGroupsUsersAndAMissingGroup)
{
    InsertUsers(conn());
    arabic = true;
    begin();
    run(*d, [this](TestMainForm& m) { LoadUsersTree(&m, tree); });
    EXPECT_EQ(d->treeTexts("MainForm.tv"),
              (std::vector<std::string>{"1:المدراء", "2:أحمد", "3:سارة", "4:المحاسبة", "5:خالد",
                                        "12:منى"}));
    EXPECT_EQ(boxes(), (std::vector<std::string>{"99: غير موجود"}));
    const TUserTreeNode* n = UserTreeNodeOf(tree->findByData(4));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->User_ID, 4);
    EXPECT_EQ(n->Parent_ID, 0);
    EXPECT_EQ(n->UserName_a, "المحاسبة");
    EXPECT_EQ(n->UserNAme_e, "المحاسبة");
    EXPECT_EQ(tree->findByData(12)->parent(), tree->findByData(4));
    EXPECT_EQ(TreeItemId(tree->findByData(12)), 12);
    EXPECT_EQ(DepTreeNodeOf(tree->findByData(4)), nullptr); // another tree's record

    // Reloading rebuilds; an emptied table leaves the tree empty and shows nothing.
    conn().execute("delete from secUsers");
    run(*d, [this](TestMainForm& m) { LoadUsersTree(&m, tree); });
    EXPECT_TRUE(d->treeTexts("MainForm.tv").empty());
    EXPECT_TRUE(boxes().empty());
}

TEST_P(TreesTest, DepartmentTreePlacesLateParentsAndStopsAtLoops)
{
    // 2's parent 5 sorts after it (5's own parent is 7); 8 and 9 are each other's parent;
    // 10 is its own parent.
    conn().execute("insert into department values "
                   "(1, 0, 'الإدارة', 'Admin'), (7, 1, 'الفرع', 'Branch'), "
                   "(2, 5, 'المالية', ' Finance  '), (5, 7, 'القسم', 'Section'), "
                   "(8, 9, 'أ', 'A'), (9, 8, 'ب', 'B'), (10, 10, 'ج', 'C'), "
                   "(40000, 1, 'كبير', 'Large')");
    begin();
    run(*d, [this](TestMainForm& m) { LoadDepartmentTree(&m, tree); });
    EXPECT_EQ(
        d->treeTexts("MainForm.tv"),
        (std::vector<std::string>{"1:Admin", "7:Branch", "5:Section", "2:Finance", "40000:Large"}));
    EXPECT_EQ(boxes(), (std::vector<std::string>{"10: Not found", "9: Not found", "8: Not found"}));
    const TDepTreeNode* n = DepTreeNodeOf(tree->findByData(2));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Firm_ID, 2);
    EXPECT_EQ(n->Parent_ID, 5);
    EXPECT_EQ(n->FirmName_a, "المالية");
    EXPECT_EQ(n->FirmName_e, "Finance");
    EXPECT_EQ(tree->findByData(2)->level(), 3);
    EXPECT_EQ(DepTreeNodeOf(tree->findByData(40000))->Firm_ID, 40000); // no 16-bit wrap
}

TEST_P(TreesTest, FolderTreeShowsCaptionsAndAQueryErrorLeavesTheTree)
{
    conn().execute("insert into Folders values (1, 0, 'الأرشيف'), (2, 1, 'الرسائل'), "
                   "(3, 2, '2024'), (4, 4, 'حلقة')");
    arabic = true;
    begin();
    run(*d, [this](TestMainForm& m) { LoadFolderTree(&m, tree); });
    EXPECT_EQ(d->treeTexts("MainForm.tv"),
              (std::vector<std::string>{"1:الأرشيف", "2:الرسائل", "3:2024"}));
    EXPECT_EQ(boxes().size(), 1u);
    const TFolderTreeNode* n = FolderTreeNodeOf(tree->findByData(3));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Folder_id, 3);
    EXPECT_EQ(n->Parent_ID, 2);
    EXPECT_EQ(n->Caption, "2024");

    conn().execute("drop table Folders");
    run(*d, [this](TestMainForm& m) { LoadFolderTree(&m, tree); });
    EXPECT_EQ(boxes().size(), 1u); // the opener's error box
    EXPECT_EQ(tree->count(), 3u);
}

TEST_P(TreesTest, IdComboSelectAndReadRoundTrip)
{
    InsertUsers(conn());
    begin();
    const std::string sql = "select User_id, User_name from secUsers order by User_id";
    int selected = -2;
    std::string id;
    run(*d, [&](TestMainForm&) {
        FillFilterCombo(combo, sql, "User_id", "User_name", "User_name", false, true, "-1");
    });
    ASSERT_EQ(combo->items().size(), 8u);
    EXPECT_EQ(combo->items()[0], "-1:0");
    EXPECT_EQ(combo->items()[1], "1: المدراء");
    EXPECT_EQ(combo->itemIndex(), -1);
    GetIdComboValue(combo, id);
    EXPECT_EQ(id, "0"); // nothing selected

    struct Case {
        std::string id;
        int index;    // returned
        int selected; // afterwards
        std::string readBack;
    };
    const Case cases[] = {
        {"12", 7, 7, "12"}, {"1", 1, 1, "1"},
        {"-1", 0, 0, "-1"}, {"77", 0, 0, "-1"}, // no such id: 0, selection kept
        {"5", 5, 5, "5"},   {" 5", 0, 5, "5"},  // exact match only
    };
    for (const Case& c : cases) {
        run(*d, [&](TestMainForm&) { selected = SelectIdComboItem(combo, c.id); });
        EXPECT_EQ(selected, c.index) << c.id;
        EXPECT_EQ(combo->itemIndex(), c.selected) << c.id;
        GetIdComboValue(combo, id);
        EXPECT_EQ(id, c.readBack) << c.id;
    }

    // FillIdCombo clears and refills without the all-rows item.
    run(*d, [&](TestMainForm&) { FillIdCombo(combo, sql, "User_id", "User_name", "User_name"); });
    EXPECT_EQ(combo->items().size(), 7u);
    EXPECT_EQ(combo->itemIndex(), -1);
    EXPECT_EQ(combo->items()[6], "12: منى");

    // A query that fails: the error box, and the combo left with only the all-rows item.
    run(*d, [&](TestMainForm&) {
        FillFilterCombo(combo, "select x from NoSuchTable", "x", "x", "x", false, true, "0");
    });
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(combo->items(), (std::vector<std::string>{"0:0"}));
}

TEST_P(TreesTest, LookupComboBindsToItsListInTheFormsLanguage)
{
    conn().execute("insert into department values (1, 0, 'الإدارة', 'Admin'), "
                   "(2, 1, 'المالية', 'Finance')");
    begin();
    DBLookupCombo* combo2 = nullptr;
    std::unique_ptr<platform::db::Dataset> lookup;
    platform::db::Dataset* first = nullptr;
    auto source = std::make_unique<DataSource>();
    run(*d, [&](TestMainForm& m) {
        combo2 = new DBLookupCombo(&m, "lc");
        SetupDBLookupCombo(&m, combo2, lookup, source.get(),
                           "select Dept_id, Name_a, Name_e from department order by Dept_id",
                           "Dept_id", "Dept_id", "Name_a", "Name_e", true);
        first = lookup.get();
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(source->dataSet(), first);
    EXPECT_EQ(combo2->listField(), "Name_e");
    EXPECT_EQ(combo2->keyField(), "Dept_id");
    EXPECT_EQ(combo2->dataField(), "Dept_id");
    EXPECT_EQ(combo2->items(), (std::vector<std::string>{"Admin", "Finance"}));

    // Without reopening the same dataset is kept and only rebound.
    conn().execute("insert into department values (3, 1, 'المخازن', 'Stores')");
    run(*d, [&](TestMainForm& m) {
        SetupDBLookupCombo(&m, combo2, lookup, source.get(), "select nothing", "Dept_id", "Dept_id",
                           "Name_a", "Name_a", false);
    });
    EXPECT_EQ(lookup.get(), first);
    EXPECT_EQ(combo2->listField(), "Name_a");
    EXPECT_EQ(combo2->items().size(), 2u);
    EXPECT_TRUE(boxes().empty());
    run(*d, [&](TestMainForm&) { combo2->deleteLater(); });

    // Currency-typed ids read as whole numbers on either engine; the name follows the language.
    run(*d, [&](TestMainForm&) {
        FillIdCombo(combo, "select Dept_id, Name_a, Name_e from department order by Dept_id",
                    "Dept_id", "Name_a", "Name_e");
        SelectIdComboItem(combo, "2");
    });
    EXPECT_EQ(combo->items(), (std::vector<std::string>{"1: Admin", "2: Finance", "3: Stores"}));
    std::string id;
    GetIdComboValue(combo, id);
    EXPECT_EQ(id, "2");
}

TEST_P(TreesTest, ArabicSessionShowsTheArabicColumns)
{
    conn().execute("insert into department values (1, 0, 'الإدارة', 'Admin')");
    arabic = true;
    begin();
    DBLookupCombo* lc = nullptr;
    std::unique_ptr<platform::db::Dataset> lookup;
    auto source = std::make_unique<DataSource>();
    run(*d, [&](TestMainForm& m) {
        FillFilterCombo(combo, "select Dept_id, Name_a, Name_e from department", "Dept_id",
                        "Name_a", "Name_e", false, true, "0");
        LoadDepartmentTree(&m, tree);
        lc = new DBLookupCombo(&m, "lc");
        SetupDBLookupCombo(&m, lc, lookup, source.get(),
                           "select Dept_id, Name_a, Name_e from department", "Dept_id", "Dept_id",
                           "Name_a", "Name_e", true);
    });
    EXPECT_EQ(combo->items(), (std::vector<std::string>{"0:0", "1: الإدارة"}));
    EXPECT_EQ(d->treeTexts("MainForm.tv"), (std::vector<std::string>{"1:الإدارة"}));
    EXPECT_EQ(lc->items(), (std::vector<std::string>{"الإدارة"}));
    run(*d, [&](TestMainForm&) { lc->deleteLater(); });
}

QM_DB_TEST_SUITE(TreesTest);

TEST_F(CommonTest, LoadImagesShowsAFileOfTheFolderOnly)
{
    const auto folder = home.path() / "pics";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "logo.png", std::ios::binary) << "\x89PNG....";
    std::ofstream(home.path() / "secret.png", std::ios::binary) << "\x89PNG....";
    const std::string dir = folder.string() + "/";
    auto d = open();
    Image* img = nullptr;
    run(*d, [&](TestMainForm& m) {
        img = new Image(&m, "img");
        LoadImages(nullptr, img, "logo.png", dir);
    });
    EXPECT_EQ(img->url().rfind("/cache/", 0), 0u);
    for (const std::string name : {"0", "", "../secret.png", "missing.png", "/etc/passwd"}) {
        run(*d, [&](TestMainForm&) {
            LoadImages(nullptr, img, "logo.png", dir);
            LoadImages(nullptr, img, name, dir);
        });
        EXPECT_EQ(img->url(), "") << name;
    }
    EXPECT_FALSE(d->hasDialog());
}
