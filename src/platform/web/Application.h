#pragma once
// The web application: options, the session factory, the live sessions and the dispatch
// entry points that both the HTTP server and the headless test driver call (one per request
// of docs/ui-protocol.md). It starts no thread of its own; whoever serves calls sweep().
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::web {

class Session;

struct ApplicationOptions {
    std::filesystem::path home = "."; // program folder; uploads go to files/Temp/ under it
    std::chrono::milliseconds sessionTimeout{600000};
    std::string title = "Quarrimel";
    std::uint64_t maxRequestBytes = 256ull << 20;
    // Time source for time-outs (tests pass their own).
    std::function<std::chrono::steady_clock::time_point()> clock;
};

// What a request hands to the application, whatever carried it.
struct Request {
    std::string sessionId; // the qm_sid cookie, empty when none
    std::string clientAddress;
    std::string body;
};

struct UploadPart {
    std::string fileName; // as the browser sent it: data, never a path
    std::string data;
};

struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::filesystem::path file; // when set, the body is this file's content
    std::vector<std::pair<std::string, std::string>> headers;
    std::string setSessionId; // when set, the qm_sid cookie becomes this
};

class Application {
public:
    explicit Application(ApplicationOptions options = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Builds a new session's module and main form. Runs inside the session's first event,
    // so Session::current() works and exceptions become an error box.
    void setSessionFactory(std::function<void(Session&)> factory);
    // Log lines (unhandled handler errors); default: standard error.
    void setLogger(std::function<void(const std::string&)> logger);
    void log(const std::string& line) const;
    const ApplicationOptions& options() const;

    // POST /api/start, /api/event, /api/rows, /api/upload/{id}, GET /cache/{name}.
    Reply start(const Request& r);
    Reply event(const Request& r);
    Reply rows(const Request& r);
    Reply upload(const Request& r, std::string_view controlId, std::string_view token,
                 std::vector<UploadPart> parts);
    Reply cache(const Request& r, std::string_view name);

    // Ends sessions idle longer than the time-out; returns how many ended.
    std::size_t sweep();
    std::size_t sessionCount() const;
    // Ends every session (server stop).
    void endAll();

private:
    friend class Session;
    friend class SessionState;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace platform::web
