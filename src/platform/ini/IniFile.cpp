/*
 * Puts IniFile on top of IniData: each read takes the process-wide mutex, reads the whole file and
 * parses it, and each write reads, changes and rewrites it under the same lock. Files are reached
 * through POSIX calls; a missing file reads as empty. A write goes to a fresh temporary file
 * beside the target that is flushed and renamed over it. The integer and bool parsers turn stored
 * text into values for the typed readers.
 */
#include "platform/ini/IniFile.h"

#include "platform/base/Text.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::ini {

namespace {

std::mutex& iniMutex()
{
    // One static mutex for every IniFile object and path; it orders the threads of this process
    // only.
    static std::mutex m;
    return m;
}

std::string sysError(const std::string& what, const std::filesystem::path& p, int err)
{
    return "ini: cannot " + what + " \"" + p.string() + "\": " + std::strerror(err);
}

// The file's bytes, or nullopt when it does not exist.
std::optional<std::string> readAll(const std::filesystem::path& p)
{
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw IniError(sysError("open", p, errno));
    }
    std::string out;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            throw IniError(sysError("read", p, err));
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

void writeAtomically(const std::filesystem::path& p, const std::string& bytes,
                     std::optional<std::filesystem::perms> mode)
{
    static std::atomic<unsigned> counter{0};
    std::filesystem::path tmp = p;
    // The pid and an atomic counter give each write its own temporary name in the target's folder,
    // so the rename stays on one file system; O_EXCL refuses a name that already exists.
    tmp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);

    mode_t perm = 0666; // the umask applies to new files without a requested mode
    bool forceMode = false;
    struct stat st {};
    // An explicit mode wins; otherwise an existing file's permission bits carry over; a new file
    // without a mode gets 0666 reduced by the umask.
    if (mode) {
        perm = static_cast<mode_t>(*mode) & 07777;
        forceMode = true;
    } else if (::stat(p.c_str(), &st) == 0) {
        perm = st.st_mode & 07777;
        forceMode = true;
    }
    // When a mode is forced, the file starts as 0600 and fchmod then sets the exact bits, which
    // the umask does not reduce.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, forceMode ? 0600 : perm);
    if (fd < 0)
        throw IniError(sysError("write", p, errno));
    // Every failure after the open closes and deletes the temporary file, leaving the original
    // untouched.
    auto fail = [&](const char* what) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        throw IniError(sysError(what, p, err));
    };
    if (forceMode && ::fchmod(fd, perm) != 0)
        fail("set the mode of");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushing before the rename means the name is switched only to data already written to disk.
    if (::fsync(fd) != 0)
        fail("flush");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw IniError(sysError("close", p, err));
    }
    if (::rename(tmp.c_str(), p.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw IniError(sysError("replace", p, err));
    }
}

IniData loadLocked(const std::filesystem::path& p)
{
    std::optional<std::string> bytes = readAll(p);
    return bytes ? IniData::parse(*bytes) : IniData{};
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<long long> parseIniInteger(std::string_view text)
{
    const auto n = parseIntegerText(trimmed(text));
    if (!n)
        return std::nullopt;
    const unsigned long long v = n->magnitude;
    // Decimal values must fit: up to LLONG_MAX, or one more when negative, so -9223372036854775808
    // is accepted and 9223372036854775808 gives nullopt. Hexadecimal magnitudes are not
    // range-checked here.
    if (!n->hex && v > static_cast<unsigned long long>(LLONG_MAX) + (n->negative ? 1 : 0))
        return std::nullopt;
    // Negation is done in unsigned arithmetic, so the magnitude 9223372036854775808 becomes
    // LLONG_MIN without signed overflow.
    return n->negative ? static_cast<long long>(0 - v) : static_cast<long long>(v);
}

std::optional<bool> parseIniBool(std::string_view text)
{
    // Numbers are tried first, so "2" and "-1" read as true and "0" as false; after that only true
    // and false in any case count, and a word such as yes gives nullopt, which the readers turn
    // into def.
    if (auto n = parseIniInteger(text))
        return *n != 0;
    std::string_view s = trimmed(text);
    if (namesEqual(s, "true"))
        return true;
    if (namesEqual(s, "false"))
        return false;
    return std::nullopt;
}

IniFile::IniFile(std::filesystem::path path, std::optional<std::filesystem::perms> mode)
    : path_(std::move(path)), mode_(mode)
{
}

IniData IniFile::load() const
{
    std::lock_guard lock(iniMutex());
    return loadLocked(path_);
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view def) const
{
    // Each read loads and parses the whole file under the lock; callers reading many keys can use
    // load once.
    std::optional<std::string> v = load().get(section, key);
    return v ? *v : std::string(def);
}

long long IniFile::readInteger(std::string_view section, std::string_view key, long long def) const
{
    std::optional<std::string> v = load().get(section, key);
    if (!v)
        return def;
    return parseIniInteger(*v).value_or(def);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const
{
    std::optional<std::string> v = load().get(section, key);
    if (!v)
        return def;
    return parseIniBool(*v).value_or(def);
}

bool IniFile::sectionExists(std::string_view section) const
{
    return load().hasSection(section);
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const
{
    return load().hasKey(section, key);
}

std::vector<std::string> IniFile::readSections() const
{
    return load().sections();
}

std::vector<std::string> IniFile::readSectionKeys(std::string_view section) const
{
    return load().keys(section);
}

void IniFile::update(const std::function<void(IniData&)>& change)
{
    // The lock spans read, change and write, so two updates in this process cannot start from the
    // same old contents and lose one change. std::mutex is not recursive, so a change calling back
    // into IniFile would lock it twice on one thread. If change throws, nothing is written.
    std::lock_guard lock(iniMutex());
    IniData d = loadLocked(path_);
    change(d);
    writeAtomically(path_, d.serialize(), mode_);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    update([&](IniData& d) { d.set(section, key, value); });
}

void IniFile::writeInteger(std::string_view section, std::string_view key, long long value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(std::string_view section, std::string_view key)
{
    std::lock_guard lock(iniMutex());
    IniData d = loadLocked(path_);
    // The file is rewritten only when something was removed, so deleting from a missing file does
    // not create it.
    if (d.removeKey(section, key))
        writeAtomically(path_, d.serialize(), mode_);
}

void IniFile::eraseSection(std::string_view section)
{
    std::lock_guard lock(iniMutex());
    IniData d = loadLocked(path_);
    if (d.removeSection(section))
        writeAtomically(path_, d.serialize(), mode_);
}

} // namespace platform::ini
