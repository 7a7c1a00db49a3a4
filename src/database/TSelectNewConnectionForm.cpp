#include "database/TSelectNewConnectionForm.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Button.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Edit.h"
#include "platform/web/FileUpload.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Label.h"
#include "platform/web/PageControl.h"
#include "platform/web/Panel.h"
#include "platform/web/ProgressBar.h"
#include "platform/web/RadioGroup.h"
#include "platform/web/Session.h"
#include "database/DatabaseCreation.h"
#include "database/TOvikAdoConnection.h"
#include "shell/TUniMainModule.h"
#include "database/WizardPages.h"

#include <algorithm>
#include <mutex>

using namespace platform::web;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFormName = "SelectNewConnectionForm";
constexpr std::size_t kMinPasswordLength = 6;

std::vector<MsgHolderItemRec> wizardMessages()
{
    return {
        {1, " من فضلك قم بتحديد خادم PostgreSQL :", "Please choose the PostgreSQL Server :"},
        {2, "لا يوجد اى خادم قاعدة بيانات متاح على الجهاز. ",
         "There is no available Local PostgreSQL server."},
        {3, "من فضلك قم بتحديد خادم قاعدة البيانات.", "Please Select PostgreSQL Server."},
        {4, "اسم المستخدم غير صحيح. ", "Invalid user name."},
        {5, "لا توجد صلاحية للاتصال بالخادم.", "No connection authority to the server."},
        {6, "اسم المستخدم او كلمة السر غير صحيحة ", "Invalid user name or password"},
        {7, "حدد مسار قاعدة البيانات", "Specify database location"},
        {8, "من فضلك قم بإدخال وصف قاعدة البيانات.", "Please Fill The Database Description."},
        {9, "من فضلك قم بإدخال اسم قاعدة البيانات.", "Please Fill The Database Name."},
        {10, "من فضلك قم بإدخال مسار قاعدة البيانات.", "Please Fill The Database Path."},
        {11, "الملف موجود.", "File Already Exists."},
        {12, "من فضلك قم بتحديد قاعدة البيانات", "Please Specify the Database."},
        {13, "الملف المحدد غير موجود.", "The Specified File doesn't Exist."},
        {14, "ملف (MDF) موجود.", "MDF File Already Exists."},
        {15, "ملف (LDF) موجود.", "LDF File Already Exists."},
        {16, "من فضلك قم بإدخال اسم ملف (MDF).", "Please Fill The MDF File Name."},
        {17, "من فضلك قم بإدخال اسم ملف (LDF).", "Please Fill The LDF File Name."},
        {18, "قاعدة البيانات المحددة غير موجودة.", "The Specified Database doesn't Exist."},
        {19, "خطأ عند ربط قاعدة البيانات.", "Error While Attaching Database."},
        {20, "من فضلك قم بإدخال اسم قاعدة بيانات SQLite.", "Please Fill The SQLite Database Name."},
        {21, "خطأ فى كلمة مرور مدير النظام.", "Invalid Admin Password."},
        {22, "اسم مستخدم مرور النظام غير صحيح", "Invalid admin User Name"},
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

GroupBox* group(Control* parent, const std::string& name, int top, int height)
{
    auto* g = new GroupBox(parent, name);
    g->setBounds(12, top, 450, height);
    return g;
}

// A picker for an SQLite file at the top of a group box.
FileUpload* sqliteUpload(Control* parent, const std::string& name)
{
    auto* u = new FileUpload(parent, name);
    u->setAccept(".db,.sqlite,.sqlite3");
    u->setTitle(Text("ملف SQLite", "SQLite file"));
    u->setBounds(12, 16, 150, 24);
    return u;
}

// The read-only box beside the picker that shows the uploaded file's name.
Edit* uploadedNameEdit(Control* parent, const std::string& name)
{
    auto* e = new Edit(parent, name);
    e->setReadOnly(true);
    e->setBounds(170, 16, 260, 24);
    return e;
}

// A base name fit for a database: the upload's name without folders and extension, every
// character that a database name may not hold replaced by "_".
std::string nameFromUpload(const std::string& originalName)
{
    std::string base = fs::path(originalName).stem().string();
    std::string out;
    for (unsigned char c : base)
        out += (std::isalnum(c) || c == '_' || c >= 0x80) ? static_cast<char>(c) : '_';
    if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0])))
        out = "db_" + out;
    return out;
}

} // namespace

