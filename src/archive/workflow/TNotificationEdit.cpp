#include "archive/workflow/TNotificationEdit.h"

#include "archive/workflow/WorkflowLists.h"
#include "archive/workflow/WorkflowStore.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/TUniFormSelectUser.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Grid.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/VectorRowSource.h"
#include "library/Tx11AdoConnection.h"
#include "session/SessionContext.h"

namespace web = platform::web;
using web::Text;

namespace {
namespace txt {
const Text Caption{"اعداد تنبيه", "Notification Edit"};
const Text Purpose{"موضوع التنبيه ونصه ومن يستلمه", "The notification's subject, body and recipients"};
const Text Code{"الرقم", "Code"};
const Text Subject{"الموضوع", "Subject"};
const Text Body{"النص", "Body"};
const Text Recipients{"المستلمين", "Recipients"};
const Text Add{"إضافة", "Add "};
const Text Remove{"حذف", "Remove"};
const Text AlreadyListed{"المستخدم مضاف بالفعل  ", "User Already Exist"};
const Text ConfirmRemove{"سيتم حذف المستخدم", "User will be deleted"};
} // namespace txt
} // namespace

TNotificationEdit::TNotificationEdit(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(560);
    setHeight(680);
    new kit::CaptionFrame(this, "FormCap", txt::Caption, txt::Purpose);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnCancel = bar.cancel;
    btnOk->onClick = [this] { btnOkClick(); };

    auto* content = kit::AddContent(this, "pnlContent");
    auto* rows = new kit::FieldRows(content, "rowsTemplate");
    xNotification_Id = rows->addEdit("xNotification_Id", txt::Code);
    xNotification_Id->setReadOnly(true);
    xSubject = rows->addEdit("xSubject", txt::Subject, web::EditMode::Text, 1024);
    dbmmoDescription = rows->addEdit("dbmmoDescription", txt::Body, web::EditMode::Memo);
    dbmmoDescription->setHeight(90);

    auto* group = kit::AddGroup(content, "gbRecipients", txt::Recipients);
    G = wflists::MakeUserList(group, "G", 140);
    const wflists::ButtonPair buttons =
        wflists::AddButtonPair(group, "pnlUserButtons", "btnAdd", txt::Add, "btnDel", txt::Remove);
    btnAdd = buttons.first;
    btnDel = buttons.second;
    btnAdd->onClick = [this] { btnAddClick(); };
    btnDel->onClick = [this] { btnDelClick(); };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    const SessionContext& m = CurrentSession();
    if (m.LoginUserInfo.User_id == 0) {
        close();
        return;
    }
    // Every change here is a save; a user who may not assign reads the template only.
    const bool canAssign = m.LoginUserInfo.secFolder.CanAssign;
    for (web::Button* b : {btnOk, btnAdd, btnDel})
        b->setVisible(canAssign);
}

void TNotificationEdit::Load(int notifyId)
{
    NotifyId = 0;
    std::string subject, body, users;
    if (notifyId > 0) {
        const auto r = CurrentSession().Conn.query(
            "Select Notify_Subject, Notify_Message, Notify_UserIds From Notification Where "
            "Notify_ID = ?",
            {notifyId});
        if (r.rowCount() > 0) {
            NotifyId = notifyId;
            subject = r.value(0, 0).toString();
            body = r.value(0, 1).toString();
            users = r.value(0, 2).toString();
        }
    }
    xNotification_Id->setText(NotifyId > 0 ? std::to_string(NotifyId) : std::string());
    xSubject->setText(subject);
    dbmmoDescription->setText(body);
    fillRecipients(users);
}

void TNotificationEdit::fillRecipients(const std::string& userIds)
{
    wflists::FillUsers(G, userIds);
}

std::string TNotificationEdit::listedIds() const
{
    return wflists::ListedUserIds(G);
}

void TNotificationEdit::save()
{
    wfstore::Notification n;
    n.notifyId = NotifyId;
    n.subject = xSubject->text();
    n.message = dbmmoDescription->text();
    n.userIds = listedIds();
    NotifyId = wfstore::WorkflowStore(CurrentSession().Conn).saveNotification(n);
    xNotification_Id->setText(std::to_string(NotifyId));
}

void TNotificationEdit::btnAddClick()
{
    // The template exists before its recipients: a subject is needed first.
    save();
    static thread_local int unusedId = 0;
    static thread_local std::string unusedName;
    ShowUniFormSelectUser(
        [this](TUniFormSelectUser& picker, int result) {
            if (result != web::mrOk || picker.SelectedUserId == 0 || closed())
                return;
            wflists::AddUser(G, picker.SelectedUserId, picker.SelectedUserName, txt::AlreadyListed);
            save();
        },
        unusedId, unusedName);
}

void TNotificationEdit::btnDelClick()
{
    const int row = G->rowIndex();
    if (row < 0 || row >= G->rowCount())
        return;
    const std::string id = wflists::Cell(G, row, "User_id");
    web::confirm(wflists::Say(txt::ConfirmRemove), [this, id](int answer) {
        if (answer != web::mrYes || closed())
            return;
        wflists::RemoveUser(G, id);
        save();
    });
}

void TNotificationEdit::btnOkClick()
{
    save();
    close(web::mrOk);
}

void ShowNotificationEdit(TNotificationEditCallback callBack, int notifyId)
{
    auto* f = web::Session::current().create<TNotificationEdit>();
    if (f->closed())
        return;
    f->Load(notifyId);
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
