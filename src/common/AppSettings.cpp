#include "common/AppSettings.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/SessionConnection.h"
#include "library/LibPaths.h"
#include "library/LibUtils.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Transaction.h"
#include "platform/db/Variant.h"
#include "session/SessionContext.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <cctype>
#include <charconv>
#include <climits>
#include <map>
#include <optional>
#include <set>
#include <tuple>

using platform::db::Connection;
using platform::db::Transaction;
using platform::db::TransactionMode;
using platform::db::Variant;
using R = TAppSetupDataRec;

namespace {

std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string settingName(std::string_view key)
{
    std::string n = trim(key);
    for (char& c : n)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

// --- conversions of stored texts; nullopt when the text is not of the type --------------------

std::optional<int> toInt(std::string_view text)
{
    const std::string t = trim(text);
    std::int64_t v = 0;
    if (!platform::db::parseInt64(t, v) || v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return static_cast<int>(v);
}

std::optional<bool> toBool(std::string_view text)
{
    const std::string t = trim(text);
    if (platform::db::equalsNoCase(t, "True"))
        return true;
    if (platform::db::equalsNoCase(t, "False"))
        return false;
    std::int64_t v = 0;
    if (platform::db::parseInt64(t, v))
        return v != 0;
    return std::nullopt;
}

std::optional<double> toDouble(std::string_view text)
{
    const std::string t = trim(text);
    double v = 0;
    if (!platform::db::parseDouble(t, v))
        return std::nullopt;
    return v;
}

// --- the key table ------------------------------------------------------------------------------

enum class Scope { Program, User };

struct Entry {
    std::string key;
    int id = 0;
    Scope scope = Scope::Program;
    bool load = true; // Storage_path and BackupPath are only written
    std::function<std::string(const R&)> text;
    std::function<bool(R&, std::string_view)> assign; // false: not of the field's type
    std::function<void(R&)> reset;                    // the default
    std::string defaultText;
};

template <class Get>
Entry str(std::string key, Get get, std::string def, int id = 0, Scope scope = Scope::Program)
{
    Entry e;
    e.key = std::move(key);
    e.id = id;
    e.scope = scope;
    e.defaultText = def;
    e.text = [get](const R& r) { return get(const_cast<R&>(r)); };
    e.assign = [get](R& r, std::string_view t) {
        get(r) = std::string(t);
        return true;
    };
    e.reset = [get, def](R& r) { get(r) = def; };
    return e;
}

template <class Get> Entry integer(std::string key, Get get, int def, int id = 0)
{
    Entry e;
    e.key = std::move(key);
    e.id = id;
    e.defaultText = std::to_string(def);
    e.text = [get](const R& r) { return std::to_string(get(const_cast<R&>(r))); };
    e.assign = [get](R& r, std::string_view t) {
        const auto v = toInt(t);
        if (v)
            get(r) = *v;
        return v.has_value();
    };
    e.reset = [get, def](R& r) { get(r) = def; };
    return e;
}

template <class Get> Entry boolean(std::string key, Get get, bool def, int id = 0)
{
    Entry e;
    e.key = std::move(key);
    e.id = id;
    e.defaultText = def ? "True" : "False";
    e.text = [get](const R& r) { return std::string(get(const_cast<R&>(r)) ? "True" : "False"); };
    e.assign = [get](R& r, std::string_view t) {
        const auto v = toBool(t);
        if (v)
            get(r) = *v;
        return v.has_value();
    };
    e.reset = [get, def](R& r) { get(r) = def; };
    return e;
}

template <class Get> Entry floating(std::string key, Get get, double def)
{
    Entry e;
    e.key = std::move(key);
    e.defaultText = platform::db::formatFloat(def);
    e.text = [get](const R& r) { return platform::db::formatFloat(get(const_cast<R&>(r))); };
    e.assign = [get](R& r, std::string_view t) {
        const auto v = toDouble(t);
        if (v)
            get(r) = *v;
        return v.has_value();
    };
    e.reset = [get, def](R& r) { get(r) = def; };
    return e;
}

Entry writeOnly(Entry e)
{
    e.load = false;
    return e;
}

#define F(field)                                                                                   \
    [](R & r) -> auto&                                                                             \
    {                                                                                              \
        return r.field;                                                                            \
    }

const std::vector<Entry>& entries()
{
    static const std::vector<Entry> list = [] {
        std::vector<Entry> v;
        v.push_back(str("Version", F(Version), "1.0.54", 1));
        v.push_back(writeOnly(str("Storage_path", F(Storage_path), "", 2)));
        v.push_back(boolean("DoBackup", F(DoBackup), false, 3));
        v.push_back(writeOnly(str("BackupPath", F(BackupPath), "", 4)));
        v.push_back(integer("BackupCount", F(BackupCount), 10, 5));
        v.push_back(integer("BackupLastDate", F(BackupLastDate), 0, 6));
        v.push_back(str("LastBarcodeDocSerial", F(LastBarcodeDocSerial), "0", 7));
        v.push_back(boolean("Enable_File_Name_Format", F(Enable_File_Name_Format), false));
        v.push_back(str("NamePrefix", F(NamePrefix), ""));
        v.push_back(str("NamePostfix", F(NamePostfix), ""));
        v.push_back(str("DateFormat", F(DateFormat), "dd/mm/yyyy"));
        v.push_back(str("DateSeparator", F(DateSeparator), "-"));
        v.push_back(str("TimeFormat", F(TimeFormat), "hh:mm:ss"));
        v.push_back(boolean("Orignal_File_Name", F(Orignal_File_Name), true));
        v.push_back(boolean("Add_Date", F(Add_Date), false));
        v.push_back(boolean("Add_Time", F(Add_Time), false));
        v.push_back(boolean("Numbering", F(Numbering), false));
        v.push_back(boolean("User_ID", F(User_id), false));
        v.push_back(str("NameSeparator", F(NameSeparator), ""));
        v.push_back(floating("AutoMailSendLastDate", F(AutoMailSendLastDate), 0));
        v.push_back(boolean("AllowMailSender", F(AllowMailSender), false));
        v.push_back(str("Mail.SenderAdress", F(Mail.SenderAdress), "0"));
        v.push_back(str("Mail.SenderPassword", F(Mail.SenderPassword), "0"));
        v.push_back(str("Mail.Host", F(Mail.Host), std::string(DefaultMailHost)));
        v.push_back(integer("Mail.Port", F(Mail.Port), 587));
        v.push_back(integer("Mail.AbsenceDay", F(Mail.AbsenceDay), 3));
        v.push_back(str("Mail.BCC", F(Mail.BCC), ""));
        v.push_back(str("Mail.CC", F(Mail.CC), ""));
        v.push_back(boolean("Mail.Automatic", F(Mail.Automatic), false));
        v.push_back(str("Mail.sendTime", F(Mail.sendTime), "00:00"));
        v.push_back(boolean("Mail.SendAutoToManager", F(Mail.SendAutoToManager), false));
        v.push_back(integer("Mail.DayNumber", F(Mail.DayNumber), 1));
        v.push_back(boolean("Mail.SendPrevMonthReport", F(Mail.SendPrevMonthReport), true));
        v.push_back(boolean("Mail.IsSentEmail", F(Mail.IsSentEmail), false));
        v.push_back(integer("Dept_Table_Id", F(Dept_Table_Id), 0));
        v.push_back(integer("Emp_Table_Id", F(Emp_Table_Id), 0));
        v.push_back(str("Dept_Table", F(Dept_Table), ""));
        v.push_back(str("Dept_Field_Key", F(Dept_Field_Key), ""));
        v.push_back(str("Emp_Table", F(Emp_Table), ""));
        v.push_back(str("Emp_Field_Key", F(Emp_Field_Key), ""));
        v.push_back(str("Dept_Field_Name", F(Dept_Field_Name), ""));
        v.push_back(str("Emp_Field_Name", F(Emp_Field_Name), ""));
        v.push_back(boolean("Each_treatment_type_has_a_separate_arrangement",
                            F(Each_treatment_type_has_a_separate_arrangement), false));
        v.push_back(boolean("Disallow_edit_treatment_ID", F(Disallow_edit_treatment_ID), false));
        v.push_back(integer("DepartmentClass_Id", F(DepartmentClass_Id), 0));
        v.push_back(integer("EmployeeClass_Id", F(EmployeeClass_Id), 0));
        v.push_back(str("DepartmentClass_Name", F(DepartmentClass_Name), ""));
        v.push_back(str("EmployeeClass_Name", F(EmployeeClass_Name), ""));
        v.push_back(str("TreatPart1", F(TreatPart1), "Treatment_id"));
        v.push_back(str("TreatPart2", F(TreatPart2), "0"));
        v.push_back(str("TreatPart3", F(TreatPart3), "0"));
        v.push_back(boolean("UseCustomSerial", F(UseCustomSerial), false));
        v.push_back(integer("TreatPart1Digits", F(TreatPart1Digits), 0));
        v.push_back(integer("TreatPart2Digits", F(TreatPart2Digits), 0));
        v.push_back(integer("TreatPart3Digits", F(TreatPart3Digits), 0));
        v.push_back(boolean("UseHijri", F(UseHijri), false));
        v.push_back(
            boolean("Each_dept_has_separate_Order", F(Each_dept_has_separate_Order), false));
        v.push_back(str("TreatSerialSepartor", F(TreatSerialSepartor), "/"));
        v.push_back(boolean("SMSSendHeader", F(SMSSendHeader), false));
        v.push_back(boolean("SMSSendPatient", F(SMSSendPatient), false));
        v.push_back(boolean("SMSSendDoctor", F(SMSSendDoctor), true));
        v.push_back(boolean("SMSSendClinic", F(SMSSendClinic), true));
        v.push_back(boolean("SMSSendReservations", F(SMSSendReservations), true));
        v.push_back(boolean("SMSSendFooter", F(SMSSendFooter), false));
        v.push_back(str("SMSHeaderStr", F(SMSHeaderStr), ""));
        v.push_back(str("SMSfooterStr", F(SMSfooterStr), ""));
        v.push_back(str("SMSDomainName", F(SMSDomainName), std::string(DefaultSmsDomain)));
        v.push_back(str("SMSUserName", F(SMSUserName), ""));
        v.push_back(str("SMSPassword", F(SMSPassword), ""));
        v.push_back(boolean("SMSAllow", F(SMSAllow), false));
        v.push_back(integer("SMSLang", F(SMSLang), 1));
        v.push_back(boolean("smsUniFormat", F(smsUniFormat), false));
        v.push_back(str("SMSSenderName", F(SMSSenderName), ""));
        v.push_back(str("LogoPath", F(Logopath), ""));
        // The user's own date format replaces the program-wide one.
        v.push_back(str("DateFormat", F(DateFormat), "dd/mm/yyyy", 0, Scope::User));
        v.push_back(str("DateSeparator", F(DateSeparator), "-", 0, Scope::User));
        v.push_back(boolean("AllowSharePoint", F(AllowSharePoint), false));
        v.push_back(str("SP_MainSiteUrl", F(SP_MainSiteUrl), ""));
        v.push_back(str("SP_USERNAME", F(SP_USERNAME), ""));
        v.push_back(str("SP_PASSWORD", F(SP_PASSWORD), ""));
        v.push_back(str("SpUser_DOMAIN", F(SpUser_DOMAIN), ""));
        v.push_back(str("Upload_File_FolderName", F(Upload_File_FolderName), ""));
        // The firm data, kept for the options screen and the main page.
        v.push_back(str("FirmInfo.FirmName", F(FirmInfo.FirmName), ""));
        v.push_back(str("FirmInfo.Address", F(FirmInfo.Address), ""));
        v.push_back(str("FirmInfo.Phone", F(FirmInfo.Phone), ""));
        v.push_back(str("FirmInfo.Fax", F(FirmInfo.Fax), ""));
        v.push_back(str("FirmInfo.FooterText", F(FirmInfo.FooterText), ""));
        return v;
    }();
    return list;
}

#undef F

void writeLog(const TSettingsLog& log, const std::string& line)
{
    if (log) {
        log(line);
        return;
    }
    try {
        DebugLog(line);
    } catch (...) {
        // The log itself is unwritable: nothing more to do.
    }
}

// The rows of the table, found by (user, department, upper-cased name); the first row of a
// name wins, as a locate would find it.
struct Row {
    int id = 0;
    int user = 0;
    int dept = 0;
    std::string name;
    Variant value;
};

using RowKey = std::tuple<int, int, std::string>;

std::map<RowKey, Row> readRows(Connection& conn)
{
    std::map<RowKey, Row> rows;
    const auto r = conn.query("SELECT Setting_id, User_ID, Dept_ID, Setting_name, Setting_value "
                              "FROM Settings ORDER BY Setting_id, User_ID, Dept_ID");
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        Row row;
        row.id = static_cast<int>(r.value(i, 0).toInt64());
        row.user = r.value(i, 1).isNullOrEmpty() ? 0 : static_cast<int>(r.value(i, 1).toInt64());
        row.dept = r.value(i, 2).isNullOrEmpty() ? 0 : static_cast<int>(r.value(i, 2).toInt64());
        row.name = r.value(i, 3).isNullOrEmpty() ? std::string() : r.value(i, 3).toString();
        row.value = r.value(i, 4);
        rows.emplace(RowKey{row.user, row.dept, settingName(row.name)}, row);
    }
    return rows;
}

struct Missing {
    std::string name;
    std::string value;
    int user = 0;
    int dept = 0;
    int fixedId = 0;
};

// Inserts rows not yet there, in one write transaction that also serialises the ids. Rows
// another session added meanwhile are left as that session wrote them. Throws the database's
// error; nothing is then inserted.
void insertMissing(Connection& conn, const std::vector<Missing>& missing)
{
    if (missing.empty())
        return;
    {
        Transaction tx(conn, TransactionMode::Immediate);
        conn.dialect().lockKey(conn, "Settings", "Setting_id");
        const auto now = readRows(conn);
        std::set<std::tuple<int, int, int>> ids; // (id, user, dept)
        std::int64_t maxId = 0;
        {
            const auto r = conn.query("SELECT Setting_id, User_ID, Dept_ID FROM Settings");
            for (std::size_t i = 0; i < r.rowCount(); ++i) {
                const int id = static_cast<int>(r.value(i, 0).toInt64());
                ids.emplace(id, static_cast<int>(r.value(i, 1).toInt64()),
                            static_cast<int>(r.value(i, 2).toInt64()));
                maxId = std::max<std::int64_t>(maxId, id);
            }
        }
        std::set<RowKey> done;
        for (const Missing& m : missing) {
            const RowKey key{m.user, m.dept, m.name};
            if (now.count(key) || !done.insert(key).second)
                continue;
            std::int64_t id = m.fixedId;
            if (id <= 0 || ids.count({m.fixedId, m.user, m.dept}))
                id = maxId + 1;
            conn.execute("INSERT INTO Settings (Setting_id, Dept_ID, User_ID, Setting_name, "
                         "Setting_value) VALUES (?, ?, ?, ?, ?)",
                         {id, m.dept, m.user, m.name, m.value});
            ids.emplace(static_cast<int>(id), m.user, m.dept);
            maxId = std::max(maxId, id);
        }
        tx.commit();
    }
}

constexpr std::string_view kSecretKey = "MAIL.SENDERPASSWORD";

bool isSealed(std::string_view text)
{
    return text.rfind(SealedSecretPrefix, 0) == 0;
}

// The key of the program folder, made (0600, never replaced) when there is none yet. One
// process makes it at a time; another process racing it finds the file through O_EXCL.
std::optional<std::string> secretKey(const std::string& startFolder, bool create, std::string& why)
{
    static std::mutex making;
    std::lock_guard lock(making);
    if (sodium_init() < 0) {
        why = "libsodium could not be initialised";
        return std::nullopt;
    }
    const std::string file = SecretKeyFile(startFolder);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            std::string key(crypto_secretbox_KEYBYTES + 1, '\0');
            const ssize_t n = ::read(fd, key.data(), key.size());
            ::close(fd);
            if (n != static_cast<ssize_t>(crypto_secretbox_KEYBYTES)) {
                why = "the key file " + file + " is not a key";
                return std::nullopt;
            }
            key.resize(crypto_secretbox_KEYBYTES);
            return key;
        }
        if (errno != ENOENT || !create) {
            why = "the key file " + file + " cannot be read: " + std::strerror(errno);
            return std::nullopt;
        }
        const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            if (errno == EEXIST)
                continue;
            why = "the key file " + file + " cannot be made: " + std::strerror(errno);
            return std::nullopt;
        }
        std::string key(crypto_secretbox_KEYBYTES, '\0');
        crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
        const bool written = ::write(out, key.data(), key.size()) ==
                                 static_cast<ssize_t>(key.size()) &&
                             ::fsync(out) == 0;
        ::close(out);
        sodium_memzero(key.data(), key.size());
        if (!written) {
            ::unlink(file.c_str());
            why = "the key file " + file + " cannot be written";
            return std::nullopt;
        }
    }
    why = "the key file " + file + " cannot be read";
    return std::nullopt;
}

} // namespace

