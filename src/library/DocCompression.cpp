#include "library/DocCompression.h"

#include "library/LibUtils.h"
#include "library/TDGCompressor.h"

#include "library/detail/BlockPool.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

void fail(const std::string& what, const std::string& reason, std::string* error)
{
    if (error)
        *error = reason;
    try {
        DebugLog(what + ": " + reason);
    } catch (const std::exception&) {
        // The caller has the reason in *error; an unwritable debug log must not hide it.
    }
}

constexpr std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

} // namespace

bool CompressDocFile(const std::string& source, const std::string& dest, std::string* error)
{
    try {
        std::error_code ec;
        // The destination goes first, as before; the same file as the source is only replaced.
        if (std::filesystem::exists(dest, ec) && !std::filesystem::equivalent(source, dest, ec))
            std::filesystem::remove(dest, ec);
        TDGCompressor c;
        c.CompressFile(source, dest);
        return true;
    } catch (const std::exception& e) {
        fail("CompressDocFile", e.what(), error);
        return false;
    }
}

bool CompressDocFileCrc(const std::string& source, const std::string& dest, std::int32_t& crc,
                        bool sync, std::string* error)
{
    try {
        std::error_code ec;
        if (std::filesystem::exists(dest, ec) && !std::filesystem::equivalent(source, dest, ec))
            std::filesystem::remove(dest, ec);
        TDGCompressor c;
        c.SyncOutput = sync;
        c.CompressFile(source, dest);
        crc = static_cast<std::int32_t>(c.InputCrc32());
        return true;
    } catch (const std::exception& e) {
        fail("CompressDocFileCrc", e.what(), error);
        return false;
    }
}

bool DecompressDocFile(const std::string& source, const std::string& dest, std::string* error)
{
    try {
        TDGCompressor c;
        c.DecompressFile(source, dest);
        return true;
    } catch (const std::exception& e) {
        fail("DecompressDocFile", e.what(), error);
        return false;
    }
}

std::uint32_t Crc32Update(std::uint8_t b, std::uint32_t crc)
{
    return kCrcTable[(b ^ crc) & 0xFFu] ^ (crc >> 8);
}

std::int32_t CalcFileCrc32(const std::string& fileName)
{
    return static_cast<std::int32_t>(FileCrc32(fileName));
}

void SyncFilesTogether(const std::vector<std::string>& files)
{
    library::detail::BlockPool::instance().run(files.size(), [&](std::size_t i) {
        const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fdatasync(fd) != 0) {
            const int err = errno;
            if (fd >= 0)
                ::close(fd);
            throw EDocFileError("sync \"" + files[i] + "\": " + std::strerror(err));
        }
        ::close(fd);
    });
}
