#pragma once
// "Employees List": the employees department by department: the departments tree, the chosen
// department's employees, and the chosen employee's data with the custom fields of its class.
// Employees are added, edited, deleted, found by number or by name and moved between
// departments. One non-modal instance per session, freed when closed.
#include "library/CurrencyId.h"
#include "library/Tx60MsgHolder.h"
#include "platform/web/Form.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class ComboBox;
class Edit;
class Grid;
class MenuItem;
class PopupMenu;
class ScrollBox;
class TreeNode;
class TreeView;
class VectorRowSource;
} // namespace platform::web

class TEmpList : public platform::web::Form {
public:
    static constexpr const char* kFormName = "EmpList";
    static constexpr const char* kScreenKey = "Emp_List";

    // Closes itself at once when no user is logged in.
    explicit TEmpList(platform::web::Session& session);
    ~TEmpList() override;

    Tx60MsgHolder Msg; // 10..13 prompts, 101, 104, 105, 107, 111

    platform::web::TreeView* Firms = nullptr;
    platform::web::Grid* G = nullptr;
    platform::web::PopupMenu* Menu = nullptr;
    platform::web::MenuItem* M100 = nullptr;
    platform::web::Edit *xName_a = nullptr, *xEmp_id = nullptr, *xEmail = nullptr,
                        *xPassword = nullptr;
    platform::web::ComboBox *cmbClass = nullptr, *cmdbManagedDept = nullptr;
    platform::web::CheckBox *chkIsManager = nullptr, *chkAllowLogin = nullptr;
    platform::web::Button* btnSave = nullptr;
    platform::web::ScrollBox* ScrollBox1 = nullptr;
    platform::web::Button *btn_Add_db1 = nullptr, *btn_Del_db1 = nullptr, *btn_Jump = nullptr,
                          *btn_Find = nullptr, *btn_Save_db1 = nullptr, *btn_Cancel_db1 = nullptr,
                          *btn_Close = nullptr;

    // The department whose employees are listed, and the employee shown (0: none, or a new
    // one while adding).
    TCurrencyId DeptId() const { return deptId_; }
    TCurrencyId EmpId() const { return empId_; }
    bool Adding() const { return adding_; }

    void LoadDeptList();
    void FirmsChange(platform::web::TreeNode* node);
    void LoadEmployees(TCurrencyId select = 0);
    void ShowEmployee(int row);
    void btn_Add_db1Click();
    void btn_Save_db1Click();
    void btn_Cancel_db1Click();
    void btn_Del_db1Click();
    void btnSaveClick();
    // Select (jump by number) and Find (by name).
    void Button_Click(platform::web::Button* sender);
    // Shows the employee with this number in its department; nothing when there is none.
    void JumpToEmployee(const std::string& number);
    // Moves the selected employees (or the current one) to the department number.
    void MoveToDept(TCurrencyId dept);

private:
    void Menu_Click();
    void guard(const char* action);
    void clearDetail();
    void classChanged();
    bool selectDept(TCurrencyId dept);
    std::vector<TCurrencyId> selectedEmpIds() const;
    std::string MsgText(int item) const;

    std::unique_ptr<platform::web::VectorRowSource> rows_;
    std::vector<TCurrencyId> rowIds_;
    std::vector<int> classIds_;
    std::vector<TCurrencyId> managedDeptIds_;
    TCurrencyId deptId_ = 0, empId_ = 0;
    int deptClass_ = 0, shownClass_ = 0;
    bool adding_ = false, hasPassword_ = false;
};

// Brings the open screen to the front; else, with the "Open" right, shows the session's one.
void ShowEmpList();
