#include "database/DatabaseCreation.h"

#include "library/LibUtils.h"
#include "library/TMMConnectionSettings.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "schema/SchemaInstaller.h"
#include "security/PasswordHash.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace db = platform::db;
namespace fs = std::filesystem;

namespace {

std::string firstLine(const std::string& s)
{
    const auto p = s.find_first_of("\r\n");
    return p == std::string::npos ? s : s.substr(0, p);
}

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

[[noreturn]] void fail(const std::string& arabic, const std::string& english,
                       const std::string& reason = {})
{
    if (reason.empty())
        throw TDbSetupError(arabic, english);
    const std::string r = firstLine(reason);
    throw TDbSetupError(arabic + "\n" + r, english + "\n" + r);
}

[[noreturn]] void failCreate(const std::string& reason)
{
    fail("خطأ عند إنشاء قاعدة البيانات.", "Error While Creating Database.", reason);
}

std::unique_ptr<db::Connection> openServer(const TServerLogin& login, const std::string& database)
{
    auto conn = std::make_unique<db::Connection>(login.Params(database));
    try {
        conn->open();
    } catch (const std::exception& e) {
        if (login.integrated)
            fail("لا توجد صلاحية للاتصال بالخادم.", "No connection authority to the server.",
                 e.what());
        fail("اسم المستخدم او كلمة السر غير صحيحة ", "Invalid user name or password", e.what());
    }
    return conn;
}

bool serverHasDatabase(db::Connection& maintenance, const std::string& name)
{
    const std::string wanted = lowerAscii(name);
    for (const std::string& d : maintenance.dialect().listDatabases(maintenance))
        if (lowerAscii(d) == wanted)
            return true;
    return false;
}

// Creates the file only when it does not exist yet (no race with another creator).
void createExclusive(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            fail("الملف موجود.", "File Already Exists.", file.filename().string());
        failCreate(std::strerror(errno));
    }
    ::close(fd);
}

void copyExclusive(const fs::path& source, const fs::path& target)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        fail("الملف المحدد غير موجود.", "The Specified File doesn't Exist.");
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            fail("الملف موجود.", "File Already Exists.", target.filename().string());
        fail("خطأ عند ربط قاعدة البيانات.", "Error While Attaching Database.",
             std::strerror(errno));
    }
    std::vector<char> buf(1 << 16);
    bool ok = true;
    while (ok && in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        std::streamsize n = in.gcount();
        const char* p = buf.data();
        while (n > 0) {
            const ssize_t w = ::write(fd, p, static_cast<std::size_t>(n));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            p += w;
            n -= w;
        }
    }
    if (in.bad())
        ok = false;
    if (ok && ::fsync(fd) != 0)
        ok = false;
    ::close(fd);
    if (!ok) {
        std::error_code ec;
        fs::remove(target, ec);
        fail("خطأ عند ربط قاعدة البيانات.", "Error While Attaching Database.",
             "the file could not be copied");
    }
}

} // namespace

TDbSetupError::TDbSetupError(std::string arabic, std::string english)
    : platform::UserError(std::move(arabic), std::move(english))
{
}

// --- Server login -----------------------------------------------------------------------------

void SplitServerName(const std::string& serverName, std::string& host, std::string& port)
{
    std::string s = serverName;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.erase(0, 1);
    host = s;
    port.clear();
    if (!s.empty() && s.front() == '[') {
        const auto close = s.find(']');
        if (close != std::string::npos) {
            host = s.substr(1, close - 1);
            if (close + 1 < s.size() && s[close + 1] == ':')
                port = s.substr(close + 2);
        }
        return;
    }
    const auto colon = s.find(':');
    if (colon != std::string::npos && s.find(':', colon + 1) == std::string::npos) {
        host = s.substr(0, colon);
        port = s.substr(colon + 1);
    }
}

