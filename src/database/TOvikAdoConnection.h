#pragma once
// The session's database connection service: connects the session connection to the named
// connection saved in "Database.ini" (the new-connection wizard when there is none), opens
// short-lived connections for the wizard, and carries out database creation, adoption of an
// embedded file and migration with the messages the user sees.
//
// Engines: etAccess is the embedded SQLite file (DataPath + DatabaseName + ".db" under the
// data folder), etSQLServer a PostgreSQL database (ServerName "host[:port]", SQLUsr,
// SQlpasswrd; Persist_Security_Info: libpq's own login defaults). Connections are made from
// keyword/value parameters, never from a spliced connection string.
//
// Operations returning bool never throw: a failure shows an error box (over BoxOwner, else
// the main page) in the service's language and leaves its reason in LastErrorText.
#include "common/AppDBType.h"
#include "library/TMMConnectionSettings.h"
#include "library/TzSecUserInfo.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Tx11AdoConnection;
namespace platform::db {
class Connection;
struct ConnectionParams;
} // namespace platform::db
namespace platform::web {
class Form;
}

class TOvikAdoConnection {
public:
    // Works on the running session's module: its Conn and DataFolder.
    TOvikAdoConnection();
    // Works on the given connection and data folder (with a trailing "/").
    TOvikAdoConnection(Tx11AdoConnection& conn, std::string dataFolder);
    ~TOvikAdoConnection();
    TOvikAdoConnection(const TOvikAdoConnection&) = delete;
    TOvikAdoConnection& operator=(const TOvikAdoConnection&) = delete;

    bool BiDiMode = false; // right to left: every message in Arabic
    std::unique_ptr<TMMConnectionSettings> ConnectionSettings;
    // The reason of the last failure, in the service's language; cleared by each operation.
    std::string LastErrorText;
    // Where error boxes go (the wizard sets itself); null: the session's main page.
    platform::web::Form* BoxOwner = nullptr;
    // Whether failures show a box at all (tests and callers that show their own set false).
    bool ShowBoxes = true;

    const std::string& DataFolder() const { return dataFolder_; }

    // --- Session connection -------------------------------------------------------------------

    // Connects Conn to the connection named in [Connection] "DataSource" of the application
    // ini. A fresh program folder (no saved connection at all): shows the wizard and gives
    // False. Otherwise a failure shows the error box, which names no server path, and gives
    // False; only a session that MayChangeSavedConnection (or that can give the setup code of
    // the start option) is then asked "Create new connection " (Yes shows the wizard).
    bool DoConnectDB();
    // Whether this session may replace the saved connection: anyone while the program folder
    // is fresh; otherwise a logged-in administrator, or a session that gave the setup code.
    bool MayChangeSavedConnection() const;
    // Closes Conn, opens it on ConnectionSettings and, when open, saves the settings and
    // [Connection] "DataSource". False with the error box when it cannot open.
    bool OpenMainModuleSpecificConnection();
    // Shows the new-connection wizard modally when MayChangeSavedConnection; returns nullptr at
    // once.
    TMMConnectionSettings* CreateNewConn();

    // The parameters of a settings' database (UsageError text for an engine of none).
    platform::db::ConnectionParams ParamsFor(const TMMConnectionSettings& settings) const;

    // --- Auxiliary connections (open, owned by the caller; nullptr when they cannot open) -----

    // A database of a PostgreSQL server; DBName "" is the server's maintenance database.
    std::unique_ptr<Tx11AdoConnection> GetSQLADOConnection(const std::string& ServerName,
                                                           const std::string& SQLUsr,
                                                           const std::string& SQlpasswrd,
                                                           const std::string& DBName,
                                                           bool Persist_Security_Info);
    // An existing embedded database file (a missing file is not created).
    std::unique_ptr<Tx11AdoConnection> GetAccessADOConnection(const std::string& DBFile);
    // A readable description of a server connection (never carries the password).
    static std::string GetSQLConnectionStr(const std::string& ServerName, const std::string& SQLUsr,
                                           const std::string& DBName, bool Persist_Security_Info);

