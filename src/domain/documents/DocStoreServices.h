#pragma once
// The session module's store services for documents: the checksum lookup before an upload,
// inserting a document, storing object-table files, check-out, copy-out, check-in, undo,
// move, lock, unlock and delete.
//
// Every service answers 0, False or an empty name on refusal or failure and leaves the reason
// in LastErrorText; none raises. How files and rows change together:
// - A new version is written (copied, or compressed straight) into "<name>.tmp" inside its
//   folder's storage directory and synced, with its directory entry; the rows go in one write
//   transaction (keys taken inside it; new documents of concurrent sessions share one
//   transaction and commit); after the commit the file is renamed to its stored name. A
//   failure before or at the commit removes the temporary file and leaves no row, except a
//   commit whose outcome is unknown (connection lost), which leaves the file to recovery.
// - A delete renames each version's file to "<name>.del" first (a failed rename restores the
//   others and changes nothing), commits the row deletions, then unlinks the ".del" files.
// - A move renames the current version's file into the new folder as "<name>.mov" and checks
//   it there before the rows change; a failed row update moves it back; after the commit it
//   takes its stored name.
// - Names read from the database are checked before any file operation: 32 hexadecimal digits
//   for versions, the braced GUID form (or '' for the root) for folder storage names.
// - Services act on the folder the document really is in (read from Doc_Store), whatever
//   folder the caller names, and test rights there.
// A crash can leave files only under temporary names (".tmp", ".del", ".mov", the coder's
// ".~"); RecoverStoreFiles, run on a database's first use in the process, finishes or undoes
// them.
#include "library/CurrencyId.h"
#include "library/TzSecUserInfo.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Tx11AdoConnection;
class SessionContext;
namespace platform::web {
class ProgressBar;
}

// The rights questions and rights-row upkeep the store services need (the session's
// TFolderDocSecurity on the session connection).
class IStoreRights {
public:
    virtual ~IStoreRights() = default;
    virtual TzSecUserInfo GetUserFolderDocPermissions(int userId, int folderId, int docId,
                                                      TCurrencyId treatmentId) = 0;
    virtual bool IntilizeUserFolderPerm(int userId, int folderId) = 0;
    virtual bool DelUserDocPermAfetrDeleteDoc(int userId, int folderId, int docId,
                                              TCurrencyId treatmentId) = 0;
    virtual bool DelUserFolderPermAfetrDeleteFolder(int userId, int folderId) = 0;
    virtual bool ChangeDocParentIDPerm(int userId, int oldFolderId, int newFolderId, int docId) = 0;
    // The message of the last failed operation.
    virtual std::string ErrorMsg() const = 0;
};

// What the store services use of a session.
struct TStoreContext {
    Tx11AdoConnection& Conn;
    std::string& LastErrorText;
    TzSecUserInfo& ActingUserInfo;
    IStoreRights& Rights;
    bool Arabic = false;
    // Reloads the settings and answers the storage root with a trailing "/".
    std::function<std::string()> StorageRoot;
    // One user-log row: user, security, folder and document operation, remark.
    std::function<void(int, int, int, int, const std::string&)> SecLog;
    // One application-log line.
    std::function<void(const std::string&)> AppLog;
    // The stored name of an uploaded file by the file-name settings (name, user id text, out).
    std::function<void(const std::string&, const std::string&, std::string&)> FormatName;

    std::string text(const std::string& arabic, const std::string& english) const
    {
        return Arabic ? arabic : english;
    }

    // The boundary of a service that answers 0, False, '' or null instead of raising; called
    // in a catch block, it leaves what a user should read of the exception in flight in
    // LastErrorText and answers answer. A refusal (a StoreError or a UserError) keeps its own
    // text; any other error leaves a general text in the session's language and its details
    // (statement, engine code) in AppLog. With where given, every failure is logged, refusals
    // too, after "where:".
    template <class R> R failed(R answer, std::string_view where = {})
    {
        noteFailure(where);
        return answer;
    }
    void noteFailure(std::string_view where = {});
};

// The store context of a session module: its connection, texts, rights object, settings,
// and logs. Keeps the adapter objects it needs alive.
class TModuleStoreContext {
public:
    explicit TModuleStoreContext(SessionContext& module);
    ~TModuleStoreContext();
    TStoreContext& context() { return *ctx_; }
    // The services on this context: TModuleStoreContext(module).docs().InsertNewDoc(...).
    class TDocStore docs();
    class TFolderStore folders();

private:
    std::unique_ptr<IStoreRights> rights_;
    std::unique_ptr<TStoreContext> ctx_;
};