TServerLogin TServerLogin::FromSettings(const TMMConnectionSettings& settings)
{
    TServerLogin l;
    SplitServerName(settings.ServerName, l.host, l.port);
    l.integrated = settings.Persist_Security_Info;
    if (!l.integrated) {
        l.user = settings.SQLUsr;
        l.password = settings.SQlpasswrd;
    }
    return l;
}

db::ConnectionParams TServerLogin::Params(const std::string& database) const
{
    std::vector<std::pair<std::string, std::string>> kw;
    if (!host.empty())
        kw.emplace_back("host", host);
    if (!port.empty())
        kw.emplace_back("port", port);
    kw.emplace_back("dbname", database);
    if (!integrated) {
        if (!user.empty())
            kw.emplace_back("user", user);
        if (!password.empty())
            kw.emplace_back("password", password);
    }
    kw.emplace_back("connect_timeout", "10");
    return db::ConnectionParams::postgres(std::move(kw));
}

std::string TServerLogin::ServerName() const
{
    if (port.empty())
        return host;
    if (host.find(':') != std::string::npos)
        return "[" + host + "]:" + port;
    return host + ":" + port;
}

// --- Passwords --------------------------------------------------------------------------------

std::string HashNewPassword(const std::string& plain)
{
    return HashPassword(plain);
}

bool VerifyStoredPassword(const std::string& stored, const std::string& plain)
{
    return VerifyPassword(stored, plain);
}

// --- Names and paths --------------------------------------------------------------------------

void CheckDatabaseName(const std::string& name)
{
    if (name.empty())
        fail("من فضلك قم بإدخال اسم قاعدة البيانات.", "Please Fill The Database Name.");
    if (!db::Dialect::isSafeIdentifier(name))
        fail("اسم قاعدة البيانات غير صالح: يسمح بالحروف والأرقام و _ فقط، ولا يبدأ برقم.",
             "Invalid database name: use letters, digits and _ only, not starting with a digit.");
}

bool IsInsideFolder(const fs::path& path, const fs::path& folder)
{
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
    if (ec)
        return false;
    const fs::path f = fs::weakly_canonical(fs::absolute(folder), ec);
    if (ec)
        return false;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi) {
        if (fi->empty())
            continue; // the trailing "/" of a folder
        if (pi == p.end() || *pi != *fi)
            return false;
        ++pi;
    }
    return true;
}

std::string ResolveDataSubfolder(const std::string& dataFolder, const std::string& typed)
{
    std::string t = typed;
    std::replace(t.begin(), t.end(), '\\', '/');
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
        t.pop_back();
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
        t.erase(0, 1);
    const fs::path rel(t);
    bool bad = rel.is_absolute() || (t.size() >= 2 && t[1] == ':');
    for (const auto& part : rel)
        if (part == "..")
            bad = true;
    std::string base = dataFolder;
    if (base.empty() || base.back() != '/')
        base += '/';
    std::string out = base + t;
    if (!out.empty() && out.back() != '/')
        out += '/';
    if (bad || !IsInsideFolder(out, base))
        fail("يجب أن يكون مسار قاعدة البيانات داخل مجلد البيانات.",
             "The database folder must lie inside the data folder.");
    return out;
}

fs::path EmbeddedDatabaseFile(const TMMConnectionSettings& settings, const std::string& dataFolder)
{
    std::string p = settings.DataPath;
    std::replace(p.begin(), p.end(), '\\', '/');
    fs::path file =
        (p.empty() || p.back() == '/') ? fs::path(p + settings.DatabaseName + ".db") : fs::path(p);
    if (file.is_relative())
        file = fs::path(dataFolder) / file;
    return file.lexically_normal();
}

// --- Embedded databases -----------------------------------------------------------------------

void RemoveEmbeddedDatabaseFiles(const fs::path& file)
{
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(fs::path(file.string() + suffix), ec);
}

void CreateEmptyEmbeddedDatabase(const fs::path& file)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec)
        failCreate(ec.message());
    createExclusive(file);
}

