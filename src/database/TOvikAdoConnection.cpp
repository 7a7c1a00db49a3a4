#include "database/TOvikAdoConnection.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Catalog.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Session.h"
#include "schema/SchemaInstaller.h"
#include "database/DatabaseCreation.h"
#include "database/DatabaseMigration.h"
#include "database/TSelectNewConnectionForm.h"
#include "session/SessionContext.h"

#include "platform/ini/IniFile.h"

#include <sodium.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace db = platform::db;
namespace fs = std::filesystem;

namespace {

std::string firstLine(const std::string& s)
{
    const auto p = s.find_first_of("\r\n");
    return p == std::string::npos ? s : s.substr(0, p);
}

TServerLogin loginOf(const std::string& serverName, const std::string& user,
                     const std::string& password, bool integrated)
{
    TServerLogin l;
    SplitServerName(serverName, l.host, l.port);
    l.integrated = integrated;
    if (!integrated) {
        l.user = user;
        l.password = password;
    }
    return l;
}

} // namespace

TOvikAdoConnection::TOvikAdoConnection()
{
    SessionContext& m = CurrentSession();
    conn_ = &m.Conn;
    dataFolder_ = m.DataFolder;
    BiDiMode = m.LangRTL;
}

TOvikAdoConnection::TOvikAdoConnection(Tx11AdoConnection& conn, std::string dataFolder)
    : conn_(&conn), dataFolder_(std::move(dataFolder))
{
    if (!dataFolder_.empty() && dataFolder_.back() != '/')
        dataFolder_ += '/';
}

TOvikAdoConnection::~TOvikAdoConnection() = default;

Tx11AdoConnection& TOvikAdoConnection::conn() const
{
    return *conn_;
}

std::string TOvikAdoConnection::Txt(const std::string& arabic, const std::string& english) const
{
    return BiDiMode ? arabic : english;
}

void TOvikAdoConnection::ShowError(const std::string& text)
{
    LastErrorText = text;
    Log(text);
    if (ShowBoxes)
        ShowErrorMsg(BoxOwner, text);
}

void TOvikAdoConnection::ShowInfo(const std::string& text)
{
    if (!ShowBoxes || !platform::web::Session::currentOrNull())
        return;
    try {
        platform::web::showInfo(text);
    } catch (const std::exception& e) {
        // An information box that cannot be shown changes nothing of what it reports.
        Log(text + " (" + e.what() + ")");
    }
}

void TOvikAdoConnection::Log(const std::string& line) const
{
    AppendLogLineTo(dataFolder_, line);
}

// --- Session connection
// ---------------------------------------------------------------------------

db::ConnectionParams TOvikAdoConnection::ParamsFor(const TMMConnectionSettings& s) const
{
    if (s.EngineType == etAccess)
        return db::ConnectionParams::sqlite(EmbeddedDatabaseFile(s, dataFolder_));
    if (s.EngineType == etSQLServer)
        return TServerLogin::FromSettings(s).Params(s.DatabaseName);
    throw db::UsageError("the connection names no database engine");
}

bool TOvikAdoConnection::DoConnectDB()
{
    LastErrorText.clear();
    std::string name = ReadIniValue("Connection", "DataSource", "");
    ConnectionSettings = std::make_unique<TMMConnectionSettings>();
    ConnectionSettings->DataFolder = dataFolder_;
    ConnectionSettings->InitConn();
    if (IsFreshProgramFolder(dataFolder_)) {
        WriteIniValue("Language", "LastLanguage", 0);
        ConnectionSettings.reset(CreateNewConn());
        return false;
    }
    if (Trim(name).empty()) {
        // A connection kept in the ini's older keys becomes the saved named one.
        ConnectionSettings->ReadDBSettings("");
        if (!ConnectionSettings->DatabaseName.empty()) {
            name = ConnectionSettings->DatabaseName;
            ConnectionSettings->SaveDBSettings();
            WriteIniValue("Connection", "DataSource", name);
        }
    }
    if (!Trim(name).empty())
        ConnectionSettings->ReadDBSettings(name);
    if (Trim(ConnectionSettings->DatabaseName).empty()) {
        Log("DoConnectDB: the saved connection \"" + name + "\" is not in Database.ini.");
        ShowError(Txt("خطأ فى الإتصال بقاعدة البيانات.", "Error in Datbase Connecttion.") + "\n" +
                  Txt("الاتصال المحفوظ بقاعدة البيانات غير موجود. راجع مسؤول النظام.",
                      "The saved database connection was not found. Ask your administrator."));
        OfferNewConnection();
        return false;
    }
    if (OpenMainModuleSpecificConnection())
        return true;
    OfferNewConnection();
    return false;
}

