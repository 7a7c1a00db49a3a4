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
#include <functional>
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

// --- Shared steps ------------------------------------------------------------------------------

namespace {

struct DocRow {
    int folderId = 0;
    int docVer = 0;
};

std::optional<DocRow> readDoc(TStoreContext& ctx, int docId)
{
    auto r = ctx.Conn.query("Select Folder_id, Doc_ver From Doc_Store Where Doc_id=?", {docId});
    if (r.rowCount() == 0)
        return std::nullopt;
    DocRow d;
    d.folderId = r.value(0, 0).isNullOrEmpty() ? 0 : r.value(0, 0).toInt();
    d.docVer = r.value(0, 1).isNullOrEmpty() ? 0 : r.value(0, 1).toInt();
    return d;
}

struct VersionRow {
    int folderId = 0;
    int docVer = 0;
    std::string map;
};

std::optional<VersionRow> currentVersion(TStoreContext& ctx, int docId, int ver)
{
    auto r = ctx.Conn.query(
        "Select Folder_ID, Doc_ver, Doc_map From Doc_Ver Where Doc_id=? And Doc_ver=?",
        {docId, ver});
    if (r.rowCount() == 0)
        return std::nullopt;
    VersionRow v;
    v.folderId = r.value(0, 0).toInt();
    v.docVer = r.value(0, 1).toInt();
    v.map = r.value(0, 2).isNullOrEmpty() ? std::string() : r.value(0, 2).toString();
    return v;
}

void checkStoredName(TStoreContext& ctx, const std::string& name)
{
    if (!IsStoredFileName(name))
        throw StoreError(ctx.text("اسم الملف المخزن غير صالح: ", "Invalid stored file name: ") +
                         name);
}

std::string extensionOf(const std::string& name)
{
    auto dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos ||
        name.find('\\', dot) != std::string::npos)
        return {};
    return name.substr(dot + 1, 255);
}

int fileTypeOf(TStoreContext& ctx, const std::string& docName)
{
    std::string ext = extensionOf(docName);
    if (ext.empty())
        return 0;
    Variant v = ctx.Conn.scalar("Select Type_id From File_Type Where File_ext=?", {ext});
    return v.isNullOrEmpty() ? 0 : v.toInt();
}

std::string textOf(const Variant& v)
{
    return v.isNullOrEmpty() ? std::string() : v.toString();
}

// The document's row when it exists and the user holds flag on its real folder; otherwise
// null, with the refusal in LastErrorText.
std::optional<DocRow> readAllowedDoc(TStoreContext& ctx, int docId, int userId,
                                     TCurrencyId treatmentId, bool TzSecDocPreviliges::*flag)
{
    auto doc = readDoc(ctx, docId);
    if (!doc) {
        ctx.LastErrorText = notFoundText(docId);
        return std::nullopt;
    }
    if (!allowDoc(ctx, userId, doc->folderId, docId, treatmentId, flag))
        return std::nullopt;
    return doc;
}

// The file of a stored version (its folder's Folder_ID and its Doc_map); null when the name is
// not a stored name or the folder's row is gone.
std::optional<std::string> versionFile(TStoreContext& ctx, const std::string& root,
                                       const Variant& folderId, const Variant& map)
{
    const std::string name = textOf(map);
    if (!IsStoredFileName(name))
        return std::nullopt;
    FolderRow f;
    try {
        f = readFolder(ctx, folderId.toInt());
    } catch (const StoreError&) {
        return std::nullopt;
    }
    return folderDir(root, f.map) + name;
}

// Renames a file whose rows are committed from tmp to dest. A recovery pass running beside us
// may have put it in place already. When the rename fails, takeBack undoes the rows in a
// transaction of its own (should that fail too, the recovery pass finishes the rename).
// Throws StoreError.
void placeCommittedFile(TStoreContext& ctx, const std::string& tmp, const std::string& dest,
                        FileGuard& guard, const std::function<void(Tx11AdoConnection&)>& takeBack)
{
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) == 0 ||
        (errno == ENOENT && fs::exists(dest))) {
        guard.release();
        return;
    }
    const std::string why = std::string("rename \"") + tmp + "\": " + std::strerror(errno);
    try {
        Transaction tx(ctx.Conn, TransactionMode::Immediate);
        takeBack(ctx.Conn);
        tx.commit();
    } catch (const std::exception&) {
        guard.release();
    }
    throw StoreError(why);
}

// Renames a committed new document's file into place; when that fails its rows are taken back.
void placeNewDoc(TStoreContext& ctx, int folderId, const std::string& dir, const std::string& name,
                 int docId, FileGuard& guard)
{
    placeCommittedFile(ctx, dir + name + ".tmp", dir + name, guard, [&](Tx11AdoConnection& c) {
        c.execute("Delete From Doc_Ver Where Doc_id=?", {docId});
        c.execute("Delete From Doc_Store Where Doc_id=?", {docId});
        c.execute("Update Folders Set Doc_count = Doc_count - 1 Where Folder_id=?", {folderId});
    });
}

// Writes a checked-in version's rows and makes it the document's current version; returns its
// number. A commit lost with the connection keeps the file: the recovery pass decides it.
int insertCheckInVersion(TStoreContext& ctx, int docId, TCurrencyId treatmentId, int folderId,
                         const std::string& name, std::int64_t size, std::int32_t crc, int userId,
                         const std::string& remarks, const Variant& sha256, FileGuard& guard)
{
    Transaction tx(ctx.Conn, TransactionMode::Immediate);
    const int newVer =
        platform::db::nextKey(ctx.Conn, "Doc_Ver", "Doc_Ver", "Doc_Id=?", {docId}).toInt();
    const int today = todayInt();
    ctx.Conn.execute("Insert Into Doc_Ver (Treatment_id, Folder_ID, Doc_id, Doc_ver, Date_in, "
                     "Doc_map, Doc_size, Doc_CRC, User_id, Remarks, Time_in, Doc_SHA256) "
                     "Values (?,?,?,?,?,?,?,?,?,?,?,?)",
                     {Currency::fromInt(treatmentId), folderId, docId, newVer, today, name, size,
                      crc, userId, remarks, nowTimeInt(), sha256});
    ctx.Conn.execute("Update Doc_Store Set Status_Id=0, Status_date=?, Doc_ver=? Where Doc_ID=?",
                     {today, newVer, docId});
    try {
        tx.commit();
    } catch (const platform::db::Error& e) {
        if (e.kind() == platform::db::ErrorKind::Connection)
            guard.release();
        throw;
    }
    return newVer;
}

