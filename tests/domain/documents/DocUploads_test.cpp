// Uploads coded once into the folder's storage (size, CRC-32 and SHA-256 from the same read),
// the test for a stored copy, single and batch commits, check-in, and copy-out checked against
// the stored checksum before a check-out counts; on both engines.
#include "DocStoreFixture.h"

#include <gtest/gtest.h>

using namespace storetest;
namespace fs = std::filesystem;

namespace {

class DocUploads : public StoreTest {
protected:
    // A file the user uploaded, coded into the folder.
    TPreparedFile prepare(int folder, const std::string& content)
    {
        const auto p = tmp.path() / ("upload" + std::to_string(++uploads));
        writeAll(p, content);
        TPreparedFile f;
        EXPECT_TRUE(s->docs().PrepareFile(folder, p.string(), f)) << s->lastError;
        last = p.string();
        return f;
    }
    int store(int folder, const std::string& name, const std::string& content)
    {
        TPreparedFile f = prepare(folder, content);
        int id = s->docs().CommitNewDoc(f, name, "files/Temp/", 0, 1);
        EXPECT_GT(id, 0) << s->lastError;
        return id;
    }
    std::string copyOut(int docId, bool checkOut)
    {
        const auto out = tmp.path() / "out.bin";
        if (!s->docs().CopyOutVersion(docId, 1, out.string(), checkOut, "cache"))
            return "<refused: " + s->lastError + ">";
        return readAll(out);
    }
    std::string last;
};

TEST_P(DocUploads, StoredOnceAndCopiedOutUnchanged)
{
    const int folder = newFolder(1, "Letters");
    std::string content(200000, 'x');
    for (std::size_t i = 0; i < content.size(); i += 7)
        content[i] = static_cast<char>('a' + i % 26);
    TPreparedFile f = prepare(folder, content);
    EXPECT_EQ(f.size, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(f.crc, CalcFileCrc32(last));
    EXPECT_EQ(f.sha256.size(), 64u);
    EXPECT_TRUE(fs::exists(f.tmpPath()));
    const std::string tmpFile = f.tmpPath();
    const int id = s->docs().CommitNewDoc(f, "letter.txt", "files/Temp/", 0, 1);
    ASSERT_GT(id, 0) << s->lastError;
    EXPECT_FALSE(f.pending());
    EXPECT_FALSE(fs::exists(tmpFile));
    EXPECT_EQ(one("Select Doc_size From Doc_Ver Where Doc_id=?", {id}).toInt(), 200000);
    EXPECT_EQ(one("Select Doc_SHA256 From Doc_Ver Where Doc_id=?", {id}).toString().size(), 64u);

    // Copy-out for preview leaves the status; a check-out sets it, both give the bytes back.
    EXPECT_EQ(copyOut(id, false), content);
    EXPECT_EQ(one("Select Status_id From Doc_Store Where Doc_id=?", {id}).toInt(), 0);
    EXPECT_EQ(copyOut(id, true), content);
    EXPECT_EQ(one("Select Status_id From Doc_Store Where Doc_id=?", {id}).toInt(), 1);
}

TEST_P(DocUploads, StoredCopyNeedsTheSameContentNotOnlyTheChecksum)
{
    const int folder = newFolder(1, "Letters");
    const int id = store(folder, "a.txt", "first content");

    TPreparedFile again = prepare(folder, "first content");
    int found = 0;
    std::string path;
    EXPECT_TRUE(s->docs().FindStoredCopy(again, last, found, path));
    EXPECT_EQ(found, id);
    EXPECT_EQ(path, "Archive\\Letters");
    s->docs().DiscardFile(again);

    // A version with the same CRC-32 but another digest (a collision) is not a copy.
    TPreparedFile other = prepare(folder, "other content");
    conn().execute("Update Doc_Ver Set Doc_CRC=? Where Doc_id=?", {other.crc, id});
    EXPECT_FALSE(s->docs().FindStoredCopy(other, last, found, path));
    // Nor one of another size with the same digest text.
    conn().execute("Update Doc_Ver Set Doc_SHA256=?, Doc_size=? Where Doc_id=?",
                   {other.sha256, other.size + 1, id});
    EXPECT_FALSE(s->docs().FindStoredCopy(other, last, found, path));
    s->docs().DiscardFile(other);
    EXPECT_FALSE(fs::exists(other.tmpPath()));

    // A version stored before digests were kept is compared by its content.
    const int legacy = insert(folder, "old.txt", "legacy bytes");
    TPreparedFile same = prepare(folder, "legacy bytes");
    EXPECT_TRUE(s->docs().FindStoredCopy(same, last, found, path));
    EXPECT_EQ(found, legacy);
    s->docs().DiscardFile(same);
}

TEST_P(DocUploads, BatchKeepsEachResult)
{
    const int folder = newFolder(1, "Many");
    std::vector<TPreparedFile> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(prepare(folder, "document " + std::to_string(i)));
    std::vector<TNewDocRequest> reqs(4);
    const char* names[] = {"one.txt", "two/../x.txt", "three.txt", "four.txt"};
    for (int i = 0; i < 4; ++i) {
        reqs[i].file = &files[i];
        reqs[i].docName = names[i];
    }
    s->docs().CommitNewDocs(reqs, 1);
    EXPECT_GT(reqs[0].docId, 0) << reqs[0].error;
    EXPECT_EQ(reqs[1].docId, 0);
    EXPECT_FALSE(reqs[1].error.empty());
    EXPECT_GT(reqs[2].docId, 0);
    EXPECT_GT(reqs[3].docId, 0);
    EXPECT_EQ(count("Doc_Store", "Folder_id=?", {folder}), 3);
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {folder}).toInt(), 3);
    // Every file took its stored name or was removed: nothing temporary is left.
    for (const auto& f : filesBelow(dirOf(folder)))
        EXPECT_EQ(f.find('.'), std::string::npos) << f;
    EXPECT_EQ(copyOut(reqs[3].docId, false), "document 3");
    // Each stored document has its own user-log row.
    int logged = 0;
    for (const auto& r : s->log)
        logged += r.remark.rfind("New Doc :", 0) == 0;
    EXPECT_EQ(logged, 3);

