#pragma once
// The HTTP front of an Application: static files of web/, the JSON endpoints, uploads and
// cache files, on a pool of threads. Graceful stop on SIGINT/SIGTERM when asked.
#include "platform/ini/SourceTree.h"
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform::web {
class Application;
}

namespace platform::web::server {

struct HttpServerOptions {
    std::string address = "0.0.0.0";
    std::uint16_t port = 8093; // 0: any free port (see HttpServer::port())
    unsigned threads = 0;      // 0: one per core
    std::filesystem::path webRoot = platform::sourceTreePath() / "web";
    bool echo = false; // POST /api/echo answers its body (benchmarks)
    int sweepIntervalMs = 1000;
};

class HttpServer {
public:
    HttpServer(Application& app, HttpServerOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts serving on the pool; throws std::system_error when it cannot bind.
    void start();
    std::uint16_t port() const;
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

} // namespace platform::web::server