void CreateEmbeddedDatabase(const fs::path& file, const schema::InitialData* initial)
{
    CreateEmptyEmbeddedDatabase(file);
    try {
        db::Connection conn(db::ConnectionParams::sqlite(file));
        conn.open();
        if (initial)
            schema::SchemaInstaller::createWithInitialData(conn, *initial);
        else
            schema::SchemaInstaller::create(conn);
        conn.close();
    } catch (const std::exception& e) {
        RemoveEmbeddedDatabaseFiles(file);
        failCreate(e.what());
    }
}

bool IsSystemDatabaseFile(const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return false;
    // An SQLite file starts with this header; anything else is refused before SQLite sees it.
    {
        std::ifstream in(file, std::ios::binary);
        char head[16] = {};
        in.read(head, sizeof head);
        if (in.gcount() != 16 || std::memcmp(head, "SQLite format 3", 16) != 0)
            return false;
    }
    try {
        db::Connection conn(db::ConnectionParams::sqlite(file));
        conn.open();
        const bool ok = conn.scalar("PRAGMA quick_check").toString() == "ok" &&
                        schema::SchemaInstaller::isSystemDatabase(conn);
        conn.close();
        return ok;
    } catch (const std::exception&) {
        return false; // a file that cannot be opened and checked is no database of this system
    }
}

fs::path AdoptEmbeddedDatabase(const fs::path& source, const fs::path& targetFile)
{
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        fail("الملف المحدد غير موجود.", "The Specified File doesn't Exist.");
    fs::create_directories(targetFile.parent_path(), ec);
    copyExclusive(source, targetFile);
    if (!IsSystemDatabaseFile(targetFile)) {
        RemoveEmbeddedDatabaseFiles(targetFile);
        fail("الملف المحدد ليس قاعدة بيانات لهذا النظام.",
             "The specified file is not a database of this system.");
    }
    return targetFile;
}

// --- Server databases -------------------------------------------------------------------------

void CheckServerLogin(const TServerLogin& login)
{
    if (login.host.empty())
        fail("من فضلك قم بتحديد خادم قاعدة البيانات.", "Please Select PostgreSQL Server.");
    openServer(login, kServerMaintenanceDb)->close();
}

std::vector<std::string> ListServerDatabases(const TServerLogin& login)
{
    auto conn = openServer(login, kServerMaintenanceDb);
    return conn->dialect().listDatabases(*conn);
}

void CreateEmptyServerDatabase(const TServerLogin& login, const std::string& name)
{
    CheckDatabaseName(name);
    auto master = openServer(login, kServerMaintenanceDb);
    try {
        if (serverHasDatabase(*master, name))
            fail("قاعدة البيانات موجودة.", "Database Already Exists.", name);
        master->dialect().createDatabase(*master, name);
    } catch (const TDbSetupError&) {
        throw;
    } catch (const std::exception& e) {
        failCreate(e.what());
    }
}

void CreateServerDatabase(const TServerLogin& login, const std::string& name,
                          const schema::InitialData* initial)
{
    CreateEmptyServerDatabase(login, name);
    try {
        db::Connection conn(login.Params(name));
        conn.open();
        if (initial)
            schema::SchemaInstaller::createWithInitialData(conn, *initial);
        else
            schema::SchemaInstaller::create(conn);
        conn.close();
    } catch (const std::exception& e) {
        const std::string reason = e.what();
        try {
            DropServerDatabase(login, name);
        } catch (const std::exception&) {
            // The reason of the failed creation is what the user needs; the drop failure
            // is added below.
            failCreate(reason + " / the new database could not be dropped again: " + name);
        }
        failCreate(reason);
    }
}

void DropServerDatabase(const TServerLogin& login, const std::string& name)
{
    auto master = openServer(login, kServerMaintenanceDb);
    try {
        master->dialect().dropDatabase(*master, name);
    } catch (const std::exception& e) {
        fail("لا توجد صلاحية لحذف قاعدة بيانات PostgreSQL.برجاء إخبار مدير النظام لحذفها.",
             "No Authority to Delete the PostgreSQL Database,Please tell Administrator to "
             "delete it Manualy.",
             e.what());
    }
}
