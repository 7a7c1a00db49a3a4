// The stored-document block format on any bytes, read both ways the store reads it: as a
// stream and as a file (the path DecompressDocFile takes). Beside "no crash": both readers
// agree on success and output, a failure is always EDocFileError, and the input itself coded
// (in pieces of the default and of a small size) decodes back to itself.
#include "FuzzCheck.h"

#include "library/TDGCompressor.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string in(reinterpret_cast<const char*>(data), size);

    const Decoded s = decodeStream(in);
    const Decoded f = decodeFile(in);
    FUZZ_CHECK(s.ok == f.ok);
    FUZZ_CHECK(s.data == f.data);

    const std::int32_t small = 1 + (size ? data[0] : 0) % 64 * 16;
    for (std::int32_t bufferSize : {TDGCompressor::DefaultBufferSize, small}) {
        const Decoded back = decodeStream(encode(in, bufferSize));
        FUZZ_CHECK(back.ok);
        FUZZ_CHECK(back.data == in);
    }
    return 0;
}
