#include "security/TSecLogin.h"

#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Edit.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "security/TUserSecurity.h"
#include "shell/TOvikAdoConnection.h"
#include "shell/TUniMainModule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

using namespace platform::web;

namespace {

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

} // namespace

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
    setBounds(0, 0, 380, 250);

    FormCap = new Panel(this, "FormCap");
    FormCap->setAlign(Align::Top);
    FormCap->setHeight(36);
    lblCaption = new Label(FormCap, "lblCaption", Text("دخول المستخدم", "User login"));
    lblCaption->setBounds(12, 8, 300, 22);
    lblCaption->setFontBold(true);

    xuser = new Label(this, "xuser", Text("اسم المستخدم", "User name"));
    xuser->setBounds(16, 52, 110, 22);
    XUserName = new Edit(this, "XUserName");
    XUserName->setBounds(130, 50, 220, 24);
    XUserName->setMaxLength(50);
    x10Label3 = new Label(this, "x10Label3", Text("كلمة المرور", "Password"));
    x10Label3->setBounds(16, 86, 110, 22);
    XPassword = new Edit(this, "XPassword", EditMode::Password);
    XPassword->setBounds(130, 84, 220, 24);

    chbConnectCurrentUser =
        new CheckBox(this, "chbConnectCurrentUser",
                     Text("الدخول بالمستخدم الحالى", "Connect using a Current user"));
    chbConnectCurrentUser->setBounds(130, 116, 230, 22);
    ch_EmpLog = new CheckBox(this, "ch_EmpLog", Text("دخول الموظف", "Employee login"));
    ch_EmpLog->setBounds(130, 140, 230, 22);
    ch_EmpLog->onChange = [this] { ch_EmpLogClick(); };

    btnOk = new Button(this, "btnOk", Text("موافق", "Ok"));
    btnOk->setBounds(130, 180, 100, 30);
    btnOk->onClick = [this] { btnOkClick(); };
    btnCancel = new Button(this, "btnCancel", Text("الغاء", "Cancel"));
    btnCancel->setBounds(250, 180, 100, 30);
    btnCancel->setModalResult(mrCancel);
    setDefaultButton(btnOk); // Enter acts as Ok
    setCancelButton(btnCancel);

    DecorateForm(this, static_cast<TFormBorderStyle>(2), static_cast<TFormStyle>(0),
                 static_cast<TPosition>(4));
    ch_EmpLog->hide();
    onShow = [this] { UniFormShow(); };
}

void TSecLogin::UniFormShow()
{
    TUniMainModule& m = UniMainModule();
    if (!m.Conn.Connected()) {
        m.ConnectionService = std::make_shared<TOvikAdoConnection>();
        m.ConnectionService->BiDiMode = m.LangRTL;
        m.ConnectionService->DoConnectDB();
        m.UpgradeDB();
    }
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
    TUniMainModule& m = UniMainModule();
    const std::string name = XUserName->text();
    const std::string password = XPassword->text();
    // The typed password stays on the server only for this attempt.
    XPassword->setText("");
    if (!m.UserSecurity)
        m.UserSecurity = std::make_shared<TUserSecurity>(m.Conn);
    TUserSecurity& sec = *m.UserSecurity;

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
            ReadAppDBType();
            session().renewId();
            close(mrOk);
            return;
        }
        Failed();
        return;
    }

    if (trimmed(password).empty() && !chbConnectCurrentUser->checked()) {
        showError(ChooseText("كلمة السر غير صحيحة", "Invalid Password"));
        return;
    }

    if (name.find('@') != std::string::npos || chbConnectCurrentUser->checked()) {
        // No directory service is configured for this server: a domain account cannot be
        // tested, so the attempt is refused without counting it.
        showError(ChooseText("الدخول بحساب النطاق غير متاح على هذا الخادم",
                             "Windows domain login is not available on this server."));
        return;
    }

    if (sec.Login_User(m.Conn, name, password)) {
        PostLogin(name);
        return;
    }
    Failed();
}

void TSecLogin::PostLogin(const std::string& userName)
{
    TUniMainModule& m = UniMainModule();
    std::string account, screens;
    m.UserSecurity->GetAccountInfo(m.Conn, userName, account, screens);
    SetLoginAccount(account, screens, m.LoginUserInfo);
    m.IsEmployeeLogin = false;
    WriteIniValue("Login", "User name", userName);
    LoadAppSettings(m.LoginUserInfo.User_id, 0);
    AppendLogLine("Login: Emp ID: " + userName);
    ReadAppDBType();
    session().renewId(); // a new session id from the moment the session acts for someone
    close(mrOk);
}

void TSecLogin::Failed()
{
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
