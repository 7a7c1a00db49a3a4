// Document storage services on both engines: insertion, the checksum lookup, check-out,
// check-in, move, lock and delete, with the files they leave in the storage.
#include "domain/documents/DocStoreFixture.h"

#include <atomic>
#include <thread>

using namespace storetest;
namespace fs = std::filesystem;

class DocStore : public StoreTest {};
QM_DB_TEST_SUITE(DocStore);

TEST_P(DocStore, InsertStoresFileAndRows)
{
    int folder = newFolder(1, "Letters");
    conn().execute("Update Folders Set Class_ID=7 Where Folder_id=?", {folder});
    conn().execute("Insert Into File_Type (Type_id, Description, File_ext) Values (5,'PDF','pdf')");
    const std::string content(50000, 'x');
    Upload u = makeUpload(tmp.path(), "a", content + "tail");
    int id =
        s->docs().InsertNewDoc("report.pdf", "C:/in", 0, folder, u.size, u.crc, 3, u.compressed);
    ASSERT_EQ(id, 1) << s->lastError;

    auto r = conn().query("Select Doc_type, Doc_name, Folder_id, Doc_path, Owner_USer_ID, User_id, "
                          "Class_ID, Parent_Class_ID, Doc_ver, Status_id, Locked "
                          "From Doc_Store Where Doc_id=1");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, 0).toInt(), 5);
    EXPECT_EQ(r.value(0, 1).toString(), "report.pdf");
    EXPECT_EQ(r.value(0, 2).toInt(), folder);
    EXPECT_EQ(r.value(0, 3).toString(), "C:/in");
    EXPECT_EQ(r.value(0, 4).toInt(), 3);
    EXPECT_EQ(r.value(0, 5).toInt(), 3);
    EXPECT_EQ(r.value(0, 6).toInt(), 7);
    EXPECT_EQ(r.value(0, 7).toInt(), 7);
    EXPECT_EQ(r.value(0, 8).toInt(), 0);

    auto v = conn().query("Select Folder_Id, Doc_ver, Doc_map, Doc_size, Doc_CRC, User_id, Date_in "
                          "From Doc_Ver Where Doc_id=1");
    ASSERT_EQ(v.rowCount(), 1u);
    EXPECT_EQ(v.value(0, 0).toInt(), folder);
    EXPECT_EQ(v.value(0, 1).toInt(), 0);
    const std::string map = v.value(0, 2).toString();
    EXPECT_TRUE(IsStoredFileName(map)) << map;
    EXPECT_EQ(v.value(0, 3).toInt64(), u.size);
    EXPECT_EQ(v.value(0, 4).toInt(), u.crc);
    EXPECT_EQ(v.value(0, 5).toInt(), 3);
    EXPECT_GT(v.value(0, 6).toInt(), 20000000);
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {folder}).toInt(), 1);

    // Exactly the stored file in the folder's directory, no temporary left; content intact.
    EXPECT_EQ(filesBelow(root), (std::set<std::string>{folderMap(folder) + "/" + map}));
    EXPECT_EQ(unpack(dirOf(folder) + map, tmp / "out"), content + "tail");
    ASSERT_EQ(s->log.size(), 2u); // the folder, then the document
    EXPECT_EQ(s->log[1].doc, 1);
    EXPECT_EQ(s->log[1].remark, "New Doc :report.pdf");
}

TEST_P(DocStore, InsertCases)
{
    // Root folder (empty storage name): the file lies in the storage root itself.
    int a = insert(1, "noext", "one");
    EXPECT_TRUE(fs::exists(root + docMap(a, 0)));
    EXPECT_EQ(one("Select Doc_type From Doc_Store Where Doc_id=?", {a}).toInt(), 0);
    EXPECT_EQ(one("Select Class_ID From Doc_Store Where Doc_id=?", {a}).toInt(), 0);

    // Correspondence id in the remark.
    Upload u = makeUpload(tmp.path(), "t", "two");
    EXPECT_GT(s->docs().InsertNewDoc("t.txt", "", 12, 1, u.size, u.crc, 1, u.compressed), 0);
    EXPECT_EQ(s->log.back().remark, "New Doc :t.txt Treatment_ID:12");

    // Name length: 256 characters (Arabic letters count as one each) pass, 257 do not.
    std::string n256;
    for (int i = 0; i < 256; ++i)
        n256 += "م";
    EXPECT_GT(s->docs().InsertNewDoc(n256, "", 0, 1, u.size, u.crc, 1, u.compressed), 0);
    s->lastError = "earlier";
    EXPECT_EQ(s->docs().InsertNewDoc(n256 + "x", "", 0, 1, u.size, u.crc, 1, u.compressed), 0);
    EXPECT_EQ(s->lastError, " Length of file name Exceed 256 charachter.");
    EXPECT_EQ(count("Doc_Store"), 3);
}

