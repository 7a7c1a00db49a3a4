#pragma once
// A raw loopback connection for tests that send what a well-behaved client never would:
// headers without their body, broken request lines, odd transfer codings, half-sent chunks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace webtest {

class RawConnection {
public:
    explicit RawConnection(std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            throw std::runtime_error("socket");
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            throw std::runtime_error("connect");
        }
    }
    ~RawConnection()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False when the server has closed its side for writing (or reset).
    bool send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Whether bytes (or the end) are waiting now, without blocking.
    bool readable(int waitMs = 0)
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, waitMs) > 0;
    }

    // One response: headers and as much body as Content-Length says; "" when the connection
    // ended first or nothing came within the time.
    std::string response(std::chrono::milliseconds within = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        std::size_t want = std::string::npos;
        for (;;) {
            auto headEnd = buf_.find("\r\n\r\n");
            if (headEnd != std::string::npos && want == std::string::npos) {
                std::size_t length = 0;
                auto cl = lower(buf_.substr(0, headEnd)).find("\r\ncontent-length:");
                if (cl != std::string::npos)
                    length = std::stoul(buf_.substr(cl + 17));
                want = headEnd + 4 + length;
            }
            if (want != std::string::npos && buf_.size() >= want) {
                std::string out = buf_.substr(0, want);
                buf_.erase(0, want);
                return out;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readable(static_cast<int>(left.count())))
                return {};
            char tmp[16384];
            ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
            if (n <= 0)
                return {};
            buf_.append(tmp, static_cast<std::size_t>(n));
        }
    }

    static int status(const std::string& response)
    {
        return response.size() > 12 ? std::atoi(response.c_str() + 9) : 0;
    }
    static std::string header(const std::string& response, std::string name)
    {
        auto l = lower(response);
        auto at = l.find("\r\n" + lower(name) + ":");
        if (at == std::string::npos)
            return {};
        auto start = at + name.size() + 3;
        while (start < response.size() && response[start] == ' ')
            ++start;
        return response.substr(start, response.find("\r\n", start) - start);
    }

private:
    static std::string lower(std::string s)
    {
        for (auto& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    int fd_ = -1;
    std::string buf_;
};

} // namespace webtest
