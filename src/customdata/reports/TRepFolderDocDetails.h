#pragma once
// "Folder Details": the documents of one archive folder, or of the folder and every folder
// below it, with size, version, status, class and current holder, grouped by folder in tree
// order and printed through the "FolderDetails" template. Only folders on which the user or
// his group has a rights row give rows. The rows are kept in memory for the print.
#include "platform/web/Form.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class Edit;
} // namespace platform::web
namespace platform::report {
class MemoryRowSource;
}

class TRepFolderDocDetails : public platform::web::Form {
public:
    static constexpr const char* kFormName = "RepFolderDocDetails";
    static constexpr const char* kScreenKey = "Rep_Folder_Documents";

    explicit TRepFolderDocDetails(platform::web::Session& session);

    int FolderId = 0; // 0 until a folder is chosen
    platform::web::Edit* xFolderName = nullptr;
    platform::web::Button* BtnGetFolder = nullptr;
    platform::web::CheckBox* cbShowSubFolders = nullptr;
    platform::web::Button* btnPRint = nullptr;
    platform::web::Button* btnOk = nullptr;

    // The report's rows for the chosen folder (in tree order), named "frxDBDataset1".
    std::unique_ptr<platform::report::MemoryRowSource> BuildRows();
    void Print();

private:
    void PickFolder();
};

struct FolderLink {
    int id = 0;
    int parent = 0;
};
// root, then (with subFolders) every folder below it, depth first, children in id order. A
// folder met twice (a loop in the parent links) is listed once.
std::vector<int> FolderTreeOrder(const std::vector<FolderLink>& folders, int root, bool subFolders);
// The indices of the rows, their folders (rowFolder) taken in the order of `order`, each
// folder's rows together in their own order; rows of other folders are dropped, and a document
// (rowDoc above 0) listed twice is kept once.
std::vector<int> RowsInTreeOrder(const std::vector<int>& order, const std::vector<int>& rowFolder,
                                 const std::vector<std::int64_t>& rowDoc);

void ShowRepFolderDocuments();
