// Folder services on both engines: codes, members, delete and move guards, tree helpers.
#include "common/FileNames.h"
#include "common/TextUtils.h"
#include "domain/documents/DocStoreFixture.h"

using namespace storetest;
namespace fs = std::filesystem;

class FolderServices : public StoreTest {
protected:
    std::string code(int id)
    {
        return one("Select Folder_Code From Folders Where Folder_id=?", {id}).toString();
    }
};
QM_DB_TEST_SUITE(FolderServices);

TEST_P(FolderServices, NewFolderRowDirectoryAndCodes)
{
    std::vector<int> ids;
    for (int i = 1; i <= 101; ++i)
        ids.push_back(newFolder(1, "Child " + std::to_string(i)));
    const int first = ids[0];
    auto r = conn().query("Select Parent_id, Caption, Doc_count, Map, Locked, Owner_USer_ID, "
                          "User_id From Folders Where Folder_id=?",
                          {first});
    EXPECT_EQ(r.value(0, 0).toInt(), 1);
    EXPECT_EQ(r.value(0, 1).toString(), "Child 1");
    EXPECT_TRUE(IsFolderMapName(r.value(0, 3).toString())) << r.value(0, 3).toString();
    EXPECT_TRUE(fs::is_directory(root + r.value(0, 3).toString()));
    EXPECT_EQ(s->log.back().remark, "New Folder :Child 101");
    EXPECT_EQ(s->log.back().folder, 1);

    // Codes under the root "0 . 1"; past 100 children they keep counting.
    struct Case {
        int nth;
        const char* code;
    } cases[] = {{1, "0 . 1 . 1"},  {2, "0 . 1. 2"},     {3, "0 . 1. 3"},    {10, "0 . 1. 10"},
                 {20, "0 . 1. 20"}, {100, "0 . 1. 100"}, {101, "0 . 1. 101"}};
    for (const auto& c : cases)
        EXPECT_EQ(code(ids[c.nth - 1]), c.code) << c.nth;
    int grandchild = newFolder(first, "G");
    EXPECT_EQ(code(grandchild), "0 . 1 . 1 . 1");
    platform::db::Variant v("unchanged");
    s->folders().GetNextFolderCode(first, v);
    EXPECT_EQ(v.toString(), "0 . 1 . 1. 2");
    // Top-level folders number like any other children of "0".
    EXPECT_EQ(code(newFolder(0, "Top")), "0. 2");

    s->rights.granted.secFolder.CanAdd = false;
    EXPECT_EQ(s->folders().NewFolder(1, "x", "", 1), 0);
    EXPECT_EQ(s->lastError, "You have no premission to do this task");
}

TEST_P(FolderServices, MemberLists)
{
    int id = s->folders().NewFolder(1, "M", "3||8", 5);
    ASSERT_GT(id, 0);
    using P = std::pair<int, int>;
    EXPECT_EQ(s->rights.initialized, (std::vector<P>{{5, id}, {3, id}, {8, id}}));

    s->rights.initialized.clear();
    int bad = s->folders().NewFolder(1, "N", "4|x7", 5);
    EXPECT_EQ(bad, 0);
    EXPECT_NE(s->lastError.find("x7"), std::string::npos);
    EXPECT_EQ(count("Folders", "Caption='N'"), 1); // the folder itself was made
    EXPECT_EQ(s->rights.initialized.size(), 2u);

    s->rights.initialized.clear();
    EXPECT_TRUE(s->folders().EditFolder(id, "Renamed", "", 5));
    EXPECT_TRUE(s->rights.initialized.empty());
    EXPECT_EQ(one("Select Caption From Folders Where Folder_id=?", {id}).toString(), "Renamed");
    EXPECT_TRUE(s->folders().EditFolder(id, "R2", "9", 5));
    EXPECT_EQ(s->rights.initialized, (std::vector<P>{{9, id}}));
    EXPECT_EQ(s->log.back().remark, "Edit Folder Id :" + std::to_string(id));
    // A caption with a quote is data, not SQL.
    EXPECT_TRUE(s->folders().EditFolder(id, "O'Brien", "", 5));
    EXPECT_EQ(one("Select Caption From Folders Where Folder_id=?", {id}).toString(), "O'Brien");
}

TEST_P(FolderServices, DeleteGuards)
{
    int parent = newFolder(1, "P");
    int child = newFolder(parent, "C");
    const std::string childDir = root + folderMap(child);

    EXPECT_FALSE(s->folders().DeleteFolder(parent, 1));
    EXPECT_EQ(s->lastError, "Folder has childrens. Can't delete.");
    EXPECT_FALSE(s->folders().DeleteFolder(1, 1)); // the root has no storage folder of its own
    EXPECT_EQ(count("Folders", "Folder_id=1"), 1);

    int doc = insert(child, "a.txt", "x");
    EXPECT_FALSE(s->folders().DeleteFolder(child, 1));
    EXPECT_EQ(s->lastError, "Folder not empty. Can't delete.");
    ASSERT_TRUE(s->docs().DeleteDoc(doc, child, 1));
    // A correspondence record filed in the folder keeps it too.
    s->conn->execute("Insert Into Doc_TreatmentStore (Treatment_id, Folder_id) Values (7, ?)",
                     {child});
    EXPECT_FALSE(s->folders().DeleteFolder(child, 1));
    EXPECT_EQ(s->lastError, "Folder not empty. Can't delete.");
    s->conn->execute("Delete From Doc_TreatmentStore");

    // Files still in the storage directory keep the folder.
    writeAll(childDir + "/stray", "x");
    EXPECT_FALSE(s->folders().DeleteFolder(child, 1));
    EXPECT_EQ(count("Folders", "Folder_id=?", {child}), 1);
    fs::remove(childDir + "/stray");

    ASSERT_TRUE(s->folders().DeleteFolder(child, 1)) << s->lastError;
    EXPECT_FALSE(fs::exists(childDir));
    EXPECT_EQ(count("Folders", "Folder_id=?", {child}), 0);
    EXPECT_EQ(s->rights.deletedFolders, std::vector<int>{child});
    EXPECT_EQ(s->log.back().remark, "Delete Folder Id :" + std::to_string(child));

    // A storage directory removed by hand is no obstacle.
    fs::remove(root + folderMap(parent));
    EXPECT_TRUE(s->folders().DeleteFolder(parent, 1)) << s->lastError;
}