TSelectNewConnectionForm::TSelectNewConnectionForm(Session& session)
    : Form(session, kFormName), DBDQLFx("DBDQLFx", kFormName)
{
    DBDQLFx.LoadItems(wizardMessages());
    setCaption("اتصال جديد", "New Connection");
    setBounds(0, 0, 480, 560);
    setClosable(true);

    pgCntr = new PageControl(this, "pgCntr");
    pgCntr->setBounds(0, 0, 480, 500);

    // --- Step 1: engine and the first administrator --------------------------------------------
    tsEngine = pgCntr->addPage(
        "tsEngine", Text("من فضلك حدد نوع قاعدة البيانات:", "Please select the Database Engine:"));
    rgEngine = new RadioGroup(tsEngine, "rgEngine", Text("نوع قاعدة البيانات", "Database engine"));
    rgEngine->setBounds(12, 12, 450, 90);
    rgEngine->setItems(
        {Text("SQLite (ملف مدمج، لا يحتاج خادماً)", "SQLite (embedded file, no server needed)"),
         Text("خادم PostgreSQL", "PostgreSQL server")});
    rgEngine->setItemIndex(engEmbedded);
    gbAdmin = group(tsEngine, "gbAdmin", 112, 196);
    gbAdmin->setCaption("مدير النظام لقاعدة بيانات جديدة", "Administrator of a new database");
    AdminGroup = labelledEdit(gbAdmin, "AdminGroup", Text("المجموعة", "Group"), 24);
    AdminGroup->setText("Administrators المديرين");
    UserName = labelledEdit(gbAdmin, "UserName", Text("اسم المستخدم", "User Name"), 56);
    UserName->setText("Admin");
    Password1 =
        labelledEdit(gbAdmin, "Password1", Text("كلمة المرور", "Password"), 88, EditMode::Password);
    Password2 = labelledEdit(gbAdmin, "Password2", Text("تأكيد كلمة المرور", "Confirm password"),
                             120, EditMode::Password);

    // --- Step 2: the PostgreSQL server ---------------------------------------------------------
    tsServer = pgCntr->addPage("tsServer", Text(DBDQLFx.GetStrA(1), DBDQLFx.GetStrE(1)));
    CbSqlServersList =
        labelledEdit(tsServer, "CbSqlServersList", Text("اسم الخادم", "Server Name"), 12);
    CbSqlServersList->setText("localhost");
    ePort = labelledEdit(tsServer, "ePort", Text("المنفذ", "Port"), 44, EditMode::Digits);
    ePort->setText("5432");
    ePort->setMaxLength(5);
    rgLogin = new RadioGroup(tsServer, "rgLogin");
    rgLogin->setBounds(12, 80, 450, 70);
    rgLogin->setItems(
        {Text("استخدام دخول الخادم الافتراضي (بدون كلمة مرور)",
              "Use the server's own login (no password)"),
         Text("استخدام اسم مستخدم وكلمة مرور محددين", "Use a specific user name and password")});
    rgLogin->setItemIndex(1);
    rgLogin->onChange = [this] { ApplyLoginChoice(); };
    gbUserPassword = group(tsServer, "gbUserPassword", 160, 90);
    eUserName = labelledEdit(gbUserPassword, "eUserName", Text("اسم المستخدم", "User Name"), 20);
    eUserName->setText("postgres");
    ePassword = labelledEdit(gbUserPassword, "ePassword", Text("كلمة المرور", "Password"), 52,
                             EditMode::Password);

    // --- Step 3: the server database -----------------------------------------------------------
    tsDatabase = pgCntr->addPage("tsDatabase", Text("من فضلك قم بتحديد قاعدة بيانات PostgreSQL :",
                                                    "Please choose the PostgreSQL Database :"));
    XDBDesc =
        labelledEdit(tsDatabase, "XDBDesc", Text("وصف قاعدة البيانات", "Database Description"), 8);
    rgDbChoice = new RadioGroup(tsDatabase, "rgDbChoice");
    rgDbChoice->setBounds(12, 38, 450, 110);
    rgDbChoice->setItems({Text("إنشاء قاعدة بيانات جديدة", "Create New Database"),
                          Text("اختيار قاعدة بيانات موجودة", "Choose Existed Database"),
                          Text("نقل قاعدة بيانات SQLite موجودة إلى PostgreSQL",
                               "Migration existed SQLite DB to PostgreSQL DB"),
                          Text("ربط ملفات قاعدة بيانات موجودة (غير متاح في PostgreSQL)",
                               "Attach Existed Database Files (not available on PostgreSQL)")});
    rgDbChoice->onChange = [this] { ChoiceChanged(); };
    gbNewDB = group(tsDatabase, "gbNewDB", 152, 50);
    xNewDBName =
        labelledEdit(gbNewDB, "xNewDBName", Text("اسم قاعدة البيانات", "Database Name"), 16);
    gbExistedDB = group(tsDatabase, "gbExistedDB", 206, 50);
    new Label(gbExistedDB, "lbExistingSQLDbName", Text("اسم قاعدة البيانات", "Database Name"));
    ExistingSQLDbName = new ComboBox(gbExistedDB, "ExistingSQLDbName", ComboStyle::List);
    ExistingSQLDbName->setBounds(170, 16, 260, 24);
    gbMigration = group(tsDatabase, "gbMigration", 260, 170);
    fuMigration = sqliteUpload(gbMigration, "fuMigration");
    fuMigration->onUpload = [this](const std::vector<UploadedFile>& f) {
        Uploaded(MigrationDBAccessName, nullptr, f);
    };
    MigrationDBAccessName = uploadedNameEdit(gbMigration, "MigrationDBAccessName");
    MAccessAdminUserName = labelledEdit(gbMigration, "MAccessAdminUserName",
                                        Text("اسم مدير النظام", "Admin User name"), 48);
    MAccessAdminUserName->setText("Admin");
    MigrationAccessAdminPassword =
        labelledEdit(gbMigration, "MigrationAccessAdminPassword",
                     Text("كلمة مرور مدير النظام", "Admin Password"), 80, EditMode::Password);
    MigrationSQLDBName =
        labelledEdit(gbMigration, "MigrationSQLDBName",
                     Text("اسم قاعدة بيانات PostgreSQL", "PostgreSQL Database Name"), 112);
    pbMigration = new ProgressBar(gbMigration, "pbMigration");
    pbMigration->setBounds(12, 144, 420, 16);
    gbAttach = group(tsDatabase, "gbAttach", 434, 50);
    lbAttach = new Label(gbAttach, "lbAttach",
                         Text("لا يمكن ربط قاعدة بيانات PostgreSQL من ملفاتها.",
                              "A PostgreSQL database cannot be attached from its files."));
    lbAttach->setWordWrap(true);
    lbAttach->setBounds(12, 16, 420, 30);

    // --- Step 2: the embedded database ---------------------------------------------------------
    tsAccess = pgCntr->addPage("tsAccess", Text("من فضلك قم بتحديد قاعدة بيانات SQLite:",
                                                "Please choose the SQLite Database :"));
    XDBDesc_A =
        labelledEdit(tsAccess, "XDBDesc_A", Text("وصف قاعدة البيانات", "Database Description"), 8);
    rgDbChoice_A = new RadioGroup(tsAccess, "rgDbChoice_A");
    rgDbChoice_A->setBounds(12, 38, 450, 90);
    rgDbChoice_A->setItems(
        {Text("إنشاء قاعدة بيانات جديدة", "Create New Database"),
         Text("اختيار قاعدة بيانات موجودة", "Choose Existed Database"),
         Text("نقل قاعدة بيانات SQLite قديمة", "Migration existed Old SQLite DB")});
    rgDbChoice_A->onChange = [this] { ChoiceChanged_A(); };
    gbNewDB_A = group(tsAccess, "gbNewDB_A", 132, 84);
    xNewDBName_A =
        labelledEdit(gbNewDB_A, "xNewDBName_A", Text("اسم قاعدة البيانات", "Database Name"), 16);
    xDBPath_A =
        labelledEdit(gbNewDB_A, "xDBPath_A",
                     Text("المجلد (داخل مجلد البيانات)", "Folder (inside the data folder)"), 48);
    gbExisted_A = group(tsAccess, "gbExisted_A", 220, 84);
    fuExisted_A = sqliteUpload(gbExisted_A, "fuExisted_A");
    ExistedAccessDBName = uploadedNameEdit(gbExisted_A, "ExistedAccessDBName");
    xAdoptDBName_A = labelledEdit(gbExisted_A, "xAdoptDBName_A",
                                  Text("اسم قاعدة البيانات", "Database Name"), 48);
    fuExisted_A->onUpload = [this](const std::vector<UploadedFile>& f) {
        Uploaded(ExistedAccessDBName, xAdoptDBName_A, f);
    };
    gbMigration_A = group(tsAccess, "gbMigration_A", 308, 180);
    fuMigration_A = sqliteUpload(gbMigration_A, "fuMigration_A");
    fuMigration_A->onUpload = [this](const std::vector<UploadedFile>& f) {
        Uploaded(MigrationDBAccessName2, nullptr, f);
    };
    MigrationDBAccessName2 = uploadedNameEdit(gbMigration_A, "MigrationDBAccessName2");
    MAccessAdminUserName2 = labelledEdit(gbMigration_A, "MAccessAdminUserName2",
                                         Text("اسم مدير النظام", "Admin User name"), 46);
    MAccessAdminUserName2->setText("Admin");
    MigrationAccessAdminPassword2 =
        labelledEdit(gbMigration_A, "MigrationAccessAdminPassword2",
                     Text("كلمة مرور مدير النظام", "Admin Password"), 76, EditMode::Password);
    xNewDBName_A_2 = labelledEdit(gbMigration_A, "xNewDBName_A_2",
                                  Text("اسم قاعدة البيانات الجديدة", "New Db Name"), 106);
    xDBPath_A_2 =
        labelledEdit(gbMigration_A, "xDBPath_A_2",
                     Text("المجلد (داخل مجلد البيانات)", "Folder (inside the data folder)"), 136);
    pbMigration_A = new ProgressBar(gbMigration_A, "pbMigration_A");
    pbMigration_A->setBounds(12, 164, 420, 12);

    // --- Tool bar ----------------------------------------------------------------------------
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
    onClose = [this] { RemoveUploads(); };

    TUniMainModule& m = UniMainModule();
    ConnService = std::make_unique<TOvikAdoConnection>(m.Conn, m.DataFolder);
    ConnService->BiDiMode = session.arabic();
    ConnService->BoxOwner = this;
    ConnSettings.DataFolder = m.DataFolder;
    ConnSettings.InitConn();
    ConnSettings.ConnectionType = dbctServer;
    CurrentPage = 1;
    ShowStep();
}