void TOvikAdoConnection::OfferNewConnection()
{
    if (!ShowBoxes || !platform::web::Session::currentOrNull())
        return;
    // A configured server whose database cannot be reached offers nothing else to a visitor:
    // replacing the saved connection is for an administrator, or for one at the server itself
    // who reads the setup code from its console.
    const bool allowed = MayChangeSavedConnection();
    if (!allowed && !ConnectionSetupCodeSet())
        return;
    const bool arabic = BiDiMode;
    platform::web::confirm(Txt("انشاء اتصال جديد", "Create new connection "), [allowed, arabic](
                                                                                   int r) {
        if (r != platform::web::mrYes)
            return;
        auto openWizard = [] {
            WriteIniValue("Language", "LastLanguage", 0);
            TOvikAdoConnection svc;
            svc.CreateNewConn();
        };
        if (allowed) {
            openWizard();
            return;
        }
        const std::string title =
            arabic ? "رمز الإعداد" : "Setup code";
        const std::string text = arabic ? "اكتب رمز الإعداد الظاهر على شاشة الخادم:"
                                        : "Type the setup code shown on the server's console:";
        platform::web::promptText(title, text, "", [arabic, openWizard](int result,
                                                                         const std::string& v) {
            if (result != platform::web::mrOk)
                return;
            SessionContext* m = CurrentSessionOrNull();
            if (!m)
                return;
            const std::string address = m->session().clientAddress();
            if (!CheckConnectionSetupCode(Trim(v))) {
                AppendLogLineTo(m->DataFolder,
                                "New connection: a wrong setup code from " + address + ".");
                ShowErrorMsg(nullptr, arabic ? "رمز الإعداد غير صحيح." : "Wrong setup code.");
                return;
            }
            AppendLogLineTo(m->DataFolder,
                            "New connection: the setup code was given from " + address + ".");
            m->ConnectionSetupGranted = true;
            openWizard();
        });
    });
}

bool TOvikAdoConnection::MayChangeSavedConnection() const
{
    if (IsFreshProgramFolder(dataFolder_))
        return true;
    const SessionContext* m = CurrentSessionOrNull();
    if (!m)
        return false;
    return m->ConnectionSetupGranted || IsAdministrator(m->LoginUserInfo, m->IsEmployeeLogin);
}

bool TOvikAdoConnection::OpenMainModuleSpecificConnection()
{
    LastErrorText.clear();
    Tx11AdoConnection& c = conn();
    c.close();
    const TMMConnectionSettings& s = *ConnectionSettings;
    try {
        db::ConnectionParams p = ParamsFor(s);
        if (p.engine == db::Engine::SQLite) {
            // SQLite would make a new empty file; a missing database is an error here.
            std::error_code ec;
            if (!fs::is_regular_file(p.file, ec)) {
                Log("DoConnectDB: the database file " + p.file.string() + " does not exist.");
                c.ErrorMessage = "the database file does not exist";
                // The visitor is told what is wrong, never where the server keeps its files.
                ShowError(Txt("خطأ فى الإتصال بقاعدة البيانات.", "Error in Datbase Connecttion.") +
                          "\n" +
                          Txt("ملف قاعدة البيانات غير موجود. راجع مسؤول النظام.",
                              "The database file does not exist. Ask your administrator."));
                return false;
            }
        }
        c.setParams(std::move(p));
        c.Open();
    } catch (const std::exception& e) {
        c.ErrorMessage = e.what();
        // The engine's own text may name hosts, sockets and files: it goes to the log only.
        Log("DoConnectDB: " + std::string(e.what()));
        ShowError(Txt("خطأ فى الإتصال بقاعدة البيانات.", "Error in Datbase Connecttion.") + "\n" +
                  Txt("تعذر فتح قاعدة البيانات الآن. حاول مرة أخرى لاحقا أو راجع مسؤول النظام.",
                      "The database cannot be opened now. Try again later or ask your "
                      "administrator."));
    }
    if (!c.Connected())
        return false;
    ConnectionSettings->SaveDBSettings();
    WriteIniValue("Connection", "DataSource", s.DatabaseName);
    ConnectionSettings->ConnectionString =
        s.EngineType == etAccess
            ? EmbeddedDatabaseFile(s, dataFolder_).string()
            : GetSQLConnectionStr(s.ServerName, s.SQLUsr, s.DatabaseName, s.Persist_Security_Info);
    return true;
}

