#pragma once
// The users-and-groups picker: groups as roots, their users under them; a group can be chosen
// as well as a user. Its answer is SelectedUserId and SelectedUserName (0 and empty when no
// item was current).
#include "common/TreePicker.h"

#include <functional>
#include <string>

class TUserTreeNode;

class TSelectUser : public TTreePicker {
public:
    static constexpr const char* kFormName = "SelectUser";

    // Loads the tree; closes itself at once when nobody is logged in.
    explicit TSelectUser(platform::web::Session& session);

    Tx60ADODataSet* db;

    TUserTreeNode* CurrentNode = nullptr;
    int SelectedUserId = 0;
    std::string SelectedUserName;

protected:
    void LoadTree() override;
    void NodeChanged(platform::web::TreeNode* node) override;
    void Accept() override;

private:
    bool located_ = false; // db stands on CurrentNode's row
};

using TSelectUserCallback = std::function<void(TSelectUser& form, int modalResult)>;

// Opens the session's users-and-groups picker and returns at once; callBack gets the form and
// the modal result (1 OK, 2 Cancel). userID is not used.
void ShowSelectUser(TSelectUserCallback callBack, int& userID);