std::string SecretKeyFile(const std::string& startFolder)
{
    std::string folder = startFolder.empty() ? AppPath() : startFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Quarrimel.key";
}

std::optional<std::string> SealSecret(const std::string& plain, const std::string& startFolder,
                                      std::string& why)
{
    auto key = secretKey(startFolder, true, why);
    if (!key)
        return std::nullopt;
    std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key->data()));
    sodium_memzero(key->data(), key->size());
    std::string text(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(box.data()),
                      box.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return std::string(SealedSecretPrefix) + text;
}

std::optional<std::string> OpenSecret(const std::string& sealed, const std::string& startFolder,
                                      std::string& why)
{
    if (!isSealed(sealed)) {
        why = "the value is not sealed";
        return std::nullopt;
    }
    const std::string text = sealed.substr(SealedSecretPrefix.size());
    std::string box(text.size(), '\0');
    std::size_t size = 0;
    if (sodium_init() < 0 ||
        sodium_base642bin(reinterpret_cast<unsigned char*>(box.data()), box.size(), text.data(),
                          text.size(), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        why = "the sealed value is damaged";
        return std::nullopt;
    }
    auto key = secretKey(startFolder, false, why);
    if (!key)
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.data());
    std::string plain(size - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    const int rc = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
        size - crypto_secretbox_NONCEBYTES, nonce,
        reinterpret_cast<const unsigned char*>(key->data()));
    sodium_memzero(key->data(), key->size());
    if (rc != 0) {
        why = "the sealed value does not open with the key of " + SecretKeyFile(startFolder);
        return std::nullopt;
    }
    return plain;
}

