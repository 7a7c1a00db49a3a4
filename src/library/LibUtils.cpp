#include "library/LibUtils.h"

#include "library/LibPaths.h"
#include "library/detail/BlockPool.h"
#include "platform/base/Text.h"
#include "platform/ini/IniFile.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isBlankChar(unsigned char c)
{
    return c <= ' ' || c == 0x7F;
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlankChar(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && isBlankChar(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDelimiter(char c, std::string_view delimiters)
{
    return static_cast<unsigned char>(c) < 0x80 && delimiters.find(c) != std::string_view::npos;
}

// The application ini may hold connection credentials: it is kept private to the server.
platform::ini::IniFile appIni()
{
    return platform::ini::IniFile(IniFile(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_write);
}

} // namespace

std::string VariantToText(bool b)
{
    return b ? "TRUE" : "FALSE";
}

std::string VariantToText(int v)
{
    return std::to_string(v);
}

std::string VariantToText(long long v)
{
    return std::to_string(v);
}

std::string VariantToText(double v)
{
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, static_cast<std::size_t>(p - buf));
}

std::string VariantToText(std::string_view s)
{
    return std::string(s);
}

std::string VariantToText(const char* s)
{
    return s ? std::string(s) : std::string();
}

bool IsTrueText(std::string_view s)
{
    static constexpr std::string_view t = "true";
    if (s.size() != t.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (asciiLower(s[i]) != t[i])
            return false;
    return true;
}

std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

std::string NewGuidDigits()
{
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        got += static_cast<std::size_t>(n);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // variant
    static const char hex[] = "0123456789ABCDEF";
    std::string r;
    for (unsigned char b : bytes) {
        r += hex[b >> 4];
        r += hex[b & 15];
    }
    return r;
}

bool SameTrimmedText(const std::string& a, const std::string& b)
{
    const std::string x = Trim(a), y = Trim(b);
    return x.size() == y.size() &&
           std::equal(x.begin(), x.end(), y.begin(), [](unsigned char p, unsigned char q) {
               return std::toupper(p) == std::toupper(q);
           });
}

bool IsBlank(std::string_view s)
{
    return trimBlanks(s).empty();
}

int StrToIntOrZero(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    const auto n = platform::parseIntegerText(s);
    if (!n)
        return 0;
    const unsigned long long v = n->magnitude;
    const bool neg = n->negative;
    if (n->hex) {
        // Hexadecimal texts cover the 32-bit pattern, as the platform's reader does.
        if (v > 0xFFFFFFFFull)
            return 0;
        auto u = static_cast<std::uint32_t>(neg ? 0u - static_cast<std::uint32_t>(v) : v);
        return static_cast<int>(u);
    }
    if (neg) {
        if (v > static_cast<unsigned long long>(std::numeric_limits<int>::max()) + 1)
            return 0;
        return static_cast<int>(-static_cast<long long>(v));
    }
    if (v > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(v);
}

double StrToFloatOrZero(std::string_view s)
{
    s = trimBlanks(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return 0;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
        return 0;
    return v;
}

std::string StrReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                       unsigned flags)
{
    if (oldPattern.empty())
        return std::string(s);
    auto matchAt = [&](std::size_t i) {
        if (i + oldPattern.size() > s.size())
            return false;
        for (std::size_t k = 0; k < oldPattern.size(); ++k) {
            char a = s[i + k], b = oldPattern[k];
            if ((flags & rfIgnoreCase) ? asciiLower(a) != asciiLower(b) : a != b)
                return false;
        }
        return true;
    };
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    bool replaced = false;
    while (i < s.size()) {
        if ((!replaced || (flags & rfReplaceAll)) && matchAt(i)) {
            out += newPattern;
            i += oldPattern.size();
            replaced = true;
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::string CutToken(std::string& s, std::string_view delimiters)
{
    std::size_t start = 0;
    if (!s.empty() && isDelimiter(s.front(), delimiters))
        start = 1;
    std::size_t end = start;
    while (end < s.size() && !isDelimiter(s[end], delimiters))
        ++end;
    std::string token = s.substr(start, end - start);
    s.erase(0, end);
    return token;
}

int CutTokenInt(std::string& s, std::string_view delimiters)
{
    return StrToIntOrZero(CutToken(s, delimiters));
}

bool CutTokenBool(std::string& s, std::string_view delimiters)
{
    return IsTrueText(CutToken(s, delimiters));
}

// --- Application ini ------------------------------------------------------------------------

std::string ReadIniValue(std::string_view section, std::string_view ident, std::string_view def)
{
    return appIni().readString(section, ident, def);
}

std::string ReadIniValue(std::string_view section, std::string_view ident, const char* def)
{
    return ReadIniValue(section, ident, std::string_view(def ? def : ""));
}

std::string ReadIniValue(std::string_view section, std::string_view ident, long long def)
{
    return ReadIniValue(section, ident, std::string_view(std::to_string(def)));
}

std::string ReadIniValue(std::string_view section, std::string_view ident, int def)
{
    return ReadIniValue(section, ident, static_cast<long long>(def));
}

std::string ReadIniValue(std::string_view section, std::string_view ident, bool def)
{
    return ReadIniValue(section, ident, std::string_view(def ? "True" : "False"));
}

void WriteIniValue(std::string_view section, std::string_view ident, std::string_view value)
{
    appIni().writeString(section, ident, value);
}

void WriteIniValue(std::string_view section, std::string_view ident, const char* value)
{
    WriteIniValue(section, ident, std::string_view(value ? value : ""));
}

void WriteIniValue(std::string_view section, std::string_view ident, long long value)
{
    WriteIniValue(section, ident, std::string_view(std::to_string(value)));
}

void WriteIniValue(std::string_view section, std::string_view ident, int value)
{
    WriteIniValue(section, ident, static_cast<long long>(value));
}

void WriteIniValue(std::string_view section, std::string_view ident, bool value)
{
    WriteIniValue(section, ident, std::string_view(value ? "True" : "False"));
}

void WriteIniValue(std::string_view section, std::string_view ident, double value)
{
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    WriteIniValue(section, ident, std::string_view(buf, static_cast<std::size_t>(p - buf)));
}

// --- UTF-8 ----------------------------------------------------------------------------------

std::u32string Utf8ToCodePoints(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t cp = 0;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
        if (ok) {
            cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
            for (int k = 1; k < len && ok; ++k) {
                auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
                ok = (c & 0xC0) == 0x80;
                cp = (cp << 6) | (c & 0x3F);
            }
            static constexpr char32_t minOf[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = ok && cp >= minOf[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out += cp;
            i += static_cast<std::size_t>(len);
        } else {
            out += static_cast<char32_t>(b);
            ++i;
        }
    }
    return out;
}

std::string CodePointsToUtf8(std::u32string_view cps)
{
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        platform::appendUtf8(out, cp);
    }
    return out;
}

// --- Letter pairs ---------------------------------------------------------------------------

std::string LetterPairEncode(std::string_view s)
{
    std::u32string letters;
    auto put = [&](char32_t unit) {
        letters += static_cast<char32_t>(U'A' + (unit % 16));
        letters += static_cast<char32_t>(U'A' + (unit / 16));
    };
    for (char32_t cp : Utf8ToCodePoints(s)) {
        if (cp >= 0x10000) { // two UTF-16 code units
            char32_t v = cp - 0x10000;
            put(0xD800 + (v >> 10));
            put(0xDC00 + (v & 0x3FF));
        } else {
            put(cp);
        }
    }
    return CodePointsToUtf8(letters);
}

char16_t LetterPairToChar(char32_t first, char32_t second)
{
    return static_cast<char16_t>((static_cast<std::int64_t>(first) - 65) +
                                 (static_cast<std::int64_t>(second) - 65) * 16);
}

std::string LetterPairDecode(std::string_view s)
{
    std::u32string letters = Utf8ToCodePoints(s);
    std::u32string out;
    out.reserve(letters.size() / 2);
    char16_t high = 0;
    for (std::size_t i = 0; i + 1 < letters.size(); i += 2) {
        char16_t u = LetterPairToChar(letters[i], letters[i + 1]);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (high)
                out += 0xFFFD;
            high = u;
            continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
            out += high ? static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00))
                        : char32_t{0xFFFD};
            high = 0;
            continue;
        }
        if (high) {
            out += 0xFFFD;
            high = 0;
        }
        out += u;
    }
    if (high)
        out += 0xFFFD;
    return CodePointsToUtf8(out);
}

// --- File checksum --------------------------------------------------------------------------

namespace {

[[noreturn]] void checksumFailure(const std::string& what, const std::string& file, int err)
{
    throw EFileChecksumError("Cannot " + what + " \"" + file + "\": " + std::strerror(err));
}

// Reads exactly len bytes at off (fewer only at the end of the file).
std::size_t preadFull(int fd, unsigned char* buf, std::size_t len, off_t off, const std::string& f)
{
    std::size_t got = 0;
    while (got < len) {
        ssize_t n = ::pread(fd, buf + got, len - got, off + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            checksumFailure("read", f, errno);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

} // namespace

std::uint32_t FileCrc32(const std::string& fileName)
{
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        checksumFailure("open", fileName, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        checksumFailure("read", fileName, errno);
    if (S_ISDIR(st.st_mode))
        checksumFailure("read", fileName, EISDIR);

    constexpr std::size_t chunk = 4u << 20;
    auto size = static_cast<std::uint64_t>(st.st_size);
    auto& pool = library::detail::BlockPool::instance();
    if (!S_ISREG(st.st_mode) || size < 2 * chunk || pool.concurrency() < 2) {
        std::vector<unsigned char> buf(1u << 20);
        std::uint32_t crc = 0;
        for (;;) {
            ssize_t n = ::read(fd, buf.data(), buf.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                checksumFailure("read", fileName, errno);
            }
            if (n == 0)
                return crc;
            crc = libdeflate_crc32(crc, buf.data(), static_cast<std::size_t>(n));
        }
    }

    // Large files: each core sums its own chunks; the chunk sums are joined in order.
    std::size_t chunks = static_cast<std::size_t>((size + chunk - 1) / chunk);
    std::vector<std::uint32_t> sums(chunks);
    std::vector<std::size_t> lens(chunks);
    pool.run(chunks, [&](std::size_t i) {
        thread_local std::vector<unsigned char> buf;
        buf.resize(chunk);
        off_t off = static_cast<off_t>(i * chunk);
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size - i * chunk));
        lens[i] = preadFull(fd, buf.data(), want, off, fileName);
        sums[i] = libdeflate_crc32(0, buf.data(), lens[i]);
    });
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < chunks; ++i) {
        crc =
            static_cast<std::uint32_t>(crc32_combine(crc, sums[i], static_cast<z_off_t>(lens[i])));
        if (lens[i] < std::min<std::uint64_t>(chunk, size - i * chunk))
            break; // the file shrank while it was read: sum what was there
    }
    return crc;
}

// --- Debug log ------------------------------------------------------------------------------

void DebugLog(std::string_view text)
{
    std::string file = LogFile();
    std::string line;
    line.reserve(text.size() + 2);
    line += text;
    line += "\r\n";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "Cannot write \"" + file + "\"");
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            throw std::system_error(err, std::generic_category(), "Cannot write \"" + file + "\"");
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}
