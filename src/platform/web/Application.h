#pragma once
// The web application: options, the session factory, the live sessions and the dispatch
// entry points that both the HTTP server and the headless test driver call (one per request
// of docs/ui-protocol.md). It starts no thread of its own; whoever serves calls sweep().
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::web {

class Session;

struct ApplicationOptions {
    std::filesystem::path home = "."; // program folder; uploads go to files/Temp/ under it
    std::chrono::milliseconds sessionTimeout{600000};
    std::string title = "Quarrimel";
    // Largest upload of a control without a limit of its own (FileUpload::setMaxSize).
    std::uint64_t maxRequestBytes = 256ull << 20;
    // Sessions nobody has logged in to (no Session::renewId yet), in total and per client
    // address; past them /api/start answers 503 with Retry-After. 0: no cap.
    std::size_t maxAnonymousSessions = 500;
    std::size_t maxAnonymousSessionsPerAddress = 50;
    int retryAfterSeconds = 30;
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

// What an upload request may bring, decided before its body is read.
struct UploadTarget {
    std::uint64_t maxFileBytes = 0; // each file
    std::uint64_t maxBodyBytes = 0; // the whole multipart body
    bool multiple = false;          // more than one file (extra files are dropped)
    std::filesystem::path folder;   // where the files are written as they arrive
};

// A file of an upload already written to disk, under a random name in UploadTarget::folder.
struct ReceivedFile {
    std::string fileName; // as the browser sent it
    std::filesystem::path path;
    std::uint64_t size = 0;
};

// An event decoded and waiting for its turn (see Application::eventStep).
struct PendingEvent;
struct PendingEventDeleter {
    void operator()(PendingEvent* p) const;
};
using PendingEventPtr = std::unique_ptr<PendingEvent, PendingEventDeleter>;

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

    // 410 for a request whose cookie names no live session, decided before its body is read;
    // nothing when the session lives.
    std::optional<Reply> unknownSession(const Request& r) const;

    // The event entry for I/O threads, which must never wait: a reply, or nothing when the
    // event has to wait (its predecessor has not arrived, or the session is running another
    // request). The caller keeps `pending` and calls again a little later; with final set, a
    // missing predecessor counts as lost and the event runs. event() is the waiting form.
    std::optional<Reply> eventStep(const Request& r, PendingEventPtr& pending,
                                   bool final);

    // /api/rows for I/O threads: nothing while the session runs another request.
    std::optional<Reply> rowsStep(const Request& r);

    // Streamed uploads. beginUpload checks the session, the token and the control before a
    // byte of the body is read: a refusal (410, 403, 404), or what the body may hold.
    // finishUpload hands the files, already written, to the control; it checks again (the
    // session may have ended meanwhile) and removes the files when it refuses them.
    std::variant<Reply, UploadTarget> beginUpload(const Request& r, std::string_view controlId,
                                                  std::string_view token);
    Reply finishUpload(const Request& r, std::string_view controlId, std::string_view token,
                       std::vector<ReceivedFile> files);

    // Ends sessions idle longer than the time-out; returns how many ended.
    std::size_t sweep();
    std::size_t sessionCount() const;
    std::size_t anonymousSessionCount() const;
    // Removes cache folders that no live process owns (a process killed with its sessions);
    // called once at start.
    void removeDeadCaches();
    // Ends every session (server stop).
    void endAll();

private:
    friend class Session;
    friend class SessionState;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A random file name for an upload, keeping the sent name's extension when it is a plain one
// ("Report.PDF" -> "<32 hex digits>.pdf").
std::string uploadFileName(std::string_view sentName);

} // namespace platform::web
