#include "archive/workflow/TFilterEdit.h"

#include "archive/workflow/WorkflowDialog.h"
#include "archive/workflow/WorkflowLists.h"
#include "archive/workflow/WorkflowStore.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "platform/web/Button.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Edit.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/VectorRowSource.h"
#include "library/Tx11AdoConnection.h"
#include "session/SessionContext.h"

namespace web = platform::web;
using web::Text;

namespace {
namespace txt {
const Text Caption{"تعريف فلتر", "Define Filter"};
const Text Purpose{"حدد الشرط حتى يتم الانتقال", "Spcify condition in order to transition proceed "};
const Text Code{"الرقم", "Code"};
const Text Name{"الاسم", "Name"};
const Text Tests{"الخصائص", "Properties "};
const Text Property{"الخاصية", "Property "};
const Text Operator{"المعامل", "Operator"};
const Text Value{"القيمة", "Value "};
const Text AddTest{"إضافة", "Add"};
const Text DeleteTest{"حذف", "Delete"};
const Text NewCondition{"شرط جديد", "New condition"};
const Text Save{"حفظ", "Save"};
const Text Empty{"لا يوجد بيانات ", "Filter is empty"};
} // namespace txt

const std::vector<std::string> kOperators{"=", "<", ">", "<=", ">="};
} // namespace

TFilterEdit::TFilterEdit(web::Session& session) : Form(session, kFormName)
{
    wfdialog::SetUp(*this, txt::Caption, txt::Purpose, 640, 690);
    auto* bar = new kit::ButtonBar(this, "P2");
    btnOk = bar->addPrimary("btnOk");
    btnCancel = bar->addCancel("btnCancel");
    btnSave_DB = bar->add("btnSave_DB", txt::Save);
    btnAdd_DB = bar->add("btnAdd_DB", txt::NewCondition);
    btnOk->onClick = [this] { btnOkClick(); };
    btnCancel->onClick = [this] { btnCancelClick(); };
    btnSave_DB->onClick = [this] { btnSave_DBClick(); };
    btnAdd_DB->onClick = [this] { btnAdd_DBClick(); };

    auto* content = kit::AddContent(this, "pnlContent");
    auto* rows = new kit::FieldRows(content, "rowsCondition");
    xflow_ID = rows->addEdit("xflow_ID", txt::Code);
    xflow_ID->setReadOnly(true);
    xFlowName = rows->addEdit("xFlowName", txt::Name, web::EditMode::Text, 255);

    auto* group = kit::AddGroup(content, "gbProperties", txt::Tests);
    x60DBGrid1 = wflists::MakeLineList(group, "x60DBGrid1",
                                       {{"Property_ID", {}},
                                        {"Property", txt::Property, 200},
                                        {"Filter_Operator", txt::Operator, 90},
                                        {"Filter_Value", txt::Value, 180}},
                                       140);
    auto* testRows = new kit::FieldRows(group, "rowsTest");
    cmbProperty = testRows->addCombo("cmbProperty", txt::Property);
    cmbOperator = testRows->addCombo("cmbOperator", txt::Operator, kOperators, web::ComboStyle::Edit);
    cmbOperator->setItemIndex(0);
    xFilter_Value = testRows->addEdit("xFilter_Value", txt::Value, web::EditMode::Text, 255);
    const wflists::ButtonPair buttons = wflists::AddButtonPair(
        group, "pnlTestButtons", "btn_Add_DBProp", txt::AddTest, "btn_Del_DBProp", txt::DeleteTest);
    btn_Add_DBProp = buttons.first;
    btn_Del_DBProp = buttons.second;
    btn_Add_DBProp->onClick = [this] { btn_Add_DBPropClick(); };
    btn_Del_DBProp->onClick = [this] { btn_Del_DBPropClick(); };

    if (!wfdialog::Finish(*this, {btnOk, btnSave_DB, btnAdd_DB, btn_Add_DBProp, btn_Del_DBProp}))
        return;
    fieldIds_ = wflists::FillCustomFields(cmbProperty);
}

void TFilterEdit::Load(int filterId)
{
    FilterId = 0;
    std::string name;
    if (filterId > 0) {
        const auto r = CurrentSession().Conn.query(
            "Select Filter_Name From Filter_condition Where Filter_ID = ?", {filterId});
        if (r.rowCount() > 0) {
            FilterId = filterId;
            name = r.value(0, 0).toString();
        }
    }
    xflow_ID->setText(FilterId > 0 ? std::to_string(FilterId) : std::string());
    xFlowName->setText(name);
    loadTests();
}

void TFilterEdit::loadTests()
{
    wflists::ClearRows(x60DBGrid1);
    if (FilterId > 0) {
        const auto r = CurrentSession().Conn.query(
            "Select p.Property_ID, c.Field_name, p.Filter_Operator, p.Filter_Value From "
            "Filter_condition_Properties p Left Join CustomFields c On c.Field_id = p.Property_ID "
            "Where p.Filter_ID = ? Order By p.Property_ID",
            {FilterId});
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            wflists::Rows(x60DBGrid1)
                .addRow({r.value(i, 0).toString(), r.value(i, 1).toString(),
                         r.value(i, 2).toString(), r.value(i, 3).toString()});
    }
    wflists::ShowFromFirst(x60DBGrid1);
}

void TFilterEdit::btnAdd_DBClick()
{
    // The next test starts a new condition; the one shown so far stays as saved.
    FilterId = 0;
    xflow_ID->setText("");
    xFlowName->setText("");
    loadTests();
}

void TFilterEdit::btnSave_DBClick()
{
    FilterId = wfstore::WorkflowStore(CurrentSession().Conn).saveCondition(FilterId,
                                                                           xFlowName->text());
    xflow_ID->setText(std::to_string(FilterId));
}

void TFilterEdit::btn_Add_DBPropClick()
{
    wfstore::ConditionTest t;
    t.propertyId = wfdialog::ChosenField(cmbProperty, fieldIds_);
    t.op = cmbOperator->text();
    t.value = xFilter_Value->text();
    wfstore::WorkflowStore store(CurrentSession().Conn);
    const int id = store.addConditionTest(FilterId, xFlowName->text(), t);
    if (FilterId == 0) {
        FilterId = id;
        xflow_ID->setText(std::to_string(FilterId));
    }
    xFilter_Value->setText("");
    loadTests();
    wflists::SelectId(x60DBGrid1, "Property_ID", t.propertyId);
}

void TFilterEdit::btn_Del_DBPropClick()
{
    const int propertyId = wflists::CurrentId(x60DBGrid1, "Property_ID");
    if (FilterId == 0 || propertyId == 0)
        return;
    wfdialog::ConfirmThen(*this, kit::texts::ConfirmDelete, [this, propertyId] {
        wfstore::WorkflowStore(CurrentSession().Conn).deleteConditionTest(FilterId, propertyId);
        loadTests();
    });
}

void TFilterEdit::btnOkClick()
{
    if (FilterId == 0 || x60DBGrid1->rowCount() == 0)
        wflists::Refuse(txt::Empty);
    // The name is saved with Ok too, so a renamed condition is not lost.
    btnSave_DBClick();
    close(web::mrOk);
}

void TFilterEdit::btnCancelClick()
{
    FilterId = 0;
    close(web::mrCancel);
}

void ShowFilterEdit(TFilterEditCallback callBack, int filterId)
{
    auto* f = web::Session::current().create<TFilterEdit>();
    if (f->closed())
        return;
    f->Load(filterId);
    wfdialog::ShowModal(f, std::move(callBack));
}