TMMConnectionSettings* TOvikAdoConnection::CreateNewConn()
{
    if (platform::web::Session::currentOrNull() && MayChangeSavedConnection())
        SelectNewConnectionForm().showModal();
    return nullptr;
}

// --- Auxiliary connections -----------------------------------------------------------------------

std::string TOvikAdoConnection::GetSQLConnectionStr(const std::string& ServerName,
                                                    const std::string& SQLUsr,
                                                    const std::string& DBName,
                                                    bool Persist_Security_Info)
{
    std::string host, port;
    SplitServerName(ServerName, host, port);
    std::string s = "PostgreSQL host=" + host;
    if (!port.empty())
        s += " port=" + port;
    s += " dbname=" + (DBName.empty() ? std::string(kServerMaintenanceDb) : DBName);
    if (!Persist_Security_Info && !SQLUsr.empty())
        s += " user=" + SQLUsr;
    return s;
}

std::unique_ptr<Tx11AdoConnection>
TOvikAdoConnection::GetSQLADOConnection(const std::string& ServerName, const std::string& SQLUsr,
                                        const std::string& SQlpasswrd, const std::string& DBName,
                                        bool Persist_Security_Info)
{
    LastErrorText.clear();
    try {
        const TServerLogin l = loginOf(ServerName, SQLUsr, SQlpasswrd, Persist_Security_Info);
        auto c = std::make_unique<Tx11AdoConnection>(
            l.Params(DBName.empty() ? std::string(kServerMaintenanceDb) : DBName));
        c->Open();
        return c;
    } catch (const std::exception& e) {
        LastErrorText = firstLine(e.what());
        return nullptr;
    }
}

std::unique_ptr<Tx11AdoConnection>
TOvikAdoConnection::GetAccessADOConnection(const std::string& DBFile)
{
    LastErrorText.clear();
    std::error_code ec;
    if (!fs::is_regular_file(DBFile, ec)) {
        LastErrorText = Txt("الملف المحدد غير موجود.", "The Specified File doesn't Exist.");
        return nullptr;
    }
    try {
        auto c = std::make_unique<Tx11AdoConnection>(db::ConnectionParams::sqlite(DBFile));
        c->Open();
        return c;
    } catch (const std::exception& e) {
        LastErrorText = firstLine(e.what());
        return nullptr;
    }
}

bool TOvikAdoConnection::ValidateApplicationDatabase(db::Connection& c)
{
    try {
        return schema::SchemaInstaller::isSystemDatabase(c);
    } catch (const std::exception& e) {
        LastErrorText = firstLine(e.what());
        return false;
    }
}

void TOvikAdoConnection::FillTableList(std::vector<std::string>& TablesList, db::Connection& c)
{
    TablesList = db::Catalog(c).tables();
}

std::string TOvikAdoConnection::GetTableFields(const std::string& TableName, db::Connection& c)
{
    std::string out;
    for (const db::ColumnDef& col : db::Catalog(c).columns(TableName))
        out += (out.empty() ? "[" : ",[") + col.name + "]";
    return out;
}

