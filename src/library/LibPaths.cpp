#include "library/LibPaths.h"

#include <mutex>
#include <optional>

namespace {

std::mutex& pathsMutex()
{
    static std::mutex m;
    return m;
}

std::optional<TLibPaths>& current()
{
    static std::optional<TLibPaths> p;
    return p;
}

std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::filesystem::path runningExecutable()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        exe = std::filesystem::current_path() / "Quarrimel";
    return exe;
}

} // namespace

TLibPaths TLibPaths::FromExecutable(const std::filesystem::path& exe)
{
    TLibPaths p;
    p.AppPath = withSlash(exe.parent_path().generic_string());
    p.ReportsPath = p.AppPath + "Reports/";
    std::filesystem::path ini = exe, log = exe;
    p.IniFile = ini.replace_extension(".ini").generic_string();
    p.AppName = exe.stem().string();
    p.LogFile = log.replace_extension(".LOG").generic_string();
    return p;
}

TLibPaths TLibPaths::ForStartFolder(const std::string& startFolder)
{
    TLibPaths p;
    p.AppPath = withSlash(startFolder);
    p.ReportsPath = p.AppPath + "files/Reports/";
    p.IniFile = p.AppPath + "Quarrimel.ini";
    p.AppName = p.AppPath + "Quarrimel";
    p.LogFile = p.AppPath + "Quarrimel.LOG";
    return p;
}

TLibPaths LibPaths()
{
    std::lock_guard lock(pathsMutex());
    if (!current())
        current() = TLibPaths::FromExecutable(runningExecutable());
    return *current();
}

void SetLibPaths(const TLibPaths& paths)
{
    std::lock_guard lock(pathsMutex());
    current() = paths;
}

std::string AppPath()
{
    return LibPaths().AppPath;
}

std::string ReportsPath()
{
    return LibPaths().ReportsPath;
}

std::string IniFile()
{
    return LibPaths().IniFile;
}

std::string AppName()
{
    return LibPaths().AppName;
}

std::string LogFile()
{
    return LibPaths().LogFile;
}
