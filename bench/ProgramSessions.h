#pragma once
// What the whole-program benchmarks share: a fresh program folder's wizard, the
// administrator's login and the server process's memory figures.
#include "database/TSelectNewConnectionForm.h"
#include "platform/db/Connection.h"
#include "platform/web/Dialogs.h"
#include "platform/web/testing/HeadlessDriver.h"
#include "support/TestEnv.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {

using platform::web::testing::HeadlessDriver;

inline const std::string W = "SelectNewConnectionForm.";
inline const std::string M = "MainForm.";
inline const std::string L = "SecLogin.";

// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM"); 0 when missing.
inline long statusKb(const std::string& pid, const std::string& key)
{
    std::ifstream in("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return 0;
}

inline bool shown(const HeadlessDriver& d, const std::string& form)
{
    const auto f = d.shownForms();
    return std::find(f.begin(), f.end(), form) != f.end();
}

// The wizard of a fresh program folder: the database with its administrator "Admin".
inline void createDatabase(HeadlessDriver& d, platform::db::Engine engine, const std::string& serverDb)
{
    if (!shown(d, "SelectNewConnectionForm"))
        throw std::runtime_error("no wizard on a fresh program folder");
    d.type(W + "Password1", "bench-admin-pw");
    d.type(W + "Password2", "bench-admin-pw");
    if (engine == platform::db::Engine::SQLite) {
        d.click(W + "btnNext");
        d.type(W + "XDBDesc_A", "Bench archive");
        d.type(W + "xNewDBName_A", "Archive");
    } else {
        const auto p = platform::db::ConnectionParams::postgresFromConninfo(testenv::pgConninfo());
        d.select(W + "rgEngine", TSelectNewConnectionForm::engServer);
        d.click(W + "btnNext");
        d.type(W + "CbSqlServersList", p.get("host"));
        d.type(W + "ePort", p.get("port"));
        d.type(W + "eUserName", p.get("user"));
        d.type(W + "ePassword", p.get("password"));
        d.click(W + "btnNext");
        d.type(W + "XDBDesc", "Bench archive");
        d.type(W + "xNewDBName", serverDb);
    }
    d.click(W + "btnFinish");
    if (d.hasDialog())
        throw std::runtime_error("wizard: " + d.dialog().text);
}

// Logs in as the administrator; true when the main page shows its category bar.
inline bool login(HeadlessDriver& d)
{
    d.click(M + "btnLogin");
    d.type(L + "XUserName", "Admin");
    d.type(L + "XPassword", "bench-admin-pw");
    d.click(L + "btnOk");
    while (d.hasDialog()) // the first login names the root folder
        d.answer(platform::web::mrOk, "Main");
    return d.visible(M + "PF1");
}

} // namespace bench