TSelectNewConnectionForm::~TSelectNewConnectionForm()
{
    RemoveUploads();
}

std::string TSelectNewConnectionForm::Msg(int item) const
{
    return session().arabic() ? DBDQLFx.GetStrA(item) : DBDQLFx.GetStrE(item);
}

void TSelectNewConnectionForm::Refuse(const std::string& text)
{
    ErrorMsgBox(this, text);
}

TMMDBEnginType TSelectNewConnectionForm::EngineChosen() const
{
    return rgEngine->itemIndex() == engServer ? etSQLServer : etAccess;
}

void TSelectNewConnectionForm::ShowStep()
{
    ShowWizardStep(
        {pgCntr, tsEngine, tsServer, tsDatabase, tsAccess, btnCancel, btnPrev, btnNext, btnFinish},
        CurrentPage, EngineChosen() == etSQLServer, session().arabic());
}

void TSelectNewConnectionForm::btnNextClick()
{
    if (CurrentPage >= 3 || (CurrentPage == 2 && EngineChosen() == etAccess))
        return;
    ++CurrentPage;
    if (CurrentPage == 2) {
        ConnSettings.EngineType = EngineChosen();
        ConnSettings.AdminGroupName = Trim(AdminGroup->text());
        ConnSettings.AdminUserName = Trim(UserName->text());
        ConnSettings.AdminUserPass = Password1->text();
        if (ConnSettings.EngineType == etAccess)
            ResetAccessPage();
        else
            ApplyLoginChoice();
    } else if (CurrentPage == 3) {
        if (!ValidateServerPage()) {
            CurrentPage = 2;
            ShowStep();
            return;
        }
        ResetDatabasePage();
    }
    ShowStep();
}

