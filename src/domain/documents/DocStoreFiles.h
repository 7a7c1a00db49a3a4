#pragma once
// Pieces the document and folder store services share: checked storage paths, synced file
// writes, the rights test and the texts of the common refusals.
#include "domain/documents/DocStoreServices.h"
#include "platform/base/Error.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace docstore {

// A refusal or failure that ends a store service, its text already in the session's
// language; what() is the text for LastErrorText.
class StoreError : public platform::Error {
public:
    using platform::Error::Error;
};

int todayInt();
int nowTimeInt();

// A Folders row as the services need it.
struct FolderRow {
    int id = 0;
    int parentId = 0;
    std::string map;
    int classId = 0;
    std::string code;
};
// The row, or StoreError (missing row, or a storage name that is neither '' nor a GUID).
FolderRow readFolder(TStoreContext& ctx, int folderId);
// The folder's storage directory (root for ''), with a trailing "/"; the map must be checked.
std::string folderDir(const std::string& root, const std::string& map);
// The root with a trailing "/", created when missing.
std::string storageRoot(TStoreContext& ctx);

// The user's rights on the target into ActingUserInfo; False (with the refusal text in
// LastErrorText) when flag is not granted.
bool allowDoc(TStoreContext& ctx, int userId, int folderId, int docId, TCurrencyId treatmentId,
              bool TzSecDocPreviliges::*flag);
bool allowFolder(TStoreContext& ctx, int userId, int folderId, bool TzSecFolderPreviliges::*flag);

std::string notFoundText(int docId);

// fsync of a file and of a directory; StoreError on failure.
void syncFile(const std::string& path);
void syncDir(const std::string& dir);
// syncDir for a new file's directory entry before the rows that name it are committed. Calls
// from many sessions at once share syncs: each returns after one sync that began after it
// was called.
void syncDirShared(const std::string& dir);
// Copies src to dst (created exclusively) and syncs it; StoreError on failure (dst removed).
void copyFileSynced(const std::string& src, const std::string& dst);
// rename(2); StoreError on failure.
void renameFile(const std::string& from, const std::string& to);
// The same, but an existing target is never replaced (StoreError).
void renameNoReplace(const std::string& from, const std::string& to);
// True when both files hold the same bytes (False when either cannot be read).
bool sameFileContent(const std::string& a, const std::string& b);
// True when the stored (compressed) file unpacks to exactly the bytes of original.
bool storedMatchesOriginal(const std::string& stored, const std::string& original);

// Removes a file when the guard goes without release().
class FileGuard {
public:
    explicit FileGuard(std::string path) : path_(std::move(path)) {}
    ~FileGuard();
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;
    void release() { path_.clear(); }
    bool armed() const { return !path_.empty(); }

private:
    std::string path_;
};

std::size_t utf8Length(const std::string& s);

// The same text for every connection to one database (the SQLite file, or the server's
// connection keywords), for state kept per database in the process.
std::string databaseKey(const Tx11AdoConnection& conn);

} // namespace docstore
