#include "archive/workflow/TWorkFlowEdit.h"

#include "archive/workflow/TFlowStateList.h"
#include "archive/workflow/WorkflowLists.h"
#include "archive/workflow/WorkflowStore.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/ScreenKit.h"
#include "common/TClassGenForm.h"
#include "common/TClassSearch.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/FrameRegistry.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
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
const Text Caption{"خريطة التدفق ", "Workflow "};
const Text Purpose{"خرائط التدفق وحالاتها بالترتيب", "The workflows and their states, in order"};
const Text Workflows{"خرائط التدفق", "Workflows"};
const Text Code{"الرقم", "Code"};
const Text Name{"الاسم", "Name"};
const Text Description{"الوصف", "Description"};
const Text Class{"الفئة", "Class"};
const Text ChooseClass{"اختيار الفئة", "Choose class"};
const Text NoClass{"بدون فئة", "No class"};
const Text States{"الحالات", "States"};
const Text Position{"الترتيب", "Order"};
const Text New{"جديد", "New"};
const Text Cancel{"تراجع", "Undo"};
const Text Refresh{"تحديث", "Refresh"};
const Text Add{"إضافة", "Add"};
const Text Edit{"تعديل", "Edit"};
const Text ConfirmDelete{"سيتم حذف هذا السجل ", "This record will be deleted "};
const Text SaveFirst{"احفظ خريطة التدفق أولاً.", "Save the workflow first."};
} // namespace txt

const bool registered = [] {
    web::registerFrameClass<TWorkFlowEdit>(TWorkFlowEdit::kClassName);
    RegisterProc("WorkFlowEdit", ShowWorkFlowEdit);
    RegisterMainPageScreen("ShowWorkFlowEdit", ShowWorkFlowEdit, TWorkFlowEdit::kScreenKey);
    return true;
}();

web::Button* barButton(web::Control* bar, const char* name, const Text& caption)
{
    auto* b = new web::Button(bar, name, caption);
    b->setWidth(std::max(96, kit::TextWidth(caption) + 32));
    return b;
}

} // namespace

