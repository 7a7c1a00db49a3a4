#pragma once
// The session module's store services for archive folders: create, rename, lock, unlock, move
// and delete, and the read-only helpers for a folder's path, subtree ids, size and code.
//
// Beyond the common pattern of the store services: keys and codes are taken inside the write
// transaction; a folder with sub-folders, or without a storage directory of its own (the
// root), is not deleted; a folder is never moved into itself or below itself; tree walks stop
// at a cycle or a missing row; a folder's rows go in a transaction whose outcome decides its
// storage directory.
#include "platform/db/Variant.h"
#include "domain/documents/DocStoreServices.h"

#include <string>

class TFolderStore {
public:
    explicit TFolderStore(TStoreContext& ctx) : ctx_(ctx) {}

    // members: user ids joined by "|" (empty pieces skipped). The new Folder_id, or 0.
    int NewFolder(int parentId, const std::string& caption, const std::string& members, int userId);
    bool EditFolder(int folderId, const std::string& caption, const std::string& members,
                    int userId);
    bool DeleteFolder(int folderId, int userId);
    bool LockFolder(int folderId, int userId);
    bool UnlockFolder(int folderId, int userId);
    // oldParentId is the caller's idea of the parent; the folder's stored parent is used.
    bool MoveFolder(int folderId, int newParentId, int oldParentId, int userId);

    // The code of a new child of parentId: the parent's code + " . 1" for the first numbered
    // child, else the parent's code + ". " + (the greatest child number + 1). A top-level
    // folder's parent code is "0". On a failure code is left as given.
    void GetNextFolderCode(int parentId, platform::db::Variant& code);
    // Prepends the captions from the root down to the folder, joined by sep, to path.
    void GetFolderPath(int folderId, const std::string& sep, std::string& path);
    // The folder's id and those of every folder below it, joined by ",".
    void GetFolderTreeIDs(int folderId, std::string& list);
    // The size of the current versions of the folder's documents as display text.
    void GetFolderSize(int folderId, int userId, std::string& sizeText);
    // Renumbers the codes of parentId's subtree (children in Folder_id order).
    void RebuildFolderCodes(int parentId);

private:
    std::string nextCode(int parentId);
    TStoreContext& ctx_;
};
