#include "common/WorkflowInbox.h"
#include "library/LibUtils.h"

#include "common/AppLog.h"
#include "common/SessionConnection.h"
#include "platform/db/Currency.h"
#include "platform/mail/MailSender.h"
#include "session/SessionContext.h"

#include <cctype>
#include <charconv>
#include <exception>

using platform::db::Currency;
using platform::db::Variant;

namespace {

// The settings and lookups write "0" where nothing was entered.
bool isUnset(const std::string& s)
{
    const std::string t = Trim(s);
    return t.empty() || t == "0";
}

std::string textOf(const Variant& v)
{
    return v.isNullOrEmpty() ? std::string() : v.toString();
}

void log(const std::string& line)
{
    AppendLogLine("Mail: " + line);
}

} // namespace

bool SendMail(const std::string& Host, int Port, const std::string& From, const std::string& To,
              const std::string& CC, const std::string& BCC, const std::string& Password,
              const std::string& Subject, const std::string& Body, const std::string& Attachment,
              std::string& Status)
{
    try {
        if (isUnset(From)) {
            Status = "No sender address is set in the mail settings";
            return false;
        }
        if (isUnset(Host)) {
            Status = "No mail server is set in the mail settings";
            return false;
        }
        platform::mail::SmtpServer server;
        server.host = Trim(Host);
        server.port = Port > 0 ? Port : 587;
        server.password = isUnset(Password) ? std::string() : Password;
        platform::mail::MailMessage m;
        m.from = Trim(From);
        m.to = To;
        m.cc = CC;
        m.bcc = BCC;
        m.subject = Subject;
        m.body = Body;
        m.attachment = Attachment;
        const auto result = platform::mail::MailSender(server).send(m);
        Status = result.status;
        return result.ok;
    } catch (const std::exception& e) {
        Status = e.what();
        return false;
    }
}

std::string GetUserEmail(int userId)
{
    try {
        Tx11AdoConnection& conn = CurrentSession().Conn;
        if (!conn.isOpen())
            return {};
        const auto user =
            conn.query("SELECT Email, Emp_ID FROM secUsers WHERE User_id = ?", {userId});
        if (user.rowCount() == 0)
            return {};
        const std::string own = Trim(textOf(user.value(0, 0)));
        if (!isUnset(own))
            return own;
        const Variant emp = user.value(0, 1);
        if (emp.isNullOrEmpty() || emp.toCurrency() == Currency())
            return {};
        const std::string staff =
            Trim(textOf(conn.scalar("SELECT Email FROM Employees WHERE Emp_ID = ?", {emp})));
        return isUnset(staff) ? std::string() : staff;
    } catch (const std::exception& e) {
        log("the address of user " + std::to_string(userId) + " could not be read: " + e.what());
        return {};
    }
}

TInboxMailResult DeliverInboxMail(int inboxId, const std::string& address,
                                  const std::string& subject, const std::string& body)
{
    const std::string row = "inbox row " + std::to_string(inboxId);
    SessionContext& m = CurrentSession();
    try {
        // Looked up now, not taken from a list that may be stale: a second press of
        // "Send Email", or another session, must not send the same message again.
        const Variant sent =
            m.Conn.scalar("SELECT EmailSent FROM WorkflowInbox WHERE InboxId = ?", {inboxId});
        if (sent.isNullOrEmpty() || sent.toInt64() != 0)
            return TInboxMailResult::AlreadySent;
    } catch (const std::exception& e) {
        log(row + " not sent: it could not be read: " + e.what());
        return TInboxMailResult::NotSent;
    }
    if (isUnset(address)) {
        log(row + " not sent: the recipient has no e-mail address");
        return TInboxMailResult::NoAddress;
    }
    const TMail& mail = m.AppSettings.Mail;
    std::string status;
    if (!SendMail(mail.Host, mail.Port, mail.SenderAdress, Trim(address), mail.CC, mail.BCC,
                  mail.SenderPassword, subject, body, "", status)) {
        log(row + " to " + Trim(address) + " not sent: " + status);
        return TInboxMailResult::NotSent;
    }
    try {
        m.Conn.execute("UPDATE WorkflowInbox SET EmailSent = 1 WHERE InboxId = ?", {inboxId});
    } catch (const std::exception& e) {
        log(row + " was sent but could not be marked as sent: " + e.what());
        return TInboxMailResult::SentNotMarked;
    }
    return TInboxMailResult::Sent;
}

bool SendInboxMail(int inboxId, const std::string& address, const std::string& subject,
                   const std::string& body)
{
    return DeliverInboxMail(inboxId, address, subject, body) == TInboxMailResult::Sent;
}

bool AddWorkflowInbox(int toUserId, int notifyId)
{
    if (toUserId == 0)
        return true;
    SessionContext& m = CurrentSession();
    if (!m.Conn.isOpen())
        return true;
    const TzSecUserInfo& from = m.LoginUserInfo;
    int inboxId = 0;
    try {
        const Variant key =
            m.Conn.InsertWithNextID("WorkflowInbox", "InboxId", [&](const Variant& k) {
                m.Conn.execute(
                    "INSERT INTO WorkflowInbox (InboxId, Action_Notify_ID, flow_ID, StateID, "
                    "Doc_Id, Folder_id, From_User_ID, To_User_ID, IssueDate, IssueTime, "
                    "Treatment_id, Dept_id, Emp_id, EmailSent) "
                    "VALUES (?, ?, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, 0)",
                    {k, notifyId, from.User_id, toUserId, m.TodayInt(), m.NowTimeInt(), Currency(),
                     Currency::fromInt(from.Dept_ID), Currency::fromInt(from.Emp_Id)});
            });
        inboxId = key.toInt();
    } catch (const std::exception& e) {
        log("the inbox row of notification " + std::to_string(notifyId) + " for user " +
            std::to_string(toUserId) + " could not be written: " + e.what());
        return true;
    }
    if (!m.AppSettings.AllowMailSender)
        return true;
    try {
        const auto n = m.Conn.query(
            "SELECT Notify_Subject, Notify_Message FROM Notification WHERE Notify_ID = ?",
            {notifyId});
        const std::string subject = n.rowCount() ? textOf(n.value(0, 0)) : std::string();
        const std::string body = n.rowCount() ? textOf(n.value(0, 1)) : std::string();
        SendInboxMail(inboxId, GetUserEmail(toUserId), subject, body);
    } catch (const std::exception& e) {
        log("inbox row " + std::to_string(inboxId) + " not sent: " + e.what());
    }
    return true;
}

bool NotifyUsersOfAction(int notifyId)
{
    SessionContext& m = CurrentSession();
    if (!m.Conn.isOpen())
        return true;
    std::string ids;
    try {
        ids = textOf(m.Conn.scalar("SELECT Notify_UserIds FROM Notification WHERE Notify_ID = ?",
                                   {notifyId}));
    } catch (const std::exception& e) {
        log("the recipients of notification " + std::to_string(notifyId) +
            " could not be read: " + e.what());
        return true;
    }
    std::size_t start = 0;
    while (start <= ids.size()) {
        std::size_t comma = ids.find(',', start);
        if (comma == std::string::npos)
            comma = ids.size();
        const std::string entry = Trim(ids.substr(start, comma - start));
        start = comma + 1;
        if (entry.empty())
            continue;
        int id = 0;
        const auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), id);
        if (ec != std::errc() || end != entry.data() + entry.size()) {
            log("notification " + std::to_string(notifyId) + ": \"" + entry +
                "\" is not a user id; skipped");
            continue;
        }
        AddWorkflowInbox(id, notifyId);
    }
    return true;
}
