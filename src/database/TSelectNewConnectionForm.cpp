/*
 * Builds the New Connection wizard on top of TConnectionWizard. The constructor lays out the
 * step-1 administrator fields, the server database page and the embedded page, and each page has a
 * radio group that shows only the group box of the chosen way. The overridden hooks fill
 * ConnSettings from the pages. FinishServer and FinishEmbedded check the chosen way and hand
 * ConnSettings to ConnService to create, adopt or migrate a database, and Finished saves the
 * result. Uploaded SQLite files are kept in uploads_, keyed by the read-only edit that shows their
 * name, and are deleted on reset, refused finish, Finished, close and destruction. btnFinishClick
 * lets only one finish run at a time across all sessions of the process.
 */
#include "database/TSelectNewConnectionForm.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/ScreenKit.h"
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
#include "session/SessionContext.h"

#include <algorithm>
#include <mutex>

using namespace platform::web;
namespace fs = std::filesystem;

namespace {

// The name SelectNewConnectionForm() searches the session for, so each session has at most one
// wizard found this way.
constexpr const char* kFormName = "SelectNewConnectionForm";
// Compared with std::string::size(), so it counts bytes: a password of 3 two-byte characters
// passes with 6.
constexpr std::size_t kMinPasswordLength = 6;
// Caption shared by rgDbChoice and rgDbChoice_A.
const Text kDatabaseChoice("قاعدة البيانات", "Database");

// The wizard's own messages; the ones both wizards use come with TConnectionWizard.
std::vector<MsgHolderItemRec> wizardMessages()
{
    // Each entry pairs a number looked up by Msg(n) with its Arabic and English text; FinishServer
    // and FinishEmbedded refuse with these numbers.
    return {
        {1, " من فضلك قم بتحديد خادم PostgreSQL :", "Please choose the PostgreSQL Server :"},
        {2, "لا يوجد اى خادم قاعدة بيانات متاح على الجهاز. ",
         "There is no available Local PostgreSQL server."},
        {7, "حدد مسار قاعدة البيانات", "Specify database location"},
        {8, "من فضلك قم بإدخال وصف قاعدة البيانات.", "Please Fill The Database Description."},
        {9, "من فضلك قم بإدخال اسم قاعدة البيانات.", "Please Fill The Database Name."},
        {11, "الملف موجود.", "File Already Exists."},
        {14, "ملف (MDF) موجود.", "MDF File Already Exists."},
        {15, "ملف (LDF) موجود.", "LDF File Already Exists."},
        {16, "من فضلك قم بإدخال اسم ملف (MDF).", "Please Fill The MDF File Name."},
        {17, "من فضلك قم بإدخال اسم ملف (LDF).", "Please Fill The LDF File Name."},
        {20, "من فضلك قم بإدخال اسم قاعدة بيانات SQLite.", "Please Fill The SQLite Database Name."},
        {21, "خطأ فى كلمة مرور مدير النظام.", "Invalid Admin Password."},
        {22, "اسم مستخدم مرور النظام غير صحيح", "Invalid admin User Name"},
    };
}

// Two lines of the rows for an SQLite file: the upload, then the read-only box that shows the
// uploaded file's name.
FileUpload* sqliteUpload(kit::FieldRows* rows, const std::string& name, Edit*& nameEdit,
                         const std::string& nameEditName)
{
    Panel* row = rows->addRow(Text("ملف قاعدة البيانات", "Database file"), "lbl" + name);
    // nameEdit is returned through the reference so the caller can keep the edit as the key under
    // which Uploaded stores the file.
    auto* u = new FileUpload(row, name);
    // Filters the browser's file picker only; the upload handler still receives whatever file is
    // sent.
    u->setAccept(".db,.sqlite,.sqlite3");
    u->setTitle(Text("ملف SQLite", "SQLite file"));
    nameEdit = rows->addEdit(nameEditName, Text("الملف المرفوع", "Uploaded file"));
    nameEdit->setReadOnly(true);
    return u;
}

ProgressBar* progressLine(kit::FieldRows* rows, const std::string& name)
{
    // Takes a whole line of the rows and fills it, 12 pixels high; the Finish code sets its range
    // and position from the migration callback.
    auto* pb = new ProgressBar(rows->addLine(), name);
    pb->setAlign(Align::Client);
    pb->setHeight(12);
    return pb;
}

// A base name fit for a database: the upload's name without folders and extension, every
// character that a database name may not hold replaced by "_".
std::string nameFromUpload(const std::string& originalName)
{
    // stem() drops the folders and the last extension, e.g. "shop 1.sqlite" gives "shop 1".
    std::string base = fs::path(originalName).stem().string();
    std::string out;
    for (unsigned char c : base)
        out += (std::isalnum(c) || c == '_' || c >= 0x80) ? static_cast<char>(c) : '_';
    // A leading digit gets a prefix: "1st" becomes "db_1st". An empty stem gives an empty string,
    // which FinishEmbedded later refuses as a missing name.
    if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0])))
        out = "db_" + out;
    return out;
}

} // namespace

