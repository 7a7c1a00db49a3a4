#pragma once
// "User details": creates a user inside a group or edits one: login name, password (typed
// twice, stored only as a hash and never shown), phone and e-mail, the employee and the
// department the account stands for, an optional expiry date, the six administration flags
// and the rights on every screen. One instance per session, shown modally; everything is
// written by Save in one transaction.
#include "common/Permissions.h"
#include "library/CurrencyId.h"
#include "library/Tx60MsgHolder.h"
#include "library/TzSecUserInfo.h"
#include "platform/web/Form.h"
#include "security/AdminFlagBoxes.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class ComboBox;
class DatePicker;
class Edit;
class Grid;
class Label;
class PageControl;
class VectorRowSource;
} // namespace platform::web

class TUserDetails : public platform::web::Form {
public:
    static constexpr const char* kFormName = "UserDetails";
    static constexpr const char* kScreenKey = "User_Details";

    // Closes itself at once when no user is logged in.
    explicit TUserDetails(platform::web::Session& session);
    ~TUserDetails() override;

    // Handed in by the show procedure; UserId is the saved user after OK.
    int UserId = 0; // 0: a new user
    int GroupId = 0;
    int Features = 0; // a new user's starting mask
    TCurrencyId DeptId = 0;
    TCurrencyId EmpId = 0;

    TzSecUserInfo AccountInfo;
    TScreenRights ScreenPerms; // the rows of the screen-rights grid
    Tx60MsgHolder Fx;          // 1 not the same, 2 empty password, 3 invalid name, 4 name exists

    platform::web::PageControl* Pages = nullptr;
    platform::web::Edit *xUser_name = nullptr, *xUser_pass = nullptr, *xpass = nullptr,
                        *xPhone = nullptr, *xEmail = nullptr;
    platform::web::Edit* lbgroupName = nullptr; // the group's name, read-only
    platform::web::ComboBox *cmdbEmp = nullptr, *cmdbDept = nullptr;
    platform::web::Button* xDept_id = nullptr;
    platform::web::CheckBox* xUserExpires = nullptr;
    platform::web::DatePicker* xExpire_date = nullptr;
    AdminFlagBoxes AdminFlags;
    platform::web::CheckBox *cbOperateAll = nullptr, *cbAddAll = nullptr, *cbEditAll = nullptr,
                            *cbDeleteAll = nullptr;
    platform::web::Grid* G = nullptr;
    platform::web::Button *btnSave = nullptr, *btnCancel = nullptr;

    // Reads the group and, for an existing user, the user into the controls.
    void Load();
    void btnSaveClick();
    void xDept_idClick();
    void cbOperateAllClick(platform::web::CheckBox* box);
    void GCellCheck(int row, const std::string& field, bool value);

private:
    void FillScreenRights();
    void showScreenRows();
    void LoadDepartments(TCurrencyId selected);
    void LoadEmployees(TCurrencyId selected);
    TCurrencyId chosenDept() const;
    TCurrencyId chosenEmp() const;
    void flagClicked(platform::web::CheckBox* box);
    void requireEditPerm();
    std::string Msg(int item) const;

    std::unique_ptr<platform::web::VectorRowSource> rows_;
    std::vector<TCurrencyId> deptIds_, empIds_; // beside the combos' items
    bool isNew_ = true;
};

// With the screen's "Open" right: the session's editor on the given account, shown modally.
// Returns at once; Callback gets the modal result (1 OK, 2 Cancel) and the editor.
void ShowUserDetailsModal(std::function<void(int, TUserDetails&)> Callback, int UserId, int GroupId,
                          int Features, TCurrencyId DeptId, TCurrencyId EmpId);
void ShowUserDetails(int UserId, int GroupId, int Features, TCurrencyId DeptId, TCurrencyId EmpId);
