#pragma once
// The HTTP front of an Application: static files of web/, the JSON endpoints, uploads and
// cache files, on a pool of threads. Graceful stop on SIGINT/SIGTERM when asked.
#include "platform/ini/SourceTree.h"
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {
class Application;
}

namespace platform::web::server {

struct HttpServerOptions {
    std::string address = "0.0.0.0"; // "::" for every IPv6 and IPv4 interface
    std::uint16_t port = 8093;       // 0: any free port (see HttpServer::port())
    unsigned threads = 0;            // 0: one per core
    std::filesystem::path webRoot = platform::sourceTreePath() / "web";
    bool echo = false; // POST /api/echo answers its body (benchmarks)
    int sweepIntervalMs = 1000;

    // Open connections in total and per client address; a connection past them is answered
    // 503 with Retry-After and closed. 0: no cap. A trusted proxy has no per-address cap.
    std::size_t maxConnections = 4096;
    std::size_t maxConnectionsPerAddress = 256;
    int retryAfterSeconds = 10;
    // Waiting for the next request's headers on an open connection.
    std::chrono::milliseconds idleTimeout{60000};
    // A request's body after its headers: the whole of a small body, and for an upload the
    // longest pause; an upload slower than minUploadRate on average past that time ends too.
    // An answer has this time plus its size at minUploadRate to be read.
    std::chrono::milliseconds requestTimeout{30000};
    std::uint64_t minUploadRate = 8 * 1024; // bytes per second
    // Upload bodies read at once; later ones wait unread (the client is held back by TCP)
    // until one ends, so uploads cannot crowd out events on the I/O threads. 0: no cap.
    std::size_t maxConcurrentUploads = 2;
    // Host names (and addresses) the server answers to, without port; empty: any. A request
    // with another Host header gets 400.
    std::vector<std::string> hosts;
    // The address of a reverse proxy in front of the server: for its connections the client
    // address is the last one it added to X-Forwarded-For. Empty: none is trusted.
    std::string trustedProxy;
    // HTTPS: both files in PEM (the certificate file may hold the chain). Cookies are then
    // marked Secure. Empty: plain HTTP.
    std::filesystem::path tlsCertificate, tlsPrivateKey;
};

struct HttpServerStats {
    std::size_t connections = 0;      // open now
    std::size_t refusedConnections = 0; // past a cap
    std::size_t acceptFailures = 0;   // accept errors (descriptors exhausted, ...)
};

class HttpServer {
public:
    HttpServer(Application& app, HttpServerOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts serving on the pool; throws std::system_error when it cannot bind,
    // std::runtime_error when the TLS certificate or key cannot be loaded.
    void start();
    std::uint16_t port() const;
    bool tls() const;
    HttpServerStats stats() const;
    // Ends on SIGINT or SIGTERM.
    void stopOnSignals();
    // Stops accepting, lets requests in flight finish briefly, then stops the pool.
    void stop();
    // Blocks until the server has stopped.
    void wait();

    struct Impl; // the connections reach it

private:
    std::unique_ptr<Impl> d_;
};

// Whether an Accept-Encoding value allows gzip (q-values respected: "gzip;q=0" does not).
bool acceptsGzip(std::string_view acceptEncoding);
// The host of a Host header, lower case, without port or IPv6 brackets.
std::string hostName(std::string_view host);

} // namespace platform::web::server