TWorkFlowEdit::TWorkFlowEdit(web::Control* parent, std::string name)
    : Frame(parent, std::move(name))
{
    setWidth(960);
    setHeight(600);
    SessionContext* m = CurrentSessionOrNull();
    // Nobody logged in, or no right to open it: the frame stays empty (a host tab too).
    if (!m || m->LoginUserInfo.User_id == 0 || !GetScreenPermission(kScreenKey, "Open"))
        return;
    const bool canAdd = GetScreenPermission(kScreenKey, "Add");
    const bool canEdit = GetScreenPermission(kScreenKey, "Edit");
    const bool canDelete = GetScreenPermission(kScreenKey, "Delete");

    FormCap = new kit::CaptionFrame(this, "FormCap", txt::Caption, txt::Purpose);
    auto* bar = new web::Panel(this, "P2");
    bar->setAlign(web::Align::Bottom);
    bar->setChildLayout(web::ChildLayout::Flow, 8);
    btnAdd_db = barButton(bar, "btnAdd_db", txt::New);
    btnSave_db = barButton(bar, "btnSave_db", kit::texts::Save);
    btn_cancel_db = barButton(bar, "btn_cancel_db", txt::Cancel);
    btnDel_db = barButton(bar, "btnDel_db", kit::texts::Delete);
    btnRefresh = barButton(bar, "btnRefresh", txt::Refresh);
    btnAdd_db->setVisible(canAdd);
    btnSave_db->setVisible(canAdd || canEdit);
    btnDel_db->setVisible(canDelete);
    btnAdd_db->onClick = [this] { btnAdd_dbClick(); };
    btnSave_db->onClick = [this] { btnSave_dbClick(); };
    btn_cancel_db->onClick = [this] { btn_cancel_dbClick(); };
    btnDel_db->onClick = [this] { btnDel_dbClick(); };
    btnRefresh->onClick = [this] { btnRefreshClick(); };

    auto* left = new web::Panel(this, "pnlFlows");
    left->setAlign(web::Align::Left);
    left->setWidth(300);
    left->setChildLayout(web::ChildLayout::Flow, 8);
    GFlows = wflists::MakeList(left, "GFlows",
                               {{"flow_ID", txt::Code, 70},
                                {"FlowName", txt::Name, 190},
                                {"Description", {}},
                                {"Use_In_Class_Id", {}},
                                {"ClassName", {}}});
    GFlows->setAlign(web::Align::Client);
    GFlows->setHint(txt::Workflows);
    GFlows->onSelect = [this] { dbAfterScroll(); };

    // The workflow's fields on top, its states filling the rest.
    auto* content = new web::Panel(this, "pnlContent");
    content->setAlign(web::Align::Client);
    auto* rows = new kit::FieldRows(content, "rowsFlow");
    rows->setAlign(web::Align::Top);
    xflow_ID = rows->addEdit("xflow_ID", txt::Code);
    xflow_ID->setReadOnly(true);
    xFlowName = rows->addEdit("xFlowName", txt::Name, web::EditMode::Text, 255);
    dbmmoDescription = rows->addEdit("dbmmoDescription", txt::Description, web::EditMode::Memo);
    dbmmoDescription->setHeight(60);
    auto* classRow = rows->addRow(txt::Class, "lblClass");
    xUse_In_Class_Id__ = new web::Button(classRow, "xUse_In_Class_Id__", txt::ChooseClass);
    xUse_In_Class_Id__->setWidth(std::max(96, kit::TextWidth(txt::ChooseClass) + 32));
    xUse_In_Class_Id__->setAlign(web::Align::Right);
    xUse_In_Class_Id__->onClick = [this] { xUse_In_Class_Id_OnButtonClick(); };
    xClassName = new web::Label(classRow, "xClassName");
    xClassName->setAlign(web::Align::Client);

    auto* states = new web::GroupBox(content, "gbStates", txt::States);
    states->setAlign(web::Align::Client);
    auto* stateButtons = new web::Panel(states, "pnlStateButtons");
    stateButtons->setAlign(web::Align::Bottom);
    stateButtons->setChildLayout(web::ChildLayout::Flow, 8);
    G = wflists::MakeList(states, "G",
                          {{"State_ID", txt::Position, 80},
                           {"StateName", txt::Name, 300},
                           {"StateID", {}}});
    G->setAlign(web::Align::Client);
    G->onDblClickRow = [this](int row) {
        G->setRowIndex(row);
        btn_Edit_DB2Click();
    };
    btnAdd_DB2 = barButton(stateButtons, "btnAdd_DB2", txt::Add);
    btn_Edit_DB2 = barButton(stateButtons, "btn_Edit_DB2", txt::Edit);
    btn_Delete_db2 = barButton(stateButtons, "btn_Delete_db2", kit::texts::Delete);
    btn_Delete_db2->setVisible(canDelete);
    btnAdd_DB2->onClick = [this] { btnAdd_DB2Click(); };
    btn_Edit_DB2->onClick = [this] { btn_Edit_DB2Click(); };
    btn_Delete_db2->onClick = [this] { btn_Delete_db2Click(); };

    loadFlows(0);
}

void TWorkFlowEdit::btnRefreshClick()
{
    loadFlows(flowId_);
}

void TWorkFlowEdit::loadFlows(int select)
{
    wflists::ClearRows(GFlows);
    try {
        const auto r = CurrentSession().Conn.query(
            "Select w.flow_ID, w.FlowName, w.Description, w.Use_In_Class_Id, c.Class_name From "
            "workflow w Left Join Classes c On c.Class_id = w.Use_In_Class_Id Order By w.flow_ID");
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            wflists::Rows(GFlows).addRow({r.value(i, 0).toString(), r.value(i, 1).toString(),
                                          r.value(i, 2).toString(), r.value(i, 3).toString(),
                                          r.value(i, 4).toString()});
    } catch (const std::exception& e) {
        web::showException(e); // the editor stays usable with what it has
    }
    GFlows->refresh();
    wflists::SelectId(GFlows, "flow_ID", select);
    dbAfterScroll();
}

void TWorkFlowEdit::dbAfterScroll()
{
    const int row = GFlows->rowIndex();
    flowId_ = wflists::CurrentId(GFlows, "flow_ID");
    xflow_ID->setText(flowId_ > 0 ? std::to_string(flowId_) : std::string());
    xFlowName->setText(wflists::Cell(GFlows, row, "FlowName"));
    dbmmoDescription->setText(wflists::Cell(GFlows, row, "Description"));
    classId_ = wflists::CurrentId(GFlows, "Use_In_Class_Id");
    const std::string className = wflists::Cell(GFlows, row, "ClassName");
    xClassName->setCaption(classId_ > 0 ? Text(className.empty() ? "#" + std::to_string(classId_)
                                                                 : className)
                                        : txt::NoClass);
    btnDel_db->setEnabled(flowId_ > 0);
    loadStates();
}