TEST_P(DocStore, InsertRefusalsAndFailuresLeaveNothing)
{
    int folder = newFolder(1, "F");
    const std::string map = folderMap(folder);
    auto before = filesBelow(root);
    Upload u = makeUpload(tmp.path(), "u", "content");

    s->rights.granted.secDoc.CanAdd = false;
    EXPECT_EQ(s->docs().InsertNewDoc("a.txt", "", 0, folder, u.size, u.crc, 1, u.compressed), 0);
    EXPECT_EQ(s->lastError, "You have no premission to do this task");
    s->rights.granted.secDoc.CanAdd = true;

    // A folder that does not exist is not a storage target.
    EXPECT_EQ(s->docs().InsertNewDoc("a.txt", "", 0, 99, u.size, u.crc, 1, u.compressed), 0);
    EXPECT_NE(s->lastError.find("does not exist"), std::string::npos);

    // The file step fails: no rows.
    EXPECT_EQ(s->docs().InsertNewDoc("a.txt", "", 0, folder, u.size, u.crc, 1,
                                     (tmp / "missing").string()),
              0);

    // A storage name in the database that would leave the storage root.
    conn().execute("Update Folders Set Map='../../x' Where Folder_id=?", {folder});
    EXPECT_EQ(s->docs().InsertNewDoc("a.txt", "", 0, folder, u.size, u.crc, 1, u.compressed), 0);
    EXPECT_NE(s->lastError.find("not valid"), std::string::npos);
    conn().execute("Update Folders Set Map=? Where Folder_id=?", {map, folder});

    // The rows fail: the file goes too.
    conn().execute("Drop Table Doc_Ver");
    EXPECT_EQ(s->docs().InsertNewDoc("a.txt", "", 0, folder, u.size, u.crc, 1, u.compressed), 0);
    EXPECT_FALSE(s->lastError.empty());
    EXPECT_EQ(count("Doc_Store"), 0);
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {folder}).toInt(), 0);
    EXPECT_EQ(filesBelow(root), before);
}

TEST_P(DocStore, FindDocByCrcConfirmsContent)
{
    int folder = newFolder(1, "Inbox");
    int sub = newFolder(folder, "2026");
    int id = insert(sub, "a.txt", "the content");
    Upload same = makeUpload(tmp.path(), "same", "the content");
    std::string name = "a", path;
    int found = 0;
    EXPECT_TRUE(s->docs().FindDocByCRC(same.crc, name, found, path, 1, same.original));
    EXPECT_EQ(found, id);
    EXPECT_EQ(path, "Archive\\Inbox\\2026");

    // Another file whose checksum is made to collide: not a duplicate.
    Upload other = makeUpload(tmp.path(), "other", "different content");
    conn().execute("Update Doc_Ver Set Doc_CRC=? Where Doc_id=?", {other.crc, id});
    name = "other";
    EXPECT_FALSE(s->docs().FindDocByCRC(other.crc, name, found, path, 1, other.original));
    EXPECT_EQ(found, 0);
    EXPECT_EQ(path, "");
    // Without the file only the checksum is asked.
    EXPECT_TRUE(s->docs().FindDocByCRC(other.crc, name, found, path, 1));
    EXPECT_FALSE(s->docs().FindDocByCRC(12345, name, found, path, 1));
}

