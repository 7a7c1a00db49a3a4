/*
 * Loads and stores one database connection's settings. ReadDBSettings first looks for a Host in
 * the application ini's Connection section and otherwise reads the named section of Database.ini.
 * SaveDBSettings writes the fields back to that same file. Both use DatabaseIniPath, which is
 * built from DataFolder, so DataFolder must be set before either call. Stored integers go through
 * engineOf and connectionOf, and Database.ini's server name and credentials pass through
 * LetterPairDecode on read and LetterPairEncode on write.
 */
#include "library/TMMConnectionSettings.h"

#include "library/LibUtils.h"
#include "platform/ini/IniFile.h"

#include <filesystem>

namespace {

// Owner read and write only; handed to IniFile on save so the file holding the encoded credentials
// gets these permissions.
constexpr auto kOwnerOnly =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// Any stored number other than 1 or 2 becomes etNone, so e.g. 7 never yields an out-of-range enum
// value.
TMMDBEnginType engineOf(long long v)
{
    return v == etAccess ? etAccess : v == etSQLServer ? etSQLServer : etNone;
}

// Same mapping for connection types: only 1 and 2 are kept, anything else reads as dbctNone.
TMMDBConnectionType connectionOf(long long v)
{
    return v == dbctClient ? dbctClient : v == dbctServer ? dbctServer : dbctNone;
}

} // namespace

std::string TMMConnectionSettings::DatabaseIniPath() const
{
    std::string folder = DataFolder;
    // Adds the separator only when missing, so "/data" and "/data/" both give
    // "/data/Database.ini"; an empty DataFolder gives the bare relative name "Database.ini".
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Database.ini";
}

void TMMConnectionSettings::InitConn()
{
    DatabaseName.clear();
    Description.clear();
    DataPath.clear();
    ServerName.clear();
    SQLUsr.clear();
    SQlpasswrd.clear();
    EngineType = etNone;
    ConnectionType = dbctNone;
    Persist_Security_Info = false;
}

bool TMMConnectionSettings::ReadDBSettings(const std::string& dbName)
{
    try {
        std::string host = ReadIniValue("Connection", "Host", "***");
        // "***" is the default returned for a missing key, so any other value selects the server
        // path and Database.ini is not opened at all.
        if (host != "***") {
            EngineType = etSQLServer;
            ConnectionType = dbctServer;
            Persist_Security_Info = false;
            ServerName = host;
            DatabaseName = ReadIniValue("Connection", "Data source", "");
            // A Host comes with stored credentials; missing keys read as empty.
            SQLUsr = LetterPairDecode(ReadIniValue("Connection", "User name", ""));
            SQlpasswrd = LetterPairDecode(ReadIniValue("Connection", "Password", ""));
            return true;
        }
        platform::ini::IniData ini = platform::ini::IniFile(DatabaseIniPath()).load();
        // Returns before any field is assigned, so on False the fields keep what they held.
        if (dbName.empty() || !ini.hasSection(dbName))
            return false;
        auto text = [&](const char* key) { return ini.get(dbName, key).value_or(std::string()); };
        auto integer = [&](const char* key, long long def) {
            auto v = ini.get(dbName, key);
            // A key that is present but does not parse as an integer falls back to def, just as a
            // missing key does.
            return v ? platform::ini::parseIniInteger(*v).value_or(def) : def;
        };
        DatabaseName = dbName;
        Description = text("Description");
        // A section without an Engine key reads as the embedded engine and takes DataPath.
        EngineType = engineOf(integer("Engine", etAccess));
        if (EngineType == etSQLServer) {
            ConnectionType = connectionOf(integer("ConnectionType", dbctClient));
            auto persist = ini.get(dbName, "Persist_Security_Info");
            Persist_Security_Info =
                persist ? platform::ini::parseIniBool(*persist).value_or(false) : false;
            ServerName = LetterPairDecode(text("ServerName"));
            SQLUsr = LetterPairDecode(text("SQLUsr"));
            SQlpasswrd = LetterPairDecode(text("password"));
        } else {
            DataPath = text("DataPath");
        }
        return true;
    } catch (const std::exception&) {
        return false; // unreadable: the caller asks for the connection again
    }
}

bool TMMConnectionSettings::SaveDBSettings() const
{
    try {
        platform::ini::IniFile ini(DatabaseIniPath(), kOwnerOnly);
        ini.update([&](platform::ini::IniData& d) {
            // Registers the name in the Data Sources section with the value 0, besides writing its
            // own section below.
            d.set("Data Sources", DatabaseName, "0");
            d.set(DatabaseName, "Description", Description);
            // Stored as the enum's integer so that engineOf maps it back on the next read.
            d.set(DatabaseName, "Engine", std::to_string(static_cast<int>(EngineType)));
            if (EngineType == etSQLServer) {
                d.set(DatabaseName, "ConnectionType",
                      std::to_string(static_cast<int>(ConnectionType)));
                d.set(DatabaseName, "Persist_Security_Info", Persist_Security_Info ? "1" : "0");
                d.set(DatabaseName, "ServerName", LetterPairEncode(ServerName));
                d.set(DatabaseName, "SQLUsr", LetterPairEncode(SQLUsr));
                d.set(DatabaseName, "password", LetterPairEncode(SQlpasswrd));
            } else {
                d.set(DatabaseName, "DataPath", DataPath);
            }
        });
        return true;
    } catch (const std::exception&) {
        return false; // not written, as documented; the connection wizard tells the user
    }
}
