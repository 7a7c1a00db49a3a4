#pragma once
// One state of one workflow: which entry of the state list it is, the conditions to enter and
// to leave it, the users assigned and the notification sent on entry, its period, and the
// users assigned and the notification sent when the period runs out. The "Define" dialogs
// hand back ids and lists; the row takes them when it is saved (Save or Ok).
#include "archive/workflow/WorkflowStore.h"
#include "platform/web/Form.h"

#include <functional>
#include <string>

namespace platform::web {
class Button;
class CheckBox;
class Edit;
class Label;
class PageControl;
} // namespace platform::web

class TFlowStateList : public platform::web::Form {
public:
    static constexpr const char* kFormName = "FlowStateList";
    static constexpr const char* kScreenKey = "Flow_State_List";

    // Closes itself at once when nobody is logged in.
    explicit TFlowStateList(platform::web::Session& session);

    // Shows the state of the workflow (stateId 0, or one the workflow lacks: a new state).
    void Load(int flowId, int stateId);
    int FlowId = 0;
    int StateId = 0; // the row's StateID once saved; 0 while new

    platform::web::PageControl* PageControl1 = nullptr;
    platform::web::Label* xstatename = nullptr;
    platform::web::Button* xStateID = nullptr;
    platform::web::Edit *xflow_ID = nullptr, *xsate_Period_Days = nullptr;
    platform::web::CheckBox *xAllowPrecondition = nullptr, *xAllowPost_Conditions = nullptr,
                            *xAction_AssignToUser = nullptr, *xAction_SendNotify = nullptr,
                            *xsate_Expire_Action_AssignToUser = nullptr,
                            *xsate_Expire_Action_SendNotify = nullptr;
    platform::web::Button *btnPrecondition = nullptr, *btnpostcondition = nullptr,
                          *btn3 = nullptr, *x11dbSpeedButton9 = nullptr,
                          *x11dbSpeedButton2 = nullptr, *x11dbSpeedButton4 = nullptr;
    // What each "Define" holds now, in words.
    platform::web::Label *lblPrecondition = nullptr, *lblPostcondition = nullptr,
                         *lblAssignUsers = nullptr, *lblNotify = nullptr,
                         *lblExpireUsers = nullptr, *lblExpireNotify = nullptr;
    platform::web::Button *btnSave = nullptr, *btnOk = nullptr, *btnCancel = nullptr;
    // The custom fields the saved state carries.
    platform::web::Button* btnProperties = nullptr;

    void xStateID_OnButtonClick();
    void btnPreconditionClick();
    void btnpostconditionClick();
    void btn3Click();
    void x11dbSpeedButton9Click();
    void x11dbSpeedButton2Click();
    void x11dbSpeedButton4Click();
    void btnSaveClick();
    void btnOkClick();
    void btnPropertiesClick();

private:
    void updateEnabling();
    void showValues();
    wfstore::StateSettings settings_;
};

using TFlowStateListCallback = std::function<void(TFlowStateList& form, int modalResult)>;

// With the "Open" right of "Flow_State_List", opens the editor on the state of the workflow
// (stateId 0: a new state) and returns at once; the callback reads FlowId and StateId.
void ShowFlowStateList(TFlowStateListCallback callBack, int flowId, int stateId);