bool TOvikAdoConnection::CheckAppAdminPasswordForAccessDB(const std::string& DBFile,
                                                          const std::string& AdminUserName,
                                                          const std::string& Password)
{
    if (!IsSystemDatabaseFile(DBFile))
        return false;
    auto c = GetAccessADOConnection(DBFile);
    if (!c)
        return false;
    try {
        // The administrator is a user of a group with every right (4095 in all three masks).
        const auto r = c->query("SELECT User_pass FROM secUsers WHERE User_name = ? AND "
                                "Parent_id <> 0",
                                {Trim(AdminUserName)});
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            if (VerifyStoredPassword(r.value(i, 0).toString(), Trim(Password)))
                return true;
    } catch (const std::exception& e) {
        LastErrorText = firstLine(e.what());
    }
    return false;
}

// --- Creation and adoption -----------------------------------------------------------------------

bool TOvikAdoConnection::FirstAdminOf(const TMMConnectionSettings& s, std::string& groupName,
                                      std::string& userName, std::string& passwordHash)
{
    groupName = Trim(s.AdminGroupName);
    userName = Trim(s.AdminUserName);
    if (groupName.empty() || userName.empty() || s.AdminUserPass.empty())
        return false;
    passwordHash = HashNewPassword(s.AdminUserPass);
    return true;
}

namespace {

// A login role of its own for a new server database, so that the saved connection never
// carries the wizard's (often superuser) login: may log in, nothing more; a random password.
// Nothing when the wizard's login may not create roles: the database then keeps that login.
std::optional<TServerLogin> newOwnerRole(const TServerLogin& admin, const std::string& dbName)
{
    db::Connection master(admin.Params(kServerMaintenanceDb));
    master.open();
    if (!master.scalar("SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = "
                       "current_user")
             .toBool())
        return std::nullopt;
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    auto randomText = [](std::size_t n, std::string_view chars) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += chars[randombytes_uniform(static_cast<std::uint32_t>(chars.size()))];
        return out;
    };
    std::string base;
    for (char c : dbName)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            base += c;
        else if (c >= 'A' && c <= 'Z')
            base += static_cast<char>(c - 'A' + 'a');
    TServerLogin owner = admin;
    owner.integrated = false;
    owner.user = "qm_" + base.substr(0, 40) + "_" + randomText(8, "0123456789abcdef");
    owner.password = randomText(32, alphabet);
    // The password is made of letters and digits only, so it sits safely in the literal that
    // this statement needs (it takes no bound values).
    master.execute("CREATE ROLE " + db::quoteExact(owner.user) +
                   " LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION PASSWORD '" +
                   owner.password + "'");
    return owner;
}

// The database and everything the wizard's login made in it pass to the owner role.
void handOver(const TServerLogin& admin, const std::string& dbName, const std::string& role)
{
    const std::string to = " OWNER TO " + db::quoteExact(role);
    {
        db::Connection master(admin.Params(kServerMaintenanceDb));
        master.open();
        master.execute("ALTER DATABASE " + db::quoteExact(dbName) + to);
    }
    db::Connection c(admin.Params(dbName));
    c.open();
    db::Transaction tx(c);
    c.execute("ALTER SCHEMA public" + to);
    const char* mine = "FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace WHERE "
                       "n.nspname = 'public' AND k.relowner = (SELECT oid FROM pg_roles WHERE "
                       "rolname = current_user)";
    // Tables first: the sequences of their columns go with them.
    for (const char* kind : {"('r','p')", "('v')", "('m')", "('S')", "('f')"}) {
        const auto r = c.query(std::string("SELECT k.relkind, k.relname ") + mine +
                               " AND k.relkind IN " + kind);
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            const std::string k = r.value(i, 0).toString();
            const char* what = k == "v"   ? "VIEW "
                               : k == "m" ? "MATERIALIZED VIEW "
                               : k == "S" ? "SEQUENCE "
                               : k == "f" ? "FOREIGN TABLE "
                                          : "TABLE ";
            c.execute(std::string("ALTER ") + what + "public." +
                      db::quoteExact(r.value(i, 1).toString()) + to);
        }
    }
    const auto routines = c.query(
        "SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n ON n.oid = "
        "p.pronamespace WHERE n.nspname = 'public' AND p.proowner = (SELECT oid FROM pg_roles "
        "WHERE rolname = current_user) AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE "
        "d.objid = p.oid AND d.deptype = 'e')");
    for (std::size_t i = 0; i < routines.rowCount(); ++i)
        c.execute("ALTER ROUTINE " + routines.value(i, 0).toString() + to);
    tx.commit();
}

