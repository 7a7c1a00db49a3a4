#include "security/TSecLogin.h"

#include "common/AppDBType.h"
#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "ldap/TADSI.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Edit.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "security/TLoginThrottle.h"
#include "security/TUserSecurity.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

using namespace platform::web;

bool IsSQLSafeText(const std::string& S)
{
    static const std::array<const char*, 32> tokens = {
        "--",         ";--",        ";",      "/*",      "*/",       "''",     "@@",
        "@",          "char",       "nchar",  "varchar", "nvarchar", "alter",  "begin",
        "cast",       "create",     "cursor", "declare", "delete",   "drop",   "end",
        "exec",       "execute",    "fetch",  "insert",  "kill",     "select", "sys",
        "sysobjects", "syscolumns", "table",  "update"};
    std::string lower = S;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* t : tokens)
        if (lower.find(t) != std::string::npos)
            return false;
    return true;
}

TSecLogin::TSecLogin(Session& s) : Form(s, "SecLogin")
{
    setCaption("دخول المستخدم", "User login");
    setBounds(0, 0, 440, 280);
    setAutoSize(true);

    auto* cap = new kit::CaptionFrame(this, "FormCap", Text("دخول المستخدم", "User login"));
    FormCap = cap;
    lblCaption = cap->title();
    const kit::OkCancel bar =
        kit::AddOkCancel(this, "btnOk", "btnCancel", kit::texts::Ok, Text("الغاء", "Cancel"));
    btnOk = bar.ok; // the primary action: Enter acts as Ok
    btnOk->onClick = [this] { btnOkClick(); };
    btnCancel = bar.cancel;

    auto* rows = new kit::FieldRows(this, "rowsLogin");
    rows->setAlign(Align::Client);
    XUserName = rows->addEdit("XUserName", Text("اسم المستخدم", "User name"), EditMode::Text, 50,
                              "xuser");
    xuser = findAs<Label>("xuser");
    XPassword =
        rows->addEdit("XPassword", Text("كلمة المرور", "Password"), EditMode::Password, 0,
                      "x10Label3");
    x10Label3 = findAs<Label>("x10Label3");
    chbConnectCurrentUser = rows->addCheck(
        "chbConnectCurrentUser", Text("الدخول بالمستخدم الحالى", "Connect using a Current user"));
    ch_EmpLog = rows->addCheck("ch_EmpLog", Text("دخول الموظف", "Employee login"));
    ch_EmpLog->onChange = [this] { ch_EmpLogClick(); };

    DecorateForm(this, static_cast<TFormBorderStyle>(2), static_cast<TFormStyle>(0),
                 static_cast<TPosition>(4));
    ch_EmpLog->hide();
    // The server's own account means nothing to a browser user: the current-user login is
    // not offered.
    chbConnectCurrentUser->hide();
    onShow = [this] { UniFormShow(); };
}

bool TSecLogin::EnsureConnected()
{
    SessionContext& m = CurrentSession();
    if (m.Conn.Connected())
        return true;
    return m.ConnectAndUpgradeDB();
}

void TSecLogin::UniFormShow()
{
    SessionContext& m = CurrentSession();
    // The session's first need of the database: a visitor's page opened none.
    EnsureConnected();
    m.UserSecurity = std::make_shared<TUserSecurity>(m.Conn);
    XUserName->setText("");
    XPassword->setText("");
    attemptsLeft_ = kAttempts;
}

void TSecLogin::ch_EmpLogClick()
{
    if (ch_EmpLog->checked()) {
        xuser->setCaption(Text("رقم الموظف", "Emp Id"));
        lblCaption->setCaption(Text("دخول الموظف", "Employee login"));
    } else {
        xuser->setCaption(Text("اسم المستخدم", "User Name"));
        lblCaption->setCaption(Text("دخول المستخدم", "User login"));
    }
    XUserName->setText("");
    XPassword->setText("");
}

