#pragma once
// "Groups & Users": every group and user account as one tree, the administrator's entry to
// account management. Adding and editing run in the group and user editors; this screen's
// only write is the deletion of an account, which takes the account's screen rights and folder
// and document overrides with it. One non-modal instance per session.
#include "library/CurrencyId.h"
#include "library/Tx60MsgHolder.h"
#include "platform/web/Form.h"

#include <string>

namespace platform::web {
class Button;
class TreeNode;
class TreeView;
} // namespace platform::web
namespace kit {
class CaptionFrame;
}

class TGroupsUsersSec : public platform::web::Form {
public:
    static constexpr const char* kFormName = "GroupsUsersSec";
    static constexpr const char* kScreenKey = "Group_Sec";

    // Closes itself at once when no user is logged in (nobody, or an employee).
    explicit TGroupsUsersSec(platform::web::Session& session);

    Tx60MsgHolder Fx; // 1 group has members, 2 delete question, 3 no right, 4 related data

    kit::CaptionFrame* FormCap = nullptr;
    platform::web::TreeView* Tree = nullptr;
    platform::web::Button *btnAddGroup = nullptr, *btnAddUser = nullptr, *btnDelete = nullptr,
                          *btnEdit = nullptr, *btnLog = nullptr, *btnLdapImport = nullptr,
                          *btnRefresh = nullptr, *btn_close = nullptr;

    // The account the tree has selected (User_id 0: none).
    struct Account {
        int User_id = 0;
        int Parent_id = 0;
        std::string User_name;
        int Features = 0;
        TCurrencyId Dept_ID = 0;
        TCurrencyId Emp_Id = 0;
    };
    const Account& Current() const { return current_; }

    void LoadTree();
    void RefreshTree();
    void TreeChange(platform::web::TreeNode* node);
    void Menu_Click(platform::web::Button* sender);

private:
    void dbGrAfterScroll();
    void deleteCurrent();
    void deleteAccount(int id, bool isGroup);
    [[noreturn]] void refuse(int item);
    std::string Msg(int item) const;

    Account current_;
};

// With the screen's "Open" right: the session's screen, brought to the front when already
// open; nothing happens without the right.
void ShowGroupsUsersSec();
