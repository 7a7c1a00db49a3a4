#pragma once
// The state change of one document or correspondence record ("Change State"): the user picks
// the workflow and the destination state and may type a description; Ok hands the change to
// the workflow engine, which refuses with its own text (no change, a failed condition, no
// right) and leaves the dialog open, or records it and closes the dialog with OK.
#include "library/CurrencyId.h"
#include "platform/web/Form.h"

#include <functional>
#include <vector>

namespace platform::web {
class Button;
class ComboBox;
class Edit;
} // namespace platform::web

class TStateChangeEdit : public platform::web::Form {
public:
    static constexpr const char* kFormName = "StateChangeEdit";

    // Closes itself at once when nobody is logged in.
    explicit TStateChangeEdit(platform::web::Session& session);

    // The item and the caller's flow; fills the lists and picks the current state.
    void SetParams(int docId, int folderId, int flowId, TCurrencyId treatmentId,
                   TCurrencyId empId, TCurrencyId deptId);

    int DocId = 0;
    int FolderId = 0;
    int FlowId = 0;
    TCurrencyId TreatmentId = 0;
    TCurrencyId EmpId = 0;
    TCurrencyId DeptId = 0;
    int CurrentStateId = 0;

    platform::web::ComboBox* xflow_ID = nullptr;
    platform::web::ComboBox* XDestinationStateID = nullptr;
    platform::web::Edit* dbmmoDescription = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

    void xflow_IDChange();
    void btnOkClick();

private:
    std::vector<int> flowIds_;
    std::vector<int> stateIds_;
};

using TStateChangeCallback = std::function<void(TStateChangeEdit& form, int modalResult)>;

// Opens the dialog for the item, or brings the open one to the front; without the right to
// open "State_Change_Edit" refuses with "You do not have permission to do this task".
void ShowStateChangeEdit(TStateChangeCallback callBack, int docId, int folderId, int flowId,
                         TCurrencyId treatmentId, TCurrencyId empId, TCurrencyId deptId);
