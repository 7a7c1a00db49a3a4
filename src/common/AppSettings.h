#pragma once
// The settings store: moves the settings record (TAppSetupDataRec) between the Settings table
// and memory. Each setting is one row found by user, department and name (letter case
// ignored); values travel as text: strings as they are, integers in decimal, Booleans as
// "True"/"False", the date AutoMailSendLastDate as its day count.
//
// The load converts key by key: a stored text that does not convert to its field's type (or
// an empty one) gives that field its default and the load goes on. Missing program-wide rows
// are inserted with their defaults once, in one transaction. Failed writes are logged with the
// key and the database's reason and the pass goes on with the next key.
#include "library/TAppSetupDataRec.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class Connection;
}

// Receives the store's log lines; the default appends them to the application log.
using TSettingsLog = std::function<void(const std::string& line)>;

// Fills settings from the table. UserID picks the user's own DateFormat and DateSeparator rows
// (made with the defaults when the user has none); every other key is read program-wide
// (user 0). startFolder is the server's start folder (with a trailing "/"): Storage_path and
// BackupPath are derived from it, whatever is stored. A closed connection or an unreadable
// table leaves every field at its default. Never throws; false when the table could not be
// read (the reason is logged).
bool LoadAppSettings(platform::db::Connection& conn, TAppSetupDataRec& settings, int UserID,
                     int DeptID, const std::string& startFolder, const TSettingsLog& log = {});

// The session's forms: AppSettings of the current session (CurrentSession()) on its connection,
// its start folder, lines to the application log. A table that cannot be read shows the error
// on the main page. Outside a session they do nothing. Never throw.
void LoadAppSettings(int UserID, int DeptID);
void SaveAppSettings(int UserID, int /*unused*/);

// Writes every key of the record program-wide and DateFormat/DateSeparator for UserID.
// Rows whose stored text already equals the value are left alone. Never throws.
void SaveAppSettings(platform::db::Connection& conn, const TAppSetupDataRec& settings, int UserID,
                     const TSettingsLog& log = {});

// One setting as the store writes it: found by (UserID, DeptID, upper-cased trimmed key), else
// inserted with settingId when it is greater than 0 and free, otherwise the table's maximum id
// plus one. Returns false (and logs why) when the write failed.
bool StoreSetting(platform::db::Connection& conn, std::string_view key, std::string_view value,
                  int UserID, int settingId, int DeptID, const TSettingsLog& log = {});

// The mail sender's password ("Mail.SenderPassword") is kept encrypted in the table: libsodium's
// secretbox with a key of its own in the program folder ("Quarrimel.key", mode 0600, made on
// first use), stored as "secretbox:" + base64 of nonce and cipher text. A value found in clear
// (an older database) is read once and stored encrypted. The save function without a start
// folder takes the program folder of the library paths.
inline constexpr std::string_view SealedSecretPrefix = "secretbox:";
std::string SecretKeyFile(const std::string& startFolder);
// The sealed form of plain; nullopt (the reason in why) when the key cannot be read or made.
std::optional<std::string> SealSecret(const std::string& plain, const std::string& startFolder,
                                      std::string& why);
// The plain text of a sealed value; nullopt (the reason in why) when it does not open.
std::optional<std::string> OpenSecret(const std::string& sealed, const std::string& startFolder,
                                      std::string& why);
void SaveAppSettings(platform::db::Connection& conn, const TAppSetupDataRec& settings, int UserID,
                     const TSettingsLog& log, const std::string& startFolder);

// The keys the store reads and writes, in its order (the firm data under "FirmInfo.").
std::vector<std::string> AppSettingKeys();

// Defaults that the settings table names only as "a public host".
inline constexpr std::string_view DefaultMailHost = "smtp.gmail.com";
inline constexpr std::string_view DefaultSmsDomain = "www.mobily.ws";
