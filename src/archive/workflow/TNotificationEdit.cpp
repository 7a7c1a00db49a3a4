#include "archive/workflow/TNotificationEdit.h"

#include "archive/workflow/WorkflowDialog.h"
#include "archive/workflow/WorkflowLists.h"
#include "archive/workflow/WorkflowStore.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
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
} // namespace txt
} // namespace

TNotificationEdit::TNotificationEdit(web::Session& session) : Form(session, kFormName)
{
    const kit::OkCancel bar = wfdialog::SetUpWithOkCancel(*this, txt::Caption, txt::Purpose, 560,
                                                          680, [this] { btnOkClick(); });
    btnOk = bar.ok;
    btnCancel = bar.cancel;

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

    wfdialog::Finish(*this, {btnOk, btnAdd, btnDel});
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
    wfdialog::AddPickedUser(*this, G, [this] { save(); });
}

void TNotificationEdit::btnDelClick()
{
    wfdialog::RemoveCurrentUser(*this, G, [this] { save(); });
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
    wfdialog::ShowModal(f, std::move(callBack));
}