// The brace list passed to the base gives the server prompt, the two login captions and the SQLite
// engine caption that the base wizard shows.
TSelectNewConnectionForm::TSelectNewConnectionForm(Session& session)
    : TConnectionWizard(session, kFormName, wizardMessages(),
                        {Text(" من فضلك قم بتحديد خادم PostgreSQL :",
                              "Please choose the PostgreSQL Server :"),
                         Text("استخدام دخول الخادم الافتراضي (بدون كلمة مرور)",
                              "Use the server's own login (no password)"),
                         Text("SQLite (ملف مدمج، لا يحتاج خادماً)",
                              "SQLite (embedded file, no server needed)"),
                         true})
{
    // Fixed size of 620 by 700 for all steps; the pages below are laid out inside it.
    setCaption("اتصال جديد", "New Connection");
    setBounds(0, 0, 620, 700);

    // --- Step 1: engine and the first administrator --------------------------------------------
    gbAdmin = kit::AddGroup(tsEngine, "gbAdmin",
                            Text("مدير النظام لقاعدة بيانات جديدة", "Administrator of a new database"));
    // The administrator rows sit in the engine step, so they are filled before either engine's
    // path is chosen; CheckFirstAdmin checks them only when a new database is created.
    auto* admin = new kit::FieldRows(gbAdmin, "rowsAdmin");
    AdminGroup = admin->addEdit("AdminGroup", Text("المجموعة", "Group"));
    AdminGroup->setText("Administrators المديرين");
    UserName = admin->addEdit("UserName", Text("اسم المستخدم", "User Name"));
    UserName->setText("Admin");
    Password1 = admin->addEdit("Password1", Text("كلمة المرور", "Password"), EditMode::Password);
    Password2 = admin->addEdit("Password2", Text("تأكيد كلمة المرور", "Confirm password"),
                               EditMode::Password);

    // --- Step 2: the PostgreSQL server ---------------------------------------------------------
    CbSqlServersList->setText("localhost");
    // The standard PostgreSQL port; FillServerLogin leaves it out of the server name when it is
    // unchanged.
    ePort->setText("5432");
    // Preselects login item 1, the one for which FillServerLogin uses the typed user name and
    // password.
    rgLogin->setItemIndex(1);
    eUserName->setText("postgres");

    // --- Step 3: the server database; only the chosen way's group shows -------------------------
    XDBDesc = (new kit::FieldRows(tsDatabase, "rowsDatabase"))
                  ->addEdit("XDBDesc", Text("وصف قاعدة البيانات", "Database Description"));
    // Its item order must match chNew, chExisting, chMigrate and chAttach, because ChoiceChanged
    // and FinishServer compare itemIndex() with them.
    rgDbChoice = new RadioGroup(tsDatabase, "rgDbChoice", kDatabaseChoice);
    rgDbChoice->setWidth(kit::kWholeLine);
    rgDbChoice->setHeight(156);
    rgDbChoice->setItems({Text("إنشاء قاعدة بيانات جديدة", "Create New Database"),
                          Text("اختيار قاعدة بيانات موجودة", "Choose Existed Database"),
                          Text("نقل قاعدة بيانات SQLite موجودة إلى PostgreSQL",
                               "Migration existed SQLite DB to PostgreSQL DB"),
                          Text("ربط ملفات قاعدة بيانات موجودة (غير متاح في PostgreSQL)",
                               "Attach Existed Database Files (not available on PostgreSQL)")});
    // Each change of the choice shows its group and, for chExisting, queries the server again.
    rgDbChoice->onChange = [this] { ChoiceChanged(); };
    gbNewDB = kit::AddGroup(tsDatabase, "gbNewDB");
    xNewDBName = (new kit::FieldRows(gbNewDB, "rowsNewDB"))
                     ->addEdit("xNewDBName", Text("اسم قاعدة البيانات", "Database Name"));
    gbExistedDB = kit::AddGroup(tsDatabase, "gbExistedDB");
    ExistingSQLDbName = (new kit::FieldRows(gbExistedDB, "rowsExistedDB"))
                            ->addCombo("ExistingSQLDbName",
                                       Text("اسم قاعدة البيانات", "Database Name"), {},
                                       ComboStyle::List, "lbExistingSQLDbName");
    gbMigration = kit::AddGroup(tsDatabase, "gbMigration");
    auto* migration = new kit::FieldRows(gbMigration, "rowsMigration");
    fuMigration =
        sqliteUpload(migration, "fuMigration", MigrationDBAccessName, "MigrationDBAccessName");
    // Keys the upload to MigrationDBAccessName with no name edit, since the PostgreSQL target name
    // is typed into MigrationSQLDBName.
    fuMigration->onUpload = [this](const std::vector<UploadedFile>& f) {
        Uploaded(MigrationDBAccessName, nullptr, f);
    };
    // Defaults to "Admin" like the step-1 user name; FinishServer checks this name and the
    // password against the uploaded file.
    MAccessAdminUserName = migration->addEdit("MAccessAdminUserName",
                                              Text("اسم مدير النظام", "Admin User name"));
    MAccessAdminUserName->setText("Admin");
    MigrationAccessAdminPassword =
        migration->addEdit("MigrationAccessAdminPassword",
                           Text("كلمة مرور مدير النظام", "Admin Password"), EditMode::Password);
    MigrationSQLDBName = migration->addEdit(
        "MigrationSQLDBName", Text("اسم قاعدة بيانات PostgreSQL", "PostgreSQL Database Name"));
    pbMigration = progressLine(migration, "pbMigration");
    gbAttach = kit::AddGroup(tsDatabase, "gbAttach");
    // The attach way keeps its radio item but only shows this text; FinishServer passes chAttach
    // straight to ConnService.
    lbAttach = new Label(gbAttach, "lbAttach",
                         Text("لا يمكن ربط قاعدة بيانات PostgreSQL من ملفاتها.",
                              "A PostgreSQL database cannot be attached from its files."));
    lbAttach->setWordWrap(true);
    lbAttach->setWidth(kit::kWholeLine);

    // --- Step 2: the embedded database; only the chosen way's group shows ----------------------
    XDBDesc_A = (new kit::FieldRows(tsAccess, "rowsAccess"))
                    ->addEdit("XDBDesc_A", Text("وصف قاعدة البيانات", "Database Description"));
    rgDbChoice_A = new RadioGroup(tsAccess, "rgDbChoice_A", kDatabaseChoice);
    rgDbChoice_A->setWidth(kit::kWholeLine);
    rgDbChoice_A->setHeight(128);
    // Only three items here, so chAttach can never be chosen on the embedded page.
    rgDbChoice_A->setItems(
        {Text("إنشاء قاعدة بيانات جديدة", "Create New Database"),
         Text("اختيار قاعدة بيانات موجودة", "Choose Existed Database"),
         Text("نقل قاعدة بيانات SQLite قديمة", "Migration existed Old SQLite DB")});
    rgDbChoice_A->onChange = [this] { ChoiceChanged_A(); };
    // Both new-file ways read their folder through FinishEmbedded's folderOf, which keeps it
    // inside the data folder.
    const Text folderCaption("المجلد (داخل مجلد البيانات)", "Folder (inside the data folder)");
    gbNewDB_A = kit::AddGroup(tsAccess, "gbNewDB_A");
    auto* newDb = new kit::FieldRows(gbNewDB_A, "rowsNewDB_A");
    xNewDBName_A = newDb->addEdit("xNewDBName_A", Text("اسم قاعدة البيانات", "Database Name"));
    xDBPath_A = newDb->addEdit("xDBPath_A", folderCaption);
    gbExisted_A = kit::AddGroup(tsAccess, "gbExisted_A");
    auto* existed = new kit::FieldRows(gbExisted_A, "rowsExisted_A");
    fuExisted_A = sqliteUpload(existed, "fuExisted_A", ExistedAccessDBName, "ExistedAccessDBName");
    xAdoptDBName_A =
        existed->addEdit("xAdoptDBName_A", Text("اسم قاعدة البيانات", "Database Name"));
    // An adopted file also proposes its database name in xAdoptDBName_A, built by nameFromUpload.
    fuExisted_A->onUpload = [this](const std::vector<UploadedFile>& f) {
        Uploaded(ExistedAccessDBName, xAdoptDBName_A, f);
    };
    gbMigration_A = kit::AddGroup(tsAccess, "gbMigration_A");
    auto* migrationA = new kit::FieldRows(gbMigration_A, "rowsMigration_A");
    fuMigration_A = sqliteUpload(migrationA, "fuMigration_A", MigrationDBAccessName2,
                                 "MigrationDBAccessName2");
    fuMigration_A->onUpload = [this](const std::vector<UploadedFile>& f) {
        Uploaded(MigrationDBAccessName2, nullptr, f);
    };
    MAccessAdminUserName2 = migrationA->addEdit("MAccessAdminUserName2",
                                                Text("اسم مدير النظام", "Admin User name"));
    MAccessAdminUserName2->setText("Admin");
    MigrationAccessAdminPassword2 =
        migrationA->addEdit("MigrationAccessAdminPassword2",
                            Text("كلمة مرور مدير النظام", "Admin Password"), EditMode::Password);
    xNewDBName_A_2 = migrationA->addEdit("xNewDBName_A_2",
                                         Text("اسم قاعدة البيانات الجديدة", "New Db Name"));
    xDBPath_A_2 = migrationA->addEdit("xDBPath_A_2", folderCaption);
    pbMigration_A = progressLine(migrationA, "pbMigration_A");

    // Closing the form by any path deletes the temporary uploads; the destructor does it again for
    // a form destroyed without closing.
    onClose = [this] { RemoveUploads(); };
    // The service must exist before ShowStep, because later steps call ConnService.
    StartService();
    // The wizard opens on page 1, the engine and administrator step.
    CurrentPage = 1;
    ShowStep();
}

