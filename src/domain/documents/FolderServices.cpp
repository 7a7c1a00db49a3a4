#include "domain/documents/FolderServices.h"
#include "library/LibUtils.h"

#include "common/FileNames.h"
#include "common/TextUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Keys.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Transaction.h"
#include "domain/documents/DocStoreFiles.h"
#include "session/SessionContext.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::db::Transaction;
using platform::db::TransactionMode;
using platform::db::Variant;
using namespace docstore;

namespace {

// The member list's user ids; std::invalid_argument for a piece that is not a whole number,
// after the ids before it.
std::vector<int> memberIds(const std::string& members, std::string& badPiece)
{
    std::vector<int> ids;
    std::size_t pos = 0;
    while (pos <= members.size()) {
        auto bar = members.find('|', pos);
        std::string piece =
            Trim(members.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
        if (!piece.empty()) {
            std::size_t used = 0;
            int id = 0;
            try {
                id = std::stoi(piece, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != piece.size()) {
                badPiece = piece;
                return ids;
            }
            ids.push_back(id);
        }
        if (bar == std::string::npos)
            break;
        pos = bar + 1;
    }
    return ids;
}

std::string badMemberText(const std::string& piece)
{
    return "'" + piece + "' is not a valid integer value";
}

// The last number of a code ("0 . 1. 12" -> 12); -1 when it ends in no number.
long lastNumber(const std::string& code)
{
    auto dot = code.rfind('.');
    std::string last = Trim(dot == std::string::npos ? code : code.substr(dot + 1));
    if (last.empty() || last.find_first_not_of("0123456789") != std::string::npos ||
        last.size() > 9)
        return -1;
    return std::stol(last);
}

std::string childCode(const std::string& parentCode, long number)
{
    return number <= 1 ? parentCode + " . 1" : parentCode + ". " + std::to_string(number);
}

} // namespace

std::string TFolderStore::nextCode(int parentId)
{
    std::string parentCode = "0";
    if (parentId != 0) {
        Variant v =
            ctx_.Conn.scalar("Select Folder_Code From Folders Where Folder_id=?", {parentId});
        parentCode = v.isNullOrEmpty() ? "0" : v.toString();
    }
    auto r = ctx_.Conn.query("Select Folder_Code From Folders Where Parent_id=?", {parentId});
    long greatest = 0;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        if (!r.value(i, 0).isNullOrEmpty())
            greatest = std::max(greatest, lastNumber(r.value(i, 0).toString()));
    return childCode(parentCode, greatest + 1);
}

void TFolderStore::GetNextFolderCode(int parentId, Variant& code)
{
    try {
        code = Variant(nextCode(parentId));
    } catch (const std::exception& e) {
        if (ctx_.AppLog)
            ctx_.AppLog(e.what());
    }
}

int TFolderStore::NewFolder(int parentId, const std::string& caption, const std::string& members,
                            int userId)
{
    ctx_.LastErrorText.clear();
    try {
        const std::string root = storageRoot(ctx_);
        if (!allowFolder(ctx_, userId, parentId, &TzSecFolderPreviliges::CanAdd))
            return 0;
        if (parentId != 0)
            readFolder(ctx_, parentId); // the parent must exist
        const std::string map = NewFolderMapName();
        const std::string dir = root + map;
        if (::mkdir(dir.c_str(), 0755) != 0)
            throw StoreError(std::string("mkdir \"") + dir + "\": " + std::strerror(errno));
        int id = 0;
        try {
            Transaction tx(ctx_.Conn, TransactionMode::Immediate);
            id = platform::db::nextKey(ctx_.Conn, "Folders", "Folder_id").toInt();
            const std::string code = nextCode(parentId);
            ctx_.Conn.execute("Insert Into Folders (Folder_id, Parent_id, Caption, Doc_count, Map, "
                              "Locked, Owner_USer_ID, User_id, Folder_code) "
                              "Values (?,?,?,0,?,0,?,?,?)",
                              {id, parentId, caption, map, userId, userId, code});
            tx.commit();
        } catch (...) {
            ::rmdir(dir.c_str());
            throw;
        }
        syncDir(root);
        if (!ctx_.Rights.IntilizeUserFolderPerm(userId, id))
            ctx_.LastErrorText = ctx_.Rights.ErrorMsg();
        std::string bad;
        for (int member : memberIds(members, bad))
            ctx_.Rights.IntilizeUserFolderPerm(member, id);
        if (!bad.empty()) {
            ctx_.LastErrorText = badMemberText(bad);
            return 0;
        }
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 1, 0, "New Folder :" + caption);
        return id;
    } catch (...) {
        return ctx_.failed(0);
    }
}

bool TFolderStore::EditFolder(int folderId, const std::string& caption, const std::string& members,
                              int userId)
{
    ctx_.LastErrorText.clear();
    try {
        if (!allowFolder(ctx_, userId, folderId, &TzSecFolderPreviliges::CanAdd))
            return false;
        readFolder(ctx_, folderId);
        std::string bad;
        std::vector<int> ids = memberIds(members, bad);
        if (!bad.empty()) {
            // Checked before the members are rewritten, so a bad list changes nothing.
            ctx_.LastErrorText = badMemberText(bad);
            return false;
        }
        if (!Trim(members).empty()) {
            ctx_.Rights.DelUserDocPermAfetrDeleteDoc(userId, folderId, 0, 0);
            for (int member : ids)
                ctx_.Rights.IntilizeUserFolderPerm(member, folderId);
        }
        ctx_.Conn.execute("Update Folders Set Caption=? Where Folder_id=?", {caption, folderId});
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 1, 0, "Edit Folder Id :" + std::to_string(folderId));
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TFolderStore::DeleteFolder(int folderId, int userId)
{
    ctx_.LastErrorText.clear();
    try {
        const std::string root = storageRoot(ctx_);
        if (!allowFolder(ctx_, userId, folderId, &TzSecFolderPreviliges::CanDel))
            return false;
        FolderRow f = readFolder(ctx_, folderId);
        if (f.map.empty()) {
            ctx_.LastErrorText = ctx_.text("لا يمكن حذف مجلد ليس له مجلد تخزين خاص به",
                                           "A folder without a storage folder of its own cannot "
                                           "be deleted");
            return false;
        }
        const std::string dir = root + f.map;
        {
            Transaction tx(ctx_.Conn, TransactionMode::Immediate);
            // Documents and correspondence records, whoever may see them: nothing may be left
            // in a folder that no longer exists.
            if (ctx_.Conn.scalar("Select Count(*) From Doc_Store Where Folder_Id=?", {folderId})
                        .toInt() > 0 ||
                ctx_.Conn
                        .scalar("Select Count(*) From Doc_TreatmentStore Where Folder_id=?",
                                {folderId})
                        .toInt() > 0) {
                ctx_.LastErrorText = ctx_.text("لايمكن إلغاء هذا المجلد لإحتواءه على مستندات.",
                                               "Folder not empty. Can't delete.");
                return false;
            }
            if (ctx_.Conn.scalar("Select Count(*) From Folders Where Parent_id=?", {folderId})
                    .toInt() > 0) {
                ctx_.LastErrorText =
                    ctx_.text("لايمكن إلغاء هذا المجلد لوجود مجلدات فرعية تابعة له.",
                              "Folder has childrens. Can't delete.");
                return false;
            }
            ctx_.Conn.execute("Delete From Folders Where Folder_id=?", {folderId});
            // The directory goes before the commit: one that cannot be removed (files still
            // in it) keeps the folder; one removed already by hand is no obstacle.
            if (::rmdir(dir.c_str()) != 0 && errno != ENOENT)
                throw StoreError(std::string("rmdir \"") + dir + "\": " + std::strerror(errno));
            if (!ctx_.Rights.DelUserFolderPermAfetrDeleteFolder(userId, folderId))
                ctx_.LastErrorText = ctx_.Rights.ErrorMsg();
            try {
                tx.commit();
            } catch (...) {
                ::mkdir(dir.c_str(), 0755);
                throw;
            }
        }
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 2, 0, "Delete Folder Id :" + std::to_string(folderId));
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

namespace {

bool setFolderLock(TStoreContext& ctx, int folderId, int userId, bool lock)
{
    ctx.LastErrorText.clear();
    try {
        if (!allowFolder(ctx, userId, folderId, &TzSecFolderPreviliges::CanLock))
            return false;
        readFolder(ctx, folderId);
        if (lock)
            ctx.Conn.execute("Update Folders Set Locked=1, User_Id=? Where Folder_Id=?",
                             {userId, folderId});
        else
            ctx.Conn.execute("Update Folders Set Locked=0, User_Id=Owner_USer_ID "
                             "Where Folder_Id=?",
                             {folderId});
        if (ctx.SecLog)
            ctx.SecLog(userId, 0, 8, 0, "lOCK Folder Id :" + std::to_string(folderId));
        return true;
    } catch (...) {
        return ctx.failed(false);
    }
}

} // namespace

bool TFolderStore::LockFolder(int folderId, int userId)
{
    return setFolderLock(ctx_, folderId, userId, true);
}

bool TFolderStore::UnlockFolder(int folderId, int userId)
{
    return setFolderLock(ctx_, folderId, userId, false);
}

bool TFolderStore::MoveFolder(int folderId, int newParentId, int, int userId)
{
    ctx_.LastErrorText.clear();
    try {
        if (!allowFolder(ctx_, userId, folderId, &TzSecFolderPreviliges::CanMove))
            return false;
        Transaction tx(ctx_.Conn, TransactionMode::Immediate);
        FolderRow f = readFolder(ctx_, folderId);
        if (newParentId != 0)
            readFolder(ctx_, newParentId);
        // The new parent may not be the folder or lie below it: walk up from the new parent.
        std::set<int> seen;
        for (int id = newParentId; id != 0 && seen.insert(id).second;) {
            if (id == folderId) {
                ctx_.LastErrorText = ctx_.text(
                    "لا يمكن نقل المجلد إلى نفسه أو إلى أحد مجلداته الفرعية",
                    "A folder cannot be moved into itself or into one of its sub-folders");
                return false;
            }
            Variant p = ctx_.Conn.scalar("Select Parent_id From Folders Where Folder_id=?", {id});
            id = p.isNullOrEmpty() ? 0 : p.toInt();
        }
        ctx_.Conn.execute("Update Folders Set Parent_id=? Where Folder_id=?",
                          {newParentId, folderId});
        RebuildFolderCodes(newParentId);
        if (f.parentId != newParentId)
            RebuildFolderCodes(f.parentId);
        tx.commit();
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 4, 0, "Move Folder ID " + std::to_string(folderId));
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

void TFolderStore::RebuildFolderCodes(int parentId)
{
    // Reads the whole tree once and writes every code below parentId; a cycle ends the walk.
    auto r = ctx_.Conn.query("Select Folder_id, Parent_id, Folder_Code From Folders "
                             "Order By Parent_id, Folder_id");
    std::multimap<int, int> children;
    std::map<int, std::string> codes;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        int id = r.value(i, 0).toInt();
        children.emplace(r.value(i, 1).isNullOrEmpty() ? 0 : r.value(i, 1).toInt(), id);
        codes[id] = r.value(i, 2).isNullOrEmpty() ? "" : r.value(i, 2).toString();
    }
    std::set<int> done;
    std::function<void(int, const std::string&)> renumber = [&](int parent,
                                                                const std::string& code) {
        if (!done.insert(parent).second)
            return;
        long n = 0;
        auto [b, e] = children.equal_range(parent);
        for (auto it = b; it != e; ++it) {
            if (it->second == parent)
                continue;
            std::string c = childCode(code, ++n);
            ctx_.Conn.execute("Update Folders Set Folder_Code=? Where Folder_id=?",
                              {c, it->second});
            renumber(it->second, c);
        }
    };
    std::string parentCode = "0";
    if (parentId != 0 && codes.count(parentId) && !codes[parentId].empty())
        parentCode = codes[parentId];
    renumber(parentId, parentCode);
}

void TFolderStore::GetFolderPath(int folderId, const std::string& sep, std::string& path)
{
    try {
        auto r = ctx_.Conn.query("Select Folder_id, Parent_id, Caption From Folders");
        std::map<int, std::pair<int, std::string>> rows;
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            rows[r.value(i, 0).toInt()] = {
                r.value(i, 1).isNullOrEmpty() ? 0 : r.value(i, 1).toInt(),
                r.value(i, 2).isNullOrEmpty() ? "" : r.value(i, 2).toString()};
        std::set<int> seen;
        std::string built;
        for (int id = folderId; id != 0 && seen.insert(id).second;) {
            auto it = rows.find(id);
            if (it == rows.end())
                break; // a missing row ends the path where it is
            built = built.empty() ? it->second.second : it->second.second + sep + built;
            id = it->second.first;
        }
        path = path.empty() ? built : (built.empty() ? path : built + sep + path);
    } catch (const std::exception& e) {
        if (ctx_.AppLog)
            ctx_.AppLog(e.what());
    }
}

void TFolderStore::GetFolderTreeIDs(int folderId, std::string& list)
{
    list.clear();
    try {
        auto r = ctx_.Conn.query(
            "Select Folder_id, Parent_id From Folders Order By Parent_id, Folder_id");
        std::vector<std::pair<int, int>> pairs;
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            pairs.emplace_back(r.value(i, 0).toInt(),
                               r.value(i, 1).isNullOrEmpty() ? 0 : r.value(i, 1).toInt());
        std::vector<int> ids;
        std::set<int> in;
        std::function<void(int)> collect = [&](int id) {
            if (in.insert(id).second)
                ids.push_back(id);
            for (const auto& [f, p] : pairs)
                if (in.count(p) && !in.count(f)) {
                    in.insert(f);
                    ids.push_back(f);
                    collect(f);
                }
        };
        collect(folderId);
        for (int id : ids)
            list += (list.empty() ? "" : ",") + std::to_string(id);
    } catch (const std::exception& e) {
        if (ctx_.AppLog)
            ctx_.AppLog(e.what());
    }
}

void TFolderStore::GetFolderSize(int folderId, int, std::string& sizeText)
{
    try {
        Variant v = ctx_.Conn.scalar(
            "Select Sum(Doc_Ver.Doc_size) From Doc_Store Inner Join Doc_Ver On "
            "(Doc_Store.Doc_ID=Doc_Ver.Doc_ID And Doc_Store.Doc_ver=Doc_Ver.Doc_ver "
            "And Doc_Store.Folder_ID=Doc_Ver.Folder_ID) Where Doc_Store.Folder_ID=?",
            {folderId});
        sizeText = FileSizeText(v.isNullOrEmpty() ? 0.0 : v.toDouble());
    } catch (const std::exception& e) {
        if (ctx_.AppLog)
            ctx_.AppLog(e.what());
    }
}
