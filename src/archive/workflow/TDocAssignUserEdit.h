#pragma once
// The assignment editor ("Assign to user"): the current assignment of a document or a
// correspondence record, or a new one, with its title, description, class, deadline, users and
// completion mark. Every save goes through the workflow engine (one write transaction with the
// assignment's member rows; the right is checked there); Ok saves pending edits and, for a
// document, makes the row its current assignment in the same transaction. Nothing is written
// for a new assignment that was never saved.
#include "domain/workflow/WorkflowEngine.h"
#include "library/CurrencyId.h"
#include "platform/web/Form.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class Edit;
class Grid;
class Label;
class VectorRowSource;
} // namespace platform::web

class TDocAssignUserEdit : public platform::web::Form {
public:
    static constexpr const char* kFormName = "DocAssignUserEdit";

    // Closes itself at once when nobody is logged in.
    explicit TDocAssignUserEdit(platform::web::Session& session);
    ~TDocAssignUserEdit() override;

    // The opener's values; shows the assignment (none when assignmentId is 0).
    void SetParams(int assignmentId, int folderId, int docId, const std::string& displayName,
                   TCurrencyId treatmentId, TCurrencyId empId, TCurrencyId deptId);

    int AssignmentId = 0; // after Ok: the final assignment (0: none)
    std::string AssignedIds; // after Ok: the users' ids joined by ","
    int FolderId = 0;
    int DocId = 0;
    TCurrencyId TreatmentId = 0;
    TCurrencyId EmpId = 0;
    TCurrencyId DeptId = 0;

    platform::web::Label* lblDocName = nullptr;
    platform::web::Label* xDocName = nullptr;
    platform::web::Edit* xAssignment_Id = nullptr;
    platform::web::Edit* xName_title = nullptr;
    platform::web::Edit* xDescription = nullptr;
    platform::web::Label* xClassName = nullptr;
    platform::web::Button* xClass_ID__ = nullptr;
    platform::web::Label* x1DeadeLine_Date = nullptr;
    platform::web::Button* xDeadeLine_Date = nullptr;
    platform::web::CheckBox* xCompleted = nullptr;
    platform::web::Grid* G = nullptr;
    platform::web::Button* btnAddUser = nullptr;
    platform::web::Button* btnRemoveUser = nullptr;
    platform::web::Button* btn_add_db2 = nullptr;
    platform::web::Button* btn_save_db2 = nullptr;
    platform::web::Button* btn_cancel__db2 = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

    void btn_add_db2Click();
    void btn_save_db2Click();
    void btn_cancel__db2Click();
    void btnAddUserClick();
    void btnRemoveUserClick();
    void xClass_ID_OnButtonClick();
    void xDeadeLine_Date_OnButtonClick();
    void btnOkClick();
    void btnCancelClick();

    // The row as the controls show it now.
    const workflow::TAssignment& Row();
    bool HasRow() const { return hasRow_; }

private:
    struct User {
        int id;
        std::string name;
    };
    void display(const workflow::TAssignment& a);
    void showUsers();
    void updateButtons();
    void save(int makeCurrentForDoc);

    workflow::TAssignment row_;
    std::vector<User> users_;
    bool hasRow_ = false;
    platform::web::VectorRowSource* usersSource_ = nullptr;
};

using TDocAssignUserEditCallback = std::function<void(TDocAssignUserEdit& form, int modalResult)>;

// Opens the editor for the item, or brings the open one to the front; without the right to open
// "Doc_Assign_User_Edits" refuses with "You do not have permission to do this task".
void ShowDocAssignUserEdit(TDocAssignUserEditCallback callBack, int assignmentId, int folderId,
                           int docId, const std::string& displayName, TCurrencyId treatmentId,
                           TCurrencyId empId, TCurrencyId deptId);