TSelectNewConnectionForm::~TSelectNewConnectionForm()
{
    // Does nothing when Finished or a refusal already emptied uploads_.
    RemoveUploads();
}

TMMDBEnginType TSelectNewConnectionForm::EngineChosen() const
{
    // Any index other than engServer, including none selected, counts as the embedded engine.
    return rgEngine->itemIndex() == engServer ? etSQLServer : etAccess;
}

void TSelectNewConnectionForm::SecondStepEntered()
{
    // Copies the administrator as typed, without the checks in CheckFirstAdmin; the password is
    // copied from Password1 only.
    ConnSettings.AdminGroupName = Trim(AdminGroup->text());
    ConnSettings.AdminUserName = Trim(UserName->text());
    ConnSettings.AdminUserPass = Password1->text();
    // The embedded engine goes straight to its own database page and clears it; the server engine
    // applies the current login choice to its server page.
    if (ConnSettings.EngineType == etAccess)
        ResetAccessPage();
    else
        ApplyLoginChoice();
}

void TSelectNewConnectionForm::DatabaseStepEntered()
{
    // Entering the server database step always starts from an empty page with chNew chosen.
    ResetDatabasePage();
}

void TSelectNewConnectionForm::FillServerLogin(TMMConnectionSettings& s) const
{
    TServerLogin l;
    l.host = Trim(CbSqlServersList->text());
    l.port = Trim(ePort->text());
    // The default port is dropped, so "db1" with "5432" gives the same ServerName() as "db1" with
    // an empty port.
    if (l.port == "5432")
        l.port.clear();
    s.ServerName = l.ServerName();
    // Only login item 1 keeps the typed user name and password; any other item sets
    // Persist_Security_Info and empties both.
    s.Persist_Security_Info = rgLogin->itemIndex() != 1;
    s.SQLUsr = s.Persist_Security_Info ? std::string() : Trim(eUserName->text());
    s.SQlpasswrd = s.Persist_Security_Info ? std::string() : ePassword->text();
    s.ConnectionType = dbctServer;
    s.EngineType = etSQLServer;
}