// Renames a checked-in version's file into place; when that fails the version is taken back
// and the document stays checked out at oldVer.
void placeCheckIn(TStoreContext& ctx, const std::string& tmp, const std::string& dest, int docId,
                  int newVer, int oldVer, FileGuard& guard)
{
    placeCommittedFile(ctx, tmp, dest, guard, [&](Tx11AdoConnection& c) {
        c.execute("Delete From Doc_Ver Where Doc_id=? And Doc_ver=?", {docId, newVer});
        c.execute("Update Doc_Store Set Status_Id=1, Doc_ver=? Where Doc_ID=?", {oldVer, docId});
    });
}

std::string newDocRemark(const std::string& docName, TCurrencyId treatmentId)
{
    std::string remark = "New Doc :" + docName;
    if (treatmentId > 0)
        remark += " Treatment_ID:" + std::to_string(treatmentId);
    return remark;
}

// Where a new document's file goes: its folder's storage directory (made when missing) and a
// new stored name. Null when the user may not add to the folder or the name is too long.
struct NewDocPlace {
    FolderRow folder;
    std::string dir, name;
};

std::optional<NewDocPlace> placeForNewDoc(TStoreContext& ctx, int userId, int folderId,
                                          const std::string& docName)
{
    const std::string root = storageRoot(ctx);
    if (!allowDoc(ctx, userId, folderId, 0, 0, &TzSecDocPreviliges::CanAdd))
        return std::nullopt;
    if (utf8Length(docName) > 256) {
        ctx.LastErrorText = " Length of file name Exceed 256 charachter.";
        return std::nullopt;
    }
    NewDocPlace p;
    p.folder = readFolder(ctx, folderId);
    p.dir = folderDir(root, p.folder.map);
    fs::create_directories(p.dir);
    p.name = NewStorageFileName();
    return p;
}

// One new document's rows, waiting to be written by whichever session leads the next group.
struct NewDocRows {
    int folderId = 0, classId = 0, type = 0, userId = 0, today = 0, now = 0;
    std::string name, docName, docPath;
    Currency treat;
    std::int64_t size = 0;
    std::int32_t crc = 0;
    std::string sha256; // '' when not taken
    // Outcome: the new Doc_id, or an error (with whether the rows may have been committed).
    int docId = 0;
    std::exception_ptr error;
    bool outcomeUnknown = false;
    bool retryAlone = false;
    bool done = false;
};

bool isConnectionLoss(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const platform::db::Error& x) {
        return x.kind() == platform::db::ErrorKind::Connection;
    } catch (...) {
        return false; // any other failure happened before the commit could reach the server
    }
}

// Writes the rows of a group of new documents in one write transaction on conn: the keys are
// taken inside it (consecutive under the key lock), each table gets one multi-row insert and
// each folder one count update, and one commit makes them all durable. Never throws; the
// outcome is left in each request.
void writeNewDocs(Tx11AdoConnection& conn, const std::vector<NewDocRows*>& batch,
                  const std::function<void()>& beforeCommit = {})
{
    bool committing = false;
    try {
        Transaction tx(conn, TransactionMode::Immediate);
        // A large batch (one session's many documents) takes its keys once after the lock and
        // binds them: a statement whose every row reads the greatest key costs more than the
        // round trips it saves.
        const bool pg = conn.engine() == platform::db::Engine::PostgreSQL && batch.size() <= 8;
        std::map<int, int> added; // folder -> documents
        for (const NewDocRows* r : batch)
            ++added[r->folderId];
        int first = 0;
        // On a server every statement is a round trip while the key lock is held: there the
        // lock is followed by one statement that reads the greatest key (its snapshot is taken
        // after the lock) and writes all rows. Each key is that maximum plus the row's place.
        std::string maxKey = "(Select Coalesce(Max(Doc_id), 0) From Doc_Store)";
        if (pg)
            conn.dialect().lockKey(conn, "Doc_Store", "Doc_id");
        else
            first = platform::db::nextKey(conn, "Doc_Store", "Doc_id").toInt();
        auto key = [&](std::size_t i) {
            return pg ? maxKey + " + " + std::to_string(i + 1) : std::string("?");
        };
        std::string storeSql = "Insert Into Doc_Store (Treatment_id, Doc_id, Doc_type, Doc_name, "
                               "Folder_id, Doc_path, Owner_USer_ID, User_id, Class_ID, "
                               "Parent_Class_ID) Values ";
        std::string verSql = "Insert Into Doc_Ver (Treatment_id, Folder_Id, Doc_id, Doc_ver, "
                             "Date_in, Doc_map, Doc_size, Doc_CRC, User_id, Time_in, Doc_SHA256) "
                             "Values ";
        platform::db::Params storeArgs, verArgs;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const NewDocRows& r = *batch[i];
            storeSql += (i ? ",(?," : "(?,") + key(i) + ",?,?,?,?,?,?,?,?)";
            verSql += (i ? ",(?,?," : "(?,?,") + key(i) + ",0,?,?,?,?,?,?,?)";
            storeArgs.push_back(Variant(r.treat));
            if (!pg)
                storeArgs.push_back(Variant(first + static_cast<int>(i)));
            for (Variant v :
                 {Variant(r.type), Variant(r.docName), Variant(r.folderId), Variant(r.docPath),
                  Variant(r.userId), Variant(r.userId), Variant(r.classId), Variant(r.classId)})
                storeArgs.push_back(std::move(v));
            verArgs.push_back(Variant(r.treat));
            verArgs.push_back(Variant(r.folderId));
            if (!pg)
                verArgs.push_back(Variant(first + static_cast<int>(i)));
            for (Variant v : {Variant(r.today), Variant(r.name), Variant(r.size), Variant(r.crc),
                              Variant(r.userId), Variant(r.now),
                              r.sha256.empty() ? Variant() : Variant(r.sha256)})
                verArgs.push_back(std::move(v));
        }
        if (pg) {
            // One statement: its parts share one snapshot, so every maximum above is the same.
            std::string sql =
                "With s As (" + storeSql + " Returning Doc_id), v As (" + verSql + ")";
            platform::db::Params args = storeArgs;
            args.insert(args.end(), verArgs.begin(), verArgs.end());
            int n = 0;
            for (const auto& [folder, count] : added) {
                sql += ", f" + std::to_string(n++) +
                       " As (Update Folders Set Doc_count = Doc_count + ? Where Folder_id=?)";
                args.push_back(count);
                args.push_back(folder);
            }
            sql += " Select Min(Doc_id) From s";
            first = conn.scalar(sql, args).toInt();
        } else {
            conn.execute(storeSql, storeArgs);
            conn.execute(verSql, verArgs);
            for (const auto& [folder, count] : added) // ascending: one lock order for all
                conn.execute("Update Folders Set Doc_count = Doc_count + ? Where Folder_id=?",
                             {count, folder});
        }
        for (std::size_t i = 0; i < batch.size(); ++i)
            batch[i]->docId = first + static_cast<int>(i);
        if (beforeCommit)
            beforeCommit();
        committing = true;
        tx.commit();
    } catch (...) {
        for (NewDocRows* r : batch)
            r->docId = 0;
        auto e = std::current_exception();
        const bool lost = isConnectionLoss(e);
        for (NewDocRows* r : batch) {
            if (committing && lost) {
                // The commit may have reached the server: nothing is known of these rows.
                r->error = e;
                r->outcomeUnknown = true;
            } else if (batch.size() > 1) {
                r->retryAlone = true; // one bad row (or the leader's connection) fails no other
            } else {
                r->error = e;
            }
        }
    }
}

