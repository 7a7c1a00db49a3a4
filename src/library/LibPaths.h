#pragma once
// The library's process-wide paths: the program folder, the reports folder, the application
// ini, the program name and the debug log. Named after the executable when first read, set
// again by every new session (to the same values), and settable by tests. Folders end with
// "/"; readers get a copy, so a concurrent set is never seen half done.
#include <filesystem>
#include <string>

struct TLibPaths {
    std::string AppPath;     // program folder, with a trailing "/"
    std::string ReportsPath; // AppPath + "Reports/" at start, start folder + "files/Reports/" later
    std::string IniFile;     // the application ini
    std::string AppName;     // the program name (with the start folder once a session set it)
    std::string LogFile;     // the debug log

    // The values at program start, from the executable's full name: its folder, that folder's
    // "Reports/", the name with ".ini", the bare name, the name with ".LOG".
    static TLibPaths FromExecutable(const std::filesystem::path& exe);
    // The values a session sets from the server's start folder: "files/Reports/",
    // "Quarrimel.ini", "Quarrimel", "Quarrimel.LOG" under it.
    static TLibPaths ForStartFolder(const std::string& startFolder);
};

// The current paths; the first call without an earlier SetLibPaths names them after the
// running executable.
TLibPaths LibPaths();
void SetLibPaths(const TLibPaths& paths);

std::string AppPath();
std::string ReportsPath();
std::string IniFile();
std::string AppName();
std::string LogFile();