bool TSelectNewConnectionForm::ValidateServerPage()
{
    // The base check of the server fields runs first; without them no login is tried.
    if (!ServerFieldsGiven())
        return false;
    // Writes the login into ConnSettings before the test, so FinishServer and FillDatabaseList use
    // the same server.
    FillServerLogin(ConnSettings);
    try {
        CheckServerLogin(TServerLogin::FromSettings(ConnSettings));
    } catch (const TDbSetupError& e) {
        const std::string reason = e.text(session().arabic());
        // The error text from its first newline on is appended, so "bad login\ndetail" adds
        // "\ndetail" to Msg(5) or Msg(6); an error text of one line adds nothing.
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
        // The list is rebuilt on every call; on a failed query it stays empty and the error text
        // is shown.
        for (const std::string& d : ListServerDatabases(TServerLogin::FromSettings(ConnSettings)))
            if (d != kServerMaintenanceDb)
                ExistingSQLDbName->addItem(d);
    } catch (const TDbSetupError& e) {
        Refuse(e.text(session().arabic()));
    }
}

void TSelectNewConnectionForm::ResetDatabasePage()
{
    // Clears only the server database page; the step-1 administrator fields keep their values.
    for (Edit* e : {XDBDesc, xNewDBName, MigrationDBAccessName, MigrationAccessAdminPassword,
                    MigrationSQLDBName})
        e->setText({});
    ExistingSQLDbName->setText({});
    // uploads_ is shared by both pages, so this also drops files uploaded on the embedded page.
    RemoveUploads();
    // The migration callback moves this position later; it starts again from zero.
    pbMigration->setPosition(0);
    rgDbChoice->setItemIndex(chNew);
    // Called explicitly because setItemIndex alone is not relied on to fire onChange.
    ChoiceChanged();
}

