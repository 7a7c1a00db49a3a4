#include "archive/TFolderEdit.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/TSelectUser.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Edit.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Panel.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

namespace web = platform::web;

namespace txt {
const web::Text Title{"بيانات مجلد", "Edit folder"};
const web::Text Describe{"اسم المجلد، ومن يحصل على صلاحيات عليه.",
                         "The folder's name, and who receives rights on it."};
const web::Text Name{"إسم المجلد", "Folder name"};
const web::Text Members{"المجموعات والمستخدمين", "Groups - Users"};
const web::Text Add{"إضافة", "Add"};
const web::Text AddAll{"إضافة الكل", "Add All"};
const web::Text Delete{"حذف", "Delete"};
const web::Text DeleteAll{"حذف الكل", "Delet All"};
const web::Text NameMissing{"من فضلك أدخل اسم المجلد.", "Please enter folder name."};
const web::Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                        "You do not have permission to do this task"};
} // namespace txt

TFolderEdit::TFolderEdit(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Title);
    new kit::CaptionFrame(this, "FormCap", txt::Title, txt::Describe);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnCancel = bar.cancel;
    btnOk->onClick = [this] { btnOkClick(); };
    btnCancel->onClick = [this] { close(web::mrCancel); };

    auto* content = kit::AddContent(this, "pnlContent");
    auto* rows = new kit::FieldRows(content, "rowsName");
    rows->setWidth(kit::kWholeLine);
    FolderName = rows->addEdit("FolderName", txt::Name, web::EditMode::Text, 64);

    const bool canAssign = CurrentSession().LoginUserInfo.secFolder.CanAssign;
    P1 = kit::AddGroup(content, "P1", txt::Members);
    P1->setWidth(kit::kWholeLine);
    cbSelected = new web::ScrollBox(P1, "cbSelected");
    cbSelected->setWidth(kit::kWholeLine);
    cbSelected->setHeight(180);
    cbSelected->setChildLayout(web::ChildLayout::Flow, 4);
    P2 = new web::Panel(P1, "P2");
    P2->setWidth(kit::kWholeLine);
    P2->setChildLayout(web::ChildLayout::Flow, 8);
    const auto button = [this](const char* name, const web::Text& caption) {
        auto* b = new web::Button(P2, name, caption);
        b->setWidth(kit::TextWidth(caption) + 32);
        return b;
    };
    btnAdd = button("btnAdd", txt::Add);
    btnAddAll = button("btnAddAll", txt::AddAll);
    btnDelete = button("btnDelete", txt::Delete);
    btnDeleteAll = button("btnDeleteAll", txt::DeleteAll);
    btnAdd->onClick = [this] { btnAddClick(); };
    btnAddAll->onClick = [this] { btnAddAllClick(); };
    btnDelete->onClick = [this] { removeEntries(true); };
    btnDeleteAll->onClick = [this] { removeEntries(false); };
    P1->setVisible(canAssign);
    P2->setVisible(canAssign);
    setWidth(canAssign ? 460 : 400);
    setAutoSize(true);
    setHeight(canAssign ? 461 : 220);

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

void TFolderEdit::AddEntry(const std::string& caption, int userId, bool ticked)
{
    if (caption.empty())
        return;
    auto* c = new web::CheckBox(cbSelected, "cbMember" + std::to_string(++entryCount_),
                                web::Text(caption));
    c->setTag(userId);
    c->setWidth(kit::kWholeLine);
    c->setChecked(ticked);
    entries_.push_back(c);
}

std::vector<web::CheckBox*> TFolderEdit::Entries() const
{
    return entries_;
}

void TFolderEdit::Prepare(int folderId, const std::string& name, int parentId)
{
    FolderId = folderId;
    ParentId = parentId;
    Members.clear();
    FolderName->setText(name);
    removeEntries(false);
    FolderName->setEnabled(true);
    btnOk->setEnabled(true);
    if (folderId > 0) {
        SessionContext& m = CurrentSession();
        const auto rows = m.Conn.query(
            "Select SecFolderDoc.User_id, secUsers.User_name From SecFolderDoc Inner Join "
            "secUsers On SecFolderDoc.User_id = secUsers.User_id Where SecFolderDoc.Folder_ID=? "
            "And SecFolderDoc.Doc_ID=0 Order By secUsers.User_name",
            {folderId});
        for (std::size_t i = 0; i < rows.rowCount(); ++i)
            AddEntry(Trim(rows.value(i, 1).toString()), rows.value(i, 0).toInt());
        // The root keeps its name; its members may still change.
        FolderName->setEnabled(parentId != 0);
        btnOk->setEnabled(parentId != 0 && folderId != 1);
    }
    if (P1->visible())
        btnOk->setEnabled(true);
}

void TFolderEdit::btnOkClick()
{
    Members.clear();
    if (IsBlank(FolderName->text()))
        RaiseErrorMsg(txt::NameMissing.pick(session().arabic()), this);
    for (web::CheckBox* c : Entries())
        if (c->checked())
            Members += (Members.empty() ? "" : "|") + std::to_string(c->tag());
    close(web::mrOk);
}

void TFolderEdit::btnAddClick()
{
    static thread_local int picked = 0;
    ShowSelectUser(
        [this](TSelectUser& f, int result) {
            if (result != web::mrOk || f.SelectedUserId == 0 || closed())
                return;
            AddEntry(Trim(f.SelectedUserName), f.SelectedUserId);
            for (web::CheckBox* c : Entries())
                c->setChecked(true);
        },
        picked);
}

void TFolderEdit::btnAddAllClick()
{
    removeEntries(false);
    // Groups only: the rows without a parent.
    const auto rows = CurrentSession().Conn.query(
        "Select User_id, User_name From secUsers Where User_id>0 And Parent_id=0 "
        "Order By User_name");
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        AddEntry(Trim(rows.value(i, 1).toString()), rows.value(i, 0).toInt());
}

void TFolderEdit::removeEntries(bool onlyUnticked)
{
    std::vector<web::CheckBox*> kept;
    for (web::CheckBox* c : entries_)
        if (!onlyUnticked || !c->checked())
            c->deleteLater();
        else
            kept.push_back(c);
    entries_ = std::move(kept);
}

void ShowFolderEdit(TFolderEditCallback callBack, int folderId, const std::string& name,
                    const std::string&, int parentId)
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TFolderEdit*>(s.findForm(TFolderEdit::kFormName));
        f && !f->closed()) {
        f->bringToFront();
        return;
    }
    if (!GetScreenPermission(TFolderEdit::kScreenKey, "Open"))
        RaiseErrorMsg(txt::NoRight.pick(s.arabic()));
    auto* f = s.create<TFolderEdit>();
    f->Prepare(folderId, name, parentId);
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