void TSelectNewConnectionForm::btnPrevClick()
{
    if (CurrentPage <= 1)
        return;
    --CurrentPage;
    ShowStep();
}

void TSelectNewConnectionForm::btnCancelClick()
{
    close(mrCancel);
}

void TSelectNewConnectionForm::ApplyLoginChoice()
{
    const bool userLogin = rgLogin->itemIndex() == 1;
    ConnSettings.Persist_Security_Info = !userLogin;
    gbUserPassword->setEnabled(userLogin);
    eUserName->setEnabled(userLogin);
    ePassword->setEnabled(userLogin);
}

void TSelectNewConnectionForm::FillServerLogin(TMMConnectionSettings& s) const
{
    TServerLogin l;
    l.host = Trim(CbSqlServersList->text());
    l.port = Trim(ePort->text());
    if (l.port == "5432")
        l.port.clear();
    s.ServerName = l.ServerName();
    s.Persist_Security_Info = rgLogin->itemIndex() != 1;
    s.SQLUsr = s.Persist_Security_Info ? std::string() : Trim(eUserName->text());
    s.SQlpasswrd = s.Persist_Security_Info ? std::string() : ePassword->text();
    s.ConnectionType = dbctServer;
    s.EngineType = etSQLServer;
}

bool TSelectNewConnectionForm::ValidateServerPage()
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
    FillServerLogin(ConnSettings);
    try {
        CheckServerLogin(TServerLogin::FromSettings(ConnSettings));
    } catch (const TDbSetupError& e) {
        const std::string reason = e.text(session().arabic());
        const auto nl = reason.find('\n');
        Refuse(Msg(ConnSettings.Persist_Security_Info ? 5 : 6) +
               (nl == std::string::npos ? std::string() : reason.substr(nl)));
        return false;
    }
    return true;
}