// An uploaded original coded into its folder's storage under a temporary name (dir + name +
// ".tmp"), waiting for the user's Ok. The one read that coded it also gave the original's size,
// CRC-32 and SHA-256. Committed by CommitNewDoc(s) or CommitCheckIn, or removed by DiscardFile.
struct TPreparedFile {
    std::string dir;  // the folder's storage directory, with a trailing "/"
    std::string name; // the stored name it will take; '' when nothing is pending
    int folderId = 0;
    std::int64_t size = 0; // bytes of the original
    std::int32_t crc = 0;
    std::string sha256; // 64 lower-case hexadecimal digits
    std::string tmpPath() const { return dir + name + ".tmp"; }
    bool pending() const { return !name.empty(); }
};

// One new document of a batch: in, the prepared file and its names; out, the new Doc_id or the
// reason it was not stored (its own, in the session's language).
struct TNewDocRequest {
    TPreparedFile* file = nullptr;
    std::string docName;
    std::string docPath;
    TCurrencyId treatmentId = 0;
    int docId = 0;
    std::string error;
};

class TDocStore {
public:
    explicit TDocStore(TStoreContext& ctx) : ctx_(ctx) {}
    // The reason the last refused or failed service gave.
    const std::string& lastError() const { return ctx_.LastErrorText; }

    // True with the document id and its folder's path ("\"-joined captions) when a stored
    // version has this checksum and, when uploadedFile is given, the same content; otherwise
    // False with docName replaced by its form under the file-name settings. No rights test.
    bool FindDocByCRC(std::int32_t crc, std::string& docName, int& docId, std::string& folderPath,
                      int userId, const std::string& uploadedFile = {});

    // Stores an already compressed file as version 0 of a new document in the folder; the new
    // Doc_id, or 0. size: the compressed file's size; crc: the original's CRC-32.
    int InsertNewDoc(const std::string& docName, const std::string& docPath,
                     TCurrencyId treatmentId, int folderId, std::int64_t size, std::int32_t crc,
                     int userId, const std::string& sourceFile,
                     platform::web::ProgressBar* progressBar = nullptr);
    // The same from the original file: compressed straight into the folder's storage, its
    // CRC-32 and the stored size computed here.
    int InsertOriginalDoc(const std::string& docName, const std::string& docPath,
                          TCurrencyId treatmentId, int folderId, int userId,
                          const std::string& originalFile);

    // Codes originalFile into the folder's storage under a temporary name (no sync yet), taking
    // its size, CRC-32 and SHA-256 on the way; False with the reason in LastErrorText.
    bool PrepareFile(int folderId, const std::string& originalFile, TPreparedFile& out);
    // Removes a prepared file that will not be stored; never fails.
    void DiscardFile(TPreparedFile& file);
    // True with the document id and its folder's path ("\"-joined captions) when a stored
    // version holds the same content: the same CRC-32, size and SHA-256 (a version stored
    // before digests were kept is unpacked and compared with originalFile instead). A CRC-32
    // match alone is never taken for a copy. Errors count as "not stored" and are logged.
    bool FindStoredCopy(const TPreparedFile& file, const std::string& originalFile, int& docId,
                        std::string& folderPath);
    // Stores a prepared file as version 0 of a new document of its folder (rights, name and
    // length checks first); the new Doc_id, or 0 with the reason in LastErrorText. The prepared
    // file is taken either way (pending() is False afterwards).
    int CommitNewDoc(TPreparedFile& file, const std::string& docName, const std::string& docPath,
                     TCurrencyId treatmentId, int userId);
    // The same for many: the files of the batch share one sync and the rows one transaction
    // (one commit), while each request keeps its own result; a request refused on its own
    // (rights, name) fails alone, and a batch the database refuses is retried one by one.
    void CommitNewDocs(std::vector<TNewDocRequest>& requests, int userId);
    // Stores a prepared file (made in the document's folder) as the document's next version
    // and ends its check-out; False with the reason (unchanged content among them). The
    // prepared file is taken either way.
    bool CommitCheckIn(TPreparedFile& file, int docId, TCurrencyId treatmentId, int userId,
                       const std::string& remarks);
    // Unpacks the current version into destFile and checks it against the stored CRC-32 before
    // anything changes; only then does a check-out mark the document checked out (with
    // checkOutPath as its path). False with the reason in LastErrorText, destFile removed and
    // the document's status untouched, when it is refused or the stored file is damaged.
    bool CopyOutVersion(int docId, int userId, const std::string& destFile, bool checkOut,
                        const std::string& checkOutPath = {});

