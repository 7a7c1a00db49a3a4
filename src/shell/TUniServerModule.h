#pragma once
// The server module: one per process, made at start before the server accepts a request.
// Its creation handler sets the page title, the HTTP port (section "Port", key "HTTP" of the
// program's ini, default 8093, written back at every start), the listening address and the
// server's limits (see TServerSettings) and the program's folders.
#include "platform/web/Session.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A value of the server's settings in the ini that cannot be used (a port that is no port
// number, an address that is no address, a limit that is no number); what() says which and
// where, in both languages.
class TPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the server listens and what it allows, from the program's ini:
//   [Port]   HTTP (8093), Address (empty: every interface), Hosts (names the server answers
//            to, comma-separated; empty: any), TrustedProxy (address of a reverse proxy whose
//            X-Forwarded-For is believed)
//   [TLS]    Certificate, PrivateKey (PEM files, relative to the program folder; both set:
//            HTTPS only)
//   [Limits] Connections (4096), ConnectionsPerAddress (256), AnonymousSessions (500),
//            AnonymousSessionsPerAddress (50), RequestSeconds (30), UploadMB (256: uploads
//            whose control names no limit); 0 lifts a cap on connections or sessions
struct TServerSettings {
    std::string address = "0.0.0.0";
    std::vector<std::string> hosts;
    std::string trustedProxy;
    std::filesystem::path tlsCertificate, tlsPrivateKey;
    std::size_t maxConnections = 4096, maxConnectionsPerAddress = 256;
    std::size_t maxAnonymousSessions = 500, maxAnonymousSessionsPerAddress = 50;
    int requestSeconds = 30;
    std::uint64_t uploadBytes = 256ull << 20;
    std::size_t uploadsAtOnce = 2;
    unsigned passwordChecksAtOnce = 4;
};

class TUniServerModule {
public:
    // startPath: the program folder (holds the ini and files/).
    explicit TUniServerModule(std::filesystem::path startPath);
    ~TUniServerModule();
    TUniServerModule(const TUniServerModule&) = delete;
    TUniServerModule& operator=(const TUniServerModule&) = delete;

    // The creation handler: title, port (TPortError for a value that is no port number;
    // the ini is then left as it is), folders.
    void UniGUIServerModuleCreate();

    const std::string& Title() const { return title_; }
    std::uint16_t Port() const { return port_; }
    const TServerSettings& Settings() const { return settings_; }
    // The program folder, files/ and files/Temp/ under it (each with a trailing "/").
    const std::filesystem::path& StartPath() const { return startPath_; }
    std::filesystem::path FilesFolderPath() const { return startPath_ / "files/"; }
    std::filesystem::path TempFolderPath() const { return startPath_ / "files/Temp/"; }
    // The ini named after the program, in the program folder.
    std::filesystem::path IniPath() const { return startPath_ / "Quarrimel.ini"; }

    static constexpr std::uint16_t kDefaultPort = 8093;
    // "8093" -> 8093; nothing for text that is not a port number from 1 to 65535.
    static std::optional<std::uint16_t> ParsePort(std::string_view text);

private:
    std::filesystem::path startPath_;
    std::string title_ = "New Application";
    std::uint16_t port_ = kDefaultPort;
    TServerSettings settings_;
};

// The process's server module (nullptr before it is made).
TUniServerModule* UniServerModule();

// What builds a session's module and main page. The shell's session module and main page
// register theirs while the program starts; without one, sessions get a placeholder page.
using TSessionFactory = std::function<void(platform::web::Session&)>;
void RegisterSessionFactory(TSessionFactory factory);
const TSessionFactory& RegisteredSessionFactory();