TEST_P(FolderServices, LockAndUnlock)
{
    int id = newFolder(1, "L");
    EXPECT_TRUE(s->folders().LockFolder(id, 4));
    EXPECT_EQ(one("Select User_id From Folders Where Folder_id=?", {id}).toInt(), 4);
    EXPECT_TRUE(s->folders().UnlockFolder(id, 9));
    EXPECT_EQ(one("Select Locked From Folders Where Folder_id=?", {id}).toInt(), 0);
    EXPECT_EQ(one("Select User_id From Folders Where Folder_id=?", {id}).toInt(), 1);
    EXPECT_EQ(s->log.back().remark, "lOCK Folder Id :" + std::to_string(id));
    EXPECT_EQ(s->log.back().folder, 8);
}

TEST_P(FolderServices, MoveRenumbersAndRefusesCycles)
{
    int a = newFolder(1, "A"), b = newFolder(1, "B");
    int a1 = newFolder(a, "A1"), a2 = newFolder(a, "A2");
    int a11 = newFolder(a1, "A11");

    EXPECT_FALSE(s->folders().MoveFolder(a, a11, 1, 1));
    EXPECT_NE(s->lastError.find("itself"), std::string::npos);
    EXPECT_FALSE(s->folders().MoveFolder(a, a, 1, 1));
    EXPECT_EQ(one("Select Parent_id From Folders Where Folder_id=?", {a}).toInt(), 1);

    ASSERT_TRUE(s->folders().MoveFolder(a1, b, 999, 1)) << s->lastError; // old parent from the row
    EXPECT_EQ(one("Select Parent_id From Folders Where Folder_id=?", {a1}).toInt(), b);
    EXPECT_EQ(code(b), "0 . 1. 2");
    EXPECT_EQ(code(a1), "0 . 1. 2 . 1");
    EXPECT_EQ(code(a11), "0 . 1. 2 . 1 . 1");
    EXPECT_EQ(code(a2), "0 . 1 . 1 . 1"); // renumbered under its old parent
    EXPECT_EQ(s->log.back().remark, "Move Folder ID " + std::to_string(a1));
    EXPECT_EQ(s->log.back().folder, 4);
}

TEST_P(FolderServices, TreeHelpers)
{
    std::string path;
    s->folders().GetFolderPath(1, " :: ", path);
    EXPECT_EQ(path, "Archive");
    int a = newFolder(1, "A"), b = newFolder(a, "B");
    path.clear();
    s->folders().GetFolderPath(b, " :: ", path);
    EXPECT_EQ(path, "Archive :: A :: B");

    // A cycle of parents or a missing parent ends the walk.
    conn().execute(
        "Insert Into Folders (Folder_id, Parent_id, Caption, Map) Values (500, 501, 'X', '')");
    conn().execute(
        "Insert Into Folders (Folder_id, Parent_id, Caption, Map) Values (501, 500, 'Y', '')");
    conn().execute(
        "Insert Into Folders (Folder_id, Parent_id, Caption, Map) Values (600, 601, 'O', '')");
    path.clear();
    s->folders().GetFolderPath(500, "/", path);
    EXPECT_EQ(path, "Y/X");
    path.clear();
    s->folders().GetFolderPath(600, "/", path);
    EXPECT_EQ(path, "O");
    std::string ids;
    s->folders().GetFolderTreeIDs(500, ids);
    EXPECT_EQ(ids, "500,501");
    s->folders().RebuildFolderCodes(500); // ends despite the cycle
    conn().execute("Delete From Folders Where Folder_id >= 500");

    // The documented example: pairs (1,0), (2,1), (3,1), (4,2) give "1,2,3,4".
    int c = newFolder(1, "C");
    s->folders().GetFolderTreeIDs(1, ids);
    EXPECT_EQ(ids, "1," + std::to_string(a) + "," + std::to_string(c) + "," + std::to_string(b));
    s->folders().GetFolderTreeIDs(b, ids);
    EXPECT_EQ(ids, std::to_string(b));

    std::string size = "unchanged";
    s->folders().GetFolderSize(a, 1, size);
    EXPECT_EQ(size, "0 KB");
    int d = insert(a, "big.bin", std::string(3 << 20, 'z'));
    s->folders().GetFolderSize(a, 1, size);
    EXPECT_EQ(size,
              FileSizeText(one("Select Doc_size From Doc_Ver Where Doc_id=?", {d}).toDouble()));
}