std::vector<std::string> AppSettingKeys()
{
    std::vector<std::string> keys;
    for (const Entry& e : entries())
        keys.push_back(e.key);
    return keys;
}

bool LoadAppSettings(Connection& conn, TAppSetupDataRec& settings, int UserID, int DeptID,
                     const std::string& startFolder, const TSettingsLog& log)
{
    std::map<RowKey, Row> rows;
    bool readable = false;
    try {
        if (conn.isOpen()) {
            rows = readRows(conn);
            readable = true;
        }
    } catch (const std::exception& e) {
        writeLog(log, std::string("Settings: the settings could not be read: ") + e.what());
    }

    std::vector<Missing> missing;
    for (const Entry& e : entries()) {
        if (!e.load)
            continue;
        const int user = e.scope == Scope::User ? UserID : 0;
        const int dept = e.scope == Scope::User ? DeptID : 0;
        const std::string name = settingName(e.key);
        e.reset(settings);
        const auto it = rows.find(RowKey{user, dept, name});
        if (it == rows.end()) {
            if (readable)
                missing.push_back({name, e.defaultText, user, dept, e.id});
            continue;
        }
        const Variant& v = it->second.value;
        if (v.isNullOrEmpty())
            continue;
        const std::string text = v.toString();
        if (text.empty())
            continue;
        if (!e.assign(settings, text))
            e.reset(settings); // not of the field's type: the default, and on to the next key
    }
    settings.Storage_path = startFolder + "files/Archive/";
    settings.BackupPath = startFolder + "files/BackUp/";
    if (const auto it = rows.find(RowKey{0, 0, std::string(kSecretKey)}); it != rows.end()) {
        const std::string stored =
            it->second.value.isNullOrEmpty() ? std::string() : it->second.value.toString();
        std::string why;
        if (isSealed(stored)) {
            const auto plain = OpenSecret(stored, startFolder, why);
            settings.Mail.SenderPassword = plain.value_or(std::string());
            if (!plain)
                writeLog(log, "Settings: the mail password could not be read: " + why);
        } else if (!stored.empty()) {
            // Still in clear (an older database): stored encrypted from now on, unless
            // another session changed it meanwhile.
            if (const auto sealed = SealSecret(stored, startFolder, why)) {
                try {
                    conn.execute("UPDATE Settings SET Setting_value = ? WHERE Setting_id = ? AND "
                                 "User_ID = 0 AND Dept_ID = 0 AND Setting_value = ?",
                                 {*sealed, it->second.id, stored});
                } catch (const std::exception& e) {
                    writeLog(log, std::string("Settings: the mail password could not be "
                                              "encrypted in the table: ") +
                                      e.what());
                }
            } else {
                writeLog(log, "Settings: the mail password could not be encrypted: " + why);
            }
        }
    }
    try {
        insertMissing(conn, missing);
    } catch (const std::exception& e) {
        writeLog(log,
                 std::string("Settings: the missing settings could not be added: ") + e.what());
    }
    return readable || !conn.isOpen();
}