    // Copies a file of an object table unchanged into the storage root; the stored name, or
    // '' (also in storedName).
    std::string SaveFileToStorage(int rowId, int userId, const std::string& tableName,
                                  const std::string& fieldName, const std::string& sourceFile,
                                  platform::web::ProgressBar* progressBar, const std::string& kind,
                                  std::string& storedName);

    // The full path of the current version's stored (compressed) file, '' on refusal or
    // failure. Check-out marks the document checked out; copy-out for preview does not.
    void DocCheckOut(int folderId, int docId, int userId, const std::string& checkOutPath,
                     std::string& storedFile);
    void DocCopyOutForPreview(int folderId, int docId, int userId, const std::string& checkOutPath,
                              std::string& storedFile);
    // Stores an already compressed file as the document's next version and ends the check-out.
    // size: the compressed file's size; crc: the original's CRC-32.
    bool DocCheckIn(int folderId, int docId, TCurrencyId treatmentId, std::int32_t crc,
                    std::int64_t size, int userId, const std::string& sourceFile,
                    const std::string& remarks, platform::web::ProgressBar* progressBar = nullptr);
    bool DocUndoCheckOut(int folderId, int docId, int userId);
    // A stream on the stored file of an object-table row, or nullptr.
    std::unique_ptr<std::istream> TableFileCopyOutForPreview(int rowId, int userId,
                                                             const std::string& tableName,
                                                             const std::string& fieldName,
                                                             const std::string& storedName);

    // oldFolderId and folderId name the caller's idea of the document's folder; the services
    // use the folder Doc_Store holds.
    bool MoveDoc(int docId, int oldFolderId, int newFolderId, int userId);
    bool LockDoc(int folderId, int docId, int userId);
    bool UnlockDoc(int folderId, int docId, int userId);
    bool DeleteDoc(int docId, int folderId, int userId);

private:
    TStoreContext& ctx_;
    // The storage directory of each folder PrepareFile wrote into, for the files of one upload
    // (a TDocStore lives for one event).
    std::map<int, std::pair<int, std::string>> preparedDirs_; // folder -> (id, directory)
};

// The document name of an upload from the name the browser sent: its last path component
// ("/" or "\\"), which must hold no control character, be at most 256 characters long and end
// in an extension of 1 to 16 letters or digits. False with the reason (in the session's
// language) otherwise; ext is returned without its dot.
bool CheckUploadName(const std::string& sent, bool arabic, std::string& name, std::string& ext,
                     std::string& error);

// 32 upper-case hexadecimal digits from a new random GUID (version 4).
std::string NewStorageFileName();
// A stored version's file name: exactly 32 hexadecimal digits.
bool IsStoredFileName(const std::string& name);
// A folder's storage name: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in hexadecimal digits.
bool IsFolderMapName(const std::string& map);
// A new folder storage name in that form (upper case).
std::string NewFolderMapName();

// Finishes or undoes what a crash left under temporary names in the storage root and in each
// folder's storage directory. Committed work is finished at any age: "<name>.tmp" named by a
// Doc_Ver row of that folder is renamed into place, "<name>.del" named by no row is removed,
// "<name>.mov" whose latest row names this folder is renamed into place. Uncommitted work is
// undone once its temporary name is older than minAgeSeconds (by the inode's change time): a
// ".tmp" without row and the coder's ".~" files are removed, a ".del" still named is restored,
// a ".mov" goes back to the folder its latest row names (removed when no row names it). Run it
// with minAgeSeconds 0 only when no session can be writing. Returns the files changed.
int RecoverStoreFiles(Tx11AdoConnection& conn, const std::string& storageRoot, int minAgeSeconds);

// The server has no database of its own: each session connects to the one it chooses. So the
// recovery pass over a database's document store (RecoverStoreFiles) runs when this process
// first uses that store, once per database. Other sessions, here or in another process, may be
// writing by then: unfinished work younger than the margin is left alone, while work whose
// rows are committed is finished at any age. Failures go to log and are not retried.
constexpr int kStoreRecoveryMarginSeconds = 3600;
void RecoverStoreOnFirstUse(Tx11AdoConnection& conn,
                            const std::function<std::string()>& storageRoot,
                            const std::function<void(const std::string&)>& log = {});
