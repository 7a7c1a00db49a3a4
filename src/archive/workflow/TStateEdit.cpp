#include "archive/workflow/TStateEdit.h"

#include "archive/workflow/WorkflowLists.h"
#include "archive/workflow/WorkflowStore.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/ScreenKit.h"
#include "common/TClassGenForm.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/FrameRegistry.h"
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
const Text Caption{"تحرير الحالة", "State  Edit"};
const Text Purpose{"أسماء الحالات التي تستخدمها خرائط التدفق",
                   "The names of the states workflows use"};
const Text Number{"#"};
const Text Name{"الاسم", "Name"};
const Text Add{"إضافة", "Add"};
const Text Cancel{"تراجع", "Undo"};
const Text Refresh{"تحديث", "Refresh"};
const Text ConfirmDelete{"سيتم حذف هذا السجل ", "This record will be deleted "};
} // namespace txt

const bool registered = [] {
    web::registerFrameClass<TStateEdit>(TStateEdit::kClassName);
    RegisterProc("StateEdit", ShowStateEdit);
    RegisterMainPageScreen("ShowStateEdit", ShowStateEdit, TStateEdit::kScreenKey);
    return true;
}();

} // namespace

TStateEdit::TStateEdit(web::Control* parent, std::string name) : Frame(parent, std::move(name))
{
    setWidth(560);
    setHeight(520);
    SessionContext* m = CurrentSessionOrNull();
    // Nobody logged in, or no right to open it: the frame stays empty (a host tab too).
    if (!m || m->LoginUserInfo.User_id == 0 || !GetScreenPermission(kScreenKey, "Open"))
        return;

    FormCap = new kit::CaptionFrame(this, "FormCap", txt::Caption, txt::Purpose);
    P2 = new web::Panel(this, "P2");
    P2->setAlign(web::Align::Bottom);
    P2->setChildLayout(web::ChildLayout::Flow, 8);
    const auto button = [this](const char* name, const Text& caption) {
        auto* b = new web::Button(P2, name, caption);
        b->setWidth(std::max(96, kit::TextWidth(caption) + 32));
        return b;
    };
    btnAdd_db = button("btnAdd_db", txt::Add);
    btnSave_db = button("btnSave_db", kit::texts::Save);
    btn_cancel_db = button("btn_cancel_db", txt::Cancel);
    btnDel_db = button("btnDel_db", kit::texts::Delete);
    btnRefresh = button("btnRefresh", txt::Refresh);
    btnAdd_db->onClick = [this] { btnAdd_dbClick(); };
    btnSave_db->onClick = [this] { btnSave_dbClick(); };
    btn_cancel_db->onClick = [this] { load(stateId_); };
    btnDel_db->onClick = [this] { btnDel_dbClick(); };
    btnRefresh->onClick = [this] { btnRefreshClick(); };
    // Without the right to assign the list is read, not changed.
    P2->setVisible(m->LoginUserInfo.secFolder.CanAssign);

    // The name of the chosen entry under the list, the list taking the rest.
    auto* rows = new kit::FieldRows(this, "rowsState");
    rows->setAlign(web::Align::Bottom);
    xState_name = rows->addEdit("xState_name", txt::Name, web::EditMode::Text, 1024);
    xState_name->setReadOnly(!m->LoginUserInfo.secFolder.CanAssign);
    G = wflists::MakeList(this, "G", {{"state_ID", txt::Number, 70}, {"State_name", txt::Name, 360}});
    G->setAlign(web::Align::Client);
    G->onSelect = [this] { dbAfterScroll(); };

    load(0);
}

void TStateEdit::btnRefreshClick()
{
    load(stateId_);
}

void TStateEdit::load(int select)
{
    wflists::ClearRows(G);
    try {
        const auto r = CurrentSession().Conn.query(
            "Select state_ID, State_name From States Order By state_ID");
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            wflists::Rows(G).addRow({r.value(i, 0).toString(), r.value(i, 1).toString()});
    } catch (const std::exception& e) {
        web::showException(e); // the list stays as far as it was read
    }
    G->refresh();
    wflists::SelectId(G, "state_ID", select);
    dbAfterScroll();
}

void TStateEdit::dbAfterScroll()
{
    stateId_ = wflists::CurrentId(G, "state_ID");
    xState_name->setText(wflists::Cell(G, G->rowIndex(), "State_name"));
    if (btnDel_db)
        btnDel_db->setEnabled(stateId_ > 0);
}

void TStateEdit::btnAdd_dbClick()
{
    G->setRowIndex(-1);
    stateId_ = 0;
    xState_name->setText("");
    btnDel_db->setEnabled(false);
    xState_name->setFocus();
}

void TStateEdit::btnSave_dbClick()
{
    const int id =
        wfstore::WorkflowStore(CurrentSession().Conn).saveStateName(stateId_, xState_name->text());
    load(id);
}

void TStateEdit::btnDel_dbClick()
{
    const int id = stateId_;
    if (id == 0)
        return;
    web::confirm(wflists::Say(txt::ConfirmDelete), [this, id](int answer) {
        if (answer != web::mrYes)
            return;
        wfstore::WorkflowStore(CurrentSession().Conn).deleteStateName(id);
        load(0);
    });
}

void ShowStateEdit()
{
    web::Session& s = web::Session::current();
    if (auto* host = dynamic_cast<TClassGenForm*>(s.findForm(TClassGenForm::kFormName));
        host && !host->closed() && host->FrameClass == TStateEdit::kClassName) {
        host->bringToFront();
        return;
    }
    wflists::RequireOpenRight(TStateEdit::kScreenKey);
    wflists::ShowInFrameHost(TStateEdit::kClassName, txt::Caption);
}