bool StoreSetting(Connection& conn, std::string_view key, std::string_view value, int UserID,
                  int settingId, int DeptID, const TSettingsLog& log)
{
    const std::string name = settingName(key);
    try {
        const auto rows = readRows(conn);
        const auto it = rows.find(RowKey{UserID, DeptID, name});
        if (it != rows.end()) {
            if (!it->second.value.isNullOrEmpty() && it->second.value.toString() == value)
                return true;
            conn.execute("UPDATE Settings SET Setting_value = ? WHERE Setting_id = ? AND "
                         "User_ID = ? AND Dept_ID = ?",
                         {std::string(value), it->second.id, UserID, DeptID});
            return true;
        }
        insertMissing(conn, {{name, std::string(value), UserID, DeptID, settingId}});
        const auto after = readRows(conn);
        const auto found = after.find(RowKey{UserID, DeptID, name});
        if (found == after.end())
            throw std::runtime_error("the row could not be added");
        if (found->second.value.isNullOrEmpty() || found->second.value.toString() != value)
            conn.execute("UPDATE Settings SET Setting_value = ? WHERE Setting_id = ? AND "
                         "User_ID = ? AND Dept_ID = ?",
                         {std::string(value), found->second.id, UserID, DeptID});
        return true;
    } catch (const std::exception& e) {
        writeLog(log, "Settings: \"" + name + "\" was not saved (value of " +
                          std::to_string(Utf8ToCodePoints(value).size()) +
                          " characters): " + e.what());
        return false;
    }
}