void TSelectNewConnectionForm::FillDatabaseList()
{
    ExistingSQLDbName->clearItems();
    try {
        for (const std::string& d : ListServerDatabases(TServerLogin::FromSettings(ConnSettings)))
            if (d != kServerMaintenanceDb)
                ExistingSQLDbName->addItem(d);
    } catch (const TDbSetupError& e) {
        Refuse(e.text(session().arabic()));
    }
}

void TSelectNewConnectionForm::ResetDatabasePage()
{
    for (Edit* e : {XDBDesc, xNewDBName, MigrationDBAccessName, MigrationAccessAdminPassword,
                    MigrationSQLDBName})
        e->setText({});
    ExistingSQLDbName->setText({});
    RemoveUploads();
    pbMigration->setPosition(0);
    rgDbChoice->setItemIndex(chNew);
    ChoiceChanged();
}

void TSelectNewConnectionForm::ChoiceChanged()
{
    const int c = rgDbChoice->itemIndex();
    gbNewDB->setEnabled(c == chNew);
    gbExistedDB->setEnabled(c == chExisting);
    gbMigration->setEnabled(c == chMigrate);
    gbAttach->setEnabled(c == chAttach);
    if (c == chExisting)
        FillDatabaseList();
}

void TSelectNewConnectionForm::ResetAccessPage()
{
    for (Edit* e :
         {XDBDesc_A, xNewDBName_A, xDBPath_A, ExistedAccessDBName, xAdoptDBName_A,
          MigrationDBAccessName2, MigrationAccessAdminPassword2, xNewDBName_A_2, xDBPath_A_2})
        e->setText({});
    RemoveUploads();
    pbMigration_A->setPosition(0);
    rgDbChoice_A->setItemIndex(chNew);
    ChoiceChanged_A();
}

