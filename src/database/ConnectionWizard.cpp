#include "database/ConnectionWizard.h"

#include "common/AppTexts.h"
#include "common/ScreenKit.h"
#include "database/TOvikAdoConnection.h"
#include "library/LibUtils.h"
#include "platform/web/Button.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Edit.h"
#include "platform/web/GroupBox.h"
#include "platform/web/PageControl.h"
#include "platform/web/RadioGroup.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <algorithm>

using namespace platform::web;

namespace {

// The messages both wizards show, by their items.
std::vector<MsgHolderItemRec> sharedMessages()
{
    return {
        {3, "من فضلك قم بتحديد خادم قاعدة البيانات.", "Please Select PostgreSQL Server."},
        {4, "اسم المستخدم غير صحيح. ", "Invalid user name."},
        {5, "لا توجد صلاحية للاتصال بالخادم.", "No connection authority to the server."},
        {6, "اسم المستخدم او كلمة السر غير صحيحة ", "Invalid user name or password"},
        {10, "من فضلك قم بإدخال مسار قاعدة البيانات.", "Please Fill The Database Path."},
        {12, "من فضلك قم بتحديد قاعدة البيانات", "Please Specify the Database."},
        {13, "الملف المحدد غير موجود.", "The Specified File doesn't Exist."},
        {18, "قاعدة البيانات المحددة غير موجودة.", "The Specified Database doesn't Exist."},
        {19, "خطأ عند ربط قاعدة البيانات.", "Error While Attaching Database."},
    };
}

} // namespace

TConnectionWizard::TConnectionWizard(Session& session, const char* formName,
                                     std::vector<MsgHolderItemRec> messages, const Texts& texts)
    : Form(session, formName), DBDQLFx("DBDQLFx", formName)
{
    std::vector<MsgHolderItemRec> all = sharedMessages();
    all.insert(all.end(), messages.begin(), messages.end());
    DBDQLFx.LoadItems(std::move(all));
    setClosable(true);

    auto* bar = new kit::ButtonBar(this);
    pnlButtons = bar;
    btnCancel = bar->add("btnCancel", Text("إهمال", "Cancel"));
    btnCancel->setAlign(Align::None); // the reading start, apart from the steps
    btnCancel->setCancel(true);
    setCancelButton(btnCancel);
    btnPrev = bar->add("btnPrev", Text("السابق", "Prev"));
    btnNext = bar->add("btnNext", Text("التالى", "Next"));
    btnFinish = bar->add("btnFinish", Text("إنهاء", "Finish"));
    btnNext->setDefault(true); // one of the two shows: the step's primary action
    btnFinish->setDefault(true);
    btnCancel->onClick = [this] { btnCancelClick(); };
    btnPrev->onClick = [this] { btnPrevClick(); };
    btnNext->onClick = [this] { btnNextClick(); };
    btnFinish->onClick = [this] { btnFinishClick(); };

    pgCntr = new PageControl(this, "pgCntr");
    pgCntr->setAlign(Align::Client);
    tsEngine = pgCntr->addPage(
        "tsEngine", Text("من فضلك حدد نوع قاعدة البيانات:", "Please select the Database Engine:"));
    tsServer = pgCntr->addPage("tsServer", texts.serverPage);
    tsDatabase = pgCntr->addPage("tsDatabase", Text("من فضلك قم بتحديد قاعدة بيانات PostgreSQL :",
                                                    "Please choose the PostgreSQL Database :"));
    tsAccess = pgCntr->addPage("tsAccess", Text("من فضلك قم بتحديد قاعدة بيانات SQLite:",
                                                "Please choose the SQLite Database :"));
    for (TabSheet* t : {tsEngine, tsServer, tsDatabase, tsAccess})
        t->setChildLayout(ChildLayout::Flow, 12);

    rgEngine = new RadioGroup(tsEngine, "rgEngine", Text("نوع قاعدة البيانات", "Database engine"));
    rgEngine->setWidth(kit::kWholeLine);
    rgEngine->setHeight(96);
    const Text serverItem("خادم PostgreSQL", "PostgreSQL server");
    if (texts.embeddedFirst)
        rgEngine->setItems({texts.embedded, serverItem});
    else
        rgEngine->setItems({serverItem, texts.embedded});
    rgEngine->setItemIndex(0);

    auto* server = new kit::FieldRows(tsServer, "rowsServer");
    CbSqlServersList = server->addEdit("CbSqlServersList", Text("اسم الخادم", "Server Name"));
    ePort = server->addEdit("ePort", Text("المنفذ", "Port"), EditMode::Digits, 5);
    rgLogin = new RadioGroup(tsServer, "rgLogin", Text("الدخول إلى الخادم", "Server login"));
    rgLogin->setWidth(kit::kWholeLine);
    rgLogin->setHeight(104);
    rgLogin->setItems({texts.serverLogin, Text("استخدام اسم مستخدم وكلمة مرور محددين",
                                               "Use a specific user name and password")});
    rgLogin->onChange = [this] { ApplyLoginChoice(); };
    gbUserPassword = kit::AddGroup(tsServer, "gbUserPassword");
    auto* login = new kit::FieldRows(gbUserPassword, "rowsLogin");
    eUserName = login->addEdit("eUserName", Text("اسم المستخدم", "User Name"));
    ePassword = login->addEdit("ePassword", Text("كلمة المرور", "Password"), EditMode::Password);
}