TEST_P(DocStore, CheckOutCheckInUndo)
{
    int folder = newFolder(1, "F");
    int id = insert(folder, "a.txt", "version zero");
    std::string path;
    // The folder the caller names is not trusted: rights and paths follow Doc_Store.
    s->docs().DocCheckOut(0, id, 4, "D:/work", path);
    EXPECT_EQ(path, dirOf(folder) + docMap(id, 0));
    EXPECT_EQ(std::get<1>(s->rights.asked.back()), folder);
    auto r =
        conn().query("Select Status_id, User_id, Doc_path From Doc_Store Where Doc_id=?", {id});
    EXPECT_EQ(r.value(0, 0).toInt(), 1);
    EXPECT_EQ(r.value(0, 1).toInt(), 4);
    EXPECT_EQ(r.value(0, 2).toString(), "D:/work");
    EXPECT_EQ(s->log.back().remark, "Copy out  Doc ID:" + std::to_string(id));

    // Unchanged content is refused, even when it is not the current version.
    Upload same = makeUpload(tmp.path(), "same", "version zero");
    EXPECT_FALSE(s->docs().DocCheckIn(folder, id, 0, same.crc, same.size, 4, same.compressed, "r"));
    EXPECT_EQ(s->lastError, "The file has no change.If there is no change please UndoCheckout");

    Upload v1 = makeUpload(tmp.path(), "v1", "version one");
    ASSERT_TRUE(s->docs().DocCheckIn(folder, id, 0, v1.crc, v1.size, 4, v1.compressed, "edit"))
        << s->lastError;
    EXPECT_EQ(one("Select Doc_ver From Doc_Store Where Doc_id=?", {id}).toInt(), 1);
    EXPECT_EQ(one("Select Status_id From Doc_Store Where Doc_id=?", {id}).toInt(), 0);
    EXPECT_EQ(one("Select Remarks From Doc_Ver Where Doc_id=? And Doc_ver=1", {id}).toString(),
              "edit");
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {folder}).toInt(), 1);

    // A checksum collision with an earlier version but other content is a real change.
    Upload v2 = makeUpload(tmp.path(), "v2", "version two");
    conn().execute("Update Doc_Ver Set Doc_CRC=? Where Doc_id=? And Doc_ver=0", {v2.crc, id});
    ASSERT_TRUE(s->docs().DocCheckIn(folder, id, 0, v2.crc, v2.size, 4, v2.compressed, ""));
    s->docs().DocCopyOutForPreview(0, id, 4, "", path);
    EXPECT_EQ(unpack(path, tmp / "o"), "version two");
    EXPECT_EQ(s->log.back().remark, "Copy out for preview Doc ID:" + std::to_string(id));

    EXPECT_TRUE(s->docs().DocUndoCheckOut(folder, id, 4)); // not checked out: still fine
    EXPECT_EQ(s->log.back().doc, 16);

    s->rights.granted.secDoc.CanCheck = false;
    s->docs().DocCheckOut(folder, id, 4, "", path);
    EXPECT_EQ(path, "");
    EXPECT_EQ(s->lastError, "You have no premission to do this task");

    // Root folder: storage root + name, no doubled delimiter.
    s->rights.granted.secDoc.CanCheck = true;
    int rootDoc = insert(1, "r.txt", "in root");
    s->docs().DocCheckOut(1, rootDoc, 1, "", path);
    EXPECT_EQ(path, root + docMap(rootDoc, 0));
    EXPECT_EQ(path.find("//"), std::string::npos);

    // A missing stored file is reported, not handed out.
    fs::remove(path);
    s->docs().DocCheckOut(1, rootDoc, 1, "", path);
    EXPECT_EQ(path, "");
    EXPECT_NE(s->lastError.find("missing"), std::string::npos);
    s->docs().DocCheckOut(1, 999, 1, "", path);
    EXPECT_EQ(s->lastError, "The required document (999) not found in database!.");
}

