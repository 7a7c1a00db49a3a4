#pragma once
// A small blocking HTTP/1.1 client on one keep-alive connection: the headless driver's
// real-HTTP mode and the benchmarks. Not for production traffic.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::web::server {

struct HttpResponse {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // decoded when the server sent gzip
    std::string header(std::string_view name) const;
};

class HttpClient {
public:
    HttpClient(std::string host, std::uint16_t port);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the cookie header when cookie is not empty; acceptGzip asks for compression.
    HttpResponse request(const std::string& method, const std::string& target,
                         const std::string& body, const std::string& contentType = {},
                         const std::string& cookie = {}, bool acceptGzip = false);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace platform::web::server