void TSelectNewConnectionForm::ChoiceChanged()
{
    const int c = rgDbChoice->itemIndex();
    // Each group is paired with its choice; only the group whose choice equals the selected index
    // is enabled and shown, and with no selection none is.
    const std::pair<GroupBox*, int> groups[] = {
        {gbNewDB, chNew}, {gbExistedDB, chExisting}, {gbMigration, chMigrate}, {gbAttach, chAttach}};
    for (auto [g, choice] : groups) {
        // Disabling as well as hiding keeps a hidden group's fields from being edited.
        g->setEnabled(c == choice);
        g->setVisible(c == choice);
    }
    if (c == chExisting)
        FillDatabaseList();
}

void TSelectNewConnectionForm::ResetAccessPage()
{
    // Clears every field of the embedded page, including the read-only name edits that show
    // uploads.
    for (Edit* e :
         {XDBDesc_A, xNewDBName_A, xDBPath_A, ExistedAccessDBName, xAdoptDBName_A,
          MigrationDBAccessName2, MigrationAccessAdminPassword2, xNewDBName_A_2, xDBPath_A_2})
        e->setText({});
    // Also removes any upload from the server page, since both pages share uploads_.
    RemoveUploads();
    pbMigration_A->setPosition(0);
    rgDbChoice_A->setItemIndex(chNew);
    ChoiceChanged_A();
}

void TSelectNewConnectionForm::ChoiceChanged_A()
{
    const int c = rgDbChoice_A->itemIndex();
    const std::pair<GroupBox*, int> groups[] = {
        {gbNewDB_A, chNew}, {gbExisted_A, chExisting}, {gbMigration_A, chMigrate}};
    for (auto [g, choice] : groups) {
        g->setEnabled(c == choice);
        g->setVisible(c == choice);
    }
}

void TSelectNewConnectionForm::Uploaded(Edit* target, Edit* nameEdit,
                                        const std::vector<UploadedFile>& files)
{
    // An empty list leaves the previous upload and the edit's text as they were.
    if (files.empty())
        return;
    // Only the last upload of a field is kept; earlier ones go at once.
    std::error_code ec;
    // Deletes the earlier file of this same edit first, so each edit owns at most one temporary
    // file.
    if (auto it = uploads_.find(target); it != uploads_.end()) {
        fs::remove(it->second, ec);
        uploads_.erase(it);
    }
    // Only the first file is used; any further files of one upload are deleted at once and never
    // enter uploads_.
    for (std::size_t i = 1; i < files.size(); ++i)
        fs::remove(files[i].path, ec);
    // The map keeps the server path, while the edit shows only the browser's name, so Finish reads
    // the file through UploadOf and never through the edit's text.
    uploads_[target] = files[0].path;
    target->setText(files[0].originalName);
    // A new file suggests its own name; the user may change it before Finish.
    if (nameEdit)
        nameEdit->setText(nameFromUpload(files[0].originalName));
}