TEST_P(DocStore, MoveCarriesCurrentVersion)
{
    int from = newFolder(1, "From"), to = newFolder(1, "To");
    int id = insert(from, "a.txt", "v0");
    for (const char* c : {"v1", "v2", "v3"}) {
        Upload u = makeUpload(tmp.path(), c, c);
        ASSERT_TRUE(s->docs().DocCheckIn(from, id, 0, u.crc, u.size, 1, u.compressed, ""));
    }
    const std::string m2 = docMap(id, 2), m3 = docMap(id, 3);
    conn().execute("Insert Into Keywords (Keyword, Doc_id, Folder_ID) Values ('k', ?, ?)",
                   {id, from});

    // The caller's old folder is wrong on purpose: the real one is used.
    ASSERT_TRUE(s->docs().MoveDoc(id, to, to, 6)) << s->lastError;
    EXPECT_EQ(std::get<1>(s->rights.asked.back()), from);
    auto v = conn().query("Select Folder_ID, Doc_map, Remarks, User_id From Doc_Ver "
                          "Where Doc_id=? And Doc_ver=4",
                          {id});
    ASSERT_EQ(v.rowCount(), 1u);
    EXPECT_EQ(v.value(0, 0).toInt(), to);
    EXPECT_EQ(v.value(0, 1).toString(), m3);
    EXPECT_EQ(v.value(0, 2).toString(), "Doc Move");
    EXPECT_EQ(v.value(0, 3).toInt(), 6);
    EXPECT_EQ(one("Select Doc_ver From Doc_Store Where Doc_id=?", {id}).toInt(), 4);
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {from}).toInt(), 0);
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {to}).toInt(), 1);
    EXPECT_EQ(one("Select Folder_ID From Keywords Where Doc_id=?", {id}).toInt(), to);
    EXPECT_TRUE(fs::exists(dirOf(to) + m3));
    EXPECT_FALSE(fs::exists(dirOf(from) + m3));
    EXPECT_TRUE(fs::exists(dirOf(from) + m2));
    EXPECT_EQ(s->log.back().remark, "Move Doc Doc ID :" + std::to_string(id));

    // A failing row update puts the file back where it was.
    int third = newFolder(1, "Third");
    conn().execute("Drop Table DocumentTransitionHistory");
    EXPECT_FALSE(s->docs().MoveDoc(id, to, third, 6));
    EXPECT_TRUE(fs::exists(dirOf(to) + m3));
    EXPECT_FALSE(fs::exists(dirOf(third) + m3));
    EXPECT_EQ(one("Select Folder_id From Doc_Store Where Doc_id=?", {id}).toInt(), to);
    EXPECT_EQ(one("Select Doc_ver From Doc_Store Where Doc_id=?", {id}).toInt(), 4);

    s->rights.granted.secDoc.CanMove = false;
    EXPECT_FALSE(s->docs().MoveDoc(id, to, from, 6));
    EXPECT_EQ(s->lastError, "You have no premission to do this task");
}

TEST_P(DocStore, LockAndUnlock)
{
    int id = insert(1, "a.txt", "x", 2);
    EXPECT_TRUE(s->docs().LockDoc(77, id, 5)); // folder ignored: the real one is asked
    EXPECT_EQ(std::get<1>(s->rights.asked.back()), 1);
    EXPECT_EQ(one("Select Locked From Doc_Store Where Doc_id=?", {id}).toInt(), 1);
    EXPECT_EQ(one("Select User_id From Doc_Store Where Doc_id=?", {id}).toInt(), 5);
    EXPECT_TRUE(s->docs().UnlockDoc(1, id, 9));
    EXPECT_EQ(one("Select Locked From Doc_Store Where Doc_id=?", {id}).toInt(), 0);
    EXPECT_EQ(one("Select User_id From Doc_Store Where Doc_id=?", {id}).toInt(), 2);
    EXPECT_EQ(s->log.back().remark, "Unlock Doc ID :" + std::to_string(id));
    EXPECT_EQ(s->log.back().doc, 128);
    EXPECT_FALSE(s->docs().LockDoc(1, 999, 5));
    s->rights.granted.secDoc.CanLock = false;
    EXPECT_FALSE(s->docs().LockDoc(1, id, 5));
}