void dropRole(const TServerLogin& admin, const std::string& role)
{
    try {
        db::Connection master(admin.Params(kServerMaintenanceDb));
        master.open();
        master.execute("DROP ROLE IF EXISTS " + db::quoteExact(role));
    } catch (const std::exception&) {
        // Cleanup after a failure that is reported already; a role left over owns nothing.
    }
}

// Runs make (which creates the database dbName with the wizard's login), then gives the new
// database to a role of its own and puts that role's login into vConnSet. A failure drops
// what was made and propagates.
void createOwnedServerDatabase(TMMConnectionSettings& vConnSet, const std::function<void()>& make,
                               const std::function<void(const std::string&)>& log)
{
    const TServerLogin admin = TServerLogin::FromSettings(vConnSet);
    std::optional<TServerLogin> owner;
    try {
        owner = newOwnerRole(admin, vConnSet.DatabaseName);
    } catch (const std::exception& e) {
        log(std::string("New connection: no role of its own for the database: ") + e.what());
    }
    if (!owner) {
        make();
        return;
    }
    try {
        make();
    } catch (...) {
        dropRole(admin, owner->user);
        throw;
    }
    try {
        handOver(admin, vConnSet.DatabaseName, owner->user);
    } catch (const std::exception& e) {
        try {
            DropServerDatabase(admin, vConnSet.DatabaseName);
        } catch (const std::exception&) {
            // The hand-over's failure below is the one to report.
        }
        dropRole(admin, owner->user);
        throw TDbSetupError("تعذر نقل ملكية قاعدة البيانات الجديدة.",
                            std::string("The new database could not be given to its own role: ") +
                                e.what());
    }
    vConnSet.SQLUsr = owner->user;
    vConnSet.SQlpasswrd = owner->password;
    vConnSet.Persist_Security_Info = false;
    log("New connection: the database \"" + vConnSet.DatabaseName + "\" belongs to the role " +
        owner->user + ", whose login is saved.");
}

struct FirstAdmin {
    schema::InitialData data;
    bool given = false;
};

FirstAdmin firstAdminFor(const TMMConnectionSettings& s, const std::string& dataFolder)
{
    FirstAdmin a;
    a.given = TOvikAdoConnection::FirstAdminOf(s, a.data.adminGroupName, a.data.adminUserName,
                                               a.data.adminPassword);
    a.data.backupPath = dataFolder + "BackUp/";
    return a;
}

void requireFirstAdmin(const FirstAdmin& admin)
{
    if (!admin.given)
        throw TDbSetupError("من فضلك قم بإدخال اسم المجموعة واسم مدير النظام وكلمة المرور.",
                            "Please fill the group name, the administrator's name and "
                            "password.");
}

// The embedded database file of s, which must lie inside the data folder.
fs::path embeddedFileOf(const TMMConnectionSettings& s, const std::string& dataFolder)
{
    fs::path file = EmbeddedDatabaseFile(s, dataFolder);
    if (!IsInsideFolder(file, dataFolder))
        throw TDbSetupError("يجب أن يكون مسار قاعدة البيانات داخل مجلد البيانات.",
                            "The database folder must lie inside the data folder.");
    return file;
}

void useEmbeddedDatabase(TMMConnectionSettings& s, const fs::path& file)
{
    s.EngineType = etAccess;
    s.ConnectionString = file.string();
}

void useServerDatabase(TMMConnectionSettings& s)
{
    s.EngineType = etSQLServer;
    s.ConnectionString = TOvikAdoConnection::GetSQLConnectionStr(s.ServerName, s.SQLUsr,
                                                                 s.DatabaseName,
                                                                 s.Persist_Security_Info);
}

