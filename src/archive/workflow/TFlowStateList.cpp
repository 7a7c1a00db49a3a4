#include "archive/workflow/TFlowStateList.h"

#include "archive/workflow/TFilterEdit.h"
#include "archive/workflow/TNotificationEdit.h"
#include "archive/workflow/TStateAssignUserEdit.h"
#include "archive/workflow/TStatePropertyEdit.h"
#include "archive/workflow/WorkflowLists.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/TGeneralSearch.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Edit.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Label.h"
#include "platform/web/PageControl.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/TabSheet.h"
#include "library/Tx11AdoConnection.h"
#include "session/SessionContext.h"

#include <algorithm>

namespace web = platform::web;
using web::Text;

namespace {
namespace txt {
const Text Caption{"تحرير حالة خريطة التدفق ", "WorkFlow State Edit"};
const Text General{"عام", "General"};
const Text Conditions{"الشروط", "Conditions"};
const Text Actions{"الإجراءات", "Actions"};
const Text State{"الحالة", "State"};
const Text Choose{"اختيار", "Choose"};
const Text FlowCode{"رقم خريطة التدفق", "Workflow code"};
const Text ConditionsPurpose{"شروط الدخول الى الحالة او الخروج منها",
                             "Condition  to move in or out state"};
const Text Precondition{"شرط الدخول", "Precondition"};
const Text Postcondition{"شرط الخروج", "Postcondition"};
const Text PropertyCondition{"شرط على الخصائص", "Property condition "};
const Text Define{"تعريف", "Define"};
const Text OnEntry{"هذه الإجراءات تتم عند الانتقال الى هذه الحالة",
                   "This actions will be taken when moved to this state"};
const Text AssignToUser{"تكليف مستخدم", "Assign to user"};
const Text SendNotify{"ارسال تنبيه", "Send notification"};
const Text Period{"مدة الحالة :", "State period :"};
const Text Day{"يوم", "Day"};
const Text OnExpiry{"هذه الإجراءات تتم عند انتهاء مدة الحالة",
                    "This actions will be taken when state expire"};
const Text ExpireAssign{"تكليف مستخدم عند الانتهاء", "Expire Assign to user"};
const Text ExpireNotify{"ارسال تنبيه عند الانتهاء", "Expire Send notification"};
const Text NotDefined{"غير معرف", "Not defined"};
const Text NoState{"لم تختر حالة بعد", "No state chosen yet"};
const Text StateColumn{"الحالة", " State"};
const Text StateProperties{"خصائص الحالة", "State properties"};
const Text SaveFirst{"من فضلك احفظ الحالة أولاً.", "Please save the state first."};
} // namespace txt

web::Text conditionText(int id)
{
    if (id <= 0)
        return txt::NotDefined;
    const auto v = CurrentSession().Conn.scalar(
        "Select Filter_Name From Filter_condition Where Filter_ID = ?", {id});
    const std::string name = v.isNullOrEmpty() ? std::string() : v.toString();
    return Text("#" + std::to_string(id) + (name.empty() ? "" : " " + name));
}

web::Text notifyText(int id)
{
    if (id <= 0)
        return txt::NotDefined;
    const auto v = CurrentSession().Conn.scalar(
        "Select Notify_Subject From Notification Where Notify_ID = ?", {id});
    return Text("#" + std::to_string(id) + (v.isNullOrEmpty() ? "" : " " + v.toString()));
}

web::Text usersText(const std::string& ids)
{
    const std::string names = wflists::UserNames(ids);
    return names.empty() ? txt::NotDefined : Text(names);
}

} // namespace