TEST_P(DocStore, DeleteRemovesRowsAndEveryVersionFile)
{
    int from = newFolder(1, "From"), to = newFolder(1, "To");
    int id = insert(from, "a.txt", "v0");
    int keep = insert(from, "b.txt", "other");
    Upload u = makeUpload(tmp.path(), "v1", "v1");
    ASSERT_TRUE(s->docs().DocCheckIn(from, id, 0, u.crc, u.size, 1, u.compressed, ""));
    ASSERT_TRUE(s->docs().MoveDoc(id, from, to, 1)) << s->lastError;
    for (const char* t : {"Keywords (Keyword, Doc_id, Folder_ID) Values ('k', ?, 0)",
                          "Doc_RelationShips (Doc_id, Rel_Doc_ID) Values (?, 50)",
                          "QuarrimelInfo (Doc_id, Field_id) Values (?, 1)",
                          "SecFolderDoc (User_id, Folder_ID, Doc_ID) Values (3, 0, ?)"})
        conn().execute(std::string("Insert Into ") + t, {id});
    conn().execute("Insert Into Doc_RelationShips (Doc_id, Rel_Doc_ID) Values (?, ?)", {keep, id});
    const std::string m0 = docMap(id, 0), m1 = docMap(id, 1);

    // A name in the database that is not a stored name stops the delete before any change.
    conn().execute("Update Doc_Ver Set Doc_map='../escape' Where Doc_id=? And Doc_ver=0", {id});
    EXPECT_FALSE(s->docs().DeleteDoc(id, to, 1));
    EXPECT_EQ(count("Doc_Ver", "Doc_id=?", {id}), 3);
    conn().execute("Update Doc_Ver Set Doc_map=? Where Doc_id=? And Doc_ver=0", {m0, id});

    ASSERT_TRUE(s->docs().DeleteDoc(id, from, 1)) << s->lastError; // caller's folder is wrong
    for (const char* t : {"Doc_Ver", "Doc_Store", "Keywords", "QuarrimelInfo", "SecFolderDoc"})
        EXPECT_EQ(count(t, "Doc_id=?", {id}), 0) << t;
    EXPECT_EQ(count("Doc_RelationShips", "Doc_id=?", {id}), 0);
    EXPECT_EQ(count("Doc_RelationShips", "Rel_Doc_ID=?", {id}), 1);
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {to}).toInt(), 0);
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {from}).toInt(), 1);
    // Version 0 in the old folder and version 1 (moved) are gone; the other document stays.
    EXPECT_FALSE(fs::exists(dirOf(from) + m0));
    EXPECT_FALSE(fs::exists(dirOf(to) + m1));
    EXPECT_EQ(filesBelow(root), (std::set<std::string>{folderMap(from) + "/" + docMap(keep, 0)}));
    EXPECT_EQ(s->log.back().remark, "Delete doc ID :" + std::to_string(id));

    EXPECT_FALSE(s->docs().DeleteDoc(id, from, 1));
    EXPECT_EQ(s->lastError,
              "The required document (" + std::to_string(id) + ") not found in database!.");
}

TEST_P(DocStore, DeleteFailingRowsKeepsFiles)
{
    int id = insert(1, "a.txt", "v0");
    const std::string m0 = docMap(id, 0);
    conn().execute("Drop Table WorkflowInbox");
    EXPECT_FALSE(s->docs().DeleteDoc(id, 1, 1));
    EXPECT_TRUE(fs::exists(root + m0));
    EXPECT_EQ(count("Doc_Store", "Doc_id=?", {id}), 1);
    EXPECT_EQ(filesBelow(root), (std::set<std::string>{m0}));
}

TEST_P(DocStore, ObjectTableFiles)
{
    writeAll(tmp / "pic.png", "PNG bytes");
    std::string stored;
    s->docs().SaveFileToStorage(1, 1, "Cars", "Photo", (tmp / "pic.png").string(), nullptr,
                                "GeneralTable", stored);
    ASSERT_TRUE(IsStoredFileName(stored));
    EXPECT_EQ(readAll(root + stored), "PNG bytes");
    conn().execute("Create Table Cars (AutoNo integer, Photo_1 varchar(2048))");
    conn().execute("Insert Into Cars (AutoNo, Photo_1) Values (4, ?)", {stored});
    auto in = s->docs().TableFileCopyOutForPreview(4, 1, "Cars", "Photo", stored);
    ASSERT_TRUE(in);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*in), {}), "PNG bytes");
    EXPECT_FALSE(s->docs().TableFileCopyOutForPreview(5, 1, "Cars", "Photo", stored));
    EXPECT_EQ(s->lastError, "The required document (5) not found in database!.");
    EXPECT_FALSE(s->docs().TableFileCopyOutForPreview(4, 1, "Cars; drop table x", "P", stored));
    EXPECT_FALSE(s->docs().TableFileCopyOutForPreview(4, 1, "Cars", "P", "../../etc/passwd"));
}

