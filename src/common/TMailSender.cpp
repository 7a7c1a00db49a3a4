#include "common/TMailSender.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/ScreenKit.h"
#include "common/SessionConnection.h"
#include "common/WorkflowInbox.h"
#include "common/detail/SessionAccess.h"
#include "library/LibUtils.h"
#include "library/Tx60ADODataSet.h"
#include "platform/base/Error.h"
#include "platform/web/Button.h"
#include "platform/web/DatasetRowSource.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Grid.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <algorithm>

namespace web = platform::web;
namespace detail = common::detail;

namespace {

// An address as GetUserEmail reads it: the user's own, else his employee's; blank and "0"
// count as none.
const char* kEmail = "CASE WHEN secUsers.Email IS NOT NULL AND TRIM(secUsers.Email) <> '' AND "
                     "TRIM(secUsers.Email) <> '0' THEN TRIM(secUsers.Email) "
                     "WHEN Employees.Email IS NOT NULL AND TRIM(Employees.Email) <> '' AND "
                     "TRIM(Employees.Email) <> '0' THEN TRIM(Employees.Email) ELSE '' END";

// The list's columns in their order, with their titles.
struct Column {
    const char* field;
    web::Text title;
};
const Column kColumns[] = {
    {"Notify_Message", {"نص التنبيه", "Message"}},
    {"Email", {"البريد الإلكتروني", "E-mail"}},
    {"InboxId", {"رقم الرسالة", "Inbox no."}},
    {"flow_ID", {"رقم خريطة التدفق", "Workflow no."}},
    {"StateID", {"رقم الحالة", "State no."}},
    {"Action_Notify_ID", {"رقم التنبيه", "Notification no."}},
    {"Folder_id", {"رقم المجلد", "Folder no."}},
    {"Doc_Id", {"رقم الوثيقة", "Document no."}},
    {"From_User_ID", {"من المستخدم (رقم)", "From user no."}},
    {"To_User_ID", {"إلى المستخدم (رقم)", "To user no."}},
    {"IssueDate", {"تاريخ الإصدار", "Issue date"}},
    {"IssueTime", {"وقت الإصدار", "Issue time"}},
    {"IgnoreDate", {"تاريخ التجاهل", "Ignore date"}},
    {"IgnoreTime", {"وقت التجاهل", "Ignore time"}},
    {"SeenDate", {"تاريخ الاطلاع", "Seen date"}},
    {"SeenTime", {"وقت الاطلاع", "Seen time"}},
    {"Notify_Subject", {"الموضوع", "Subject"}},
    {"FlowName", {"خريطة التدفق", "Workflow"}},
    {"StateName", {"الحالة", "State"}},
    {"FolderName", {"المجلد", "Folder"}},
    {"Doc_name", {"الوثيقة", "Document"}},
    {"To_User_name", {"إلى المستخدم", "To user"}},
    {"InboxIgnore", {"متجاهلة", "Ignored"}},
    {"Seen", {"تم الاطلاع", "Seen"}},
};

std::string fieldText(Tx60ADODataSet& ds, const char* name)
{
    const auto* f = ds.findField(name);
    return f && !f->isNull() ? f->asString() : std::string();
}

const bool registered = [] {
    RegisterProc("MailSenderMan", ShowMailSender);
    RegisterMainPageScreen("ShowMailSender", ShowMailSender, "Mail_Sender");
    return true;
}();

} // namespace

std::string TMailSender::ListSQL()
{
    return std::string("select WorkflowInbox.*, Notification.Notify_Subject, "
                       "Notification.Notify_Message, workflow.FlowName, workflowStates.StateName, "
                       "Folders.Caption as FolderName, Doc_Store.Doc_name, "
                       "secUsers.User_name as To_User_name, ") +
           kEmail +
           " as Email from WorkflowInbox "
           "left join Notification on (WorkflowInbox.Action_Notify_ID = Notification.Notify_ID) "
           "left join workflow on (WorkflowInbox.flow_ID = workflow.flow_ID) "
           "left join workflowStates on (WorkflowInbox.flow_ID = workflowStates.flow_ID and "
           "WorkflowInbox.StateID = workflowStates.StateID) "
           "left join Folders on (WorkflowInbox.Folder_id = Folders.Folder_id) "
           "left join Doc_Store on (WorkflowInbox.Doc_Id = Doc_Store.Doc_id) "
           "left join secUsers on (WorkflowInbox.To_User_ID = secUsers.User_id) "
           "left join Employees on (secUsers.Emp_Id = Employees.Emp_id and secUsers.Emp_Id <> 0) "
           "Where (WorkflowInbox.EmailSent=0) order by WorkflowInbox.InboxId";
}

