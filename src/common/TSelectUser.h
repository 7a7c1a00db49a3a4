#pragma once
// The users-and-groups picker: groups as roots, their users under them; a group can be chosen
// as well as a user. Its answer is SelectedUserId and SelectedUserName (0 and empty when no
// item was current).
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
class TUserTreeNode;
class Tx60ADODataSet;

class TSelectUser : public platform::web::Form {
public:
    static constexpr const char* kFormName = "SelectUser";

    // Loads the tree; closes itself at once when nobody is logged in.
    explicit TSelectUser(platform::web::Session& session);
    ~TSelectUser() override;

    std::unique_ptr<Tx60ADODataSet> db;
    common::detail::CaptionPanel* FormCap = nullptr;
    platform::web::TreeView* Tree = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

    TUserTreeNode* CurrentNode = nullptr;
    int SelectedUserId = 0;
    std::string SelectedUserName;

    void FormCreate();
    void TreeChange(platform::web::TreeNode* node);
    void btnOkClick();

private:
    bool located_ = false; // db stands on CurrentNode's row
};

using TSelectUserCallback = std::function<void(TSelectUser& form, int modalResult)>;

// Opens the session's users-and-groups picker and returns at once; callBack gets the form and
// the modal result (1 OK, 2 Cancel). userID is not used.
void ShowSelectUser(TSelectUserCallback callBack, int& userID);
