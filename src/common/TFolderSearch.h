#pragma once
// The folder picker: the archive's folder tree; the user picks one folder. Its answer is
// SelectedFolderId and SelectedFolderName (0 and empty when no folder was current).
#include "common/TreePicker.h"

#include <functional>
#include <string>

class TFolderTreeNode;

class TFolderSearch : public TTreePicker {
public:
    static constexpr const char* kFormName = "FolderSearch";

    // Loads the folders; closes itself at once when nobody is logged in.
    explicit TFolderSearch(platform::web::Session& session);

    Tx60ADODataSet* dbFolders;
    platform::web::TreeView* Folders;

    TFolderTreeNode* CurrentNode = nullptr;
    int SelectedFolderId = 0;
    std::string SelectedFolderName;

protected:
    void LoadTree() override;
    void NodeChanged(platform::web::TreeNode* node) override;
    void Accept() override;

private:
    bool located_ = false; // dbFolders stands on CurrentNode's row
};

using TFolderSearchCallback = std::function<void(TFolderSearch& form, int modalResult)>;

// Opens the session's folder picker and returns at once; callBack gets the form and the modal
// result (1 OK, 2 Cancel). folderID is not used; folderName is cleared.
void ShowFolderSearch(TFolderSearchCallback callBack, int& folderID, std::string& folderName);
