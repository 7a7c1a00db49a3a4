// Throughput of the stored-document codec and the file checksum on a 256 MB mixed file
// (text-like runs and random bytes), each beside the bare codec on the same blocks in memory:
// libdeflate on one core and on all cores, and libdeflate's crc32.
#include "library/DocCompression.h"
#include "library/TDGCompressor.h"

#include "support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kFileSize = 256u * 1024 * 1024;
constexpr std::size_t kPiece = 35840;

struct Corpus {
    testenv::TempDir dir{"codec_bench"};
    std::string data;
    std::string plainPath, storedPath, outPath;
    // The stored form in memory, for the bare decoder: per block its zlib bytes.
    std::vector<std::vector<unsigned char>> blocks;

    Corpus()
    {
        std::mt19937_64 rng(2026);
        data.reserve(kFileSize);
        static const char* words[] = {"archive ",    "folder ",    "وثيقة ",   "document ",
                                      "version\r\n", "المراسلات ", "0001234 ", "<row id=\"17\"/> "};
        while (data.size() < kFileSize) {
            if (rng() % 3 == 0) {
                for (int i = 0; i < 4096 && data.size() < kFileSize; ++i)
                    data += static_cast<char>(rng());
            } else {
                for (int i = 0; i < 600 && data.size() < kFileSize; ++i)
                    data += words[rng() % 8];
            }
        }
        data.resize(kFileSize);
        plainPath = (dir / "plain.bin").string();
        storedPath = (dir / "stored.bin").string();
        outPath = (dir / "out.bin").string();
        std::ofstream(plainPath, std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!CompressDocFile(plainPath, storedPath))
            throw std::runtime_error("cannot prepare the stored file");
        libdeflate_compressor* c = libdeflate_alloc_compressor(6);
        for (std::size_t pos = 0; pos < data.size(); pos += kPiece) {
            std::size_t n = std::min(kPiece, data.size() - pos);
            std::vector<unsigned char> out(libdeflate_zlib_compress_bound(c, n));
            out.resize(libdeflate_zlib_compress(c, data.data() + pos, n, out.data(), out.size()));
            blocks.push_back(std::move(out));
        }
        libdeflate_free_compressor(c);
    }
};

Corpus& corpus()
{
    static Corpus c;
    return c;
}

unsigned cores()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs fn(first, last) over the block range on `threads` plain threads.
template <class Fn> void splitBlocks(std::size_t blocks, unsigned threads, Fn fn)
{
    if (threads == 1) {
        fn(0, blocks);
        return;
    }
    std::vector<std::thread> pool;
    std::size_t per = (blocks + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
        std::size_t a = t * per, b = std::min(blocks, a + per);
        if (a < b)
            pool.emplace_back([=] { fn(a, b); });
    }
    for (auto& th : pool)
        th.join();
}

// The previous run's output is removed outside the timed region: freeing its cached pages is
// the file system's cost, not the codec's.
void removeOutput(benchmark::State& state, Corpus& c)
{
    state.PauseTiming();
    std::filesystem::remove(c.outPath);
    state.ResumeTiming();
}

void BM_CompressDocFile(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state) {
        removeOutput(state, c);
        if (!CompressDocFile(c.plainPath, c.outPath))
            state.SkipWithError("CompressDocFile failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_DecompressDocFile(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state) {
        removeOutput(state, c);
        if (!DecompressDocFile(c.storedPath, c.outPath))
            state.SkipWithError("DecompressDocFile failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_CalcFileCrc32(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcFileCrc32(c.plainPath));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_BareCompress(benchmark::State& state)
{
    Corpus& c = corpus();
    const auto threads = state.range(0) == 0 ? cores() : static_cast<unsigned>(state.range(0));
    const std::size_t blocks = c.blocks.size();
    std::vector<std::vector<unsigned char>> out(blocks);
    for (auto& o : out)
        o.resize(libdeflate_zlib_compress_bound(nullptr, kPiece));
    for (auto _ : state) {
        splitBlocks(blocks, threads, [&](std::size_t a, std::size_t b) {
            libdeflate_compressor* comp = libdeflate_alloc_compressor(6);
            for (std::size_t i = a; i < b; ++i) {
                std::size_t n = std::min(kPiece, kFileSize - i * kPiece);
                benchmark::DoNotOptimize(libdeflate_zlib_compress(comp, c.data.data() + i * kPiece,
                                                                  n, out[i].data(), out[i].size()));
            }
            libdeflate_free_compressor(comp);
        });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
    state.counters["threads"] = threads;
}

void BM_BareDecompress(benchmark::State& state)
{
    Corpus& c = corpus();
    const auto threads = state.range(0) == 0 ? cores() : static_cast<unsigned>(state.range(0));
    std::string out(kFileSize, '\0');
    for (auto _ : state) {
        splitBlocks(c.blocks.size(), threads, [&](std::size_t a, std::size_t b) {
            libdeflate_decompressor* d = libdeflate_alloc_decompressor();
            for (std::size_t i = a; i < b; ++i) {
                std::size_t n = std::min(kPiece, kFileSize - i * kPiece);
                if (libdeflate_zlib_decompress(d, c.blocks[i].data(), c.blocks[i].size(),
                                               out.data() + i * kPiece, n,
                                               nullptr) != LIBDEFLATE_SUCCESS)
                    std::abort();
            }
            libdeflate_free_decompressor(d);
        });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
    state.counters["threads"] = threads;
}

// The bare decoder writing a fresh output file through a shared mapping (space reserved,
// pages populated per block): what creating a 256 MB file costs the kernel, without our
// header scan and checks. Shows how much of the gap to the in-memory figure is the file's.
void BM_BareDecompressToFile(benchmark::State& state)
{
    Corpus& c = corpus();
    const unsigned threads = cores();
    const long page = ::sysconf(_SC_PAGESIZE);
    for (auto _ : state) {
        removeOutput(state, c);
        int fd = ::open(c.outPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::fallocate(fd, 0, 0, kFileSize) != 0) {
            state.SkipWithError("cannot create the output");
            break;
        }
        auto* out = static_cast<unsigned char*>(
            ::mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        splitBlocks(c.blocks.size(), threads, [&](std::size_t a, std::size_t b) {
            libdeflate_decompressor* d = libdeflate_alloc_decompressor();
            for (std::size_t i = a; i < b; ++i) {
                std::size_t off = i * kPiece, n = std::min(kPiece, kFileSize - off);
                std::size_t pa = off / page * page, pb = (off + n + page - 1) / page * page;
                ::madvise(out + pa, pb - pa, MADV_POPULATE_WRITE);
                if (libdeflate_zlib_decompress(d, c.blocks[i].data(), c.blocks[i].size(), out + off,
                                               n, nullptr) != LIBDEFLATE_SUCCESS)
                    std::abort();
            }
            libdeflate_free_decompressor(d);
        });
        ::munmap(out, kFileSize);
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
    state.counters["threads"] = threads;
}

void BM_BareCrc32(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(libdeflate_crc32(0, c.data.data(), c.data.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

} // namespace

BENCHMARK(BM_CompressDocFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_BareCompress)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_DecompressDocFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_BareDecompress)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_BareDecompressToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CalcFileCrc32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_BareCrc32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