// A migration's log lines go to the data folder's log.
TMigrationObserver observerOf(const std::string& dataFolder,
                              const TOvikAdoConnection::ProgressFn& progress)
{
    TMigrationObserver o;
    o.log = [dataFolder](const std::string& line) { AppendLogLineTo(dataFolder, line); };
    o.progress = progress;
    return o;
}

} // namespace

bool TOvikAdoConnection::RunSetupStep(const std::function<void()>& step,
                                      const std::string& failure)
{
    LastErrorText.clear();
    try {
        step();
        return true;
    } catch (const TDbSetupError& e) {
        ShowError(e.text(BiDiMode));
    } catch (const std::exception& e) {
        ShowError(failure + "\n" + firstLine(e.what()));
    }
    return false;
}

bool TOvikAdoConnection::CreateNewAccessDatabase(TMMConnectionSettings& vConnSet)
{
    return RunSetupStep(
        [&] {
            CheckDatabaseName(vConnSet.DatabaseName);
            const FirstAdmin admin = firstAdminFor(vConnSet, dataFolder_);
            requireFirstAdmin(admin);
            const fs::path file = embeddedFileOf(vConnSet, dataFolder_);
            CreateEmbeddedDatabase(file, &admin.data);
            useEmbeddedDatabase(vConnSet, file);
        },
        Txt("خطأ عند إنشاء قاعدة البيانات.", "Error While Creating Database."));
}

bool TOvikAdoConnection::CreateNewSQLServerDatabase(TMMConnectionSettings& vConnSet)
{
    return RunSetupStep(
        [&] {
            CheckDatabaseName(vConnSet.DatabaseName);
            const FirstAdmin admin = firstAdminFor(vConnSet, dataFolder_);
            if (vConnSet.InitUSerData)
                requireFirstAdmin(admin);
            createOwnedServerDatabase(
                vConnSet,
                [&] {
                    CreateServerDatabase(TServerLogin::FromSettings(vConnSet),
                                         vConnSet.DatabaseName,
                                         vConnSet.InitUSerData ? &admin.data : nullptr);
                },
                [this](const std::string& line) { Log(line); });
            useServerDatabase(vConnSet);
        },
        Txt("خطأ عند إنشاء قاعدة البيانات.", "Error While Creating Database."));
}

bool TOvikAdoConnection::AttachAccessDatabase(const std::string& sourceFile,
                                              TMMConnectionSettings& vConnSet)
{
    return RunSetupStep(
        [&] {
            CheckDatabaseName(vConnSet.DatabaseName);
            const fs::path file = embeddedFileOf(vConnSet, dataFolder_);
            AdoptEmbeddedDatabase(sourceFile, file);
            useEmbeddedDatabase(vConnSet, file);
        },
        Txt("خطأ عند ربط قاعدة البيانات.", "Error While Attaching Database."));
}

bool TOvikAdoConnection::AttachSQLServerDatabase(TMMConnectionSettings&)
{
    LastErrorText.clear();
    ShowError(Txt("لا يمكن ربط قاعدة بيانات PostgreSQL من ملفاتها؛ اختر قاعدة بيانات موجودة على "
                  "الخادم أو انقل قاعدة بيانات SQLite إليه.",
                  "A PostgreSQL database cannot be attached from its files; choose an existing "
                  "database of the server or migrate an SQLite database into it."));
    return false;
}

bool TOvikAdoConnection::DropSQLDB(const TMMConnectionSettings& vConnSet)
{
    LastErrorText.clear();
    try {
        DropServerDatabase(TServerLogin::FromSettings(vConnSet), vConnSet.DatabaseName);
        return true;
    } catch (const TDbSetupError& e) {
        ShowError(e.text(BiDiMode));
    }
    return false;
}

// --- Migration -----------------------------------------------------------------------------------