TFlowStateList::TFlowStateList(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(720);
    setHeight(560);
    new kit::CaptionFrame(this, "FormCap", txt::Caption);
    auto* bar = new kit::ButtonBar(this, "P2");
    btnOk = bar->addPrimary("btnOk");
    btnCancel = bar->addCancel("btnCancel");
    btnSave = bar->add("btnSave", kit::texts::Save);
    btnOk->onClick = [this] { btnOkClick(); };
    btnSave->onClick = [this] { btnSaveClick(); };

    PageControl1 = new web::PageControl(this, "PageControl1");
    PageControl1->setAlign(web::Align::Client);

    // General: which entry of the state list this state is.
    auto* general = PageControl1->addPage("tsGeneral", txt::General);
    general->setChildLayout(web::ChildLayout::Flow, 12);
    auto* rows = new kit::FieldRows(general, "rowsGeneral");
    auto* stateRow = rows->addRow(txt::State, "lblState");
    xStateID = new web::Button(stateRow, "xStateID", txt::Choose);
    xStateID->setWidth(std::max(96, kit::TextWidth(txt::Choose) + 32));
    xStateID->setAlign(web::Align::Right);
    xStateID->onClick = [this] { xStateID_OnButtonClick(); };
    xstatename = new web::Label(stateRow, "xstatename");
    xstatename->setAlign(web::Align::Client);
    xflow_ID = rows->addEdit("xflow_ID", txt::FlowCode);
    xflow_ID->setReadOnly(true);
    auto* propertiesLine = new web::Panel(general, "pnlProperties");
    propertiesLine->setWidth(kit::kWholeLine);
    propertiesLine->setChildLayout(web::ChildLayout::Flow, 8);
    btnProperties = new web::Button(propertiesLine, "btnProperties", txt::StateProperties);
    btnProperties->setWidth(std::max(96, kit::TextWidth(txt::StateProperties) + 32));
    btnProperties->onClick = [this] { btnPropertiesClick(); };

    // A flag, its "Define" and what is defined now, on one line.
    const auto defineLine = [](web::Control* parent, const std::string& check, const Text& caption,
                               const std::string& button, const std::string& label,
                               web::CheckBox*& box, web::Button*& define, web::Label*& shown) {
        auto* line = new web::Panel(parent, "pnl" + check);
        line->setWidth(kit::kWholeLine);
        line->setChildLayout(web::ChildLayout::Flow, 8);
        box = new web::CheckBox(line, check, caption);
        box->setWidth(260);
        define = new web::Button(line, button, txt::Define);
        define->setWidth(std::max(96, kit::TextWidth(txt::Define) + 32));
        shown = new web::Label(line, label);
        shown->setAlign(web::Align::Client);
    };

    auto* conditions = PageControl1->addPage("tsConditions", txt::Conditions);
    conditions->setChildLayout(web::ChildLayout::Flow, 12);
    auto* condText = new web::Label(conditions, "lblConditions", txt::ConditionsPurpose);
    condText->setWidth(kit::kWholeLine);
    auto* pre = kit::AddGroup(conditions, "gbPrecondition", txt::Precondition);
    defineLine(pre, "xAllowPrecondition", txt::PropertyCondition, "btnPrecondition",
               "lblPrecondition", xAllowPrecondition, btnPrecondition, lblPrecondition);
    auto* post = kit::AddGroup(conditions, "gbPostcondition", txt::Postcondition);
    defineLine(post, "xAllowPost_Conditions", txt::PropertyCondition, "btnpostcondition",
               "lblPostcondition", xAllowPost_Conditions, btnpostcondition, lblPostcondition);

    auto* actions = PageControl1->addPage("tsActions", txt::Actions);
    actions->setChildLayout(web::ChildLayout::Flow, 12);
    auto* entry = kit::AddGroup(actions, "gbOnEntry", txt::OnEntry);
    defineLine(entry, "xAction_AssignToUser", txt::AssignToUser, "btn3", "lblAssignUsers",
               xAction_AssignToUser, btn3, lblAssignUsers);
    defineLine(entry, "xAction_SendNotify", txt::SendNotify, "x11dbSpeedButton9", "lblNotify",
               xAction_SendNotify, x11dbSpeedButton9, lblNotify);
    auto* periodRows = new kit::FieldRows(entry, "rowsPeriod");
    auto* periodRow = periodRows->addRow(txt::Period, "lblPeriod");
    auto* day = new web::Label(periodRow, "lblDay", txt::Day);
    day->setWidth(kit::TextWidth(txt::Day) + 16);
    day->setAlign(web::Align::Right);
    xsate_Period_Days = new web::Edit(periodRow, "xsate_Period_Days", web::EditMode::Digits);
    xsate_Period_Days->setCaption(txt::Period);
    xsate_Period_Days->setMaxLength(4);
    xsate_Period_Days->setAlign(web::Align::Client);
    auto* expiry = kit::AddGroup(actions, "gbOnExpiry", txt::OnExpiry);
    defineLine(expiry, "xsate_Expire_Action_AssignToUser", txt::ExpireAssign, "x11dbSpeedButton2",
               "lblExpireUsers", xsate_Expire_Action_AssignToUser, x11dbSpeedButton2,
               lblExpireUsers);
    defineLine(expiry, "xsate_Expire_Action_SendNotify", txt::ExpireNotify, "x11dbSpeedButton4",
               "lblExpireNotify", xsate_Expire_Action_SendNotify, x11dbSpeedButton4,
               lblExpireNotify);

    for (web::CheckBox* c : {xAllowPrecondition, xAllowPost_Conditions, xAction_AssignToUser,
                             xAction_SendNotify, xsate_Expire_Action_AssignToUser,
                             xsate_Expire_Action_SendNotify})
        c->onChange = [this] { updateEnabling(); };
    btnPrecondition->onClick = [this] { btnPreconditionClick(); };
    btnpostcondition->onClick = [this] { btnpostconditionClick(); };
    btn3->onClick = [this] { btn3Click(); };
    x11dbSpeedButton9->onClick = [this] { x11dbSpeedButton9Click(); };
    x11dbSpeedButton2->onClick = [this] { x11dbSpeedButton2Click(); };
    x11dbSpeedButton4->onClick = [this] { x11dbSpeedButton4Click(); };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    const SessionContext& m = CurrentSession();
    if (m.LoginUserInfo.User_id == 0) {
        close();
        return;
    }
    // Only a user who may assign saves a state; the others look.
    btnOk->setVisible(m.LoginUserInfo.secFolder.CanAssign);
    btnSave->setVisible(m.LoginUserInfo.secFolder.CanAssign);
}