fs::path TSelectNewConnectionForm::UploadOf(const Edit* edit) const
{
    const auto it = uploads_.find(edit);
    // An edit with no upload gives an empty path, which callers turn into an empty string and
    // refuse.
    return it == uploads_.end() ? fs::path() : it->second;
}

void TSelectNewConnectionForm::RemoveUploads()
{
    // Errors are collected into ec and ignored, so a file already gone does not stop the others
    // from being removed.
    for (const auto& [edit, p] : uploads_) {
        std::error_code ec;
        fs::remove(p, ec);
    }
    uploads_.clear();
}

bool TSelectNewConnectionForm::CheckFirstAdmin()
{
    const bool arabic = session().arabic();
    // Group and user name are checked trimmed, so names of only spaces are refused.
    if (Trim(AdminGroup->text()).empty() || Trim(UserName->text()).empty()) {
        Refuse(arabic ? "من فضلك قم بإدخال اسم المجموعة واسم مدير النظام (الخطوة الأولى)."
                      : "Please fill the group and the administrator's name (first step).");
        return false;
    }
    // The length test uses the untrimmed text, so spaces count toward the 6.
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
    // Stores the checked values again, overwriting what SecondStepEntered copied before any later
    // edits of step 1.
    ConnSettings.AdminGroupName = Trim(AdminGroup->text());
    ConnSettings.AdminUserName = Trim(UserName->text());
    ConnSettings.AdminUserPass = Password1->text();
    return true;
}

