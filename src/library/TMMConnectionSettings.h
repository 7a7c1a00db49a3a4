#pragma once
// One named database connection as kept in "Database.ini" in the session's data folder, or
// given by the "Connection" section of the application ini. The server name and credentials
// are stored letter-pair encoded; "Database.ini" is written with mode 0600.
#include <string>

enum TMMDBEnginType { etNone = 0, etAccess = 1, etSQLServer = 2 };
enum TMMDBConnectionType { dbctNone = 0, dbctClient = 1, dbctServer = 2 };

class TMMConnectionSettings {
public:
    std::string DatabaseName; // the connection's name: its section; the server database name
    std::string Description;
    TMMDBEnginType EngineType = etNone;
    std::string DataPath; // embedded engine: the database file
    TMMDBConnectionType ConnectionType = dbctNone;
    bool Persist_Security_Info = false;
    std::string ServerName;
    std::string SQLLogPath;
    std::string SQLDataPath;
    std::string SQLUsr;
    std::string SQlpasswrd;
    std::string ConnectionString;
    std::string AdminGroupName;
    std::string AdminUserName;
    std::string AdminUserPass;
    bool UseSQLAnotherDBPath = false;
    bool InitUSerData = false;

    // The folder that holds "Database.ini" (the session's data folder).
    std::string DataFolder;

    // Clears the name, description, data path, server and credentials and sets the engine and
    // connection type to none and Persist_Security_Info to False; the rest stays.
    void InitConn();
    // Fills the settings from the application ini's "Connection" section when it names a Host
    // (other than "***"), else from the section dbName of "Database.ini". False when the file
    // lacks that section or cannot be read (fields filled so far stay).
    bool ReadDBSettings(const std::string& dbName);
    // Writes the settings under DatabaseName into "Database.ini"; false on any error. Keys of
    // the other engine from an earlier save stay in the section.
    bool SaveDBSettings() const;

    std::string DatabaseIniPath() const;
};
