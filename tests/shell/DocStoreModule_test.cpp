// The store services through a real session module: rights from the rights rows, the storage
// root from the settings (program folder + "files/Archive/"), user-log rows in secLog.
#include "common/SessionHarness.h"
#include "library/DocCompression.h"
#include "library/Tx11AdoConnection.h"
#include "schema/SchemaInstaller.h"
#include "domain/documents/DocStoreServices.h"
#include "domain/documents/FolderServices.h"
#include "shell/TUniMainModule.h"
#include "support/DbFixture.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

class DocStoreModule : public testenv::DbTest {};
QM_DB_TEST_SUITE(DocStoreModule);

TEST_P(DocStoreModule, AddDocumentRoad)
{
    schema::SchemaInstaller::createWithInitialData(conn(), {"Admins", "admin", "hash", "/tmp/"});
    sessiontest::SessionHarness h;
    h.connect(database().params());
    const fs::path up = h.home.path() / "files" / "Temp";
    fs::create_directories(up);
    std::ofstream(up / "a.txt") << "hello archive";
    ASSERT_TRUE(CompressDocFile((up / "a.txt").string(), (up / "a.Temp").string()));
    const auto size = static_cast<std::int64_t>(fs::file_size(up / "a.Temp"));
    const std::int32_t crc = CalcFileCrc32((up / "a.txt").string());

    int folder = 0, other = 0, doc = 0, refused = -1;
    bool moved = false, deleted = false;
    std::string err, stored, path, tree, text;
    h.run([&] {
        TUniMainModule& m = UniMainModule();
        ASSERT_TRUE(m.CreateRootFolder("Archive")) << m.LastErrorText;
        // The session module's own services, as the screens call them.
        folder = m.NewFolder(1, "Letters", "", 2);
        other = m.NewFolder(1, "Memos", "", 2);
        doc = m.InsertNewDoc("a.txt", "C:/", 0, folder, size, crc, 2, (up / "a.Temp").string());
        err = m.LastErrorText;
        m.DocCheckOut(0, doc, 2, "D:/", stored);
        const std::string out = (h.home.path() / "out.txt").string();
        if (DecompressDocFile(stored, out)) {
            std::ifstream in(out);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        m.GetFolderPath(folder, "\\", path);
        m.GetFolderTreeIDs(1, tree);
        refused = m.InsertNewDoc("b.txt", "", 0, folder, size, crc, 77, (up / "a.Temp").string());
        // Through the store context directly: the same services.
        TModuleStoreContext store(m);
        moved = store.docs().MoveDoc(doc, folder, other, 2) && m.MoveDoc(doc, other, folder, 2);
        std::string copy;
        m.DocCopyOutForPreview(folder, doc, 2, "", copy);
        deleted = copy == stored && m.DeleteDoc(doc, folder, 2);
    });
    EXPECT_EQ(path, "Archive\\Letters");
    EXPECT_EQ(tree, "1," + std::to_string(folder) + "," + std::to_string(other));
    EXPECT_TRUE(moved);
    EXPECT_TRUE(deleted);
    ASSERT_GT(folder, 0);
    ASSERT_GT(doc, 0) << err;
    EXPECT_EQ(refused, 0);
    const std::string map =
        conn().scalar("Select Map From Folders Where Folder_id=?", {folder}).toString();
    const fs::path archive = h.home.path() / "files" / "Archive";
    EXPECT_EQ(fs::path(stored).parent_path(), archive / map);
    EXPECT_EQ(text, "hello archive");
    EXPECT_FALSE(fs::exists(stored));
    EXPECT_EQ(conn()
                  .scalar("Select Count(*) From secLog Where Op_doc=1 And OP_Remarks=?",
                          {"New Doc :a.txt"})
                  .toInt(),
              1);
}
