#pragma once
// The login form: signs the session in as a user of secUsers, as a domain user ("user@domain",
// tested against the directory) or as an employee, and closes with OK after a successful login
// or with Cancel after the third failed attempt. On success it fills the session's logged-in
// user, screen rights and settings. Repeated failures from one client address are slowed
// down for the whole server (TLoginThrottle).
#include "platform/web/Form.h"

#include <memory>
#include <string>

class TADSI;

namespace platform::web {
class Button;
class CheckBox;
class Edit;
class Label;
class Panel;
} // namespace platform::web

class TSecLogin : public platform::web::Form {
public:
    explicit TSecLogin(platform::web::Session& s);

    platform::web::Panel* FormCap;
    platform::web::Label* lblCaption;
    platform::web::Label* xuser;
    platform::web::Label* x10Label3;
    platform::web::Edit* XUserName;
    platform::web::Edit* XPassword;
    platform::web::CheckBox* chbConnectCurrentUser;
    platform::web::CheckBox* ch_EmpLog;
    platform::web::Button* btnOk;
    platform::web::Button* btnCancel;

    static constexpr int kAttempts = 3;
    int AttemptsLeft() const { return attemptsLeft_; }

    void UniFormShow();
    void btnOkClick();
    void ch_EmpLogClick();

    // The directory of the domain attempt in progress; empty between attempts.
    std::unique_ptr<TADSI> ADSI;

private:
    // "user@domain": the directory tests the password, then the matching account logs in.
    void DomainLogin(const std::string& name, const std::string& password);
    // After a user login: the account and its screen rights, the ini's last name, the user's
    // settings, the log line and the engine flags.
    void PostLogin(const std::string& userName);
    // The engine flags of the saved connection; without one the session ends with a message
    // (False), the server goes on.
    bool SetDBType();
    // A counted failure: the message, one attempt less (Cancel after the last), and one more
    // failure of the client address and of the account.
    void Failed(const std::string& account);
    // Connects the session (and brings the schema up to date) when it is not connected yet;
    // False after the service's error box.
    bool EnsureConnected();
    // The database could not answer: says so; the attempt is not counted.
    void Unavailable();

    int attemptsLeft_ = kAttempts;
};

// The session's login form (made when there is none).
TSecLogin* SecLogin();

// True when S contains none of the tokens of SQL that older versions refused in a login,
// ignoring case. Kept for callers that still screen free text; the login itself binds the
// typed values as parameters and refuses nothing on this ground.
bool IsSQLSafeText(const std::string& S);
