#pragma once
// Making a database usable by the system: a new embedded (SQLite) file or a new server
// (PostgreSQL) database from the built-in schema, adopting an existing embedded file, dropping
// a server database this program made, and the one place where a new account password is
// turned into what the database keeps.
//
// Every operation either completes or leaves nothing it made behind (a file it created, a
// database it created) and throws TDbSetupError with the reason in both languages. Nothing
// that existed before the call is ever removed or overwritten.
#include "platform/base/Error.h"
#include "platform/db/Connection.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace schema {
struct InitialData;
}
class TMMConnectionSettings;

// A failed database operation; what() is the English text.
class TDbSetupError : public platform::UserError {
public:
    TDbSetupError(std::string arabic, std::string english);
};

// The PostgreSQL server a connection names. Stored in the settings as ServerName
// ("host", "host:port" or "[v6-address]:port") with SQLUsr and SQlpasswrd.
struct TServerLogin {
    std::string host;
    std::string port; // empty: libpq's default (5432)
    std::string user;
    std::string password;
    // libpq's own defaults for user and password (environment, password file, peer login):
    // neither is passed.
    bool integrated = false;

    static TServerLogin FromSettings(const TMMConnectionSettings& settings);
    // The keyword/value parameters of one database of this server (never a spliced string).
    platform::db::ConnectionParams Params(const std::string& database) const;
    // "host" or "host:port" as kept in ServerName.
    std::string ServerName() const;
};

// Splits a ServerName into host and port ("db1:5433", "[::1]:5433", "::1", "db1").
void SplitServerName(const std::string& serverName, std::string& host, std::string& port);

// The maintenance database connections to a server start from.
inline constexpr const char* kServerMaintenanceDb = "postgres";

// --- Passwords ------------------------------------------------------------------------------

// What the database keeps for a new account password: a salted Argon2id hash in libsodium's
// string form ("$argon2id$..."; at most 127 characters). The only place new passwords are
// hashed; throws std::runtime_error when the hash cannot be made (out of memory).
std::string HashNewPassword(const std::string& plain);
// True when plain matches a stored value: an Argon2id hash, or the letter-pair encoding that
// older databases kept.
bool VerifyStoredPassword(const std::string& stored, const std::string& plain);

// --- Names and paths ------------------------------------------------------------------------

// A database (or embedded file) name a user typed: letters (ASCII or Arabic), digits and "_",
// not starting with a digit, at most 63 bytes. Throws TDbSetupError otherwise.
void CheckDatabaseName(const std::string& name);
// A folder a user typed, taken inside the data folder: "" is the data folder itself, "Data"
// or "Data/Archive" a folder below it. Absolute paths and ".." are refused (TDbSetupError).
// Returns the absolute folder with a trailing "/"; the folder is not created.
std::string ResolveDataSubfolder(const std::string& dataFolder, const std::string& typed);
// True when path lies inside folder (after resolving "." and ".." and symbolic links of the
// parts that exist).
bool IsInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// The embedded database file of the settings: DataPath + DatabaseName + ".db" when DataPath is
// a folder ("/" at the end or empty), DataPath itself when it names a file. A relative path is
// taken in dataFolder.
std::filesystem::path EmbeddedDatabaseFile(const TMMConnectionSettings& settings,
                                           const std::string& dataFolder);

// --- Operations -----------------------------------------------------------------------------

// An empty new embedded database file (no schema; mode 0600), refused when the file exists.
// Used by the migration, which fills it in its own transaction.
void CreateEmptyEmbeddedDatabase(const std::filesystem::path& file);

// A new embedded database file with the current schema and, when initial is given, its first
// group, administrator and settings. The folder is created when missing. An existing file is
// refused; on failure the file (and its journal files) made by this call are removed.
void CreateEmbeddedDatabase(const std::filesystem::path& file, const schema::InitialData* initial);

// A new database on the server with the current schema (and initial rows when given). A name
// the server already has is refused (letter case ignored); on failure the database made by
// this call is dropped again.
void CreateServerDatabase(const TServerLogin& login, const std::string& name,
                          const schema::InitialData* initial);

// An empty new database on the server (no schema), refused when the name exists. Used by the
// migration, which fills it in its own transaction.
void CreateEmptyServerDatabase(const TServerLogin& login, const std::string& name);

// Drops a database of the server. Throws TDbSetupError with the server's reason.
void DropServerDatabase(const TServerLogin& login, const std::string& name);

// The databases of the server (templates excluded), sorted.
std::vector<std::string> ListServerDatabases(const TServerLogin& login);

// Opens the maintenance database of the server and closes it again; throws TDbSetupError
// with the server's reason when it cannot connect.
void CheckServerLogin(const TServerLogin& login);

// Adopts an existing embedded database file: copies source into the data folder as
// folder/name.db (refused when that file exists), then checks the copy is a database of this
// system; a refused copy is removed. Returns the new file. The source is left as it is.
std::filesystem::path AdoptEmbeddedDatabase(const std::filesystem::path& source,
                                            const std::filesystem::path& targetFile);

// True when the file is an SQLite database holding this system's core tables. Never throws.
bool IsSystemDatabaseFile(const std::filesystem::path& file);

// Removes an embedded database file with its journal files; never throws.
void RemoveEmbeddedDatabaseFiles(const std::filesystem::path& file);