bool TSelectNewConnectionForm::FinishServer()
{
    // The description is required before any way is checked, for all four choices.
    if (Trim(XDBDesc->text()).empty()) {
        Refuse(Msg(8));
        return false;
    }
    ConnSettings.Description = Trim(XDBDesc->text());
    // The server login is refilled from page 2, in case it was changed after ValidateServerPage
    // ran.
    FillServerLogin(ConnSettings);
    // Server databases keep the server's own data location.
    ConnSettings.UseSQLAnotherDBPath = false;
    switch (rgDbChoice->itemIndex()) {
    case chNew: {
        const std::string name = Trim(xNewDBName->text());
        if (name.empty()) {
            Refuse(Msg(9));
            return false;
        }
        // The administrator is checked only after the name, so the name error comes first.
        if (!CheckFirstAdmin())
            return false;
        ConnSettings.DatabaseName = name;
        // Only a new database asks for the first group and user to be written into it.
        ConnSettings.InitUSerData = true;
        return ConnService->CreateNewSQLServerDatabase(ConnSettings);
    }
    case chExisting: {
        std::string name;
        // The base helper takes the name from the combo box and refuses when none is picked.
        if (!ListedDatabase(ExistingSQLDbName, name))
            return false;
        ConnSettings.DatabaseName = name;
        // Opens the chosen database with the same login to check that it holds this system's
        // tables; the connection is then dropped.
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
        // The file comes from uploads_, never from the edit's text.
        const std::string file = UploadOf(MigrationDBAccessName).string();
        if (file.empty()) {
            Refuse(Msg(20));
            return false;
        }
        if (Trim(MAccessAdminUserName->text()).empty()) {
            Refuse(Msg(22));
            return false;
        }
        // The source file must accept the given administrator name and password before anything is
        // created on the server.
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
        // Not checked by CheckFirstAdmin here; when the two passwords differ, an empty password is
        // passed on.
        ConnSettings.AdminUserPass =
            Password1->text() == Password2->text() ? Password1->text() : std::string();
        return ConnService->MigrateAccessToSQL(file, ConnSettings, [this](int done, int total) {
            // max(1, total) keeps the range non-empty when the total is 0, e.g. (0, 0) gives range
            // 0 to 1 at position 0.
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
    // Asked once; every folder below is resolved and made relative against this one value.
    const std::string dataFolder = ConnService->DataFolder();
    // Kept relative to the data folder in "Database.ini", so the data folder can move.
    auto folderOf = [&](Edit* e, std::string& out) {
        try {
            // Throws TDbSetupError for a folder that does not resolve inside the data folder, and
            // the error is shown as the refusal.
            const std::string abs = ResolveDataSubfolder(dataFolder, e->text());
            // If "/data" resolves "shops" to "/data/shops", the relative form is "shops", stored
            // as "shops/".
            out = fs::path(abs).lexically_relative(dataFolder).generic_string();
            // An entry resolving to the data folder itself gives ".", stored as an empty DataPath.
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
        // Errors while checking count as "not there".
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
        // Written into ConnSettings before the existence test, so a refused target still leaves
        // its name and folder there.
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
        // Refused with Msg(10) when nothing was uploaded for this edit.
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
        // An adopted file always goes to the data folder itself, with no subfolder.
        ConnSettings.DataPath.clear();
        if (exists(ConnSettings)) {
            Refuse(Msg(11));
            return false;
        }
        return ConnService->AttachAccessDatabase(file, ConnSettings);
    }
    case chMigrate: {
        // The target is checked before the source, so a clash of names is reported before a
        // missing upload.
        if (!newTarget(xNewDBName_A_2, xDBPath_A_2))
            return false;
        const std::string file = UploadOf(MigrationDBAccessName2).string();
        if (file.empty()) {
            Refuse(Msg(20));
            return false;
        }
        // Unlike the server migration, the administrator name is not checked for emptiness before
        // this call.
        if (!ConnService->CheckAppAdminPasswordForAccessDB(file, MAccessAdminUserName2->text(),
                                                           MigrationAccessAdminPassword2->text())) {
            Refuse(Msg(21));
            return false;
        }
        ConnSettings.AdminGroupName = Trim(AdminGroup->text());
        ConnSettings.AdminUserName = Trim(UserName->text());
        ConnSettings.AdminUserPass =
            Password1->text() == Password2->text() ? Password1->text() : std::string();
        // The callback moves pbMigration_A with the same range rule as the server migration.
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
    // Asked under the lock, so a visitor who waited sees the connection the first one saved.
    if (!ConnService->MayChangeSavedConnection()) {
        // The refusal is logged in the data folder with the client's address.
        AppendLogLineTo(ConnService->DataFolder(),
                        "New connection: refused to " + session().clientAddress() +
                            " (not an administrator, the connection is already saved).");
        Refuse(ChooseText("لا يمكن تغيير الاتصال المحفوظ إلا لمسؤول النظام.",
                          "Only an administrator can change the saved connection."));
        // The uploads are deleted before closing with mrCancel, so nothing of the refused attempt
        // stays in the temporary folder.
        RemoveUploads();
        close(mrCancel);
        return;
    }
    // The base finish runs while the lock is still held.
    TConnectionWizard::btnFinishClick();
}

void TSelectNewConnectionForm::Finished()
{
    // The password of the first administrator is in the database (hashed) and nowhere else.
    ConnSettings.AdminUserPass.clear();
    std::error_code ec;
    // Creates the data folder if needed so that saving does not fail for a missing folder; errors
    // here are left to the save.
    fs::create_directories(ConnService->DataFolder(), ec);
    // On a failed save the wizard stays open with its uploads, so the user may try Finish again.
    if (!ConnSettings.SaveDBSettings()) {
        Refuse(ChooseText("تعذر حفظ الاتصال في Database.ini.",
                          "The connection could not be saved to Database.ini."));
        return;
    }
    // DataSource is written only for a named database.
    if (!ConnSettings.DatabaseName.empty())
        WriteIniValue("Connection", "DataSource", ConnSettings.DatabaseName);
    AppendLogLineTo(ConnService->DataFolder(), "New connection: \"" + ConnSettings.DatabaseName +
                                                   "\" saved from " + session().clientAddress() +
                                                   ".");
    // The setup code served once.
    if (SessionContext* m = CurrentSessionOrNull(); m && m->ConnectionSetupGranted) {
        // A granted setup code is reset and cleared after one successful save, so it cannot
        // configure the connection again.
        m->ConnectionSetupGranted = false;
        SetConnectionSetupCode({});
    }
    // Uploads are deleted only after the service has used them for creation, adoption or
    // migration.
    RemoveUploads();
    close(mrOk);
}

TSelectNewConnectionForm& SelectNewConnectionForm()
{
    Session& s = Session::current();
    // Reuses the session's open wizard when one exists under kFormName.
    if (auto* f = dynamic_cast<TSelectNewConnectionForm*>(s.findForm(kFormName)))
        return *f;
    // Otherwise a new one is created in this session.
    return *s.create<TSelectNewConnectionForm>();
}