TEST_P(DocStore, FiftySessionsInsertIntoOneFolder)
{
    int folder = newFolder(1, "Busy");
    constexpr int kThreads = 50, kEach = 4;
    std::vector<Upload> uploads;
    for (int t = 0; t < kThreads; ++t)
        uploads.push_back(
            makeUpload(tmp.path(), "c" + std::to_string(t), "doc " + std::to_string(t)));
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            try {
                StoreSession own(database().params(), root);
                for (int i = 0; i < kEach; ++i) {
                    const Upload& u = uploads[t];
                    int id = own.docs().InsertNewDoc("d.txt", "", 0, folder, u.size, u.crc, 1,
                                                     u.compressed);
                    if (id == 0)
                        errors[t] = own.lastError;
                    else
                        ids[t].push_back(id);
                }
            } catch (const std::exception& e) {
                errors[t] = e.what();
            }
        });
    for (auto& th : threads)
        th.join();
    std::set<int> all;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(errors[t], "") << "session " << t;
        all.insert(ids[t].begin(), ids[t].end());
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(count("Doc_Store", "Folder_id=?", {folder}), kThreads * kEach);
    EXPECT_EQ(count("Doc_Ver", "Folder_ID=?", {folder}), kThreads * kEach);
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {folder}).toInt(),
              kThreads * kEach);
    EXPECT_EQ(filesBelow(dirOf(folder)).size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_P(DocStore, RecoveryFinishesOrUndoesTemporaryFiles)
{
    int folder = newFolder(1, "F");
    int id = insert(folder, "a.txt", "kept");
    const std::string dir = dirOf(folder), m = docMap(id, 0);
    // A committed version whose rename did not happen, a delete set aside but not committed,
    // and two leftovers without rows.
    fs::rename(dir + m, dir + m + ".tmp");
    int id2 = insert(folder, "b.txt", "also kept");
    const std::string m2 = docMap(id2, 0);
    fs::rename(dir + m2, dir + m2 + ".del");
    writeAll(dir + NewStorageFileName() + ".tmp", "half");
    writeAll(dir + NewStorageFileName() + ".~123_4", "coder");
    writeAll(dir + "notes.txt", "not ours");
    EXPECT_EQ(RecoverStoreFiles(*s->conn, root, 0), 4);
    EXPECT_EQ(filesBelow(dir), (std::set<std::string>{m, m2, "notes.txt"}));
    EXPECT_EQ(unpack(dir + m, tmp / "o"), "kept");
}

// Makes every commit that inserted a Doc_Ver row fail at COMMIT (a deferred constraint), after
// all statements went through.
void failCommitsOfNewVersions(platform::db::Connection& admin, platform::db::Connection& session)
{
    admin.execute("Create Table Trap_Parent (Id integer Primary Key)");
    if (admin.engine() == platform::db::Engine::PostgreSQL) {
        admin.execute("Alter Table Doc_Ver Add Constraint Trap_Fk Foreign Key (Doc_size) "
                      "References Trap_Parent (Id) Deferrable Initially Deferred Not Valid");
    } else {
        admin.execute("Create Table Trap (X integer References Trap_Parent (Id) "
                      "Deferrable Initially Deferred)");
        admin.execute("Create Trigger Trap_Ins After Insert On Doc_Ver "
                      "Begin Insert Into Trap (X) Values (1); End");
        session.execute("PRAGMA foreign_keys=ON");
    }
}

TEST_P(DocStore, FailedCommitLeavesNeitherRowNorFile)
{
    int folder = newFolder(1, "F");
    int id = insert(folder, "a.txt", "first");
    const auto before = filesBelow(root);
    failCommitsOfNewVersions(conn(), *s->conn);
    Upload u = makeUpload(tmp.path(), "b", "second");

    EXPECT_EQ(s->docs().InsertNewDoc("b.txt", "", 0, folder, u.size, u.crc, 1, u.compressed), 0);
    EXPECT_NE(s->lastError, "");
    EXPECT_EQ(count("Doc_Store"), 1);
    EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {folder}).toInt(), 1);
    EXPECT_EQ(filesBelow(root), before);

    s->lastError.clear();
    EXPECT_FALSE(s->docs().DocCheckIn(folder, id, 0, u.crc, u.size, 1, u.compressed, ""));
    EXPECT_NE(s->lastError, "");
    EXPECT_EQ(count("Doc_Ver", "Doc_id=?", {id}), 1);
    EXPECT_EQ(one("Select Doc_ver From Doc_Store Where Doc_id=?", {id}).toInt(), 0);
    EXPECT_EQ(filesBelow(root), before);

    // The same when the failing rows were written in a group with other sessions' documents.
    std::vector<std::thread> threads;
    std::vector<int> ids(8, -1);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            StoreSession own(database().params(), root);
            if (GetParam() == platform::db::Engine::SQLite)
                own.conn->execute("PRAGMA foreign_keys=ON");
            ids[t] =
                own.docs().InsertNewDoc("c.txt", "", 0, folder, u.size, u.crc, 1, u.compressed);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(ids, std::vector<int>(8, 0));
    EXPECT_EQ(count("Doc_Store"), 1);
    EXPECT_EQ(filesBelow(root), before);
}

