#include "database/TSelectNewdbConnectionForm.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Edit.h"
#include "platform/web/FileUpload.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Label.h"
#include "platform/web/PageControl.h"
#include "platform/web/Panel.h"
#include "platform/web/RadioGroup.h"
#include "platform/web/Session.h"
#include "database/DatabaseCreation.h"
#include "database/TOvikAdoConnection.h"
#include "shell/TUniMainModule.h"
#include "database/WizardPages.h"

#include <algorithm>
#include <ctime>

using namespace platform::web;
namespace db = platform::db;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFormName = "SelectNewdbConnectionForm";

std::vector<MsgHolderItemRec> pickerMessages()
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

Edit* labelledEdit(Control* parent, const std::string& name, Text caption, int top,
                   EditMode mode = EditMode::Text)
{
    auto* l = new Label(parent, "lb" + name, std::move(caption));
    l->setBounds(12, top + 2, 150, 20);
    auto* e = new Edit(parent, name, mode);
    e->setBounds(170, top, 260, 24);
    return e;
}

// "Org____yyyymmdd_hms.ext": the name an uploaded source gets in the data folder's "Temp".
std::string uploadName(const std::string& originalName)
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char day[16];
    std::strftime(day, sizeof day, "%Y%m%d", &tm);
    std::string ext = fs::path(originalName).extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    return "Org____" + std::string(day) + "_" +
           std::to_string(tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec) + "." + ext;
}

} // namespace