    // True when the database holds this system's core tables.
    bool ValidateApplicationDatabase(platform::db::Connection& conn);
    // The user tables of the connection.
    void FillTableList(std::vector<std::string>& TablesList, platform::db::Connection& conn);
    // The table's columns, each in brackets, joined by ","; "" for no such table.
    std::string GetTableFields(const std::string& TableName, platform::db::Connection& conn);
    // True when the embedded file DBFile has the user AdminUserName with password Password.
    bool CheckAppAdminPasswordForAccessDB(const std::string& DBFile,
                                          const std::string& AdminUserName,
                                          const std::string& Password);

    // --- Creation and adoption ----------------------------------------------------------------

    // A new embedded database EmbeddedDatabaseFile(vConnSet) with the first group and
    // administrator of vConnSet (AdminGroupName, AdminUserName, AdminUserPass in plain; the
    // password is hashed here). An existing file is refused.
    bool CreateNewAccessDatabase(TMMConnectionSettings& vConnSet);
    // A new server database vConnSet.DatabaseName on vConnSet's server; the first group and
    // administrator when InitUSerData. An existing name is refused.
    bool CreateNewSQLServerDatabase(TMMConnectionSettings& vConnSet);
    // Adopts the embedded file sourceFile: copied to EmbeddedDatabaseFile(vConnSet) inside the
    // data folder and checked to be a database of this system.
    bool AttachAccessDatabase(const std::string& sourceFile, TMMConnectionSettings& vConnSet);
    // A server database cannot be attached from its files on PostgreSQL: always False with a
    // message saying so.
    bool AttachSQLServerDatabase(TMMConnectionSettings& vConnSet);
    bool DropSQLDB(const TMMConnectionSettings& vConnSet);

    // --- Migration ----------------------------------------------------------------------------

    using ProgressFn = std::function<void(int done, int total)>;
    // The embedded file Filename into a new server database vConnSet.DatabaseName (dropped
    // again on failure). The log lines go to the application log; on success an information
    // box "Migration process completed".
    bool MigrateAccessToSQL(const std::string& Filename, TMMConnectionSettings& vConnSet,
                            const ProgressFn& progress = {});
    // The embedded file MigrateFilename into the new embedded file of vConnSet.
    bool MigrateAccessToNewAccess(const std::string& MigrateFilename,
                                  TMMConnectionSettings& vConnSet, const ProgressFn& progress = {});

    // The first administrator of vConnSet with the password hashed (for creation).
    static bool FirstAdminOf(const TMMConnectionSettings& vConnSet, std::string& groupName,
                             std::string& userName, std::string& passwordHash);

private:
    void OfferNewConnection();
    Tx11AdoConnection& conn() const;
    std::string Txt(const std::string& arabic, const std::string& english) const;
    void ShowError(const std::string& text);
    void ShowInfo(const std::string& text);
    void Log(const std::string& line) const;
    // One step of creating, attaching or migrating a database: True when it finished. A failure
    // is shown: a TDbSetupError with its own text, any other as failure and its first line.
    bool RunSetupStep(const std::function<void()>& step, const std::string& failure);

    Tx11AdoConnection* conn_ = nullptr;
    std::string dataFolder_;
};

// True when the program folder has no saved connection at all: no [Connection] "DataSource",
// no connection kept in the ini's older keys, none listed in the data folder's
// "Database.ini". Only then may a visitor who is not logged in set one up.
bool IsFreshProgramFolder(const std::string& dataFolder);
// A logged-in user (not an employee) holding every user-administration right.
bool IsAdministrator(const TzSecUserInfo& user, bool employeeLogin);

// The start option for an administrator at the server itself when the saved database is gone
// and nobody can log in: the program makes a one-time setup code and prints it on its console;
// a session that types it may open the new-connection wizard. Empty: the option is off.
void SetConnectionSetupCode(std::string code);
bool ConnectionSetupCodeSet();
// Compares in constant time; always False when no code is set.
bool CheckConnectionSetupCode(const std::string& typed);
// A new random setup code (26 letters and digits).
std::string NewConnectionSetupCode();

// The letter-pair encoding of old databases' passwords.
std::string EncodeUserPassword(const std::string& S);