void TSelectNewConnectionForm::ChoiceChanged_A()
{
    const int c = rgDbChoice_A->itemIndex();
    gbNewDB_A->setEnabled(c == chNew);
    gbExisted_A->setEnabled(c == chExisting);
    gbMigration_A->setEnabled(c == chMigrate);
}

void TSelectNewConnectionForm::Uploaded(Edit* target, Edit* nameEdit,
                                        const std::vector<UploadedFile>& files)
{
    if (files.empty())
        return;
    // Only the last upload of a field is kept; earlier ones go at once.
    std::error_code ec;
    if (auto it = uploads_.find(target); it != uploads_.end()) {
        fs::remove(it->second, ec);
        uploads_.erase(it);
    }
    for (std::size_t i = 1; i < files.size(); ++i)
        fs::remove(files[i].path, ec);
    uploads_[target] = files[0].path;
    target->setText(files[0].originalName);
    // A new file suggests its own name; the user may change it before Finish.
    if (nameEdit)
        nameEdit->setText(nameFromUpload(files[0].originalName));
}

fs::path TSelectNewConnectionForm::UploadOf(const Edit* edit) const
{
    const auto it = uploads_.find(edit);
    return it == uploads_.end() ? fs::path() : it->second;
}

void TSelectNewConnectionForm::RemoveUploads()
{
    for (const auto& [edit, p] : uploads_) {
        std::error_code ec;
        fs::remove(p, ec);
    }
    uploads_.clear();
}

bool TSelectNewConnectionForm::CheckFirstAdmin()
{
    const bool arabic = session().arabic();
    if (Trim(AdminGroup->text()).empty() || Trim(UserName->text()).empty()) {
        Refuse(arabic ? "من فضلك قم بإدخال اسم المجموعة واسم مدير النظام (الخطوة الأولى)."
                      : "Please fill the group and the administrator's name (first step).");
        return false;
    }
    if (Password1->text().size() < kMinPasswordLength) {
        Refuse(arabic ? "كلمة مرور مدير النظام يجب ألا تقل عن 6 أحرف (الخطوة الأولى)."
                      : "The administrator's password must have at least 6 characters (first "
                        "step).");
        return false;
    }
    if (Password1->text() != Password2->text()) {
        Refuse(arabic ? "كلمتا المرور غير متطابقتين (الخطوة الأولى)."
                      : "The two passwords differ (first step).");
        return false;
    }
    ConnSettings.AdminGroupName = Trim(AdminGroup->text());
    ConnSettings.AdminUserName = Trim(UserName->text());
    ConnSettings.AdminUserPass = Password1->text();
    return true;
}

