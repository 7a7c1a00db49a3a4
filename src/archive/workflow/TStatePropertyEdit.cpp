#include "archive/workflow/TStatePropertyEdit.h"

#include "archive/workflow/WorkflowDialog.h"
#include "archive/workflow/WorkflowLists.h"
#include "archive/workflow/WorkflowStore.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "platform/web/Button.h"
#include "platform/web/ComboBox.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Grid.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/VectorRowSource.h"
#include "library/Tx11AdoConnection.h"
#include "session/SessionContext.h"

#include <algorithm>

namespace web = platform::web;
using web::Text;

namespace {
namespace txt {
const Text Caption{"تعريف فلتر", "Define Filter"};
const Text Purpose{"حدد الخصائص التي تضبط عند تغيير الحالة",
                   "Spcify properities that are set when state changed "};
const Text Properties{"الخصائص", "Properties "};
const Text PropertyId{"رقم الخاصية", "Property_ID"};
const Text Property{"الخاصية", "Property "};
const Text Add{"إضافة", "Add"};
const Text Delete{"حذف", "Delete"};
const Text Empty{"لا يوجد بيانات ", "Filter is empty"};
} // namespace txt
} // namespace

TStatePropertyEdit::TStatePropertyEdit(web::Session& session) : Form(session, kFormName)
{
    const kit::OkCancel bar = wfdialog::SetUpWithOkCancel(*this, txt::Caption, txt::Purpose, 560,
                                                          560, [this] { btnOkClick(); });
    btnOk = bar.ok;
    btnCancel = bar.cancel;
    btnCancel->onClick = [this] { btnCancelClick(); };

    auto* content = kit::AddContent(this, "pnlContent");
    auto* group = kit::AddGroup(content, "gbProperties", txt::Properties);
    x60DBGrid1 = wflists::MakeLineList(
        group, "x60DBGrid1",
        {{"Property_ID", txt::PropertyId, 110}, {"Property", txt::Property, 260}}, 200);
    auto* rows = new kit::FieldRows(group, "rowsProperty");
    cmbProperty = rows->addCombo("cmbProperty", txt::Property);
    const wflists::ButtonPair buttons = wflists::AddButtonPair(
        group, "pnlPropertyButtons", "btn_add_db", txt::Add, "btn_del_db", txt::Delete);
    btn_add_db = buttons.first;
    btn_del_db = buttons.second;
    btn_add_db->onClick = [this] { btn_add_dbClick(); };
    btn_del_db->onClick = [this] { btn_del_dbClick(); };

    if (!wfdialog::Finish(*this, {btnOk, btn_add_db, btn_del_db}))
        return;
    fieldIds_ = wflists::FillCustomFields(cmbProperty);
}

void TStatePropertyEdit::Load(int flowId, int stateId)
{
    FlowId = flowId;
    StateId = stateId;
    loadRows();
}

void TStatePropertyEdit::loadRows()
{
    wflists::ClearRows(x60DBGrid1);
    const auto r = CurrentSession().Conn.query(
        "Select p.Property_ID, c.Field_name From workflowStates_Properties p Left Join "
        "CustomFields c On c.Field_id = p.Property_ID Where p.flow_ID = ? And p.StateID = ? "
        "Order By p.Property_ID",
        {FlowId, StateId});
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        wflists::Rows(x60DBGrid1).addRow({r.value(i, 0).toString(), r.value(i, 1).toString()});
    wflists::ShowFromFirst(x60DBGrid1);
}

void TStatePropertyEdit::btn_add_dbClick()
{
    const int propertyId = wfdialog::ChosenField(cmbProperty, fieldIds_);
    wfstore::WorkflowStore(CurrentSession().Conn).addStateProperty(FlowId, StateId, propertyId);
    loadRows();
    wflists::SelectId(x60DBGrid1, "Property_ID", propertyId);
}

void TStatePropertyEdit::btn_del_dbClick()
{
    const int propertyId = wflists::CurrentId(x60DBGrid1, "Property_ID");
    if (propertyId == 0)
        return;
    wfdialog::ConfirmThen(*this, kit::texts::ConfirmDelete, [this, propertyId] {
        wfstore::WorkflowStore(CurrentSession().Conn)
            .deleteStateProperty(FlowId, StateId, propertyId);
        loadRows();
    });
}

void TStatePropertyEdit::btnOkClick()
{
    if (x60DBGrid1->rowCount() == 0)
        wflists::Refuse(txt::Empty);
    close(web::mrOk);
}

void TStatePropertyEdit::btnCancelClick()
{
    FlowId = 0;
    close(web::mrCancel);
}

bool ShowStatePropertyEdit(int flowId, int stateId)
{
    auto* f = web::Session::current().create<TStatePropertyEdit>();
    if (f->closed())
        return false;
    f->Load(flowId, stateId);
    f->showModal([](int) {});
    return true;
}