    // Without the add right every request is refused on its own.
    s->rights.granted.secDoc.CanAdd = false;
    TPreparedFile more = prepare(folder, "late");
    std::vector<TNewDocRequest> refused(1);
    refused[0].file = &more;
    refused[0].docName = "late.txt";
    s->docs().CommitNewDocs(refused, 1);
    EXPECT_EQ(refused[0].docId, 0);
    EXPECT_FALSE(refused[0].error.empty());
    EXPECT_FALSE(fs::exists(dirOf(folder) + more.name + ".tmp"));
}

TEST_P(DocUploads, CheckInStoresAChangedFileOnly)
{
    const int folder = newFolder(1, "Versions");
    const int id = store(folder, "plan.txt", "version zero");
    ASSERT_EQ(copyOut(id, true), "version zero");

    TPreparedFile same = prepare(folder, "version zero");
    const std::string sameTmp = same.tmpPath();
    EXPECT_FALSE(s->docs().CommitCheckIn(same, id, 0, 1, "no change"));
    EXPECT_NE(s->lastError.find("no change"), std::string::npos);
    EXPECT_FALSE(fs::exists(sameTmp));
    EXPECT_EQ(one("Select Status_id From Doc_Store Where Doc_id=?", {id}).toInt(), 1);

    TPreparedFile changed = prepare(folder, "version one");
    ASSERT_TRUE(s->docs().CommitCheckIn(changed, id, 0, 1, "reviewed")) << s->lastError;
    EXPECT_EQ(one("Select Doc_ver From Doc_Store Where Doc_id=?", {id}).toInt(), 1);
    EXPECT_EQ(one("Select Status_id From Doc_Store Where Doc_id=?", {id}).toInt(), 0);
    EXPECT_EQ(one("Select Remarks From Doc_Ver Where Doc_id=? And Doc_ver=1", {id}).toString(),
              "reviewed");
    EXPECT_EQ(copyOut(id, false), "version one");
}