bool TSelectNewConnectionForm::FinishServer()
{
    if (Trim(XDBDesc->text()).empty()) {
        Refuse(Msg(8));
        return false;
    }
    ConnSettings.Description = Trim(XDBDesc->text());
    FillServerLogin(ConnSettings);
    ConnSettings.UseSQLAnotherDBPath = false;
    switch (rgDbChoice->itemIndex()) {
    case chNew: {
        const std::string name = Trim(xNewDBName->text());
        if (name.empty()) {
            Refuse(Msg(9));
            return false;
        }
        if (!CheckFirstAdmin())
            return false;
        ConnSettings.DatabaseName = name;
        ConnSettings.InitUSerData = true;
        return ConnService->CreateNewSQLServerDatabase(ConnSettings);
    }
    case chExisting: {
        const std::string name = Trim(ExistingSQLDbName->text());
        if (name.empty()) {
            Refuse(Msg(12));
            return false;
        }
        const auto& items = ExistingSQLDbName->items();
        if (std::find(items.begin(), items.end(), name) == items.end()) {
            Refuse(Msg(18));
            return false;
        }
        ConnSettings.DatabaseName = name;
        auto c = ConnService->GetSQLADOConnection(ConnSettings.ServerName, ConnSettings.SQLUsr,
                                                  ConnSettings.SQlpasswrd, name,
                                                  ConnSettings.Persist_Security_Info);
        if (!c) {
            Refuse(Msg(19) + "\n" + ConnService->LastErrorText);
            return false;
        }
        if (!ConnService->ValidateApplicationDatabase(*c)) {
            Refuse(ChooseText("قاعدة البيانات المحددة ليست قاعدة بيانات لهذا النظام.",
                              "The specified database is not a database of this system."));
            return false;
        }
        return true;
    }
    case chMigrate: {
        const std::string file = UploadOf(MigrationDBAccessName).string();
        if (file.empty()) {
            Refuse(Msg(20));
            return false;
        }
        if (Trim(MAccessAdminUserName->text()).empty()) {
            Refuse(Msg(22));
            return false;
        }
        if (!ConnService->CheckAppAdminPasswordForAccessDB(file, MAccessAdminUserName->text(),
                                                           MigrationAccessAdminPassword->text())) {
            Refuse(Msg(21));
            return false;
        }
        const std::string name = Trim(MigrationSQLDBName->text());
        if (name.empty()) {
            Refuse(Msg(9));
            return false;
        }
        ConnSettings.DatabaseName = name;
        // A source without users gets the administrator of the first step.
        ConnSettings.AdminGroupName = Trim(AdminGroup->text());
        ConnSettings.AdminUserName = Trim(UserName->text());
        ConnSettings.AdminUserPass =
            Password1->text() == Password2->text() ? Password1->text() : std::string();
        return ConnService->MigrateAccessToSQL(file, ConnSettings, [this](int done, int total) {
            pbMigration->setRange(0, std::max(1, total));
            pbMigration->setPosition(done);
        });
    }
    case chAttach:
        return ConnService->AttachSQLServerDatabase(ConnSettings);
    default:
        Refuse(Msg(12));
        return false;
    }
}