void TWorkFlowEdit::loadStates(int select)
{
    wflists::ClearRows(G);
    if (flowId_ > 0) {
        const auto r = CurrentSession().Conn.query(
            "Select State_ID, StateName, StateID From workflowStates Where flow_ID = ? Order By "
            "State_ID",
            {flowId_});
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            wflists::Rows(G).addRow(
                {r.value(i, 0).toString(), r.value(i, 1).toString(), r.value(i, 2).toString()});
    }
    G->refresh();
    wflists::SelectId(G, "StateID", select);
    for (web::Button* b : {btnAdd_DB2, btn_Edit_DB2, btn_Delete_db2})
        b->setEnabled(flowId_ > 0);
}

void TWorkFlowEdit::btnAdd_dbClick()
{
    GFlows->setRowIndex(-1);
    flowId_ = 0;
    classId_ = 0;
    xflow_ID->setText("");
    xFlowName->setText("");
    dbmmoDescription->setText("");
    xClassName->setCaption(txt::NoClass);
    btnDel_db->setEnabled(false);
    loadStates();
    xFlowName->setFocus();
}

void TWorkFlowEdit::btnSave_dbClick()
{
    wfstore::Workflow w;
    w.flowId = flowId_;
    w.name = xFlowName->text();
    w.description = dbmmoDescription->text();
    w.classId = classId_;
    const int id = wfstore::WorkflowStore(CurrentSession().Conn).saveWorkflow(w);
    loadFlows(id);
}

void TWorkFlowEdit::btn_cancel_dbClick()
{
    loadFlows(flowId_);
}

void TWorkFlowEdit::btnDel_dbClick()
{
    const int id = flowId_;
    if (id == 0)
        return;
    web::confirm(wflists::Say(txt::ConfirmDelete), [this, id](int answer) {
        if (answer != web::mrYes)
            return;
        wfstore::WorkflowStore(CurrentSession().Conn).deleteWorkflow(id);
        loadFlows(0);
    });
}

void TWorkFlowEdit::xUse_In_Class_Id_OnButtonClick()
{
    ShowClassSearch([this](TClassSearch& picker, int result) {
        if (result != web::mrOk || picker.ClassId == 0)
            return;
        classId_ = picker.ClassId;
        xClassName->setCaption(Text(picker.ClassName));
    });
}

void TWorkFlowEdit::btnAdd_DB2Click()
{
    if (flowId_ == 0)
        wflists::Refuse(txt::SaveFirst);
    ShowFlowStateList(
        [this](TFlowStateList& f, int result) {
            if (result == web::mrOk && f.FlowId == flowId_)
                loadStates(f.StateId);
        },
        flowId_, 0);
}

void TWorkFlowEdit::btn_Edit_DB2Click()
{
    if (flowId_ == 0)
        wflists::Refuse(txt::SaveFirst);
    ShowFlowStateList(
        [this](TFlowStateList& f, int result) {
            if (result == web::mrOk && f.FlowId == flowId_)
                loadStates(f.StateId);
        },
        flowId_, wflists::CurrentId(G, "StateID"));
}

void TWorkFlowEdit::btn_Delete_db2Click()
{
    const int stateId = wflists::CurrentId(G, "StateID");
    const int flowId = flowId_;
    if (flowId == 0 || stateId == 0)
        return;
    web::confirm(wflists::Say(txt::ConfirmDelete), [this, flowId, stateId](int answer) {
        if (answer != web::mrYes)
            return;
        wfstore::WorkflowStore(CurrentSession().Conn).deleteState(flowId, stateId);
        if (flowId == flowId_)
            loadStates();
    });
}

void ShowWorkFlowEdit()
{
    web::Session& s = web::Session::current();
    if (auto* host = dynamic_cast<TClassGenForm*>(s.findForm(TClassGenForm::kFormName));
        host && !host->closed() && host->FrameClass == TWorkFlowEdit::kClassName) {
        host->bringToFront();
        return;
    }
    wflists::RequireOpenRight(TWorkFlowEdit::kScreenKey);
    wflists::ShowInFrameHost(TWorkFlowEdit::kClassName, txt::Caption);
}