void TSecLogin::btnOkClick()
{
    SessionContext& m = CurrentSession();
    const std::string name = XUserName->text();
    const std::string password = XPassword->text();
    // The typed password stays on the server only for this attempt.
    XPassword->setText("");
    if (!m.UserSecurity)
        m.UserSecurity = std::make_shared<TUserSecurity>(m.Conn);
    TUserSecurity& sec = *m.UserSecurity;

    // An address or an account that failed too often waits; its attempts are refused unseen
    // until then. The account's count holds whatever address the attempts come from.
    if (const int wait = LoginThrottle().SecondsToWait(session().clientAddress()); wait > 0) {
        const std::string n = std::to_string(wait);
        showError(ChooseText(
            "محاولات دخول فاشلة كثيرة من هذا العنوان. حاول مرة أخرى بعد " + n + " ثانية.",
            "Too many failed logins from this address. Try again in " + n + " seconds."));
        return;
    }
    const std::string account = LoginAccountKey(name, ch_EmpLog->checked());
    if (const int wait = AccountLoginThrottle().SecondsToWait(account); wait > 0) {
        const std::string n = std::to_string(wait);
        showError(ChooseText(
            "محاولات دخول فاشلة كثيرة لهذا الحساب. حاول مرة أخرى بعد " + n + " ثانية.",
            "Too many failed logins for this account. Try again in " + n + " seconds."));
        return;
    }
    // A database that could not be opened when the form was shown is tried again; a failure
    // shows its own box and is not a failed login.
    if (!EnsureConnected())
        return;

    if (ch_EmpLog->checked()) {
        bool isManager = false;
        int group = 0;
        TCurrencyId dept = 0;
        std::string cri;
        if (sec.Login_Employee(m.Conn, name, password, isManager, group, dept, cri)) {
            m.IsEmployeeLogin = true;
            m.LoginEmp.ISManager = isManager;
            m.LoginEmp.ManagedGroupID = group;
            m.LoginEmp.Manage_Dept_ID = dept;
            m.LoginEmp.DeptCRI = cri;
            std::int64_t id = 0;
            std::from_chars(name.data(), name.data() + name.size(), id);
            m.LoginEmp.Emp_ID = id;
            LoadAppSettings(m.LoginUserInfo.User_id, 0);
            AppendLogLine("Login: Emp ID: " + name);
            if (!SetDBType())
                return;
            session().renewId();
            close(mrOk);
            return;
        }
        if (sec.DatabaseError)
            Unavailable();
        else
            Failed(account);
        return;
    }

    if (Trim(password).empty()) {
        showError(ChooseText("كلمة السر غير صحيحة", "Invalid Password"));
        return;
    }

    if (name.find('@') != std::string::npos) {
        DomainLogin(name, password);
        return;
    }

    if (sec.Login_User(m.Conn, name, password)) {
        PostLogin(name);
        return;
    }
    if (sec.DatabaseError)
        Unavailable();
    else
        Failed(account);
}

void TSecLogin::Unavailable()
{
    AppendLogLine("Login: the database could not be asked: " + CurrentSession().UserSecurity->ErrorMsg);
    showError(ChooseText("تعذر التحقق من الدخول لأن قاعدة البيانات غير متاحة الآن. حاول مرة أخرى "
                         "لاحقا.",
                         "The login could not be checked: the database cannot be reached now. "
                         "Try again later."));
}