bool TSelectNewConnectionForm::FinishEmbedded()
{
    if (Trim(XDBDesc_A->text()).empty()) {
        Refuse(Msg(8));
        return false;
    }
    ConnSettings.Description = Trim(XDBDesc_A->text());
    ConnSettings.EngineType = etAccess;
    ConnSettings.ConnectionType = dbctServer;
    const std::string dataFolder = ConnService->DataFolder();
    // Kept relative to the data folder in "Database.ini", so the data folder can move.
    auto folderOf = [&](Edit* e, std::string& out) {
        try {
            const std::string abs = ResolveDataSubfolder(dataFolder, e->text());
            out = fs::path(abs).lexically_relative(dataFolder).generic_string();
            if (out == ".")
                out.clear();
            if (!out.empty() && out.back() != '/')
                out += '/';
            return true;
        } catch (const TDbSetupError& err) {
            Refuse(err.text(session().arabic()));
            return false;
        }
    };
    auto exists = [&](const TMMConnectionSettings& s) {
        std::error_code ec;
        return fs::exists(EmbeddedDatabaseFile(s, dataFolder), ec);
    };
    // A new database file: its name, its folder, and no file of that name there yet.
    auto newTarget = [&](Edit* nameEdit, Edit* pathEdit) {
        const std::string name = Trim(nameEdit->text());
        if (name.empty()) {
            Refuse(Msg(9));
            return false;
        }
        std::string folder;
        if (!folderOf(pathEdit, folder))
            return false;
        ConnSettings.DatabaseName = name;
        ConnSettings.DataPath = folder;
        if (exists(ConnSettings)) {
            Refuse(Msg(11));
            return false;
        }
        return true;
    };
    switch (rgDbChoice_A->itemIndex()) {
    case chNew: {
        if (!newTarget(xNewDBName_A, xDBPath_A))
            return false;
        if (!CheckFirstAdmin())
            return false;
        return ConnService->CreateNewAccessDatabase(ConnSettings);
    }
    case chExisting: {
        const std::string file = UploadOf(ExistedAccessDBName).string();
        if (file.empty()) {
            Refuse(Msg(10));
            return false;
        }
        const std::string name = Trim(xAdoptDBName_A->text());
        if (name.empty()) {
            Refuse(Msg(9));
            return false;
        }
        ConnSettings.DatabaseName = name;
        ConnSettings.DataPath.clear();
        if (exists(ConnSettings)) {
            Refuse(Msg(11));
            return false;
        }
        return ConnService->AttachAccessDatabase(file, ConnSettings);
    }
    case chMigrate: {
        if (!newTarget(xNewDBName_A_2, xDBPath_A_2))
            return false;
        const std::string file = UploadOf(MigrationDBAccessName2).string();
        if (file.empty()) {
            Refuse(Msg(20));
            return false;
        }
        if (!ConnService->CheckAppAdminPasswordForAccessDB(file, MAccessAdminUserName2->text(),
                                                           MigrationAccessAdminPassword2->text())) {
            Refuse(Msg(21));
            return false;
        }
        ConnSettings.AdminGroupName = Trim(AdminGroup->text());
        ConnSettings.AdminUserName = Trim(UserName->text());
        ConnSettings.AdminUserPass =
            Password1->text() == Password2->text() ? Password1->text() : std::string();
        return ConnService->MigrateAccessToNewAccess(
            file, ConnSettings, [this](int done, int total) {
                pbMigration_A->setRange(0, std::max(1, total));
                pbMigration_A->setPosition(done);
            });
    }
    default:
        return true;
    }
}

void TSelectNewConnectionForm::btnFinishClick()
{
    // Asked again here, and one finish at a time for the whole server: in a fresh program
    // folder the first visitor to finish configures it, and every later one is refused.
    static std::mutex finishing;
    std::lock_guard lock(finishing);
    if (!ConnService->MayChangeSavedConnection()) {
        AppendLogLineTo(ConnService->DataFolder(),
                        "New connection: refused to " + session().clientAddress() +
                            " (not an administrator, the connection is already saved).");
        Refuse(ChooseText("لا يمكن تغيير الاتصال المحفوظ إلا لمسؤول النظام.",
                          "Only an administrator can change the saved connection."));
        RemoveUploads();
        close(mrCancel);
        return;
    }
    const bool ok = EngineChosen() == etSQLServer ? FinishServer() : FinishEmbedded();
    if (!ok)
        return;
    // The password of the first administrator is in the database (hashed) and nowhere else.
    ConnSettings.AdminUserPass.clear();
    std::error_code ec;
    fs::create_directories(ConnService->DataFolder(), ec);
    if (!ConnSettings.SaveDBSettings()) {
        Refuse(ChooseText("تعذر حفظ الاتصال في Database.ini.",
                          "The connection could not be saved to Database.ini."));
        return;
    }
    if (!ConnSettings.DatabaseName.empty())
        WriteIniValue("Connection", "DataSource", ConnSettings.DatabaseName);
    AppendLogLineTo(ConnService->DataFolder(), "New connection: \"" + ConnSettings.DatabaseName +
                                                   "\" saved from " + session().clientAddress() +
                                                   ".");
    // The setup code served once.
    if (TUniMainModule* m = UniMainModuleOrNull(); m && m->ConnectionSetupGranted) {
        m->ConnectionSetupGranted = false;
        SetConnectionSetupCode({});
    }
    RemoveUploads();
    close(mrOk);
}

TSelectNewConnectionForm& SelectNewConnectionForm()
{
    Session& s = Session::current();
    if (auto* f = dynamic_cast<TSelectNewConnectionForm*>(s.findForm(kFormName)))
        return *f;
    return *s.create<TSelectNewConnectionForm>();
}
