#include "common/AppDBType.h"

#include "common/AppLog.h"
#include "library/LibUtils.h"
#include "library/TMMConnectionSettings.h"
#include "session/SessionContext.h"

std::atomic<bool> AppIsAccess{false};

// --- Process-level helpers ---------------------------------------------------------------------

namespace {

std::string sessionDataFolder()
{
    if (SessionContext* m = CurrentSessionOrNull())
        return m->DataFolder;
    return {};
}

bool readCurrentEngine(const std::string& dataFolder, bool& IsAccess)
{
    const std::string name = ReadIniValue("Connection", "DataSource", "");
    if (Trim(name).empty())
        return false;
    TMMConnectionSettings s;
    s.DataFolder = dataFolder;
    s.InitConn();
    s.ReadDBSettings(name);
    if (Trim(s.DatabaseName).empty())
        return false;
    if (s.EngineType == etAccess)
        IsAccess = true;
    else if (s.EngineType == etSQLServer)
        IsAccess = false;
    return true;
}

} // namespace

bool ReadCurrentDBEngine(bool& IsAccess)
{
    return readCurrentEngine(sessionDataFolder(), IsAccess);
}

void ReadAppDBType(const std::string& dataFolder)
{
    const std::string folder = dataFolder.empty() ? sessionDataFolder() : dataFolder;
    bool isAccess = IsTrueText(ReadIniValue("AppDBType", "IsAccess", false));
    if (!readCurrentEngine(folder, isAccess)) {
        // No saved connection can be found: the server keeps running for the other sessions;
        // the request to stop is left in the log for the administrator.
        AppendLogLineTo(folder, "ReadAppDBType: no saved database connection; the application "
                                "should be stopped and configured.");
    }
    AppIsAccess = isAccess;
    WriteIniValue("AppDBType", "DBType", isAccess ? 1 : 2);
    WriteIniValue("AppDBType", "IsAccess", isAccess);
}