void TSecLogin::DomainLogin(const std::string& name, const std::string& password)
{
    SessionContext& m = CurrentSession();
    TUserSecurity& sec = *m.UserSecurity;
    const auto at = name.find('@');
    const std::string user = Trim(name.substr(0, at));
    std::string domain = name.substr(at + 1);
    domain = Trim(domain.substr(0, domain.find('@')));
    const std::string account = user + "@" + domain;

    ADSI = std::make_unique<TADSI>();
    if (!ADSI->Configured()) {
        ADSI.reset();
        showError(ChooseText("الدخول بحساب النطاق غير متاح على هذا الخادم",
                             "Windows domain login is not available on this server."));
        return;
    }
    ADSI->FUserName = account;
    ADSI->FPassword = password;
    const bool accepted = ADSI->Authenticate2(domain, user, "");
    const TADSIResult why = ADSI->LastResult;
    ADSI->FPassword.clear();
    ADSI->Close(); // the session keeps no directory connection bound as the user
    if (accepted) {
        ADSI.reset();
        std::string stored;
        if (sec.Login_DomainUser(m.Conn, account, stored)) {
            PostLogin(stored);
            return;
        }
        if (sec.DatabaseError) {
            Unavailable();
            return;
        }
        // The user reads only the usual refusal; the administrator learns from the log that
        // the directory accepted the password and the account waits to be imported.
        AppendLogLine("Login: the directory accepted the password of " + account +
                      ", but no user of that name exists here; import the account from the "
                      "directory to let it log in.");
        Failed(LoginAccountKey(name, false));
        return;
    }
    ADSI.reset();
    sec.WriteLoginRow(m.Conn, 0, account, false);
    switch (why) {
    case TADSIResult::WrongPassword:
    case TADSIResult::UnknownUser:
    case TADSIResult::EmptyPassword:
        // A refused password is a failed attempt like a local one, or the form would allow
        // endless guesses at domain passwords.
        Failed(LoginAccountKey(name, false));
        return;
    case TADSIResult::Failed:
    case TADSIResult::NotConfigured:
        showError(ChooseText("تعذر الاتصال بدليل النطاق. حاول مرة أخرى لاحقا أو راجع مسؤول النظام.",
                             "The domain directory could not be reached. Try again later or "
                             "ask your administrator."));
        return;
    default: // disabled, locked out, another domain
        showError(ChooseText("غير مسموح لك بالدخول لهذا النطاق",
                             "You are not valid to log in this domain "));
        return;
    }
}

void TSecLogin::PostLogin(const std::string& userName)
{
    SessionContext& m = CurrentSession();
    std::string account, screens;
    m.UserSecurity->GetAccountInfo(m.Conn, userName, account, screens);
    SetLoginAccount(account, screens, m.LoginUserInfo);
    m.IsEmployeeLogin = false;
    WriteIniValue("Login", "User name", userName);
    LoadAppSettings(m.LoginUserInfo.User_id, 0);
    AppendLogLine("Login: Emp ID: " + userName);
    if (!SetDBType())
        return;
    session().renewId(); // a new session id from the moment the session acts for someone
    close(mrOk);
}

bool TSecLogin::SetDBType()
{
    bool isAccess = AppIsAccess;
    const bool saved = ReadCurrentDBEngine(isAccess);
    try {
        ReadAppDBType();
    } catch (const std::exception& e) {
        AppendLogLine(std::string("ReadAppDBType: ") + e.what());
    }
    if (saved)
        return true;
    // Without a saved connection this session cannot go on; the server and every other
    // session do.
    AppendLogLine("Login: no saved database connection; the session of " +
                  session().clientAddress() + " ends.");
    session().restart(ChooseText("لا يوجد اتصال محفوظ بقاعدة البيانات، لذلك انتهت هذه الجلسة. "
                                 "راجع مسؤول النظام لإعداد الاتصال.",
                                 "No saved database connection was found, so this session has "
                                 "ended. Ask your administrator to set up the connection."));
    return false;
}

void TSecLogin::Failed(const std::string& account)
{
    LoginThrottle().Failed(session().clientAddress());
    AccountLoginThrottle().Failed(account);
    showError(
        ChooseText("اسم المستخدم  أو كلمة المرور غير صحيحة.", "Incorrect user name or password."));
    if (--attemptsLeft_ < 1)
        close(mrCancel);
}

TSecLogin* SecLogin()
{
    Session& s = Session::current();
    if (auto* f = dynamic_cast<TSecLogin*>(s.findForm("SecLogin")))
        return f;
    return s.create<TSecLogin>();
}
