#include "database/TSelectNewdbConnectionForm.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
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
#include "session/SessionContext.h"

#include <algorithm>
#include <ctime>

using namespace platform::web;
namespace db = platform::db;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFormName = "SelectNewdbConnectionForm";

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
    : TConnectionWizard(
          session, kFormName, {},
          {Text(" من فضلك قم بتحديد الخادم :", "Please choose the PostgreSQL Server :"),
           Text("استخدام دخول الخادم الافتراضي", "Use the server's own login"),
           Text("SQLite (ملف في مجلد البيانات)", "SQLite (a file in the data folder)"), false})
{
    setCaption("اختيار اتصال", "Select Connection");
    setBounds(0, 0, 600, 460);

    rbExistedDB = new CheckBox(tsDatabase, "rbExistedDB",
                               Text("اختيار قاعدة بيانات موجودة", "Choose Existed Database"));
    rbExistedDB->setWidth(kit::kWholeLine);
    rbExistedDB->onChange = [this] { ExistedChanged(); };
    gbExistedDB = kit::AddGroup(tsDatabase, "gbExistedDB");
    ExistingSQLDbName = (new kit::FieldRows(gbExistedDB, "rowsExistedDB"))
                            ->addCombo("ExistingSQLDbName",
                                       Text("اسم قاعدة البيانات", "Database Name"), {},
                                       ComboStyle::Edit, "lbExistingSQLDbName");

    rbExistedDB_A = new CheckBox(tsAccess, "rbExistedDB_A",
                                 Text("اختيار قاعدة بيانات موجودة", "Choose Existed Database"));
    rbExistedDB_A->setWidth(kit::kWholeLine);
    rbExistedDB_A->onChange = [this] { ExistedChanged(); };
    gbExisted_A = kit::AddGroup(tsAccess, "gbExisted_A");
    auto* existed = new kit::FieldRows(gbExisted_A, "rowsExisted_A");
    ExistedAccessDBName = existed->addEdit(
        "ExistedAccessDBName",
        Text("اسم قاعدة البيانات (داخل مجلد البيانات)", "Database Name (inside the data folder)"));
    btnSelectAccessDB_A = new FileUpload(existed->addLine(), "btnSelectAccessDB_A");
    btnSelectAccessDB_A->setAccept(".db,.sqlite,.sqlite3");
    btnSelectAccessDB_A->setTitle(Text("ملفات SQLite", "SQLite files"));
    btnSelectAccessDB_A->onUpload = [this](const std::vector<UploadedFile>& f) { Uploaded(f); };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&DBDQLFx});
    if (CurrentSession().LoginUserInfo.User_id == 0) {
        close();
        return;
    }
    StartService();
    ConnService->ShowBoxes = false; // the picker shows its own messages
    ConnSettings.EngineType = etSQLServer;
    CurrentPage = 1;
    ShowStep();
}

TSelectNewdbConnectionForm::~TSelectNewdbConnectionForm() = default;

std::string TSelectNewdbConnectionForm::Txt(const std::string& arabic,
                                            const std::string& english) const
{
    return session().arabic() ? arabic : english;
}

TMMDBEnginType TSelectNewdbConnectionForm::EngineChosen() const
{
    return rgEngine->itemIndex() == engEmbedded ? etAccess : etSQLServer;
}

void TSelectNewdbConnectionForm::SecondStepEntered()
{
    if (ConnSettings.EngineType == etAccess) {
        ExistedAccessDBName->setText({});
        rbExistedDB_A->setChecked(false);
    } else {
        rgLogin->setItemIndex(0);
        eUserName->setText({});
        ePassword->setText({});
        ApplyLoginChoice();
    }
}

void TSelectNewdbConnectionForm::DatabaseStepEntered()
{
    ExistingSQLDbName->clearItems();
    ExistingSQLDbName->setText({});
    rbExistedDB->setChecked(false);
}

void TSelectNewdbConnectionForm::ApplyLoginChoice()
{
    TConnectionWizard::ApplyLoginChoice();
    if (rgLogin->itemIndex() != 1) {
        ConnSettings.SQLUsr.clear();
        ConnSettings.SQlpasswrd.clear();
        eUserName->setText({});
        ePassword->setText({});
    }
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
    if (!ServerFieldsGiven())
        return false;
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
    std::string name;
    if (!rbExistedDB->checked()) {
        Refuse(Msg(12));
        return false;
    }
    if (!ListedDatabase(ExistingSQLDbName, name))
        return false;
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
            // Not a database: the refusal below says so.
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
