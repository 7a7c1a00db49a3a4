#include "platform/web/detail/CacheFolders.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <string>
#include <system_error>
#include <unistd.h>

namespace platform::web::detail {
namespace fs = std::filesystem;

namespace {

std::string hostTag()
{
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return "host";
    std::string out;
    for (const char* p = buf; *p; ++p) {
        char c = *p;
        out.push_back((std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_');
    }
    return out.empty() ? "host" : out;
}

bool alive(long pid)
{
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

fs::path processCacheFolder(const fs::path& tempFolder)
{
    return tempFolder / "cache" / (hostTag() + "." + std::to_string(::getpid()));
}

std::size_t removeDeadCacheFolders(const fs::path& tempFolder)
{
    std::error_code ec;
    const fs::path root = tempFolder / "cache";
    if (!fs::is_directory(root, ec))
        return 0;
    const std::string host = hostTag() + ".";
    std::size_t removed = 0;
    for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool dead = false;
        if (name.starts_with(host)) {
            const std::string pid = name.substr(host.size());
            char* end = nullptr;
            const long v = std::strtol(pid.c_str(), &end, 10);
            dead = !pid.empty() && end && *end == '\0' && v != ::getpid() && !alive(v);
        } else if (name.size() == 32 && name.find_first_not_of("0123456789abcdef") == name.npos) {
            dead = true; // a session's folder of the older layout: no process owns it
        }
        if (dead) {
            std::error_code rec;
            fs::remove_all(it->path(), rec);
            if (!rec)
                ++removed;
        }
    }
    return removed;
}

} // namespace platform::web::detail