bool TOvikAdoConnection::MigrateAccessToSQL(const std::string& Filename,
                                            TMMConnectionSettings& vConnSet,
                                            const ProgressFn& progress)
{
    const TMigrationObserver o = observerOf(dataFolder_, progress);
    return RunSetupStep(
        [&] {
            CheckDatabaseName(vConnSet.DatabaseName);
            const FirstAdmin admin = firstAdminFor(vConnSet, dataFolder_);
            vConnSet.InitUSerData = false;
            createOwnedServerDatabase(
                vConnSet,
                [&] {
                    MigrateEmbeddedToServer(Filename, TServerLogin::FromSettings(vConnSet),
                                            vConnSet.DatabaseName,
                                            admin.given ? &admin.data : nullptr, o);
                },
                o.log);
            useServerDatabase(vConnSet);
            ShowInfo(Txt("تمت عملية نقل البيانات  بنجاح ", "Migration process completed"));
        },
        Txt("خطأ عند تحويل قاعدة البيانات، سيتم حذف البيانات المرحلة.",
            "Error While Converting Database, Migrated Data will be deleted."));
}

bool TOvikAdoConnection::MigrateAccessToNewAccess(const std::string& MigrateFilename,
                                                  TMMConnectionSettings& vConnSet,
                                                  const ProgressFn& progress)
{
    const TMigrationObserver o = observerOf(dataFolder_, progress);
    return RunSetupStep(
        [&] {
            CheckDatabaseName(vConnSet.DatabaseName);
            const FirstAdmin admin = firstAdminFor(vConnSet, dataFolder_);
            const fs::path file = embeddedFileOf(vConnSet, dataFolder_);
            vConnSet.InitUSerData = false;
            MigrateEmbeddedToEmbedded(MigrateFilename, file, admin.given ? &admin.data : nullptr,
                                      o);
            useEmbeddedDatabase(vConnSet, file);
            ShowInfo(Txt("تمت عملية نقل البيانات  بنجاح ", "Migration process completed"));
        },
        Txt("خطأ عند تحويل قاعدة البيانات، سيتم حذف البيانات المرحلة.",
            "Error While Converting Database, Migrated Data will be deleted."));
}

// --- Process-level helpers ---------------------------------------------------------------------

bool IsFreshProgramFolder(const std::string& dataFolder)
{
    if (!Trim(ReadIniValue("Connection", "DataSource", "")).empty())
        return false;
    TMMConnectionSettings s;
    s.DataFolder = dataFolder;
    s.InitConn();
    if (s.ReadDBSettings("") && !s.DatabaseName.empty())
        return false; // the older keys of the ini
    std::error_code ec;
    if (!fs::exists(s.DatabaseIniPath(), ec))
        return true;
    try {
        const platform::ini::IniData ini = platform::ini::IniFile(s.DatabaseIniPath()).load();
        return ini.sections().empty();
    } catch (...) {
        return false; // unreadable: not proof of a fresh folder
    }
}

bool IsAdministrator(const TzSecUserInfo& user, bool employeeLogin)
{
    const TzSecUsersPreviliges& p = user.secUser;
    return !employeeLogin && user.User_id != 0 && p.CanAddGroup && p.CanDelGroup &&
           p.CanAddUser && p.CanDelUser && p.CanEditPerm && p.CanViewUserLog;
}

namespace {

std::mutex setupCodeMutex;
std::string& setupCode()
{
    static std::string code;
    return code;
}

} // namespace

void SetConnectionSetupCode(std::string code)
{
    std::lock_guard lock(setupCodeMutex);
    setupCode() = std::move(code);
}

bool ConnectionSetupCodeSet()
{
    std::lock_guard lock(setupCodeMutex);
    return !setupCode().empty();
}

bool CheckConnectionSetupCode(const std::string& typed)
{
    std::string code;
    {
        std::lock_guard lock(setupCodeMutex);
        code = setupCode();
    }
    if (code.empty() || typed.size() != code.size())
        return false;
    return sodium_memcmp(code.data(), typed.data(), code.size()) == 0;
}

std::string NewConnectionSetupCode()
{
    static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    std::string code;
    for (int i = 0; i < 26; ++i)
        code += alphabet[randombytes_uniform(sizeof alphabet - 1)];
    return code;
}

std::string EncodeUserPassword(const std::string& S)
{
    return LetterPairEncode(S);
}
