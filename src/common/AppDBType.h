#pragma once
// Which engine the saved connection uses, for the whole process: the login records it and the
// dataset helpers choose field classes by it.
#include <atomic>
#include <string>

// True when the connection in use at the last login is the embedded engine (set by
// ReadAppDBType). Shared by all sessions; the last session to log in sets it.
extern std::atomic<bool> AppIsAccess;

// Reads whether the saved connection ([Connection] "DataSource" of "Database.ini") is the
// embedded engine. False when there is none.
bool ReadCurrentDBEngine(bool& IsAccess);
// At login: sets AppIsAccess from the saved connection and writes [AppDBType] "DBType" (1
// embedded, 2 server) and "IsAccess". dataFolder: where "Database.ini" lies ("" = the
// running session's data folder).
void ReadAppDBType(const std::string& dataFolder = {});