// Group commit of new documents per database in this process: a session that finds no group
// being written leads one with everything queued so far, on its own connection; the others
// wait for its commit. Many sessions then share one commit (and one hold of the key lock)
// instead of queueing for the lock one commit at a time.
class NewDocQueue {
public:
    static NewDocQueue& of(const Tx11AdoConnection& conn)
    {
        static std::mutex m;
        static std::map<std::string, std::unique_ptr<NewDocQueue>> queues;
        const std::string key = databaseKey(conn);
        std::lock_guard lock(m);
        auto& q = queues[key];
        if (!q)
            q = std::make_unique<NewDocQueue>();
        return *q;
    }

    void write(Tx11AdoConnection& conn, NewDocRows& req)
    {
        if (conn.inTransaction()) { // the caller's own transaction: nothing to share
            writeNewDocs(conn, {&req});
            return;
        }
        std::unique_lock lock(m_);
        pending_.push_back(&req);
        while (!req.done) {
            if (leading_) {
                cv_.wait(lock);
                continue;
            }
            leading_ = true;
            const std::size_t n = std::min<std::size_t>(pending_.size(), kMaxGroup);
            std::vector<NewDocRows*> batch(pending_.begin(), pending_.begin() + n);
            pending_.erase(pending_.begin(), pending_.begin() + n);
            lock.unlock();
            writeNewDocs(conn, batch);
            lock.lock();
            for (NewDocRows* r : batch)
                r->done = true;
            leading_ = false;
            cv_.notify_all();
        }
        lock.unlock();
        if (req.retryAlone) {
            req.retryAlone = false;
            writeNewDocs(conn, {&req});
        }
    }

private:
    static constexpr std::size_t kMaxGroup = 64;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<NewDocRows*> pending_;
    bool leading_ = false;
};

// The common tail of inserting a document: the version file at dir/<name>.tmp is complete and
// synced; the rows are committed (in a group with other sessions' new documents), then the
// file takes its stored name.
int commitNewDoc(TStoreContext& ctx, const FolderRow& folder, const std::string& dir,
                 const std::string& name, const std::string& docName, const std::string& docPath,
                 TCurrencyId treatmentId, std::int64_t size, std::int32_t crc, int userId,
                 const std::string& sha256 = {})
{
    const std::string tmp = dir + name + ".tmp";
    FileGuard guard(tmp);
    NewDocRows req;
    req.folderId = folder.id;
    req.classId = folder.classId;
    req.type = fileTypeOf(ctx, docName);
    req.userId = userId;
    req.today = todayInt();
    req.now = nowTimeInt();
    req.name = name;
    req.docName = docName;
    req.docPath = docPath;
    req.treat = Currency::fromInt(treatmentId);
    req.size = size;
    req.crc = crc;
    req.sha256 = sha256;
    NewDocQueue::of(ctx.Conn).write(ctx.Conn, req);
    if (req.error) {
        // A commit whose outcome is unknown keeps the file: RecoverStoreFiles puts it in place
        // when the rows are there, and removes it when they are not.
        if (req.outcomeUnknown)
            guard.release();
        std::rethrow_exception(req.error);
    }
    // The rename needs no directory sync: one lost to a power cut is redone by
    // RecoverStoreFiles from the committed row.
    placeNewDoc(ctx, folder.id, dir, name, req.docId, guard);
    if (ctx.SecLog)
        ctx.SecLog(userId, 0, 0, 1, newDocRemark(docName, treatmentId));
    return req.docId;
}

} // namespace

// --- Services ----------------------------------------------------------------------------------

bool TDocStore::FindDocByCRC(std::int32_t crc, std::string& docName, int& docId,
                             std::string& folderPath, int userId, const std::string& uploadedFile)
{
    folderPath.clear();
    docId = 0;
    try {
        const std::string root = storageRoot(ctx_);
        auto r = ctx_.Conn.query("Select Doc_id, Folder_ID, Doc_map From Doc_Ver Where Doc_CRC=? "
                                 "Order By Doc_id, Doc_ver",
                                 {crc});
        int found = 0;
        for (std::size_t i = 0; i < r.rowCount() && found == 0; ++i) {
            if (uploadedFile.empty()) {
                found = r.value(i, 0).toInt();
                break;
            }
            // A checksum match alone is not proof: the content must be the same.
            const auto stored = versionFile(ctx_, root, r.value(i, 1), r.value(i, 2));
            if (stored && storedMatchesOriginal(*stored, uploadedFile))
                found = r.value(i, 0).toInt();
        }
        if (found > 0) {
            docId = found;
            Variant folder =
                ctx_.Conn.scalar("Select Folder_id From Doc_Store Where Doc_id=?", {found});
            TFolderStore(ctx_).GetFolderPath(folder.isNullOrEmpty() ? 0 : folder.toInt(), "\\",
                                             folderPath);
            return true;
        }
        std::string formatted = docName;
        if (ctx_.FormatName)
            ctx_.FormatName(docName, std::to_string(userId), formatted);
        docName = formatted;
        return false;
    } catch (const std::exception& e) {
        if (ctx_.AppLog)
            ctx_.AppLog(e.what());
        return false;
    }
}