void TFlowStateList::Load(int flowId, int stateId)
{
    FlowId = flowId;
    StateId = 0;
    settings_ = {};
    if (stateId > 0) {
        const auto r = CurrentSession().Conn.query(
            "Select StateID, StateName, AllowPrecondition, Percondition_ID, AllowPost_Conditions, "
            "Post_Conditions, sate_Period_Days, Action_AssignToUser, Action_AssignToUserIDs, "
            "Action_SendNotify, Action_Notify_ID, sate_Expire_Action_AssignToUser, "
            "sate_Expire_Action_AssignToUserIDs, sate_Expire_Action_SendNotify, "
            "sate_Expire_Action_Notify_ID From workflowStates Where flow_ID = ? And StateID = ?",
            {flowId, stateId});
        if (r.rowCount() > 0) {
            const auto i = [&](int c) { return r.value(0, c).isNullOrEmpty() ? 0 : r.value(0, c).toInt(); };
            const auto b = [&](int c) { return i(c) != 0; };
            const auto s = [&](int c) { return r.value(0, c).toString(); };
            StateId = stateId;
            settings_.stateId = stateId;
            settings_.stateName = s(1);
            settings_.allowPrecondition = b(2);
            settings_.preconditionId = i(3);
            settings_.allowPostConditions = b(4);
            settings_.postConditionsId = i(5);
            settings_.periodDays = i(6);
            settings_.assignToUser = b(7);
            settings_.assignToUserIds = s(8);
            settings_.sendNotify = b(9);
            settings_.notifyId = i(10);
            settings_.expireAssignToUser = b(11);
            settings_.expireAssignToUserIds = s(12);
            settings_.expireSendNotify = b(13);
            settings_.expireNotifyId = i(14);
        }
    }
    xflow_ID->setText(std::to_string(FlowId));
    xAllowPrecondition->setChecked(settings_.allowPrecondition);
    xAllowPost_Conditions->setChecked(settings_.allowPostConditions);
    xAction_AssignToUser->setChecked(settings_.assignToUser);
    xAction_SendNotify->setChecked(settings_.sendNotify);
    xsate_Expire_Action_AssignToUser->setChecked(settings_.expireAssignToUser);
    xsate_Expire_Action_SendNotify->setChecked(settings_.expireSendNotify);
    xsate_Period_Days->setText(std::to_string(settings_.periodDays));
    PageControl1->setActivePageIndex(0);
    showValues();
    updateEnabling();
}

void TFlowStateList::showValues()
{
    xstatename->setCaption(settings_.stateId > 0 ? Text(settings_.stateName) : txt::NoState);
    lblPrecondition->setCaption(conditionText(settings_.preconditionId));
    lblPostcondition->setCaption(conditionText(settings_.postConditionsId));
    lblAssignUsers->setCaption(usersText(settings_.assignToUserIds));
    lblNotify->setCaption(notifyText(settings_.notifyId));
    lblExpireUsers->setCaption(usersText(settings_.expireAssignToUserIds));
    lblExpireNotify->setCaption(notifyText(settings_.expireNotifyId));
}

void TFlowStateList::updateEnabling()
{
    btnPrecondition->setEnabled(xAllowPrecondition->checked());
    btnpostcondition->setEnabled(xAllowPost_Conditions->checked());
    btn3->setEnabled(xAction_AssignToUser->checked());
    x11dbSpeedButton9->setEnabled(xAction_SendNotify->checked());
    x11dbSpeedButton2->setEnabled(xsate_Expire_Action_AssignToUser->checked());
    x11dbSpeedButton4->setEnabled(xsate_Expire_Action_SendNotify->checked());
}