TSelectNewdbConnectionForm::TSelectNewdbConnectionForm(Session& session)
    : Form(session, kFormName), DBDQLFx("DBDQLFx", kFormName)
{
    DBDQLFx.LoadItems(pickerMessages());
    setCaption("اختيار اتصال", "Select Connection");
    setBounds(0, 0, 480, 400);
    setClosable(true);

    pgCntr = new PageControl(this, "pgCntr");
    pgCntr->setBounds(0, 0, 480, 340);

    tsEngine = pgCntr->addPage(
        "tsEngine", Text("من فضلك حدد نوع قاعدة البيانات:", "Please select the Database Engine:"));
    rgEngine = new RadioGroup(tsEngine, "rgEngine", Text("نوع قاعدة البيانات", "Database engine"));
    rgEngine->setBounds(12, 12, 450, 90);
    rgEngine->setItems(
        {Text("خادم PostgreSQL", "PostgreSQL server"),
         Text("SQLite (ملف في مجلد البيانات)", "SQLite (a file in the data folder)")});
    rgEngine->setItemIndex(engServer);

    tsServer = pgCntr->addPage(
        "tsServer", Text(" من فضلك قم بتحديد الخادم :", "Please choose the PostgreSQL Server :"));
    CbSqlServersList =
        labelledEdit(tsServer, "CbSqlServersList", Text("اسم الخادم", "Server Name"), 12);
    ePort = labelledEdit(tsServer, "ePort", Text("المنفذ", "Port"), 44, EditMode::Digits);
    ePort->setMaxLength(5);
    rgLogin = new RadioGroup(tsServer, "rgLogin");
    rgLogin->setBounds(12, 80, 450, 70);
    rgLogin->setItems(
        {Text("استخدام دخول الخادم الافتراضي", "Use the server's own login"),
         Text("استخدام اسم مستخدم وكلمة مرور محددين", "Use a specific user name and password")});
    rgLogin->onChange = [this] { ApplyLoginChoice(); };
    gbUserPassword = new GroupBox(tsServer, "gbUserPassword");
    gbUserPassword->setBounds(12, 160, 450, 90);
    eUserName = labelledEdit(gbUserPassword, "eUserName", Text("اسم المستخدم", "User Name"), 20);
    ePassword = labelledEdit(gbUserPassword, "ePassword", Text("كلمة المرور", "Password"), 52,
                             EditMode::Password);

    tsDatabase = pgCntr->addPage("tsDatabase", Text("من فضلك قم بتحديد قاعدة بيانات PostgreSQL :",
                                                    "Please choose the PostgreSQL Database :"));
    rbExistedDB = new CheckBox(tsDatabase, "rbExistedDB",
                               Text("اختيار قاعدة بيانات موجودة", "Choose Existed Database"));
    rbExistedDB->setBounds(12, 12, 300, 22);
    rbExistedDB->onChange = [this] { ExistedChanged(); };
    gbExistedDB = new GroupBox(tsDatabase, "gbExistedDB");
    gbExistedDB->setBounds(12, 40, 450, 50);
    new Label(gbExistedDB, "lbExistingSQLDbName", Text("اسم قاعدة البيانات", "Database Name"));
    ExistingSQLDbName = new ComboBox(gbExistedDB, "ExistingSQLDbName", ComboStyle::Edit);
    ExistingSQLDbName->setBounds(170, 16, 260, 24);

    tsAccess = pgCntr->addPage("tsAccess", Text("من فضلك قم بتحديد قاعدة بيانات SQLite:",
                                                "Please choose the SQLite Database :"));
    rbExistedDB_A = new CheckBox(tsAccess, "rbExistedDB_A",
                                 Text("اختيار قاعدة بيانات موجودة", "Choose Existed Database"));
    rbExistedDB_A->setBounds(12, 12, 300, 22);
    rbExistedDB_A->onChange = [this] { ExistedChanged(); };
    gbExisted_A = new GroupBox(tsAccess, "gbExisted_A");
    gbExisted_A->setBounds(12, 40, 450, 84);
    ExistedAccessDBName = labelledEdit(
        gbExisted_A, "ExistedAccessDBName",
        Text("اسم قاعدة البيانات (داخل مجلد البيانات)", "Database Name (inside the data folder)"),
        16);
    btnSelectAccessDB_A = new FileUpload(gbExisted_A, "btnSelectAccessDB_A");
    btnSelectAccessDB_A->setAccept(".db,.sqlite,.sqlite3");
    btnSelectAccessDB_A->setTitle(Text("ملفات SQLite", "SQLite files"));
    btnSelectAccessDB_A->setBounds(170, 48, 150, 24);
    btnSelectAccessDB_A->onUpload = [this](const std::vector<UploadedFile>& f) { Uploaded(f); };

    pnlButtons = new Panel(this, "pnlButtons");
    pnlButtons->setAlign(Align::Bottom);
    pnlButtons->setHeight(40);
    btnCancel = new Button(pnlButtons, "btnCancel", Text("إهمال", "Cancel"));
    btnPrev = new Button(pnlButtons, "btnPrev", Text("السابق", "Prev"));
    btnNext = new Button(pnlButtons, "btnNext", Text("التالى", "Next"));
    btnFinish = new Button(pnlButtons, "btnFinish", Text("إنهاء", "Finish"));
    btnCancel->onClick = [this] { btnCancelClick(); };
    btnPrev->onClick = [this] { btnPrevClick(); };
    btnNext->onClick = [this] { btnNextClick(); };
    btnFinish->onClick = [this] { btnFinishClick(); };
    btnCancel->setCancel(true);

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&DBDQLFx});
    TUniMainModule& m = UniMainModule();
    if (m.LoginUserInfo.User_id == 0) {
        close();
        return;
    }
    ConnService = std::make_unique<TOvikAdoConnection>(m.Conn, m.DataFolder);
    ConnService->BiDiMode = session.arabic();
    ConnService->BoxOwner = this;
    ConnService->ShowBoxes = false; // the picker shows its own messages
    ConnSettings.DataFolder = m.DataFolder;
    ConnSettings.InitConn();
    ConnSettings.EngineType = etSQLServer;
    ConnSettings.ConnectionType = dbctServer;
    CurrentPage = 1;
    ShowStep();
}

TSelectNewdbConnectionForm::~TSelectNewdbConnectionForm() = default;

std::string TSelectNewdbConnectionForm::Txt(const std::string& arabic,
                                            const std::string& english) const
{
    return session().arabic() ? arabic : english;
}

std::string TSelectNewdbConnectionForm::Msg(int item) const
{
    return session().arabic() ? DBDQLFx.GetStrA(item) : DBDQLFx.GetStrE(item);
}

void TSelectNewdbConnectionForm::Refuse(const std::string& text)
{
    ErrorMsgBox(this, text);
}

TMMDBEnginType TSelectNewdbConnectionForm::EngineChosen() const
{
    return rgEngine->itemIndex() == engEmbedded ? etAccess : etSQLServer;
}

void TSelectNewdbConnectionForm::ShowStep()
{
    ShowWizardStep(
        {pgCntr, tsEngine, tsServer, tsDatabase, tsAccess, btnCancel, btnPrev, btnNext, btnFinish},
        CurrentPage, EngineChosen() == etSQLServer, session().arabic());
}

