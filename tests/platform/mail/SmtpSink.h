#pragma once
// A small SMTP server on loopback for the mail tests: it keeps what arrives in memory,
// can refuse chosen recipients, ask for a login, or accept connections and never answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testmail {

// Decodes base64 text; characters outside the alphabet (line breaks, padding) are skipped.
inline std::string unbase64(const std::string& in)
{
    static const std::string chars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int val = 0, bits = -8;
    for (char c : in) {
        const auto p = chars.find(c);
        if (p == std::string::npos)
            continue;
        val = (val << 6) + static_cast<int>(p);
        bits += 6;
        if (bits >= 0) {
            out += static_cast<char>((val >> bits) & 0xFF);
            bits -= 8;
        }
    }
    return out;
}

struct Received {
    std::string greeting; // EHLO/HELO argument
    std::string mailFrom; // inside <>
    std::vector<std::string> recipients;
    std::string login, password; // from AUTH PLAIN / LOGIN
    std::string wire;            // DATA as sent, dot-stuffed, without the final "."
    std::string data;            // DATA with the dot-stuffing undone
};

struct SinkOptions {
    std::set<std::string> refuse; // recipients answered with 550
    bool offerAuth = false;
    bool silent = false; // accept, then never answer
};

class SmtpSink {
public:
    explicit SmtpSink(SinkOptions options = SinkOptions()) : options_(std::move(options))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(listener_, 8);
        thread_ = std::thread([this] { run(); });
    }

    ~SmtpSink()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }

    // Messages whose DATA completed, in order of arrival.
    std::vector<Received> messages() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    // Every session seen, finished or not (a refused send leaves one without DATA).
    std::vector<Received> sessions() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return sessions_;
    }

private:
    void run()
    {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            if (options_.silent) {
                while (!stop_) {
                    pollfd q{fd, POLLIN, 0};
                    if (::poll(&q, 1, 50) > 0) {
                        char buf[512];
                        if (::recv(fd, buf, sizeof buf, 0) <= 0)
                            break;
                    }
                }
            } else {
                serve(fd);
            }
            ::close(fd);
        }
    }

    // One line without its CRLF; false when the peer went away or the sink stops.
    bool readLine(int fd, std::string& line)
    {
        line.clear();
        for (;;) {
            auto eol = buffer_.find("\r\n");
            if (eol != std::string::npos) {
                line = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 2);
                return true;
            }
            pollfd q{fd, POLLIN, 0};
            int r = ::poll(&q, 1, 50);
            if (stop_)
                return false;
            if (r <= 0)
                continue;
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }

    static void reply(int fd, const std::string& text)
    {
        std::string line = text + "\r\n";
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    }

    static std::string upper(std::string s)
    {
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    static std::string between(const std::string& s, char open, char close)
    {
        auto a = s.find(open), b = s.rfind(close);
        return a == std::string::npos || b == std::string::npos || b < a
                   ? std::string()
                   : s.substr(a + 1, b - a - 1);
    }

    void serve(int fd)
    {
        buffer_.clear();
        Received r;
        size_t index;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            index = sessions_.size();
            sessions_.push_back(r);
        }
        auto save = [&] {
            std::lock_guard<std::mutex> lock(mutex_);
            sessions_[index] = r;
        };
        reply(fd, "220 sink.test ESMTP");
        std::string line;
        while (readLine(fd, line)) {
            std::string verb = upper(line.substr(0, line.find(' ')));
            std::string arg =
                line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
            if (verb == "EHLO" || verb == "HELO") {
                r.greeting = arg;
                if (options_.offerAuth) {
                    reply(fd, "250-sink.test");
                    reply(fd, "250 AUTH PLAIN LOGIN");
                } else {
                    reply(fd, "250 sink.test");
                }
            } else if (verb == "AUTH") {
                std::string mech = upper(arg.substr(0, arg.find(' ')));
                std::string initial =
                    arg.find(' ') == std::string::npos ? "" : arg.substr(arg.find(' ') + 1);
                if (mech == "PLAIN") {
                    if (initial.empty()) {
                        reply(fd, "334 ");
                        if (!readLine(fd, initial))
                            break;
                    }
                    std::string decoded = unbase64(initial); // authzid \0 user \0 password
                    auto a = decoded.find('\0'), b = decoded.find('\0', a + 1);
                    r.login = decoded.substr(a + 1, b - a - 1);
                    r.password = decoded.substr(b + 1);
                } else {
                    std::string user, pass;
                    reply(fd, "334 VXNlcm5hbWU6");
                    if (!readLine(fd, user))
                        break;
                    reply(fd, "334 UGFzc3dvcmQ6");
                    if (!readLine(fd, pass))
                        break;
                    r.login = unbase64(user);
                    r.password = unbase64(pass);
                }
                reply(fd, "235 2.7.0 Authentication successful");
            } else if (verb == "MAIL") {
                r.mailFrom = between(arg, '<', '>');
                reply(fd, "250 OK");
            } else if (verb == "RCPT") {
                std::string to = between(arg, '<', '>');
                if (options_.refuse.count(to)) {
                    reply(fd, "550 5.1.1 No such user here");
                } else {
                    r.recipients.push_back(to);
                    reply(fd, "250 OK");
                }
            } else if (verb == "DATA") {
                reply(fd, "354 End data with <CR><LF>.<CR><LF>");
                std::string data, wire;
                bool complete = false;
                while (readLine(fd, line)) {
                    if (line == ".") {
                        complete = true;
                        break;
                    }
                    wire += line + "\r\n";
                    data += (line.rfind(".", 0) == 0 ? line.substr(1) : line) + "\r\n";
                }
                if (!complete)
                    break;
                r.wire = wire;
                r.data = data;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    messages_.push_back(r);
                }
                reply(fd, "250 2.0.0 Queued");
            } else if (verb == "RSET") {
                r.mailFrom.clear();
                r.recipients.clear();
                reply(fd, "250 OK");
            } else if (verb == "NOOP") {
                reply(fd, "250 OK");
            } else if (verb == "QUIT") {
                reply(fd, "221 Bye");
                break;
            } else {
                reply(fd, "502 Command not implemented");
            }
            save();
        }
        save();
    }

    SinkOptions options_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::string buffer_;
    mutable std::mutex mutex_;
    std::vector<Received> messages_;
    std::vector<Received> sessions_;
};

} // namespace testmail