TEST_P(DocUploads, DamagedStoredFileIsNeverCheckedOut)
{
    const int folder = newFolder(1, "Damaged");
    std::string content;
    for (int i = 0; content.size() < 100000; ++i)
        content += std::to_string(i * 7919 % 10007) + " ";
    const int id = store(folder, "scan.txt", content);
    const std::string stored = dirOf(folder) + docMap(id, 0);

    // A flipped byte inside the compressed data, and a stored file whose checksum row lies.
    std::string bytes = readAll(stored);
    bytes[bytes.size() / 2] ^= 0x55;
    writeAll(stored, bytes);
    const auto out = tmp.path() / "out.bin";
    EXPECT_FALSE(s->docs().CopyOutVersion(id, 1, out.string(), true, "cache"));
    EXPECT_NE(s->lastError.find("damaged"), std::string::npos) << s->lastError;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(one("Select Status_id From Doc_Store Where Doc_id=?", {id}).toInt(), 0);

    const int good = store(folder, "good.txt", "fine");
    conn().execute("Update Doc_Ver Set Doc_CRC=Doc_CRC+1 Where Doc_id=?", {good});
    EXPECT_FALSE(s->docs().CopyOutVersion(good, 1, out.string(), true, "cache"));
    EXPECT_EQ(one("Select Status_id From Doc_Store Where Doc_id=?", {good}).toInt(), 0);

    // Without the right nothing is unpacked.
    s->rights.granted.secDoc.CanCheck = false;
    EXPECT_FALSE(s->docs().CopyOutVersion(id, 1, out.string(), false));
    EXPECT_FALSE(fs::exists(out));
}

TEST_P(DocUploads, LockedFolderOrDocumentIsRefused)
{
    const int folder = newFolder(1, "Locked");
    const int id = store(folder, "kept.txt", "kept");
    conn().execute("Update Folders Set Locked=1, User_id=2 Where Folder_id=?", {folder});
    TPreparedFile f = prepare(folder, "new file");
    const std::string tmpFile = f.tmpPath();
    EXPECT_EQ(s->docs().CommitNewDoc(f, "new.txt", "", 0, 1), 0);
    EXPECT_EQ(s->lastError, "This folder is locked by another user.");
    EXPECT_FALSE(fs::exists(tmpFile));
    EXPECT_EQ(copyOut(id, true), "<refused: This folder is locked by another user.>");

    conn().execute("Update Folders Set Locked=0 Where Folder_id=?", {folder});
    conn().execute("Update Doc_Store Set Locked=1, User_id=2 Where Doc_id=?", {id});
    EXPECT_EQ(copyOut(id, true), "<refused: This document is locked by another user.>");
    EXPECT_EQ(copyOut(id, false), "kept"); // a preview changes nothing
    EXPECT_EQ(one("Select Status_id From Doc_Store Where Doc_id=?", {id}).toInt(), 0);
}

QM_DB_TEST_SUITE(DocUploads);

// Names the browser sends are data: only the last component counts, and hostile ones are
// refused before anything is written.
TEST(UploadNames, LastComponentAndRefusals)
{
    struct Case {
        std::string sent;
        bool ok;
        std::string name, ext;
    };
    const std::vector<Case> cases = {
        {"report.pdf", true, "report.pdf", "pdf"},
        {"C:\\Users\\me\\Desktop\\scan 1.JPG", true, "scan 1.JPG", "JPG"},
        {"../../etc/passwd.txt", true, "passwd.txt", "txt"},
        {"a/b\\c.tar.gz", true, "c.tar.gz", "gz"},
        {"تقرير.docx", true, "تقرير.docx", "docx"},
        {"bad\nname.txt", false, "", ""},
        {"tab\tname.txt", false, "", ""},
        {"bell\x07.txt", false, "", ""},
        {"c1\xC2\x85.txt", false, "", ""},
        {"noextension", false, "", ""},
        {"trailing.", false, "", ""},
        {"x.ab-c", false, "", ""},
        {"x.abcdefghijklmnopq", false, "", ""},
        {"x.abcdefghijklmnop", true, "x.abcdefghijklmnop", "abcdefghijklmnop"},
        {".pdf", false, "", ""},
        {"folder/", false, "", ""},
        {std::string(252, 'n') + ".pdf", true, std::string(252, 'n') + ".pdf", "pdf"},
        {std::string(253, 'n') + ".pdf", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string name, ext, error;
        EXPECT_EQ(CheckUploadName(c.sent, false, name, ext, error), c.ok) << c.sent;
        EXPECT_EQ(name, c.name) << c.sent;
        EXPECT_EQ(ext, c.ext) << c.sent;
        EXPECT_EQ(error.empty(), c.ok) << c.sent;
    }
}

} // namespace