void TSelectNewdbConnectionForm::btnNextClick()
{
    if (CurrentPage >= 3 || (CurrentPage == 2 && EngineChosen() == etAccess))
        return;
    ++CurrentPage;
    if (CurrentPage == 2) {
        ConnSettings.EngineType = EngineChosen();
        if (ConnSettings.EngineType == etAccess) {
            ExistedAccessDBName->setText({});
            rbExistedDB_A->setChecked(false);
        } else {
            rgLogin->setItemIndex(0);
            eUserName->setText({});
            ePassword->setText({});
            ApplyLoginChoice();
        }
    } else if (CurrentPage == 3) {
        if (!ValidateServerPage()) {
            CurrentPage = 2;
            ShowStep();
            return;
        }
        ExistingSQLDbName->clearItems();
        ExistingSQLDbName->setText({});
        rbExistedDB->setChecked(false);
    }
    ExistedChanged();
    ShowStep();
}

void TSelectNewdbConnectionForm::btnPrevClick()
{
    if (CurrentPage <= 1)
        return;
    --CurrentPage;
    ShowStep();
}

void TSelectNewdbConnectionForm::btnCancelClick()
{
    close(mrCancel);
}

void TSelectNewdbConnectionForm::ApplyLoginChoice()
{
    const bool userLogin = rgLogin->itemIndex() == 1;
    ConnSettings.Persist_Security_Info = !userLogin;
    if (!userLogin) {
        ConnSettings.SQLUsr.clear();
        ConnSettings.SQlpasswrd.clear();
        eUserName->setText({});
        ePassword->setText({});
    }
    gbUserPassword->setEnabled(userLogin);
    eUserName->setEnabled(userLogin);
    ePassword->setEnabled(userLogin);
}

void TSelectNewdbConnectionForm::FillServerLogin()
{
    TServerLogin l;
    l.host = Trim(CbSqlServersList->text());
    l.port = Trim(ePort->text());
    ConnSettings.ServerName = l.ServerName();
    ConnSettings.Persist_Security_Info = rgLogin->itemIndex() != 1;
    ConnSettings.SQLUsr =
        ConnSettings.Persist_Security_Info ? std::string() : Trim(eUserName->text());
    ConnSettings.SQlpasswrd =
        ConnSettings.Persist_Security_Info ? std::string() : ePassword->text();
}

bool TSelectNewdbConnectionForm::ValidateServerPage()
{
    if (Trim(CbSqlServersList->text()).empty()) {
        Refuse(Msg(3));
        return false;
    }
    const std::string port = Trim(ePort->text());
    if (!port.empty() && (port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535)) {
        Refuse(Txt("رقم المنفذ غير صحيح.", "Invalid port number."));
        return false;
    }
    if (rgLogin->itemIndex() == 1 && Trim(eUserName->text()).empty()) {
        Refuse(Msg(4));
        return false;
    }
    FillServerLogin();
    auto c = ConnService->GetSQLADOConnection(ConnSettings.ServerName, ConnSettings.SQLUsr,
                                              ConnSettings.SQlpasswrd, "",
                                              ConnSettings.Persist_Security_Info);
    if (!c) {
        Refuse(Msg(ConnSettings.Persist_Security_Info ? 5 : 6));
        return false;
    }
    return true;
}

void TSelectNewdbConnectionForm::ExistedChanged()
{
    gbExisted_A->setEnabled(rbExistedDB_A->checked());
    gbExistedDB->setEnabled(rbExistedDB->checked());
    if (CurrentPage != 3 || !rbExistedDB->checked())
        return;
    ExistingSQLDbName->clearItems();
    try {
        for (const std::string& d : ListServerDatabases(TServerLogin::FromSettings(ConnSettings)))
            ExistingSQLDbName->addItem(d);
    } catch (const TDbSetupError& e) {
        Refuse(e.text(session().arabic()));
    }
}

fs::path TSelectNewdbConnectionForm::FileInsideDataFolder(const std::string& typed,
                                                          std::string& why) const
{
    why.clear();
    const fs::path folder = fs::path(ConnService->DataFolder()).lexically_normal();
    const fs::path rel = fs::path(typed).lexically_normal();
    bool climbs = rel.is_absolute() || rel.has_root_name() || rel.has_root_directory();
    for (const auto& part : rel)
        climbs = climbs || part == "..";
    // IsInsideFolder resolves symbolic links, so a link inside that points out is caught.
    if (climbs || !IsInsideFolder(folder / rel, folder)) {
        why = Txt("يجب أن يكون الملف داخل مجلد البيانات.",
                  "The file must lie inside the data folder.");
        return {};
    }
    return folder / rel;
}

