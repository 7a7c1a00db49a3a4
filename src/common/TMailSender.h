#pragma once
// The mail sender: the inbox rows whose e-mail has not been sent, and sending them one by one
// ("Send Email") or all at once in automatic mode (the daily mail).
#include "common/WorkflowInbox.h"
#include "platform/web/Form.h"

#include <memory>
#include <string>

namespace platform::web {
class Button;
class Grid;
} // namespace platform::web
namespace kit {
class CaptionFrame;
}
class Tx60ADODataSet;

class TMailSender : public platform::web::Form {
public:
    static constexpr const char* kFormName = "MailSender";

    // Closes itself at once when nobody is logged in.
    explicit TMailSender(platform::web::Session& session);
    ~TMailSender() override;

    // The list: every unsent inbox row, with its notification, flow, state, folder, document
    // and recipient where they exist (a row whose references are gone still shows). Email is
    // the recipient's address as GetUserEmail finds it ("" when none).
    static std::string ListSQL();

    bool Automatic = false;

    std::unique_ptr<Tx60ADODataSet> DB2;
    kit::CaptionFrame* FormCap = nullptr;
    platform::web::Grid* G = nullptr;
    platform::web::Button* btnSendMail = nullptr;
    platform::web::Button* btn_Cancel = nullptr;

    // (Re)opens the list; an error is shown and leaves it empty.
    void OpenList();
    // "Send Email": sends the current row's e-mail unless it was sent already, refreshes the
    // list and tells the user what became of it (a refusal box when it was not sent). True
    // when it was sent.
    bool SendCurrent();
    // Sends every row from the current one to the end; rows without an address or refused by
    // the server stay unsent and the rest still go. Returns how many were sent.
    int SendAll();

private:
    void FormShow();
    TInboxMailResult sendRow();
};

// Brings an open mail sender to the front, or opens one when the user may open the screen
// "Mail_Sender"; otherwise does nothing. Registered as the procedure "MailSenderMan".
void ShowMailSender();
// With the right to open "Mail_Sender": sends every unsent inbox e-mail without showing the
// screen. Returns how many were sent (0 without the right).
int AutoSendMail();
