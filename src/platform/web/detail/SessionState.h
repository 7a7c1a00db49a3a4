#pragma once
// The session's private state: control ids, pending protocol operations, dialogs, cache files
// and the lock that runs its events one at a time.
#include "platform/web/Dialogs.h"
#include "platform/web/Session.h"

#include <boost/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::web {

class Control;
class Form;

struct CacheEntry {
    std::filesystem::path path;
    std::string downloadName;
};

class SessionState {
public:
    SessionState(Application& app, std::string clientAddress)
        : app(&app), clientAddress(std::move(clientAddress))
    {
    }

    Application* app;
    std::string clientAddress;
    std::string sid, token;
    bool arabic = false;
    std::string title;

    // Event sequencing.
    std::mutex mutex;
    std::condition_variable turn;
    std::int64_t lastSeq = 0;
    std::string lastAnswer;
    std::chrono::steady_clock::time_point lastActivity;
    bool ended = false, restartRequested = false, renewRequested = false, tearingDown = false;
    bool loggedIn = false;          // renewed once (a login)
    bool countedAnonymous = false;  // in the application's anonymous counts
    std::string restartReason;

    // Controls.
    std::uint64_t nextId = 0, nextDialog = 0;
    std::unordered_map<std::string, Control*> controls;
    std::vector<Control*> pendingCreate, dirty, extra;
    std::vector<std::string> deleteQueue; // ids, freed after the event
    std::vector<Form*> forms;
    Form* mainForm = nullptr;
    std::unique_ptr<SessionModule> module;
    boost::json::array ops;

    // Dialogs waiting for an answer.
    std::map<std::string, PromptCallback> dialogs;

    // Uploaded files not yet moved away by their handlers.
    std::vector<std::filesystem::path> uploads;

    // Cache files.
    std::filesystem::path cacheDir;
    std::map<std::string, CacheEntry, std::less<>> cache;

    std::string newControlId() { return "c" + std::to_string(++nextId); }
    void flush();
    void sync(); // before a direct op: creates and sets first
    void runDeletes();
};

// Sets Session::current() for the scope.
class CurrentSessionScope {
public:
    explicit CurrentSessionScope(Session* s);
    ~CurrentSessionScope();

private:
    Session* previous_;
};

} // namespace platform::web