TMailSender::TMailSender(web::Session& session) : Form(session, kFormName)
{
    setCaption(web::Text("مرسل البريد", "Mail Sender "));
    setWidth(760);
    setHeight(460);
    DB2 = std::make_unique<Tx60ADODataSet>(nullptr, this, "DB2");

    FormCap = new kit::CaptionFrame(this, "FormCap", web::Text("مرسل البريد", "Mail Sender "));
    FormCap->setHint(web::Text("مرسل البريد", "Mail Sender"));
    auto* bar = new kit::ButtonBar(this);
    btnSendMail = bar->addPrimary("btnSendMail", web::Text("ارسال ايميل", "Send Email"));
    btnSendMail->setHint(web::Text("ارسال ايميل", "Send Email"));
    btnSendMail->onClick = [this] { SendCurrent(); };
    btn_Cancel = bar->addCancel("btn_Cancel", web::Text("إهمال", "Cancel"));
    btn_Cancel->setHint(web::Text("إهمال", "Cancel"));
    btn_Cancel->onClick = [this] { close(web::mrCancel); };

    G = new web::Grid(this, "G");
    G->setAlign(web::Align::Client);
    G->setEmptyText(web::Text("لا توجد رسائل تنتظر الإرسال.", "No messages are waiting to be sent."));
    G->setSource(std::make_unique<web::DatasetRowSource>(DB2.get()));
    std::vector<web::GridColumn> cols;
    for (const Column& col : kColumns) {
        web::GridColumn c;
        c.field = col.field;
        c.title = col.title;
        c.width = std::max(90, kit::TextWidth(col.title) + 28); // the title and the sort mark
        const std::string n = col.field;
        if (n == "InboxIgnore" || n == "Seen")
            c.kind = web::ColumnKind::Bool;
        if (n == "Notify_Message" || n == "Notify_Subject")
            c.width = 200;
        cols.push_back(std::move(c));
    }
    G->setColumns(std::move(cols));

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    onShow = [this] { FormShow(); };
    if (detail::loggedInUserId(session) == 0)
        close();
}

TMailSender::~TMailSender() = default;

void TMailSender::FormShow()
{
    OpenList();
    if (Automatic) {
        SendAll();
        close();
    }
}

void TMailSender::OpenList()
{
    DB2->close();
    SessionContext& m = CurrentSession();
    if (m.Conn.isOpen()) {
        DB2->setConnection(&m.Conn);
        try {
            DB2->setCommandText(ListSQL());
            DB2->setReadOnly(true);
            DB2->open();
        } catch (const std::exception& e) {
            platform::web::showException(e); // the list stays empty; the details are logged
        }
    }
    G->refresh();
    if (DB2->active() && !DB2->isEmpty())
        G->setRowIndex(0);
}

TInboxMailResult TMailSender::sendRow()
{
    const auto* id = DB2->findField("InboxId");
    if (!id || id->isNull())
        return TInboxMailResult::AlreadySent;
    return DeliverInboxMail(id->asInteger(), fieldText(*DB2, "Email"),
                            fieldText(*DB2, "Notify_Subject"), fieldText(*DB2, "Notify_Message"));
}

bool TMailSender::SendCurrent()
{
    if (!DB2->active() || DB2->isEmpty())
        return false;
    // After each send nothing is chosen, so a second press (a double click) cannot send the
    // message that moved into the sent one's place.
    if (G->rowIndex() < 0)
        throw platform::UserError("اختر الرسالة المراد إرسالها أولاً.",
                                  "Choose the message to send first.");
    DB2->setRecNo(G->rowIndex() + 1);
    const std::string address = Trim(fieldText(*DB2, "Email"));
    const TInboxMailResult result = sendRow();
    // The list as it is now: a sent row leaves it.
    OpenList();
    G->setRowIndex(-1);
    switch (result) {
    case TInboxMailResult::Sent:
        web::showInfo(ChooseText("تم إرسال البريد إلى " + address + ".",
                                 "The e-mail to " + address + " was sent."));
        return true;
    case TInboxMailResult::AlreadySent:
        throw platform::UserError("تم إرسال هذه الرسالة من قبل، ولم ترسل مرة أخرى.",
                                  "This message was sent before; it was not sent again.");
    case TInboxMailResult::NoAddress:
        throw platform::UserError("لا يوجد بريد إلكتروني للمستلم، ولم يرسل شيء.",
                                  "The recipient has no e-mail address; nothing was sent.");
    case TInboxMailResult::SentNotMarked:
        throw platform::UserError(
            "تم إرسال البريد إلى " + address +
                "، لكن تعذر تسجيل ذلك؛ قد تظهر الرسالة في القائمة مرة أخرى.",
            "The e-mail to " + address +
                " was sent, but this could not be recorded; the message may be listed again.");
    case TInboxMailResult::NotSent:
        break;
    }
    throw platform::UserError("تعذر إرسال البريد إلى " + address + ". التفاصيل في سجل البرنامج.",
                              "The e-mail to " + address +
                                  " could not be sent. The details are in the application log.");
}

int TMailSender::SendAll()
{
    if (!DB2->active() || DB2->isEmpty())
        return 0;
    if (G->rowIndex() >= 0)
        DB2->setRecNo(G->rowIndex() + 1);
    int sent = 0;
    while (!DB2->eof()) {
        if (sendRow() == TInboxMailResult::Sent)
            ++sent;
        DB2->next();
    }
    return sent;
}

void ShowMailSender()
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TMailSender*>(s.findForm(TMailSender::kFormName));
        f && !f->closed()) {
        f->bringToFront();
        return;
    }
    if (!GetScreenPermission("Mail_Sender", "Open"))
        return;
    s.create<TMailSender>()->show();
}

int AutoSendMail()
{
    if (!GetScreenPermission("Mail_Sender", "Open"))
        return 0;
    // The work of the screen's automatic mode, without drawing the screen in the browser.
    auto* f = web::Session::current().create<TMailSender>();
    if (f->closed())
        return 0;
    f->Automatic = true;
    f->OpenList();
    const int sent = f->SendAll();
    f->close();
    return sent;
}
