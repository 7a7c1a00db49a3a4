#include "correspondence/TTreatLookupEdit.h"

#include "archive/workflow/WorkflowLists.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "platform/base/Error.h"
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
const Text Purpose{"قائمة من قوائم الاختيار في سجل المعاملة",
                   "One of the lists of choices of a correspondence record"};
const Text Number{"#"};
const Text Name{"الاسم", "Name"};
const Text Add{"إضافة", "Add"};
const Text Cancel{"إهمال", "Cancel"};
const Text Refresh{"تحديث", "Refresh"};
const Text ConfirmDelete{"سيتم حذف هذا السجل ", "This record will be deleted "};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                   "You do not have permission to do this task"};
} // namespace txt

Text titleOf(const corr::TLookupTable& t)
{
    return Text{t.titleAr, t.titleEn};
}

const bool registered = [] {
    for (const corr::TLookupTable& t : corr::LookupTables())
        web::registerFrameClass(t.frameClass, [&t](web::Control* parent, std::string name) {
            return static_cast<web::Frame*>(new TTreatLookupEdit(parent, std::move(name), t));
        });
    return true;
}();

} // namespace

TTreatLookupEdit::TTreatLookupEdit(web::Control* parent, std::string name,
                                   const corr::TLookupTable& table)
    : Frame(parent, std::move(name)), Table(table)
{
    setWidth(560);
    setHeight(520);
    SessionContext* m = CurrentSessionOrNull();
    // Nobody logged in, or no right to open it: the frame (a host's tab) stays empty.
    if (!m || m->LoginUserInfo.User_id == 0 || !GetScreenPermission(Table.screenKey, "Open"))
        return;

    FormCap = new kit::CaptionFrame(this, "FormCap", titleOf(Table), txt::Purpose);
    P2 = new web::Panel(this, "P2");
    P2->setAlign(web::Align::Bottom);
    P2->setChildLayout(web::ChildLayout::Flow, 8);
    const auto button = [this](const char* name, const Text& caption) {
        auto* b = new web::Button(P2, name, caption);
        b->setWidth(std::max(96, kit::TextWidth(caption) + 32));
        return b;
    };
    btnSave_db = button("btnSave_db", kit::texts::Save);
    btnDel_db = button("btnDel_db", kit::texts::Delete);
    btnAdd_db = button("btnAdd_db", txt::Add);
    btn_cancel_db = button("btn_cancel_db", txt::Cancel);
    btnRefresh = button("btnRefresh", txt::Refresh);
    btnSave_db->onClick = [this] { btnSave_dbClick(); };
    btnDel_db->onClick = [this] { btnDel_dbClick(); };
    btnAdd_db->onClick = [this] { btnAdd_dbClick(); };
    btn_cancel_db->onClick = [this] { load(rowId_); };
    btnRefresh->onClick = [this] { btnRefreshClick(); };
    const bool canAssign = m->LoginUserInfo.secFolder.CanAssign;
    P2->setVisible(canAssign); // without the right the list is read, not changed

    auto* rows = new kit::FieldRows(this, "rowsName");
    rows->setAlign(web::Align::Bottom);
    xName = rows->addEdit("xName", txt::Name, web::EditMode::Text, 255);
    xName->setReadOnly(!canAssign);
    G = wflists::MakeList(this, "G", {{Table.idColumn, txt::Number, 45}, {Table.nameColumn, txt::Name, 378}});
    G->setAlign(web::Align::Client);
    G->onSelect = [this] { dbAfterScroll(); };

    load(0);
}

void TTreatLookupEdit::load(int select)
{
    wflists::ClearRows(G);
    adding_ = false;
    try {
        for (const corr::TLookupRow& r : corr::LoadLookupRows(CurrentSession().Conn, Table))
            wflists::Rows(G).addRow({std::to_string(r.id), r.name});
    } catch (const std::exception& e) {
        web::showException(e); // the grid keeps what was read
    }
    G->refresh();
    wflists::SelectId(G, Table.idColumn, select);
    dbAfterScroll();
}

void TTreatLookupEdit::dbAfterScroll()
{
    adding_ = false;
    rowId_ = G->rowIndex() < 0 ? 0 : wflists::CurrentId(G, Table.idColumn);
    xName->setText(wflists::Cell(G, G->rowIndex(), Table.nameColumn));
    if (btnDel_db)
        btnDel_db->setEnabled(G->rowIndex() >= 0);
}

void TTreatLookupEdit::requireChangeRight(const char* action) const
{
    SessionContext* m = CurrentSessionOrNull();
    if (!m || m->LoginUserInfo.User_id == 0 || !m->LoginUserInfo.secFolder.CanAssign ||
        !GetScreenPermission(Table.screenKey, "Open") || !GetScreenPermission(Table.screenKey, action))
        throw platform::UserError(txt::NoRight.ar, txt::NoRight.en);
}

void TTreatLookupEdit::btnRefreshClick()
{
    load(rowId_);
}

void TTreatLookupEdit::btnAdd_dbClick()
{
    requireChangeRight("Add");
    G->setRowIndex(-1);
    rowId_ = 0;
    adding_ = true;
    xName->setText("");
    btnDel_db->setEnabled(false);
    xName->setFocus();
}

void TTreatLookupEdit::btnSave_dbClick()
{
    // A row that holds id 0 (seeded "normal" priority, for one) is renamed, not duplicated.
    const bool insert = adding_ || G->rowIndex() < 0;
    requireChangeRight(insert ? "Add" : "Edit");
    const int id = corr::SaveLookupRow(CurrentSession().Conn, Table, insert ? 0 : rowId_,
                                       xName->text());
    load(id);
}

void TTreatLookupEdit::btnDel_dbClick()
{
    requireChangeRight("Delete");
    if (G->rowIndex() < 0)
        return;
    const int id = rowId_;
    web::confirm(wflists::Say(txt::ConfirmDelete), [this, id](int answer) {
        if (answer != web::mrYes)
            return;
        corr::DeleteLookupRow(CurrentSession().Conn, Table, id);
        load(0);
    });
}

void ShowTreatLookupEdit(const std::string& frameClass)
{
    const corr::TLookupTable* t = corr::FindLookupByClass(frameClass);
    if (!t)
        return;
    wflists::RequireOpenRight(t->screenKey);
    wflists::ShowInFrameHost(t->frameClass, titleOf(*t));
}