int TDocStore::InsertNewDoc(const std::string& docName, const std::string& docPath,
                            TCurrencyId treatmentId, int folderId, std::int64_t size,
                            std::int32_t crc, int userId, const std::string& sourceFile,
                            platform::web::ProgressBar*)
{
    try {
        const auto place = placeForNewDoc(ctx_, userId, folderId, docName);
        if (!place)
            return 0;
        copyFileSynced(sourceFile, place->dir + place->name + ".tmp");
        syncDirShared(place->dir);
        return commitNewDoc(ctx_, place->folder, place->dir, place->name, docName, docPath,
                            treatmentId, size, crc, userId);
    } catch (...) {
        return ctx_.failed(0);
    }
}

int TDocStore::InsertOriginalDoc(const std::string& docName, const std::string& docPath,
                                 TCurrencyId treatmentId, int folderId, int userId,
                                 const std::string& originalFile)
{
    try {
        const auto place = placeForNewDoc(ctx_, userId, folderId, docName);
        if (!place)
            return 0;
        const std::string tmp = place->dir + place->name + ".tmp";
        FileGuard guard(tmp);
        TDGCompressor c;
        c.SyncOutput = true;
        c.CompressFile(originalFile, tmp);
        // Taken while compressing: the original is read once.
        const auto crc = static_cast<std::int32_t>(c.InputCrc32());
        syncDirShared(place->dir);
        const std::int64_t size = static_cast<std::int64_t>(fs::file_size(tmp));
        guard.release();
        return commitNewDoc(ctx_, place->folder, place->dir, place->name, docName, docPath,
                            treatmentId, size, crc, userId);
    } catch (...) {
        return ctx_.failed(0);
    }
}

std::string TDocStore::SaveFileToStorage(int, int, const std::string&, const std::string&,
                                         const std::string& sourceFile, platform::web::ProgressBar*,
                                         const std::string&, std::string& storedName)
{
    storedName.clear();
    try {
        const std::string root = storageRoot(ctx_);
        const std::string name = NewStorageFileName();
        FileGuard guard(root + name + ".tmp");
        copyFileSynced(sourceFile, root + name + ".tmp");
        renameNoReplace(root + name + ".tmp", root + name);
        guard.release();
        syncDir(root);
        storedName = name;
    } catch (...) {
        ctx_.noteFailure("DocCheckIn");
    }
    return storedName;
}

namespace {

// Steps shared by check-out and copy-out: rights on the document's real folder and the path of
// its current version's file, which must exist.
bool currentFilePath(TStoreContext& ctx, int docId, int userId, std::string& path, DocRow& doc)
{
    const std::string root = storageRoot(ctx);
    auto d = readAllowedDoc(ctx, docId, userId, 0, &TzSecDocPreviliges::CanCheck);
    if (!d)
        return false;
    doc = *d;
    auto v = currentVersion(ctx, docId, doc.docVer);
    if (!v) {
        ctx.LastErrorText = notFoundText(docId);
        return false;
    }
    checkStoredName(ctx, v->map);
    FolderRow f = readFolder(ctx, v->folderId);
    path = folderDir(root, f.map) + v->map;
    if (!fs::exists(path))
        throw StoreError(ctx.text("ملف المستند المخزن غير موجود: ",
                                  "The stored file of the document is missing: ") +
                         path);
    return true;
}

// Check-out and copy-out for preview: the path of the current version's file into storedFile.
// A check-out (checkOutPath given) also marks the document checked out by the user.
void copyOutFile(TStoreContext& ctx, int docId, int userId, const std::string* checkOutPath,
                 std::string& storedFile)
{
    storedFile.clear();
    try {
        std::string path;
        DocRow doc;
        if (!currentFilePath(ctx, docId, userId, path, doc))
            return;
        if (checkOutPath)
            ctx.Conn.execute("Update Doc_Store Set Status_ID=1, Status_Date=?, User_Id=?, "
                             "Doc_Path=? Where Doc_id=?",
                             {todayInt(), userId, *checkOutPath, docId});
        storedFile = path;
        if (ctx.SecLog)
            ctx.SecLog(userId, 0, 0, 8,
                       (checkOutPath ? "Copy out  Doc ID:" : "Copy out for preview Doc ID:") +
                           std::to_string(docId));
    } catch (...) {
        ctx.noteFailure();
    }
}

} // namespace

void TDocStore::DocCheckOut(int, int docId, int userId, const std::string& checkOutPath,
                            std::string& storedFile)
{
    copyOutFile(ctx_, docId, userId, &checkOutPath, storedFile);
}

void TDocStore::DocCopyOutForPreview(int, int docId, int userId, const std::string&,
                                     std::string& storedFile)
{
    copyOutFile(ctx_, docId, userId, nullptr, storedFile);
}