bool TSelectNewdbConnectionForm::FinishServer()
{
    // Without a database there is nothing to read from.
    const std::string name = Trim(ExistingSQLDbName->text());
    if (!rbExistedDB->checked() || name.empty()) {
        Refuse(Msg(12));
        return false;
    }
    const auto& items = ExistingSQLDbName->items();
    if (std::find(items.begin(), items.end(), name) == items.end()) {
        Refuse(Msg(18));
        return false;
    }
    FillServerLogin();
    ConnSettings.DatabaseName = name;
    if (!ConnService->GetSQLADOConnection(ConnSettings.ServerName, ConnSettings.SQLUsr,
                                          ConnSettings.SQlpasswrd, name,
                                          ConnSettings.Persist_Security_Info)) {
        Refuse(Msg(19));
        return false;
    }
    TServerLogin l = TServerLogin::FromSettings(ConnSettings);
    SourceParams = l.Params(name);
    SourceConnectionString = TOvikAdoConnection::GetSQLConnectionStr(
        ConnSettings.ServerName, ConnSettings.SQLUsr, name, ConnSettings.Persist_Security_Info);
    return true;
}

bool TSelectNewdbConnectionForm::FinishEmbedded()
{
    const std::string typed = Trim(ExistedAccessDBName->text());
    if (!rbExistedDB_A->checked() || typed.empty()) {
        Refuse(Msg(10));
        return false;
    }
    std::string why;
    const fs::path file = FileInsideDataFolder(typed, why);
    if (file.empty()) {
        Refuse(why);
        return false;
    }
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        Refuse(Msg(13));
        return false;
    }
    auto c = ConnService->GetAccessADOConnection(file.string());
    bool readable = false;
    if (c) {
        // Opening an SQLite file reads nothing yet; a first query tells a database from
        // any other file.
        try {
            c->scalar("Select Count(*) From sqlite_master");
            readable = true;
        } catch (const std::exception&) {
        }
    }
    if (!readable) {
        Refuse(Msg(19));
        return false;
    }
    ConnSettings.DatabaseName = file.stem().string();
    ConnSettings.DataPath = file.string();
    SourceParams = db::ConnectionParams::sqlite(file);
    SourceConnectionString =
        "SQLite: " + file.lexically_relative(fs::path(ConnService->DataFolder())).string();
    return true;
}

void TSelectNewdbConnectionForm::btnFinishClick()
{
    const bool ok = EngineChosen() == etSQLServer ? FinishServer() : FinishEmbedded();
    if (ok)
        close(mrOk);
}

void TSelectNewdbConnectionForm::Uploaded(const std::vector<UploadedFile>& files)
{
    if (files.empty())
        return;
    std::error_code ec;
    for (std::size_t i = 1; i < files.size(); ++i)
        fs::remove(files[i].path, ec);
    const fs::path dir = fs::path(ConnService->DataFolder()) / "Temp";
    fs::create_directories(dir, ec);
    const std::string name = uploadName(files[0].originalName);
    fs::rename(files[0].path, dir / name, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(files[0].path, dir / name, fs::copy_options::overwrite_existing, ec);
        std::error_code ignored;
        fs::remove(files[0].path, ignored);
    }
    if (ec) {
        Refuse(Msg(19));
        return;
    }
    rbExistedDB_A->setChecked(true);
    ExistedChanged();
    ExistedAccessDBName->setText("Temp/" + name);
}

TSelectNewdbConnectionForm& SelectNewdbConnectionForm()
{
    Session& s = Session::current();
    if (auto* f = dynamic_cast<TSelectNewdbConnectionForm*>(s.findForm(kFormName)))
        return *f;
    return *s.create<TSelectNewdbConnectionForm>();
}

void ShowSelectNewdbConnection(std::function<void(TSelectNewdbConnectionForm&, int)> Callback)
{
    TSelectNewdbConnectionForm& f = SelectNewdbConnectionForm();
    if (f.closed())
        return; // nobody logged in: the picker closed itself
    TSelectNewdbConnectionForm* fp = &f;
    f.showModal([fp, cb = std::move(Callback)](int result) {
        if (cb)
            cb(*fp, result);
    });
}
