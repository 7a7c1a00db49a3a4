// A child process inserts, checks in, moves and deletes documents and is killed with SIGKILL
// at random moments. Afterwards only temporary names may be out of step with the rows; the
// recovery pass then leaves every version's file in the folder its latest row names (the
// current version's in the folder Doc_Store names), every stored file with its row, and every
// file unpacking to the checksum its row holds.
#include "domain/documents/DocStoreFixture.h"

#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace storetest;
namespace fs = std::filesystem;

class StoreCrash : public StoreTest {};
QM_DB_TEST_SUITE(StoreCrash);

namespace {

[[noreturn]] void ingest(const platform::db::ConnectionParams& params, const std::string& root,
                         const std::vector<int>& folders, const std::vector<Upload>& uploads,
                         unsigned seed, int readyFd)
{
    try {
        StoreSession s(params, root);
        // Tell the parent the connection is up: the kill's random moment counts from here, so a
        // slow connect on a loaded machine cannot leave every round without a document.
        const char ready = 1;
        (void)!::write(readyFd, &ready, 1);
        ::close(readyFd);
        std::mt19937 rng(seed);
        std::vector<int> docs;
        for (unsigned n = 0;; ++n) {
            const Upload& u = uploads[rng() % uploads.size()];
            if (n % 5 == 4 && !docs.empty()) {
                const Upload& v = uploads[rng() % uploads.size()];
                s.docs().DocCheckIn(0, docs[rng() % docs.size()], 0, v.crc, v.size, 1, v.compressed,
                                    "");
            } else if (n % 3 == 2 && !docs.empty()) {
                s.docs().MoveDoc(docs[rng() % docs.size()], 0, folders[rng() % folders.size()], 1);
            } else if (n % 7 == 6 && !docs.empty()) {
                std::size_t i = rng() % docs.size();
                if (s.docs().DeleteDoc(docs[i], 0, 1))
                    docs.erase(docs.begin() + static_cast<long>(i));
            } else {
                int id = s.docs().InsertNewDoc("d.bin", "", 0, folders[rng() % folders.size()],
                                               u.size, u.crc, 1, u.compressed);
                if (id > 0)
                    docs.push_back(id);
            }
        }
    } catch (...) {
    }
    ::_exit(3);
}

bool isTempName(const std::string& file)
{
    return file.ends_with(".tmp") || file.ends_with(".del") || file.ends_with(".mov") ||
           file.find(".~") != std::string::npos;
}

} // namespace

TEST_P(StoreCrash, KilledIngestLeavesRowsAndFilesInStep)
{
    std::vector<int> folders{1, newFolder(1, "A"), newFolder(1, "B")};
    std::vector<Upload> uploads;
    std::mt19937 rng(GetParam() == platform::db::Engine::SQLite ? 11 : 12);
    for (int i = 0; i < 12; ++i) {
        std::string content(1000 + rng() % 60000, '\0');
        for (auto& c : content)
            c = static_cast<char>(rng() % 7 == 0 ? rng() : 'a' + i);
        uploads.push_back(makeUpload(tmp.path(), "u" + std::to_string(i), content));
    }

    // Ten kills; on a machine so loaded that no child reached a move, more, until one has.
    for (int round = 0; round < 10 || (round < 40 && count("Doc_Ver", "Remarks='Doc Move'") == 0);
         ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            ingest(database().params(), root, folders, uploads, 100u + round, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        (void)!::read(ready[0], &byte, 1); // returns at once if the child died before connecting
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + rng() % 250));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
    }

    // Where each stored file belongs: the folder of the latest version row naming it (a move
    // copies the current version's row into the new folder).
    auto rows = conn().query("Select Doc_Ver.Doc_id, Doc_Ver.Doc_ver, Doc_map, Doc_CRC, Map "
                             "From Doc_Ver Inner Join Folders On "
                             "Folders.Folder_id=Doc_Ver.Folder_ID Order By Doc_Ver.Doc_id, "
                             "Doc_Ver.Doc_ver");
    ASSERT_GT(rows.rowCount(), 0u);
    std::map<std::string, std::pair<std::string, int>> home; // map -> (relative path, crc)
    for (std::size_t i = 0; i < rows.rowCount(); ++i) {
        std::string map = rows.value(i, 4).isNullOrEmpty() ? "" : rows.value(i, 4).toString();
        home[rows.value(i, 2).toString()] = {
            (map.empty() ? "" : map + "/") + rows.value(i, 2).toString(), rows.value(i, 3).toInt()};
    }
    std::set<std::string> moving; // stored names under ".mov" anywhere
    for (const auto& f : filesBelow(root))
        if (f.ends_with(".mov"))
            moving.insert(fs::path(f).filename().string().substr(0, 32));
    auto check = [&](bool recovered) {
        std::set<std::string> expected;
        for (const auto& [map, where] : home) {
            const std::string& rel = where.first;
            expected.insert(rel);
            if (!recovered && !fs::exists(root + rel)) {
                // Committed but not yet renamed, set aside by a delete that did not commit, or
                // on its way to another folder: the complete file waits under a temporary name.
                EXPECT_TRUE(fs::exists(root + rel + ".tmp") || fs::exists(root + rel + ".del") ||
                            moving.count(map))
                    << rel;
            }
        }
        for (const auto& f : filesBelow(root)) {
            if (isTempName(f)) {
                EXPECT_FALSE(recovered) << "left after recovery: " << f;
                continue;
            }
            EXPECT_TRUE(expected.count(f)) << "file without row: " << f;
        }
        return expected;
    };
    check(false);
    RecoverStoreFiles(*s->conn, root, 0);
    check(true);
    for (const auto& [map, where] : home) {
        ASSERT_TRUE(fs::exists(root + where.first)) << "row without file: " << where.first;
        ASSERT_TRUE(DecompressDocFile(root + where.first, (tmp / "check").string())) << map;
        EXPECT_EQ(CalcFileCrc32((tmp / "check").string()), where.second) << map;
    }
    // Each document's current version is in the folder Doc_Store names.
    auto current = conn().query("Select Doc_Store.Doc_id, Doc_Store.Folder_id, Doc_Ver.Folder_ID, "
                                "Doc_map, Map From Doc_Store Inner Join Doc_Ver On "
                                "Doc_Ver.Doc_id=Doc_Store.Doc_id And "
                                "Doc_Ver.Doc_ver=Doc_Store.Doc_ver Inner Join Folders On "
                                "Folders.Folder_id=Doc_Store.Folder_id");
    EXPECT_EQ(current.rowCount(), static_cast<std::size_t>(count("Doc_Store")));
    int moved = 0;
    for (std::size_t i = 0; i < current.rowCount(); ++i) {
        EXPECT_EQ(current.value(i, 1).toInt(), current.value(i, 2).toInt());
        std::string map = current.value(i, 4).isNullOrEmpty() ? "" : current.value(i, 4).toString();
        EXPECT_TRUE(
            fs::exists(root + (map.empty() ? "" : map + "/") + current.value(i, 3).toString()))
            << "document " << current.value(i, 0).toInt();
    }
    moved = count("Doc_Ver", "Remarks='Doc Move'");
    EXPECT_GT(moved, 0);
    // Document counts agree with the rows.
    for (int f : folders)
        EXPECT_EQ(one("Select Doc_count From Folders Where Folder_id=?", {f}).toInt(),
                  count("Doc_Store", "Folder_id=?", {f}))
            << f;
}
