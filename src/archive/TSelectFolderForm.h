#pragma once
// The folder picker: the archive's whole folder tree; the user picks the folder a folder or a
// document moves to. No screen right: the action that opens it tested its own.
#include "common/TreePicker.h"

#include <functional>

class TSelectFolderForm : public TTreePicker {
public:
    static constexpr const char* kFormName = "SelectFolderForm";

    // Loads the folders; closes itself at once when nobody is logged in.
    explicit TSelectFolderForm(platform::web::Session& session);

    Tx60ADODataSet* dbFolders;
    platform::web::TreeView* Folders;
    // The chosen folder: 0 until Ok.
    int FolderId = 0;

protected:
    void LoadTree() override;
    void NodeChanged(platform::web::TreeNode* node) override;
    void Accept() override;

private:
    bool located_ = true; // dbFolders stands on the chosen node's row (first: the root)
};

using TSelectFolderCallback = std::function<void(TSelectFolderForm& form, int modalResult)>;

// Shows the session's picker modally and returns at once; callBack gets the form and the modal
// result (1 OK). Ok before any click answers the folder the list stands on (the root).
void ShowSelectFolder(TSelectFolderCallback callBack);