void SaveAppSettings(Connection& conn, const TAppSetupDataRec& settings, int UserID,
                     const TSettingsLog& log)
{
    SaveAppSettings(conn, settings, UserID, log, std::string());
}

void SaveAppSettings(Connection& conn, const TAppSetupDataRec& settings, int UserID,
                     const TSettingsLog& log, const std::string& startFolder)
{
    std::map<RowKey, Row> rows;
    try {
        rows = readRows(conn);
    } catch (const std::exception& e) {
        writeLog(log, std::string("Settings: the settings could not be saved: ") + e.what());
        return;
    }
    std::vector<Missing> missing;
    for (const Entry& e : entries()) {
        const int user = e.scope == Scope::User ? UserID : 0;
        const std::string name = settingName(e.key);
        std::string value = e.text(settings);
        const auto it = rows.find(RowKey{user, 0, name});
        if (name == kSecretKey && !value.empty()) {
            // Unchanged when the stored value opens to it; otherwise sealed anew, never clear.
            std::string why;
            if (it != rows.end() && !it->second.value.isNullOrEmpty() &&
                OpenSecret(it->second.value.toString(), startFolder, why) == value)
                continue;
            const auto sealed = SealSecret(value, startFolder, why);
            if (!sealed) {
                writeLog(log, "Settings: the mail password was not saved: " + why);
                continue;
            }
            value = *sealed;
        }
        if (it == rows.end()) {
            missing.push_back({name, value, user, 0, e.id});
            continue;
        }
        if (!it->second.value.isNullOrEmpty() && it->second.value.toString() == value)
            continue;
        // The schema version is the upgrade chain's stamp: a record loaded before an upgrade
        // (or never loaded) must not move it.
        if (e.id == 1)
            continue;
        // The daily mail claims its day in this row: a record loaded before the claim must
        // not move the day back and let the mail go twice.
        if (name == "AUTOMAILSENDLASTDATE" && !it->second.value.isNullOrEmpty()) {
            const auto stored = toDouble(it->second.value.toString());
            const auto wanted = toDouble(value);
            if (stored && wanted && *stored >= *wanted)
                continue;
        }
        try {
            conn.execute("UPDATE Settings SET Setting_value = ? WHERE Setting_id = ? AND "
                         "User_ID = ? AND Dept_ID = ?",
                         {value, it->second.id, user, 0});
        } catch (const std::exception& ex) {
            writeLog(log, "Settings: \"" + name + "\" was not saved (value of " +
                              std::to_string(Utf8ToCodePoints(value).size()) +
                              " characters): " + ex.what());
        }
    }
    // New rows one by one, so that one refused value does not keep the others out.
    for (const Missing& m : missing)
        StoreSetting(conn, m.name, m.value, m.user, m.fixedId, m.dept, log);
}

void LoadAppSettings(int UserID, int DeptID)
{
    try {
        SessionContext* m = CurrentSessionOrNull();
        if (!m)
            return;
        const bool read = LoadAppSettings(m->Conn, m->AppSettings, UserID, DeptID, m->StartFolder,
                                          [](const std::string& line) { AppendLogLine(line); });
        // The reason and the statement are in the log; the user learns what it means.
        if (!read)
            ShowMainErrorMsg(ChooseText("تعذرت قراءة الإعدادات، ستُستخدم القيم الافتراضية.",
                                        "The settings could not be read; the defaults are used."));
    } catch (const std::exception& e) {
        // The settings keep what they were given; the store never ends the caller's work.
        AppendLogLine(std::string("LoadAppSettings: ") + e.what());
    }
}

void SaveAppSettings(int UserID, int)
{
    try {
        if (SessionContext* m = CurrentSessionOrNull())
            SaveAppSettings(
                m->Conn, m->AppSettings, UserID,
                [](const std::string& line) { AppendLogLine(line); }, m->StartFolder);
    } catch (const std::exception& e) {
        // Each setting that could not be stored is logged above; this is anything else.
        AppendLogLine(std::string("SaveAppSettings: ") + e.what());
    }
}
