// The stored-document block format on any bytes, read both ways the store reads it: as a
// stream and as a file (the path DecompressDocFile takes). Beside "no crash": both readers
// agree on success and output, a failure is always EDocFileError, and the input itself coded
// (in pieces of the default and of a small size) decodes back to itself; coding a file (on
// the block pool) writes the same bytes as coding a stream, with the input's CRC-32.
#include "FuzzCheck.h"

#include "library/TDGCompressor.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>
#include <zlib.h>

namespace {

struct Decoded {
    bool ok = false;
    std::string data;
};

Decoded decodeStream(const std::string& in)
{
    std::istringstream is(in);
    std::ostringstream os;
    try {
        TDGCompressor c;
        c.DecompressStream(is, os);
        return {true, os.str()};
    } catch (const EDocFileError&) {
        return {};
    }
}

// A private folder for the file path, removed at exit.
const std::string& workDir()
{
    // Never destroyed: the exit handler that removes the folder still needs the name.
    static const std::string* dir = [] {
        // A memory file system when there is one: a disk costs most of the time of a run.
        const char* base = std::getenv("TMPDIR");
        std::string folder = base && *base ? base : "/tmp";
        if (!base && std::filesystem::is_directory("/dev/shm"))
            folder = "/dev/shm";
        auto* t = new std::string(folder + "/qm-fuzz-block.XXXXXX");
        if (!::mkdtemp(t->data()))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(workDir()); });
        return t;
    }();
    return *dir;
}

Decoded decodeFile(const std::string& in)
{
    const std::string src = workDir() + "/in", dst = workDir() + "/out";
    std::ofstream(src, std::ios::binary | std::ios::trunc).write(in.data(),
                                                                  static_cast<long>(in.size()));
    std::remove(dst.c_str());
    Decoded d;
    try {
        TDGCompressor c;
        c.Threads = 1;
        c.DecompressFile(src, dst);
        std::ifstream f(dst, std::ios::binary);
        d.data.assign(std::istreambuf_iterator<char>(f), {});
        d.ok = true;
    } catch (const EDocFileError&) {
        // A failed read leaves no output behind.
        FUZZ_CHECK(::access(dst.c_str(), F_OK) != 0);
    }
    return d;
}

std::string encode(const std::string& plain, std::int32_t bufferSize)
{
    std::istringstream is(plain);
    std::ostringstream os;
    TDGCompressor c;
    c.SetBufferSize(bufferSize);
    c.CompressStream(is, os);
    return os.str();
}

// The file coder, on the pool's threads, beside the stream coder.
void encodeFileAgrees(const std::string& plain, std::int32_t bufferSize, const std::string& coded)
{
    const std::string src = workDir() + "/plain", dst = workDir() + "/coded";
    std::ofstream(src, std::ios::binary | std::ios::trunc)
        .write(plain.data(), static_cast<long>(plain.size()));
    TDGCompressor c;
    c.SetBufferSize(bufferSize);
    // The pool only where there are several pieces to share out: it costs a thread hop.
    c.Threads = plain.size() > static_cast<std::size_t>(bufferSize) ? 0 : 1;
    c.CompressFile(src, dst);
    std::ifstream f(dst, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(f), {}};
    FUZZ_CHECK(written == coded);
    FUZZ_CHECK(c.InputCrc32() ==
               crc32(0, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string in(reinterpret_cast<const char*>(data), size);

    const Decoded s = decodeStream(in);
    const Decoded f = decodeFile(in);
    FUZZ_CHECK(s.ok == f.ok);
    FUZZ_CHECK(s.data == f.data);

    const std::int32_t small = 64 * (1 + (size ? data[0] : 0) % 16); // several pieces, not thousands
    for (std::int32_t bufferSize : {TDGCompressor::DefaultBufferSize, small}) {
        const std::string coded = encode(in, bufferSize);
        const Decoded back = decodeStream(coded);
        FUZZ_CHECK(back.ok);
        FUZZ_CHECK(back.data == in);
        encodeFileAgrees(in, bufferSize, coded);
    }
    return 0;
}
