// Recovery of what a crash left under temporary names.
#include "domain/documents/DocStoreServices.h"

#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/TextUtils.h"
#include "library/DocCompression.h"
#include "library/TDGCompressor.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Keys.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Transaction.h"
#include "domain/documents/DocStoreFiles.h"
#include "domain/documents/FolderServices.h"
#include "session/SessionContext.h"

#if __has_include("security/TFolderDocSecurity.h")
#include "security/TFolderDocSecurity.h"
#define QM_HAVE_FOLDER_DOC_SECURITY 1
#endif

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>

namespace fs = std::filesystem;
using platform::db::Currency;
using platform::db::Transaction;
using platform::db::TransactionMode;
using platform::db::Variant;
using namespace docstore;

// --- Recovery ----------------------------------------------------------------------------------

int RecoverStoreFiles(Tx11AdoConnection& conn, const std::string& storageRootIn, int minAgeSeconds)
{
    std::string root = storageRootIn;
    if (root.empty())
        return 0;
    for (char& c : root)
        if (c == '\\')
            c = '/';
    if (root.back() != '/')
        root += '/';
    std::map<std::string, int> folderByDir; // storage directory -> folder id
    std::map<int, std::string> dirByFolder;
    auto folders = conn.query("Select Folder_id, Map From Folders");
    for (std::size_t i = 0; i < folders.rowCount(); ++i) {
        std::string map = folders.value(i, 1).isNullOrEmpty() ? "" : folders.value(i, 1).toString();
        if (map.empty() || IsFolderMapName(map)) {
            folderByDir[folderDir(root, map)] = folders.value(i, 0).toInt();
            dirByFolder[folders.value(i, 0).toInt()] = folderDir(root, map);
        }
    }
    const std::time_t now = std::time(nullptr);
    int changed = 0;
    // A rename keeps the modification time, so the age is that of the last change of the
    // inode (its ctime): how long ago the file got its temporary name.
    auto old = [&](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && now - st.st_ctim.tv_sec >= minAgeSeconds;
    };
    // The folder of the latest version row naming a stored file: where the file belongs.
    auto homeOf = [&](const std::string& name) -> std::optional<int> {
        auto r = conn.query("Select Folder_ID From Doc_Ver Where Doc_map=? "
                            "Order By Doc_id Desc, Doc_ver Desc",
                            {name});
        if (r.rowCount() == 0)
            return std::nullopt;
        return r.value(0, 0).toInt();
    };
    auto put = [&](const fs::path& from, const std::string& to) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            ++changed;
    };
    auto drop = [&](const fs::path& p) {
        if (::unlink(p.c_str()) == 0)
            ++changed;
    };
    // Committed outcomes are finished whatever their age (the writer tolerates it); undoing an
    // uncommitted one waits for the margin, since its writer may still be at work.
    auto visit = [&](const std::string& dir, std::optional<int> folderId) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (!e.is_regular_file())
                continue;
            const std::string file = e.path().filename().string();
            const std::string name = file.substr(0, 32);
            const bool stored = file.size() == 36 && IsStoredFileName(name);
            const bool tmp = stored && file.ends_with(".tmp");
            const bool del = stored && file.ends_with(".del");
            const bool mov = stored && file.ends_with(".mov");
            const bool coder = file.find(".~") != std::string::npos;
            if (!tmp && !del && !mov && !coder)
                continue;
            const bool named =
                (tmp || del) && folderId &&
                conn.scalar("Select Count(*) From Doc_Ver Where Folder_ID=? And Doc_map=?",
                            {*folderId, name})
                        .toInt() > 0;
            if (tmp) { // a new version: committed when its row is there
                if (named)
                    put(e.path(), dir + name);
                else if (old(e.path()))
                    drop(e.path());
            } else if (del) { // set aside by a delete: committed when the rows are gone
                if (!named)
                    drop(e.path());
                else if (old(e.path()))
                    put(e.path(), dir + name);
            } else if (mov) { // on its way into this folder: committed when its rows say so
                auto home = homeOf(name);
                if (home && folderId && *home == *folderId)
                    put(e.path(), dir + name);
                else if (!old(e.path()))
                    continue;
                else if (home && dirByFolder.count(*home))
                    put(e.path(), dirByFolder[*home] + name);
                else if (!home)
                    drop(e.path());
            } else if (old(e.path())) {
                drop(e.path());
            }
        }
    };
    auto it = folderByDir.find(root);
    visit(root, it == folderByDir.end() ? std::nullopt : std::optional<int>(it->second));
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec)) {
        if (!e.is_directory() || !IsFolderMapName(e.path().filename().string()))
            continue;
        const std::string dir = e.path().string() + "/";
        auto f = folderByDir.find(dir);
        visit(dir, f == folderByDir.end() ? std::nullopt : std::optional<int>(f->second));
    }
    return changed;
}

void RecoverStoreOnFirstUse(Tx11AdoConnection& conn,
                            const std::function<std::string()>& storageRoot,
                            const std::function<void(const std::string&)>& log)
{
    static std::mutex m;
    static std::set<std::string> done;
    const std::string key = docstore::databaseKey(conn);
    {
        std::lock_guard lock(m);
        if (!done.insert(key).second)
            return;
    }
    try {
        const std::string root = storageRoot ? storageRoot() : std::string();
        const int changed = RecoverStoreFiles(conn, root, kStoreRecoveryMarginSeconds);
        if (changed > 0 && log)
            log("RecoverStoreFiles: " + std::to_string(changed) +
                " file(s) finished or undone in " + root);
    } catch (const std::exception& e) {
        if (log)
            log(std::string("RecoverStoreFiles: ") + e.what());
    }
}
