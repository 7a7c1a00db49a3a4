#pragma once
// What the tests against the throwaway slapd share (scripts/services.sh start_slapd, loaded with
// tests/support/services/slapd/directory.ldif.in; its users and passwords are listed there): its
// settings from the environment, and loopback ports where no directory answers.
#include "platform/directory/DirectoryConfig.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace directorytest {

inline std::string env(const char* name)
{
    const char* v = std::getenv(name);
    // Without the service the tests fail loudly rather than skip: ./test.sh starts it.
    EXPECT_TRUE(v && *v) << name << " is not set; run the tests through ./test.sh";
    return v ? v : "";
}

inline platform::directory::DirectoryConfig testConfig()
{
    platform::directory::DirectoryConfig c;
    c.url = env("QM_TEST_LDAP_URL");
    c.baseDn = env("QM_TEST_LDAP_BASE");
    c.domain = "example.test";
    c.disabled = {"employeeType", "disabled", 0};
    c.timeout = std::chrono::seconds(5);
    return c;
}

// A loopback socket that is listening (connections complete in the kernel) but never answers,
// or, when closed at once, a port where nothing listens.
class DeadPort {
public:
    explicit DeadPort(bool listening)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (listening) {
            ::listen(fd_, 8);
        } else {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~DeadPort()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    DeadPort(const DeadPort&) = delete;
    DeadPort& operator=(const DeadPort&) = delete;
    std::string url() const { return "ldap://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace directorytest
