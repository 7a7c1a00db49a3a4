#pragma once
// The custom fields a workflow state carries (workflowStates_Properties). Each Add or Delete
// is stored at once; Ok needs at least one field, Cancel leaves what was stored.
#include "platform/web/Form.h"

#include <vector>

namespace platform::web {
class Button;
class ComboBox;
class Grid;
} // namespace platform::web

class TStatePropertyEdit : public platform::web::Form {
public:
    static constexpr const char* kFormName = "StatePropertyEdit";

    // Closes itself at once when nobody is logged in.
    explicit TStatePropertyEdit(platform::web::Session& session);

    // Shows the fields of the state of the workflow.
    void Load(int flowId, int stateId);
    int FlowId = 0; // 0 after Cancel
    int StateId = 0;

    platform::web::Grid* x60DBGrid1 = nullptr;
    platform::web::ComboBox* cmbProperty = nullptr;
    platform::web::Button *btn_add_db = nullptr, *btn_del_db = nullptr, *btnOk = nullptr,
                          *btnCancel = nullptr;

    void btn_add_dbClick();
    void btn_del_dbClick();
    void btnOkClick();
    void btnCancelClick();

private:
    void loadRows();
    std::vector<int> fieldIds_;
};

// Opens the dialog on the state of the workflow and returns at once.
bool ShowStatePropertyEdit(int flowId, int stateId);