void TFlowStateList::xStateID_OnButtonClick()
{
    ShowGeneralSearch(
        [this](TGeneralSearch& picker, int result) {
            if (result != web::mrOk || picker.SelectedKey == 0 || closed())
                return;
            settings_.stateId = picker.SelectedKey;
            settings_.stateName = picker.SelectedName;
            xStateID->setHint(Text(std::to_string(picker.SelectedKey)));
            showValues();
        },
        "Select state_ID, State_name From States Order By state_ID", "state_ID", "State_name",
        "#", wflists::Say(txt::StateColumn));
}

void TFlowStateList::btnPreconditionClick()
{
    ShowFilterEdit(
        [this](TFilterEdit& f, int result) {
            if (result == web::mrOk && f.FilterId != 0 && !closed()) {
                settings_.preconditionId = f.FilterId;
                showValues();
            }
        },
        settings_.preconditionId);
}

void TFlowStateList::btnpostconditionClick()
{
    ShowFilterEdit(
        [this](TFilterEdit& f, int result) {
            if (result == web::mrOk && f.FilterId != 0 && !closed()) {
                settings_.postConditionsId = f.FilterId;
                showValues();
            }
        },
        settings_.postConditionsId);
}

void TFlowStateList::btn3Click()
{
    // An Ok with an emptied list clears the list.
    ShowStateAssignUserEdit(
        [this](TStateAssignUserEdit& f, int result) {
            if (result == web::mrOk && !closed()) {
                settings_.assignToUserIds = f.UserIds;
                showValues();
            }
        },
        settings_.assignToUserIds);
}

void TFlowStateList::x11dbSpeedButton9Click()
{
    ShowNotificationEdit(
        [this](TNotificationEdit& f, int result) {
            if (result == web::mrOk && f.NotifyId != 0 && !closed()) {
                settings_.notifyId = f.NotifyId;
                showValues();
            }
        },
        settings_.notifyId);
}

void TFlowStateList::x11dbSpeedButton2Click()
{
    ShowStateAssignUserEdit(
        [this](TStateAssignUserEdit& f, int result) {
            if (result == web::mrOk && !closed()) {
                settings_.expireAssignToUserIds = f.UserIds;
                showValues();
            }
        },
        settings_.expireAssignToUserIds);
}

void TFlowStateList::x11dbSpeedButton4Click()
{
    ShowNotificationEdit(
        [this](TNotificationEdit& f, int result) {
            if (result == web::mrOk && f.NotifyId != 0 && !closed()) {
                settings_.expireNotifyId = f.NotifyId;
                showValues();
            }
        },
        settings_.expireNotifyId);
}

void TFlowStateList::btnSaveClick()
{
    wfstore::StateSettings s = settings_;
    s.allowPrecondition = xAllowPrecondition->checked();
    s.allowPostConditions = xAllowPost_Conditions->checked();
    s.assignToUser = xAction_AssignToUser->checked();
    s.sendNotify = xAction_SendNotify->checked();
    s.expireAssignToUser = xsate_Expire_Action_AssignToUser->checked();
    s.expireSendNotify = xsate_Expire_Action_SendNotify->checked();
    // Whole days; anything else the page might send counts as none.
    int days = 0;
    for (char c : xsate_Period_Days->text())
        if (c >= '0' && c <= '9' && days < 1000)
            days = days * 10 + (c - '0');
    s.periodDays = days;
    StateId = wfstore::WorkflowStore(CurrentSession().Conn).saveState(FlowId, StateId, s);
    Load(FlowId, StateId); // as stored: a cleared flag shows its id or list gone
}

void TFlowStateList::btnOkClick()
{
    btnSaveClick();
    close(web::mrOk);
}

void TFlowStateList::btnPropertiesClick()
{
    // The properties belong to the stored state row, which a new state does not have yet.
    if (StateId == 0)
        wflists::Refuse(txt::SaveFirst);
    ShowStatePropertyEdit(FlowId, StateId);
}

void ShowFlowStateList(TFlowStateListCallback callBack, int flowId, int stateId)
{
    web::Session& s = web::Session::current();
    if (auto* open = dynamic_cast<TFlowStateList*>(s.findForm(TFlowStateList::kFormName));
        open && !open->closed()) {
        open->bringToFront();
        return;
    }
    wflists::RequireOpenRight(TFlowStateList::kScreenKey);
    auto* f = s.create<TFlowStateList>();
    if (f->closed())
        return;
    f->Load(flowId, stateId);
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