TEST_P(DocStore, RecoveryWithMarginFinishesOnlyCommittedWork)
{
    // While sessions may be writing, what their rows say is done is finished; what they may
    // still be doing (files younger than the margin) is left alone.
    int a = newFolder(1, "A"), b = newFolder(1, "B");
    const std::string da = dirOf(a), db = dirOf(b);
    int committedNew = insert(a, "n.txt", "new");
    int deleting = insert(a, "d.txt", "deleting");
    int moved = insert(a, "m.txt", "moved");
    int moving = insert(a, "v.txt", "moving");
    const std::string mNew = docMap(committedNew, 0), mDel = docMap(deleting, 0),
                      mMoved = docMap(moved, 0), mMoving = docMap(moving, 0);
    // A committed insert not yet renamed; a delete set aside, not committed; a committed move
    // not yet renamed; a move whose rows did not follow yet; an insert still writing.
    fs::rename(da + mNew, da + mNew + ".tmp");
    fs::rename(da + mDel, da + mDel + ".del");
    ASSERT_TRUE(s->docs().MoveDoc(moved, a, b, 1)) << s->lastError;
    fs::rename(db + mMoved, db + mMoved + ".mov");
    fs::rename(da + mMoving, db + mMoving + ".mov");
    const std::string writing = NewStorageFileName() + ".tmp";
    writeAll(da + writing, "half");
    // A delete whose rows are gone: its file goes whatever its age.
    const std::string gone = NewStorageFileName();
    writeAll(db + gone + ".del", "deleted");

    EXPECT_EQ(RecoverStoreFiles(*s->conn, root, kStoreRecoveryMarginSeconds), 3);
    EXPECT_EQ(filesBelow(da), (std::set<std::string>{mNew, mDel + ".del", writing}));
    EXPECT_EQ(filesBelow(db), (std::set<std::string>{mMoved, mMoving + ".mov"}));

    // At start (no margin) the rest is undone: the delete restored, the move sent back, the
    // half-written file removed.
    EXPECT_EQ(RecoverStoreFiles(*s->conn, root, 0), 3);
    EXPECT_EQ(filesBelow(da), (std::set<std::string>{mNew, mDel, mMoving}));
    EXPECT_EQ(filesBelow(db), (std::set<std::string>{mMoved}));
    EXPECT_EQ(unpack(da + mMoving, tmp / "o"), "moving");
}
