#include "archive/workflow/TStateChangeEdit.h"

#include "archive/DocDialogs.h"
#include "archive/workflow/WorkflowDialog.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionDialog.h"
#include "domain/workflow/WorkflowEngine.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/web/Button.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Edit.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

using namespace platform::web;

namespace {

namespace txt {
const Text Caption{"تغيير الحالة", "Change State"};
const Text Description{"اختر خريطة التدفق والحالة التي ينتقل إليها العنصر.",
                       "Choose the workflow and the state the item moves to."};
const Text Flow{"خريطة التدفق", "WorkFlow"};
const Text State{"الحالة", "State"};
const Text Remark{"الوصف", "Description"};
const Text NoChange{"لا يوجد تغيير فى الحالة ", "No state change"};
} // namespace txt

int intOf(const platform::db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : v.toInt();
}

} // namespace

TStateChangeEdit::TStateChangeEdit(Session& session) : Form(session, kFormName)
{
    const kit::OkCancel bar = wfdialog::SetUpWithOkCancel(
        *this, txt::Caption, txt::Description, 520, 340, [this] { btnOkClick(); });
    setAutoSize(true);
    btnOk = bar.ok;
    btnCancel = bar.cancel;

    auto* content = kit::AddContent(this, "pnlContent");
    auto* rows = new kit::FieldRows(content, "rowsFields");
    rows->setWidth(kit::kWholeLine);
    xflow_ID = rows->addCombo("xflow_ID", txt::Flow);
    XDestinationStateID = rows->addCombo("XDestinationStateID", txt::State);
    dbmmoDescription =
        rows->addEdit("dbmmoDescription", txt::Remark, EditMode::Memo, 1024);
    dbmmoDescription->setHeight(90);
    xflow_ID->onChange = [this] { xflow_IDChange(); };

    wfdialog::Finish(*this, {});
}

void TStateChangeEdit::SetParams(int docId, int folderId, int flowId, TCurrencyId treatmentId,
                                 TCurrencyId empId, TCurrencyId deptId)
{
    DocId = docId;
    FolderId = folderId;
    FlowId = flowId;
    TreatmentId = treatmentId;
    EmpId = empId;
    DeptId = deptId;
    SessionContext& m = CurrentSession();
    workflow::TSessionWorkflow w(m);
    CurrentStateId = w.engine().CurrentState(docId, flowId, treatmentId);

    const auto flows = m.Conn.query("SELECT flow_ID, FlowName FROM workflow ORDER BY flow_ID");
    std::vector<std::string> items;
    flowIds_.clear();
    int chosen = -1;
    for (std::size_t i = 0; i < flows.rowCount(); ++i) {
        flowIds_.push_back(intOf(flows.value(i, 0)));
        items.push_back(flows.value(i, 1).isNullOrEmpty() ? std::to_string(flowIds_.back())
                                                          : flows.value(i, 1).toString());
        if (flowIds_.back() == flowId)
            chosen = static_cast<int>(i);
    }
    xflow_ID->setItems(std::move(items));
    xflow_ID->setItemIndex(chosen);
    dbmmoDescription->setText("");
    xflow_IDChange();
}

void TStateChangeEdit::xflow_IDChange()
{
    const int i = xflow_ID->itemIndex();
    const int flow = i >= 0 && i < static_cast<int>(flowIds_.size()) ? flowIds_[i] : 0;
    const auto states = CurrentSession().Conn.query(
        "SELECT StateID, StateName FROM workflowStates WHERE flow_ID = ? ORDER BY StateID",
        {flow});
    std::vector<std::string> items;
    stateIds_.clear();
    int chosen = -1;
    for (std::size_t r = 0; r < states.rowCount(); ++r) {
        stateIds_.push_back(intOf(states.value(r, 0)));
        items.push_back(states.value(r, 1).isNullOrEmpty() ? std::to_string(stateIds_.back())
                                                           : states.value(r, 1).toString());
        // The destination starts at the current state: Ok without a choice changes nothing.
        if (stateIds_.back() == CurrentStateId)
            chosen = static_cast<int>(r);
    }
    XDestinationStateID->setItems(std::move(items));
    XDestinationStateID->setItemIndex(chosen);
}

void TStateChangeEdit::btnOkClick()
{
    const int fi = xflow_ID->itemIndex();
    const int si = XDestinationStateID->itemIndex();
    if (si < 0 || si >= static_cast<int>(stateIds_.size()))
        throw platform::UserError(txt::NoChange.ar, txt::NoChange.en);
    workflow::TStateChange ch;
    ch.DocId = DocId;
    ch.FolderId = FolderId;
    ch.FlowId = FlowId;
    ch.ChosenFlowId = fi >= 0 && fi < static_cast<int>(flowIds_.size()) ? flowIds_[fi] : FlowId;
    ch.DestinationStateId = stateIds_[si];
    ch.TreatmentId = TreatmentId;
    ch.EmpId = EmpId;
    ch.DeptId = DeptId;
    ch.Description = dbmmoDescription->text();
    ch.Notify = true;
    // The engine checks the right again and refuses with its own text; the dialog stays open.
    workflow::TSessionWorkflow w(CurrentSession());
    w.engine().ChangeState(ch, true);
    setModalResult(mrOk);
}

void ShowStateChangeEdit(TStateChangeCallback callBack, int docId, int folderId, int flowId,
                         TCurrencyId treatmentId, TCurrencyId empId, TCurrencyId deptId)
{
    auto* f = wfdialog::OpenSessionDialog<TStateChangeEdit>(workflow::kStateChangeKey);
    if (!f)
        return;
    f->SetParams(docId, folderId, flowId, treatmentId, empId, deptId);
    wfdialog::ShowModal(f, std::move(callBack));
}

namespace {

const bool registered = [] {
    archive::Dialogs().ShowStateChangeEdit =
        [](archive::ResultCallback cb, int docId, int folderId, int flowId,
           TCurrencyId treatmentId, int empId, int deptId) {
            ShowStateChangeEdit(
                [cb = std::move(cb)](TStateChangeEdit&, int result) {
                    if (cb)
                        cb(result);
                },
                docId, folderId, flowId, treatmentId, empId, deptId);
        };
    return true;
}();

} // namespace
