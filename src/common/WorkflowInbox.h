#pragma once
// Notifications to users: a WorkflowInbox row per recipient, and the row's e-mail when the
// session's settings allow mail (AllowMailSender). All calls work on the current session
// (CurrentSession()): its connection, its logged-in user and its mail settings.
//
// A row counts as e-mailed (EmailSent = 1) only after the mail server accepted the message.
// A recipient without an address, or a send the server refused, leaves the row unsent with a
// line in the application log; the mail sender screen offers it again later.
#include <string>

// Hands one e-mail to the SMTP server. Port 465 uses TLS from the start, 587 STARTTLS, any
// other port plain SMTP. To, CC and BCC take several addresses separated by "," or ";". A
// password that is empty or "0" (the settings' "not set") means no login. Attachment: a file
// path, or empty for none. Never throws: true when the server accepted the message; Status
// holds the server's answer or why the send failed (English, for the log).
bool SendMail(const std::string& Host, int Port, const std::string& From, const std::string& To,
              const std::string& CC, const std::string& BCC, const std::string& Password,
              const std::string& Subject, const std::string& Body, const std::string& Attachment,
              std::string& Status);

// The user's address: secUsers.Email, else (for a user linked to an employee) Employees.Email;
// "" when neither is set. A blank value or the text "0" counts as not set.
std::string GetUserEmail(int userId);

// Writes inbox rows for every user listed in the notification's Notify_UserIds (ids separated
// by ","; empty entries, "0" and entries that are not numbers are skipped, the last with a log
// line) and e-mails each one when mail is on. A failed row or e-mail does not stop the others.
// Always true.
bool NotifyUsersOfAction(int notifyId);

// One inbox row for recipient toUserId about notification notifyId, from the logged-in user,
// dated now; its key is taken in the insert's own write transaction. When mail is on, the
// notification's subject and message go to the recipient's address (GetUserEmail) and the row
// is marked e-mailed once the server accepted them. toUserId 0 does nothing. Always true; a
// row that could not be written is logged and sends nothing.
bool AddWorkflowInbox(int toUserId, int notifyId);

// What became of one inbox row's e-mail.
enum class TInboxMailResult {
    Sent,          // accepted by the server and marked e-mailed
    AlreadySent,   // marked e-mailed already (or the row is gone): nothing was sent
    NoAddress,     // the recipient has no address: nothing was sent
    NotSent,       // the server refused it or could not be reached, or the row could not be read
    SentNotMarked, // accepted by the server, but the mark could not be written
};

// Sends one inbox row's e-mail with the session's mail settings to address and marks the row
// e-mailed when the server accepted it. A row already marked is never sent again; a blank
// address sends nothing. Failures are logged with their details.
TInboxMailResult DeliverInboxMail(int inboxId, const std::string& address,
                                  const std::string& subject, const std::string& body);
// DeliverInboxMail; true when the row was sent and marked.
bool SendInboxMail(int inboxId, const std::string& address, const std::string& subject,
                   const std::string& body);