TConnectionWizard::~TConnectionWizard() = default;

std::string TConnectionWizard::Msg(int item) const
{
    return session().arabic() ? DBDQLFx.GetStrA(item) : DBDQLFx.GetStrE(item);
}

void TConnectionWizard::Refuse(const std::string& text)
{
    ErrorMsgBox(this, text);
}

void TConnectionWizard::ShowStep()
{
    const bool serverEngine = EngineChosen() == etSQLServer;
    for (TabSheet* t : {tsEngine, tsServer, tsDatabase, tsAccess})
        t->setVisible(false);
    TabSheet* page = tsEngine;
    if (CurrentPage == 2)
        page = serverEngine ? tsServer : tsAccess;
    else if (CurrentPage == 3)
        page = tsDatabase;
    page->setVisible(true);
    pgCntr->setActivePage(page);
    const bool last = CurrentPage == 3 || (CurrentPage == 2 && !serverEngine);
    btnPrev->setEnabled(CurrentPage > 1);
    btnNext->setVisible(!last);
    btnFinish->setVisible(last);
    setDefaultButton(last ? btnFinish : btnNext);
}

void TConnectionWizard::StartService()
{
    SessionContext& m = CurrentSession();
    ConnService = std::make_unique<TOvikAdoConnection>(m.Conn, m.DataFolder);
    ConnService->BiDiMode = session().arabic();
    ConnService->BoxOwner = this;
    ConnSettings.DataFolder = m.DataFolder;
    ConnSettings.InitConn();
    ConnSettings.ConnectionType = dbctServer;
}

void TConnectionWizard::btnNextClick()
{
    if (CurrentPage >= 3 || (CurrentPage == 2 && EngineChosen() == etAccess))
        return;
    ++CurrentPage;
    if (CurrentPage == 2) {
        ConnSettings.EngineType = EngineChosen();
        SecondStepEntered();
    } else if (!ValidateServerPage()) {
        CurrentPage = 2;
    } else {
        DatabaseStepEntered();
    }
    StepChanged();
    ShowStep();
}

void TConnectionWizard::btnFinishClick()
{
    if (EngineChosen() == etSQLServer ? FinishServer() : FinishEmbedded())
        Finished();
}

void TConnectionWizard::btnPrevClick()
{
    if (CurrentPage <= 1)
        return;
    --CurrentPage;
    ShowStep();
}

void TConnectionWizard::btnCancelClick()
{
    close(mrCancel);
}

void TConnectionWizard::ApplyLoginChoice()
{
    const bool userLogin = rgLogin->itemIndex() == 1;
    ConnSettings.Persist_Security_Info = !userLogin;
    gbUserPassword->setEnabled(userLogin);
    eUserName->setEnabled(userLogin);
    ePassword->setEnabled(userLogin);
}

bool TConnectionWizard::ServerFieldsGiven()
{
    if (Trim(CbSqlServersList->text()).empty()) {
        Refuse(Msg(3));
        return false;
    }
    const std::string port = Trim(ePort->text());
    if (!port.empty() && (port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535)) {
        Refuse(ChooseText("رقم المنفذ غير صحيح.", "Invalid port number."));
        return false;
    }
    if (rgLogin->itemIndex() == 1 && Trim(eUserName->text()).empty()) {
        Refuse(Msg(4));
        return false;
    }
    return true;
}

bool TConnectionWizard::ListedDatabase(const ComboBox* combo, std::string& name)
{
    name = Trim(combo->text());
    if (name.empty()) {
        Refuse(Msg(12));
        return false;
    }
    const auto& items = combo->items();
    if (std::find(items.begin(), items.end(), name) == items.end()) {
        Refuse(Msg(18));
        return false;
    }
    return true;
}
