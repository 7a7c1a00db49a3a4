#pragma once
#include <stdexcept>
#include <string>

namespace platform::directory {

// A directory operation that could not be carried out: server unreachable or too slow,
// refused search, malformed configuration. `code` is the LDAP result code (negative for
// client-side errors such as LDAP_SERVER_DOWN or LDAP_TIMEOUT).
class DirectoryError : public std::runtime_error {
public:
    DirectoryError(int code, const std::string& message) : std::runtime_error(message), code_(code)
    {
    }
    int code() const { return code_; }

private:
    int code_;
};

} // namespace platform::directory