bool TDocStore::DocCheckIn(int, int docId, TCurrencyId treatmentId, std::int32_t crc,
                           std::int64_t size, int userId, const std::string& sourceFile,
                           const std::string& remarks, platform::web::ProgressBar*)
{
    try {
        const std::string root = storageRoot(ctx_);
        auto doc = readAllowedDoc(ctx_, docId, userId, treatmentId, &TzSecDocPreviliges::CanCheck);
        if (!doc)
            return false;
        // An earlier version with this checksum is the same file only when its stored bytes
        // are the same (the coder's output depends on the content alone).
        auto same = ctx_.Conn.query("Select Folder_ID, Doc_map From Doc_Ver "
                                    "Where Doc_Id=? And Doc_CRC=?",
                                    {docId, crc});
        for (std::size_t i = 0; i < same.rowCount(); ++i) {
            const auto stored = versionFile(ctx_, root, same.value(i, 0), same.value(i, 1));
            if (stored && sameFileContent(*stored, sourceFile)) {
                ctx_.LastErrorText =
                    "The file has no change.If there is no change please UndoCheckout";
                return false;
            }
        }
        FolderRow folder = readFolder(ctx_, doc->folderId);
        const std::string dir = folderDir(root, folder.map);
        fs::create_directories(dir);
        const std::string name = NewStorageFileName();
        const std::string tmp = dir + name + ".tmp";
        FileGuard guard(tmp);
        copyFileSynced(sourceFile, tmp);
        syncDirShared(dir);
        const int newVer = insertCheckInVersion(ctx_, docId, treatmentId, folder.id, name, size,
                                                crc, userId, remarks, Variant(), guard);
        // No directory sync: see commitNewDoc.
        placeCheckIn(ctx_, tmp, dir + name, docId, newVer, doc->docVer, guard);
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 0, 8, "Check in Doc Id:" + std::to_string(docId));
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TDocStore::DocUndoCheckOut(int, int docId, int userId)
{
    try {
        if (!readAllowedDoc(ctx_, docId, userId, 0, &TzSecDocPreviliges::CanUndo))
            return false;
        ctx_.Conn.execute("Update Doc_Store Set Status_Id=0, Status_date=? Where Doc_ID=?",
                          {todayInt(), docId});
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 0, 16, "Undo check out Doc Id :" + std::to_string(docId));
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

std::unique_ptr<std::istream> TDocStore::TableFileCopyOutForPreview(int rowId, int,
                                                                    const std::string& tableName,
                                                                    const std::string&,
                                                                    const std::string& storedName)
{
    try {
        const std::string root = storageRoot(ctx_);
        if (storedName.empty())
            return nullptr;
        // The table name is chosen by users: only a plain identifier goes into the SQL.
        if (!platform::db::Dialect::isSafeIdentifier(tableName) || !IsStoredFileName(storedName))
            throw StoreError(ctx_.text("اسم غير صالح", "Invalid name: ") + tableName + " " +
                             storedName);
        auto r =
            ctx_.Conn.query("Select AutoNo From " + ctx_.Conn.dialect().quoteIdentifier(tableName) +
                                " Where AutoNo=?",
                            {rowId});
        if (r.rowCount() == 0) {
            ctx_.LastErrorText = notFoundText(rowId);
            return nullptr;
        }
        if (!fs::exists(root + storedName)) {
            if (ctx_.AppLog)
                ctx_.AppLog("DocCopyOutForPreview:File not found " + storedName);
            return nullptr;
        }
        auto in = std::make_unique<std::ifstream>(root + storedName, std::ios::binary);
        if (!*in)
            return nullptr;
        return in;
    } catch (...) {
        return ctx_.failed(nullptr, "DocCopyOutForPreview");
    }
}

bool TDocStore::MoveDoc(int docId, int, int newFolderId, int userId)
{
    try {
        const std::string root = storageRoot(ctx_);
        auto doc = readAllowedDoc(ctx_, docId, userId, 0, &TzSecDocPreviliges::CanMove);
        if (!doc)
            return false;
        const int oldFolderId = doc->folderId; // where the document really is
        FolderRow target = readFolder(ctx_, newFolderId);
        auto v = currentVersion(ctx_, docId, doc->docVer);
        if (!v) {
            ctx_.LastErrorText = notFoundText(docId);
            return false;
        }
        checkStoredName(ctx_, v->map);
        FolderRow source = readFolder(ctx_, v->folderId);
        const std::string fromDir = folderDir(root, source.map);
        const std::string toDir = folderDir(root, target.map);
        const std::string from = fromDir + v->map, to = toDir + v->map, moving = to + ".mov";
        const bool moveFile = from != to;
        if (moveFile) {
            fs::create_directories(toDir);
            if (!fs::exists(from))
                throw StoreError(ctx_.text("ملف المستند المخزن غير موجود: ",
                                           "The stored file of the document is missing: ") +
                                 from);
            if (fs::exists(to) || fs::exists(moving))
                throw StoreError(ctx_.text("يوجد ملف بنفس الاسم في المجلد الهدف: ",
                                           "A file of that name is already in the target: ") +
                                 to);
            // The file travels under a temporary name until the rows follow it, so that a crash
            // in between leaves a name RecoverStoreFiles knows how to finish or undo.
            const auto bytes = fs::file_size(from);
            renameNoReplace(from, moving);
            std::error_code ec;
            if (!fs::exists(moving, ec) || fs::file_size(moving, ec) != bytes) {
                ::rename(moving.c_str(), from.c_str());
                throw StoreError(
                    ctx_.text("تعذر نقل الملف المخزن", "The stored file did not move"));
            }
            syncDir(toDir);
            syncDir(fromDir);
        }
        try {
            Transaction tx(ctx_.Conn, TransactionMode::Immediate);
            auto& c = ctx_.Conn;
            c.execute("Update Doc_Store Set Folder_ID=? Where Doc_ID=?", {newFolderId, docId});
            c.execute("Update Folders Set Doc_count = Doc_count + 1 Where Folder_id=?",
                      {newFolderId});
            c.execute("Update Folders Set Doc_count = Doc_count - 1 Where Folder_id=?",
                      {oldFolderId});
            const int newVer =
                platform::db::nextKey(c, "Doc_Ver", "Doc_ver", "Doc_id=?", {docId}).toInt();
            c.execute("Insert Into Doc_Ver (Treatment_id, Folder_ID, Doc_id, Doc_ver, Date_in, "
                      "Doc_map, Doc_size, Doc_CRC, Remarks, User_id, Time_In) "
                      "Select Treatment_id, ?, Doc_id, ?, ?, Doc_map, Doc_size, Doc_CRC, "
                      "'Doc Move', ?, ? From Doc_Ver Where Doc_id=? And Doc_ver=? "
                      "And Folder_ID=?",
                      {newFolderId, newVer, todayInt(), userId, nowTimeInt(), docId, doc->docVer,
                       v->folderId});
            c.execute("Update Doc_Store Set Doc_ver=? Where Doc_Id=?", {newVer, docId});
            if (!ctx_.Rights.ChangeDocParentIDPerm(userId, oldFolderId, newFolderId, docId))
                ctx_.LastErrorText = ctx_.Rights.ErrorMsg();
            for (const char* table :
                 {"Keywords", "SecFolderDoc", "Doc_Assignent", "DocumentTransitionHistory",
                  "WorkflowInbox", "WorkflowProcessInstance"}) {
                // Tables of this schema without a folder column have nothing to follow.
                if (c.TableExists(table) && !c.FieldExists(table, "Folder_id"))
                    continue;
                c.execute(std::string("Update ") + table + " Set Folder_id=? Where Doc_id=?",
                          {newFolderId, docId});
            }
            tx.commit();
        } catch (...) {
            if (moveFile && ::rename(moving.c_str(), from.c_str()) == 0)
                syncDir(fromDir);
            throw;
        }
        // The rows are committed; a recovery pass beside us may have finished the rename.
        if (moveFile &&
            ::renameat2(AT_FDCWD, moving.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0 &&
            !(errno == ENOENT && fs::exists(to)) && ctx_.AppLog)
            ctx_.AppLog("MoveDoc: rename \"" + moving + "\": " + std::strerror(errno));
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 0, 32, "Move Doc Doc ID :" + std::to_string(docId));
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

namespace {

bool setDocLock(TStoreContext& ctx, int docId, int userId, bool lock)
{
    ctx.LastErrorText.clear();
    try {
        if (!readAllowedDoc(ctx, docId, userId, 0, &TzSecDocPreviliges::CanLock))
            return false;
        if (lock)
            ctx.Conn.execute("Update Doc_Store Set Locked=1, User_Id=? Where Doc_ID=?",
                             {userId, docId});
        else
            ctx.Conn.execute("Update Doc_Store Set Locked=0, User_Id=Owner_USer_ID Where Doc_Id=?",
                             {docId});
        if (ctx.SecLog)
            ctx.SecLog(userId, 0, 0, 128,
                       (lock ? "Lock Doc ID :" : "Unlock Doc ID :") + std::to_string(docId));
        return true;
    } catch (...) {
        return ctx.failed(false);
    }
}

} // namespace

bool TDocStore::LockDoc(int, int docId, int userId)
{
    return setDocLock(ctx_, docId, userId, true);
}

bool TDocStore::UnlockDoc(int, int docId, int userId)
{
    return setDocLock(ctx_, docId, userId, false);
}

bool TDocStore::DeleteDoc(int docId, int folderId, int userId)
{
    try {
        const std::string root = storageRoot(ctx_);
        auto doc = readDoc(ctx_, docId);
        const int realFolder = doc ? doc->folderId : folderId;
        if (!allowDoc(ctx_, userId, realFolder, docId, 0, &TzSecDocPreviliges::CanDel))
            return false;
        auto vers =
            ctx_.Conn.query("Select Folder_ID, Doc_map From Doc_Ver Where Doc_id=?", {docId});
        if (vers.rowCount() == 0) {
            ctx_.LastErrorText = notFoundText(docId);
            return false;
        }
        // Each version's file through its own folder; every name is checked before any file
        // is touched. A folder row that is gone leaves nothing to remove there.
        std::set<std::string> files;
        std::map<int, std::optional<std::string>> dirs;
        for (std::size_t i = 0; i < vers.rowCount(); ++i) {
            std::string map = vers.value(i, 1).isNullOrEmpty() ? "" : vers.value(i, 1).toString();
            checkStoredName(ctx_, map);
            int f = vers.value(i, 0).toInt();
            if (!dirs.count(f)) {
                try {
                    dirs[f] = folderDir(root, readFolder(ctx_, f).map);
                } catch (const StoreError&) {
                    dirs[f] = std::nullopt;
                }
            }
            if (dirs[f])
                files.insert(*dirs[f] + map);
        }
        // Set the files aside under temporary names first: a failure there changes nothing.
        std::vector<std::string> aside;
        auto restore = [&] {
            for (const auto& p : aside)
                ::rename((p + ".del").c_str(), p.c_str());
        };
        for (const auto& p : files) {
            if (::rename(p.c_str(), (p + ".del").c_str()) == 0)
                aside.push_back(p);
            else if (errno != ENOENT) {
                int err = errno;
                restore();
                throw StoreError(std::string("rename \"") + p + "\": " + std::strerror(err));
            }
        }
        try {
            Transaction tx(ctx_.Conn, TransactionMode::Immediate);
            for (const char* table :
                 {"Doc_ver", "QuarrimelInfo", "Doc_Store", "Keywords", "Doc_RelationShips",
                  "SecFolderDoc", "Doc_Assignent", "DocumentTransitionHistory", "WorkflowInbox",
                  "WorkflowProcessInstance"})
                ctx_.Conn.execute(std::string("Delete From ") + table + " Where Doc_id=?", {docId});
            if (doc)
                ctx_.Conn.execute("Update Folders Set Doc_count = Doc_count - 1 Where Folder_id=?",
                                  {realFolder});
            if (!ctx_.Rights.DelUserDocPermAfetrDeleteDoc(userId, realFolder, docId, 0))
                ctx_.LastErrorText = ctx_.Rights.ErrorMsg();
            tx.commit();
        } catch (...) {
            restore();
            throw;
        }
        std::string failed;
        for (const auto& p : aside)
            if (::unlink((p + ".del").c_str()) != 0 && errno != ENOENT)
                failed += (failed.empty() ? "" : ", ") + p + ".del";
        for (const auto& [f, d] : dirs)
            if (d)
                try {
                    syncDir(*d);
                } catch (const StoreError&) {
                    // The rows are gone and committed; an unsynced directory entry of a
                    // removed file only comes back as a ".del" that recovery removes.
                }
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 0, 4, "Delete doc ID :" + std::to_string(docId));
        if (!failed.empty()) {
            ctx_.LastErrorText = ctx_.text("تم حذف المستند ولكن تعذر حذف الملفات: ",
                                           "The document was deleted but these files could "
                                           "not be removed: ") +
                                 failed;
            return false;
        }
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

// --- Uploads coded once: prepare, look for a stored copy, commit ------------------------------

namespace {

// A locked folder (whoever holds it) or a locked document takes no new file and gives none
// out: the browser's own test, repeated where the work is done.
bool refuseLocked(TStoreContext& ctx, int folderId, int docId)
{
    Variant f = ctx.Conn.scalar("Select Locked From Folders Where Folder_id=?", {folderId});
    if (!f.isNullOrEmpty() && f.toInt() == 1) {
        ctx.LastErrorText = ctx.text("هذا المجلد مغلق بواسطة مستخدم آخر.",
                                     "This folder is locked by another user.");
        return true;
    }
    if (docId > 0) {
        Variant d = ctx.Conn.scalar("Select Locked From Doc_Store Where Doc_id=?", {docId});
        if (!d.isNullOrEmpty() && d.toInt() != 0) {
            ctx.LastErrorText = ctx.text("هذا المستند مغلق بواسطة مستخدم آخر.",
                                         "This document is locked by another user.");
            return true;
        }
    }
    return false;
}

// The checks a new document's name and right pass before its rows are written.
bool admitNewDoc(TStoreContext& ctx, int userId, int folderId, const std::string& docName,
                 bool testFolder = true)
{
    if (testFolder && !allowDoc(ctx, userId, folderId, 0, 0, &TzSecDocPreviliges::CanAdd))
        return false;
    if (testFolder && refuseLocked(ctx, folderId, 0))
        return false;
    if (utf8Length(docName) > 256) {
        ctx.LastErrorText = " Length of file name Exceed 256 charachter.";
        return false;
    }
    if (docName.find_first_of("/\\") != std::string::npos ||
        std::any_of(docName.begin(), docName.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        ctx.LastErrorText = ctx.text("اسم المستند غير صالح.", "The document name is not valid.");
        return false;
    }
    return true;
}

} // namespace

bool TDocStore::PrepareFile(int folderId, const std::string& originalFile, TPreparedFile& out)
{
    out = TPreparedFile{};
    try {
        auto known = preparedDirs_.find(folderId);
        if (known == preparedDirs_.end()) {
            const std::string root = storageRoot(ctx_);
            FolderRow folder = readFolder(ctx_, folderId);
            const std::string dir = folderDir(root, folder.map);
            fs::create_directories(dir);
            known = preparedDirs_.emplace(folderId, std::make_pair(folder.id, dir)).first;
        }
        const std::string& dir = known->second.second;
        const std::string name = NewStorageFileName();
        TDGCompressor c;
        c.HashInput = true;
        c.CompressFile(originalFile, dir + name + ".tmp");
        out.dir = dir;
        out.name = name;
        out.folderId = known->second.first;
        out.size = c.InStreamSize();
        out.crc = static_cast<std::int32_t>(c.InputCrc32());
        out.sha256 = c.InputSha256();
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

void TDocStore::DiscardFile(TPreparedFile& file)
{
    if (file.pending())
        ::unlink(file.tmpPath().c_str());
    file = TPreparedFile{};
}

bool TDocStore::FindStoredCopy(const TPreparedFile& file, const std::string& originalFile,
                               int& docId, std::string& folderPath)
{
    docId = 0;
    folderPath.clear();
    try {
        const std::string root = storageRoot(ctx_);
        auto r = ctx_.Conn.query("Select Doc_id, Folder_ID, Doc_map, Doc_size, Doc_SHA256 "
                                 "From Doc_Ver Where Doc_CRC=? Order By Doc_id, Doc_ver",
                                 {file.crc});
        int found = 0;
        for (std::size_t i = 0; i < r.rowCount() && found == 0; ++i) {
            const std::string sha = textOf(r.value(i, 4));
            if (!sha.empty()) {
                if (sha == file.sha256 && !r.value(i, 3).isNullOrEmpty() &&
                    r.value(i, 3).toInt64() == file.size)
                    found = r.value(i, 0).toInt();
                continue;
            }
            // A version stored without a digest: its content decides.
            if (originalFile.empty())
                continue;
            const auto stored = versionFile(ctx_, root, r.value(i, 1), r.value(i, 2));
            if (stored && storedMatchesOriginal(*stored, originalFile))
                found = r.value(i, 0).toInt();
        }
        if (found == 0)
            return false;
        docId = found;
        Variant folder = ctx_.Conn.scalar("Select Folder_id From Doc_Store Where Doc_id=?", {found});
        TFolderStore(ctx_).GetFolderPath(folder.isNullOrEmpty() ? 0 : folder.toInt(), "\\",
                                         folderPath);
        return true;
    } catch (const std::exception& e) {
        if (ctx_.AppLog)
            ctx_.AppLog(std::string("FindStoredCopy: ") + e.what());
        return false;
    }
}

int TDocStore::CommitNewDoc(TPreparedFile& file, const std::string& docName,
                            const std::string& docPath, TCurrencyId treatmentId, int userId)
{
    TPreparedFile f = file;
    file = TPreparedFile{};
    FileGuard guard(f.pending() ? f.tmpPath() : std::string());
    try {
        if (!f.pending())
            throw StoreError(ctx_.text("لم يتم عمل تحميل لاى ملف ", "No uploaded files"));
        if (!admitNewDoc(ctx_, userId, f.folderId, docName))
            return 0;
        FolderRow folder = readFolder(ctx_, f.folderId);
        syncFile(f.tmpPath());
        guard.release(); // commitNewDoc guards it from here
        return commitNewDoc(ctx_, folder, f.dir, f.name, docName, docPath, treatmentId, f.size,
                            f.crc, userId, f.sha256);
    } catch (...) {
        return ctx_.failed(0);
    }
}

void TDocStore::CommitNewDocs(std::vector<TNewDocRequest>& requests, int userId)
{
    struct Item {
        TNewDocRequest* req;
        TPreparedFile file;
        FolderRow folder;
        NewDocRows rows;
        std::unique_ptr<FileGuard> guard;
    };
    std::vector<std::unique_ptr<Item>> items;
    auto fail = [&](TNewDocRequest& r) {
        r.docId = 0;
        r.error = ctx_.LastErrorText;
    };
    // Each request's own checks; a refused one is removed at once. A batch comes from one
    // folder as a rule: the folder's right, lock and row are read once per folder, the type
    // once per extension.
    std::map<int, std::optional<FolderRow>> folders; // nullopt: refused, reason in `refusals`
    std::map<int, std::string> refusals;
    std::map<std::string, int> types;
    for (auto& r : requests) {
        r.docId = 0;
        r.error.clear();
        auto it = std::make_unique<Item>();
        it->req = &r;
        if (r.file) {
            it->file = *r.file;
            *r.file = TPreparedFile{};
        }
        it->guard = std::make_unique<FileGuard>(it->file.pending() ? it->file.tmpPath()
                                                                   : std::string());
        try {
            if (!it->file.pending())
                throw StoreError(ctx_.text("لم يتم عمل تحميل لاى ملف ", "No uploaded files"));
            const int fid = it->file.folderId;
            if (!folders.count(fid)) {
                if (admitNewDoc(ctx_, userId, fid, "x")) {
                    folders[fid] = readFolder(ctx_, fid);
                } else {
                    folders[fid] = std::nullopt;
                    refusals[fid] = ctx_.LastErrorText;
                }
            }
            if (!folders[fid]) {
                ctx_.LastErrorText = refusals[fid];
                fail(r);
                continue;
            }
            // The name's own checks (the folder's passed above).
            if (!admitNewDoc(ctx_, userId, fid, r.docName, false)) {
                fail(r);
                continue;
            }
            it->folder = *folders[fid];
        } catch (...) {
            ctx_.noteFailure();
            fail(r);
            continue;
        }
        NewDocRows& row = it->rows;
        row.folderId = it->folder.id;
        row.classId = it->folder.classId;
        const std::string ext = extensionOf(r.docName);
        if (!types.count(ext))
            types[ext] = fileTypeOf(ctx_, r.docName);
        row.type = types[ext];
        row.userId = userId;
        row.today = todayInt();
        row.now = nowTimeInt();
        row.name = it->file.name;
        row.docName = r.docName;
        row.docPath = r.docPath;
        row.treat = Currency::fromInt(r.treatmentId);
        row.size = it->file.size;
        row.crc = it->file.crc;
        row.sha256 = it->file.sha256;
        items.push_back(std::move(it));
    }
    if (items.empty())
        return;
    // The batch's files are synced together (one journal commit for all of them rather than
    // one each), then each directory once.
    try {
        std::vector<std::string> paths;
        std::set<std::string> dirs;
        for (auto& it : items) {
            paths.push_back(it->file.tmpPath());
            dirs.insert(it->file.dir);
        }
        SyncFilesTogether(paths);
        for (const auto& d : dirs)
            syncDirShared(d);
    } catch (...) {
        ctx_.noteFailure();
        for (auto& it : items)
            fail(*it->req);
        return;
    }
    auto logRows = [&](const std::vector<Item*>& done) {
        if (ctx_.SecLog)
            for (Item* it : done)
                ctx_.SecLog(userId, 0, 0, 1, newDocRemark(it->req->docName, it->req->treatmentId));
    };
    auto write = [&](const std::vector<Item*>& batch) {
        std::vector<NewDocRows*> rows;
        for (Item* it : batch)
            rows.push_back(&it->rows);
        // The user-log rows go in the same transaction: one commit for the batch.
        writeNewDocs(ctx_.Conn, rows, [&] { logRows(batch); });
    };
    std::vector<Item*> all;
    for (auto& it : items)
        all.push_back(it.get());
    write(all);
    for (Item* it : all) {
        NewDocRows& row = it->rows;
        if (row.retryAlone) { // the database refused the batch: each on its own
            row.retryAlone = false;
            write({it});
        }
        try {
            if (row.error) {
                if (row.outcomeUnknown)
                    it->guard->release();
                std::rethrow_exception(row.error);
            }
            placeNewDoc(ctx_, row.folderId, it->file.dir, it->file.name, row.docId, *it->guard);
            it->req->docId = row.docId;
        } catch (...) {
            ctx_.noteFailure();
            fail(*it->req);
        }
    }
}

bool TDocStore::CommitCheckIn(TPreparedFile& file, int docId, TCurrencyId treatmentId, int userId,
                              const std::string& remarks)
{
    TPreparedFile f = file;
    file = TPreparedFile{};
    FileGuard guard(f.pending() ? f.tmpPath() : std::string());
    try {
        if (!f.pending())
            throw StoreError(ctx_.text("لم يتم عمل تحميل لاى ملف ", "No uploaded files"));
        auto doc = readAllowedDoc(ctx_, docId, userId, treatmentId, &TzSecDocPreviliges::CanCheck);
        if (!doc)
            return false;
        if (refuseLocked(ctx_, doc->folderId, docId))
            return false;
        if (f.folderId != doc->folderId)
            throw StoreError(ctx_.text("نقل المستند أثناء التحميل، أعد التحميل.",
                                       "The document moved during the upload; upload it again."));
        const std::string root = storageRoot(ctx_);
        auto same = ctx_.Conn.query("Select Folder_ID, Doc_map, Doc_size, Doc_SHA256 From Doc_Ver "
                                    "Where Doc_Id=? And Doc_CRC=?",
                                    {docId, f.crc});
        for (std::size_t i = 0; i < same.rowCount(); ++i) {
            const std::string sha = textOf(same.value(i, 3));
            bool unchanged = false;
            if (!sha.empty()) {
                unchanged = sha == f.sha256 && !same.value(i, 2).isNullOrEmpty() &&
                            same.value(i, 2).toInt64() == f.size;
            } else {
                // The coder's output depends on the content alone.
                const auto stored = versionFile(ctx_, root, same.value(i, 0), same.value(i, 1));
                if (!stored)
                    continue;
                try {
                    unchanged = sameFileContent(*stored, f.tmpPath());
                } catch (const StoreError&) {
                    continue;
                }
            }
            if (unchanged) {
                ctx_.LastErrorText =
                    "The file has no change.If there is no change please UndoCheckout";
                return false;
            }
        }
        syncFile(f.tmpPath());
        syncDirShared(f.dir);
        const int newVer = insertCheckInVersion(ctx_, docId, treatmentId, f.folderId, f.name, f.size,
                                                f.crc, userId, remarks, Variant(f.sha256), guard);
        placeCheckIn(ctx_, f.tmpPath(), f.dir + f.name, docId, newVer, doc->docVer, guard);
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 0, 8, "Check in Doc Id:" + std::to_string(docId));
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TDocStore::CopyOutVersion(int docId, int userId, const std::string& destFile, bool checkOut,
                               const std::string& checkOutPath)
{
    FileGuard dest(destFile);
    try {
        std::string path;
        DocRow doc;
        if (!currentFilePath(ctx_, docId, userId, path, doc))
            return false;
        if (checkOut && refuseLocked(ctx_, doc.folderId, docId))
            return false;
        Variant crc = ctx_.Conn.scalar("Select Doc_CRC From Doc_Ver Where Doc_id=? And Doc_ver=?",
                                       {docId, doc.docVer});
        TDGCompressor c;
        try {
            c.DecompressFile(path, destFile);
        } catch (const EDocFileError& e) {
            if (ctx_.AppLog)
                ctx_.AppLog(std::string("CopyOutVersion: ") + e.what());
            throw StoreError(ctx_.text("ملف المستند المخزن تالف ولا يمكن فتحه.",
                                       "The stored file of the document is damaged and cannot "
                                       "be opened."));
        }
        if (!crc.isNullOrEmpty() && static_cast<std::int32_t>(c.OutputCrc32()) != crc.toInt()) {
            if (ctx_.AppLog)
                ctx_.AppLog("CopyOutVersion: checksum mismatch, document " + std::to_string(docId));
            throw StoreError(ctx_.text("ملف المستند المخزن تالف ولا يمكن فتحه.",
                                       "The stored file of the document is damaged and cannot "
                                       "be opened."));
        }
        if (checkOut)
            ctx_.Conn.execute("Update Doc_Store Set Status_ID=1, Status_Date=?, User_Id=?, "
                              "Doc_Path=? Where Doc_id=?",
                              {todayInt(), userId, checkOutPath, docId});
        dest.release();
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 0, 8,
                        (checkOut ? "Copy out  Doc ID:" : "Copy out for preview Doc ID:") +
                            std::to_string(docId));
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}
