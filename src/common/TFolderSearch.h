#pragma once
// The folder picker: the archive's folder tree; the user picks one folder. Its answer is
// SelectedFolderId and SelectedFolderName (0 and empty when no folder was current).
#include "platform/web/Form.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::web {
class Button;
class TreeNode;
class TreeView;
} // namespace platform::web
namespace common::detail {
class CaptionPanel;
}
class TFolderTreeNode;
class Tx60ADODataSet;

class TFolderSearch : public platform::web::Form {
public:
    static constexpr const char* kFormName = "FolderSearch";

    // Loads the folders; closes itself at once when nobody is logged in.
    explicit TFolderSearch(platform::web::Session& session);
    ~TFolderSearch() override;

    std::unique_ptr<Tx60ADODataSet> dbFolders;
    common::detail::CaptionPanel* FormCap = nullptr;
    platform::web::TreeView* Folders = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

    TFolderTreeNode* CurrentNode = nullptr;
    int SelectedFolderId = 0;
    std::string SelectedFolderName;

    void FormCreate();
    void FoldersChange(platform::web::TreeNode* node);
    void btnOkClick();

private:
    bool located_ = false; // dbFolders stands on CurrentNode's row
};

using TFolderSearchCallback = std::function<void(TFolderSearch& form, int modalResult)>;

// Opens the session's folder picker and returns at once; callBack gets the form and the modal
// result (1 OK, 2 Cancel). folderID is not used; folderName is cleared.
void ShowFolderSearch(TFolderSearchCallback callBack, int& folderID, std::string& folderName);
