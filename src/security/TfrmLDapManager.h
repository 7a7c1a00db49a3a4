#pragma once
// "Active Directory manager": lists the users and groups of the domain directory and turns
// chosen domain users into accounts "user@domain" of a new or an existing group. The accounts
// get no password: they sign in through the directory only. One modal instance per session.
#include "library/Tx60MsgHolder.h"
#include "platform/web/Form.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TADSI;

namespace platform::web {
class Button;
class CheckBox;
class Edit;
class GroupBox;
class Label;
class PageControl;
class Panel;
class ProgressBar;
class RadioGroup;
class TabSheet;
class TreeNode;
class TreeView;
} // namespace platform::web

class TfrmLDapManager : public platform::web::Form {
public:
    explicit TfrmLDapManager(platform::web::Session& session);
    ~TfrmLDapManager() override;

    Tx60MsgHolder MSg; // 1 group name, 2 group name already exists

    platform::web::PageControl* pcPages;
    platform::web::TabSheet *tsConnection, *tsUsers;
    platform::web::GroupBox* gbConnectTo;
    platform::web::Edit* edtDomain;
    platform::web::RadioGroup* rgDomainKind;
    platform::web::CheckBox* chbUseOpenObject;
    platform::web::GroupBox* gbCredentials;
    platform::web::Edit *edtNewUser, *edtPassword;
    platform::web::RadioGroup* rgShow; // 0 "Show All Users ", 1 "Show user according to group"
    platform::web::Button* btnOk;
    platform::web::Label* lblmsg;

    platform::web::Panel* pnlGroups;
    platform::web::TreeView* lbGroups;
    platform::web::Label *lblGroupName, *lblGroupType, *lblGroupDesc;
    platform::web::TreeView* trUser;
    platform::web::Label *lblUserName, *lblFullName, *lblDescription;
    platform::web::CheckBox *chDisabled, *chLockedOut, *chAddOne, *chAddAll;
    platform::web::TreeView* lbUsersGroups;
    platform::web::TreeView* chList;
    platform::web::Button *btn_Add_Group, *btn_Add_ExistingGr, *btn_Delete;
    platform::web::ProgressBar* pbProgress;
    platform::web::Button *btnCancel, *btnClose;

    // The directory path and the description of each group of lbGroups, at the same index.
    std::vector<std::string> lbGroupPath;
    std::vector<std::string> lbGroupDesc;

    void btnOkClick();
    void chbUseOpenObjectClick();
    void trUserChange(platform::web::TreeNode* node);
    void lbGroupsDblClick(platform::web::TreeNode* node);
    void chAddOneClick();
    void chAddAllClick();
    void btn_DeleteClick();
    void btn_Add_GroupClick();
    void btn_Add_ExistingGrClick();
    void btnCancelClick();
    void btnCloseClick();

    // The account names waiting for import, in list order.
    std::vector<std::string> ImportList() const;
    // Imports the list into the group GroupId with its Features, all in one transaction:
    // nothing is written when one name already has an account (or another error occurs).
    void ImportUsers(int GroupId, int Features);

    // "Global Group" for 2, "Local Group" for 4 (the security-enabled bit of an Active
    // Directory value aside), else "Unknown".
    static std::string GroupTypeText(const std::string& groupType);
    // The lines of a user's groups ("name :type"), groups given joined by ","; a group's type
    // is found by its name, ignoring case, in typesByName (lower-case name -> type attribute).
    static std::vector<std::string>
    UserGroupLines(const std::string& groups,
                   const std::map<std::string, std::string>& typesByName);

private:
    void ValidateConnection();
    void AddGroupItem(const std::string& name, const std::string& groupType,
                      const std::string& path);
    void AddUserNode(const std::string& name);
    void ListUserGroups(const std::string& groups);
    int IndexInImportList(const std::string& account) const;
    bool AccountExists(const std::string& account) const;
    std::string Account(const std::string& user) const;
    int GroupFeatures(int groupId) const;
    std::string Msg(int item) const;

    std::string domain_, userName_, password_;
    bool useOtherUser_ = false;
    std::unique_ptr<TADSI> domainContainer_;
    std::string currentGroup_;
    std::string shownUser_; // the user whose details are shown
    // The type attribute of every group of the domain by lower-case name, read once per
    // connection (from the group listing, or when a user's groups are first shown).
    std::map<std::string, std::string> groupTypes_;
    bool groupTypesRead_ = false;
};

// The session's screen, created on first use (and again after it was closed).
TfrmLDapManager& LDapManager();
// With the screen's "Open" right: the screen, shown modally; otherwise nothing happens.
void ShowLDapManager();
