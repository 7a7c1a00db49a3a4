// The document dialogs' store paths beside bare libdeflate in the same process, on the same
// input (read from the page cache by both) and into fresh output files alike:
// - adding a document from the upload received to the rows committed (PrepareFile: one read
//   that codes the file into the folder and takes its CRC-32 and SHA-256; FindStoredCopy;
//   CommitNewDoc: sync, rows, rename), 5 MB and 1 GB, beside the bare all-core coder that
//   reads the same file and writes its blocks to a new file;
// - check-out and copy-out of the same documents (CopyOutVersion: unpacked into a new file and
//   checked against the stored CRC-32), beside the bare all-core decoder writing a new file,
//   and beside the bare decoder in memory (the in-memory ratio);
// - 1,000 20 KB files through "add many" in one session (each coded and checked as it
//   arrives, then stored as one batch), documents per second, SQLite and PostgreSQL.
// The 1 GB cases run only with QM_BENCH_1GB=1; PostgreSQL needs QM_TEST_PG.
#include "BenchSupport.h"
#include "library/TDGCompressor.h"
#include "domain/documents/DocStoreServices.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::db::Engine;

namespace {

constexpr std::size_t kPiece = 35840;
constexpr std::size_t kMB = 1024 * 1024;

using bench::Store;
using bench::writeMixed;

unsigned cores()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

void inParallel(std::size_t n, const std::function<void(std::size_t, std::size_t)>& fn)
{
    const unsigned t = cores();
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < t; ++k)
        threads.emplace_back([&, k] { fn(n * k / t, n * (k + 1) / t); });
    for (auto& th : threads)
        th.join();
}

// The bare all-core coder: every core reads its pieces of the file and codes them with
// libdeflate; the blocks are written in order to a new file.
void bareCompress(const std::string& in, const std::string& out)
{
    const int fd = ::open(in.c_str(), O_RDONLY);
    const auto size = static_cast<std::size_t>(fs::file_size(in));
    const std::size_t blocks = (size + kPiece - 1) / kPiece;
    std::vector<std::vector<unsigned char>> coded(blocks);
    inParallel(blocks, [&](std::size_t a, std::size_t b) {
        libdeflate_compressor* c = libdeflate_alloc_compressor(6);
        std::vector<unsigned char> buf(kPiece);
        for (std::size_t i = a; i < b; ++i) {
            const std::size_t n = std::min(kPiece, size - i * kPiece);
            if (::pread(fd, buf.data(), n, static_cast<off_t>(i * kPiece)) !=
                static_cast<ssize_t>(n))
                std::abort();
            coded[i].resize(8 + libdeflate_zlib_compress_bound(c, n));
            coded[i].resize(8 + libdeflate_zlib_compress(c, buf.data(), n, coded[i].data() + 8,
                                                         coded[i].size() - 8));
        }
        libdeflate_free_compressor(c);
    });
    ::close(fd);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<iovec> iov;
    for (auto& b : coded) {
        iov.push_back({b.data(), b.size()});
        if (iov.size() == 512) {
            if (::writev(o, iov.data(), static_cast<int>(iov.size())) < 0)
                std::abort();
            iov.clear();
        }
    }
    if (!iov.empty() && ::writev(o, iov.data(), static_cast<int>(iov.size())) < 0)
        std::abort();
    ::fsync(o); // the store syncs what it keeps: so does the baseline
    ::close(o);
}

// The stored file's blocks, for the bare decoders.
struct Blocks {
    std::vector<std::pair<std::size_t, std::size_t>> at; // offset of zlib data, its length
    std::vector<std::size_t> outOff, outLen;
    std::size_t total = 0;
    std::string bytes;
    explicit Blocks(const std::string& stored)
    {
        std::ifstream in(stored, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        for (std::size_t p = 0; p < bytes.size();) {
            std::int32_t init, len;
            std::memcpy(&init, bytes.data() + p, 4);
            std::memcpy(&len, bytes.data() + p + 4, 4);
            at.emplace_back(p + 8, static_cast<std::size_t>(len));
            outOff.push_back(total);
            outLen.push_back(static_cast<std::size_t>(init));
            total += static_cast<std::size_t>(init);
            p += 8 + static_cast<std::size_t>(len);
        }
    }
    void decode(unsigned char* out) const
    {
        inParallel(at.size(), [&](std::size_t a, std::size_t b) {
            libdeflate_decompressor* d = libdeflate_alloc_decompressor();
            for (std::size_t i = a; i < b; ++i)
                if (libdeflate_zlib_decompress(d, bytes.data() + at[i].first, at[i].second,
                                               out + outOff[i], outLen[i],
                                               nullptr) != LIBDEFLATE_SUCCESS)
                    std::abort();
            libdeflate_free_decompressor(d);
        });
    }
};

struct Doc {
    std::unique_ptr<Store> store;
    std::string plain, out;
    std::size_t size = 0;
    int docId = 0;
    static Doc& of(std::size_t size)
    {
        static std::map<std::size_t, std::unique_ptr<Doc>> docs;
        auto& d = docs[size];
        if (!d) {
            d = std::make_unique<Doc>();
            d->store = std::make_unique<Store>(Engine::SQLite, "docs_bench");
            d->size = size;
            d->plain = (d->store->dir / "upload.bin").string();
            d->out = (d->store->dir / "out.bin").string();
            writeMixed(d->plain, size, 2026);
        }
        return *d;
    }
    std::string stored()
    {
        auto r = store->conn->query("Select f.Map, v.Doc_map From Doc_Ver v Inner Join Folders f "
                                    "On f.Folder_id = v.Folder_ID Where v.Doc_id=?",
                                    {docId});
        return store->root + r.value(0, 0).toString() + "/" + r.value(0, 1).toString();
    }
};

// The case's document (state.range(0) MB), or null when the case is skipped: the 1 GB one
// without QM_BENCH_1GB, or, where `stored`, one that BM_AddDocument has not stored yet.
Doc* docFor(benchmark::State& state, bool stored)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0)) * kMB;
    if (size >= 1024 * kMB && !std::getenv("QM_BENCH_1GB")) {
        state.SkipWithError("set QM_BENCH_1GB=1 for the 1 GB cases");
        return nullptr;
    }
    Doc& d = Doc::of(size);
    if (stored && d.docId == 0) {
        state.SkipWithError("run BM_AddDocument first");
        return nullptr;
    }
    return &d;
}

void BM_AddDocument(benchmark::State& state)
{
    Doc* d = docFor(state, false);
    if (!d)
        return;
    TDocStore docs(*d->store->ctx);
    for (auto _ : state) {
        // Each round stores new content (the first bytes differ), so none is a stored copy.
        state.PauseTiming();
        {
            std::fstream f(d->plain, std::ios::in | std::ios::out | std::ios::binary);
            f << "round " << state.iterations() << " " << d->docId << " ";
        }
        state.ResumeTiming();
        TPreparedFile p;
        int found = 0;
        std::string path;
        if (!docs.PrepareFile(d->store->folder, d->plain, p) ||
            docs.FindStoredCopy(p, d->plain, found, path)) {
            state.SkipWithError("prepare failed or a copy was found");
            break;
        }
        d->docId = docs.CommitNewDoc(p, "upload.bin", "files/Temp/", 0, 1);
        if (d->docId == 0) {
            state.SkipWithError(d->store->lastError.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d->size));
}

void BM_BareCompress(benchmark::State& state)
{
    Doc* d = docFor(state, false);
    if (!d)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(d->out);
        state.ResumeTiming();
        bareCompress(d->plain, d->out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d->size));
}

void BM_CopyOut(benchmark::State& state)
{
    const bool checkOut = state.range(1) != 0;
    Doc* d = docFor(state, true);
    if (!d)
        return;
    TDocStore docs(*d->store->ctx);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(d->out);
        d->store->conn->execute("Update Doc_Store Set Status_id=0 Where Doc_id=?", {d->docId});
        state.ResumeTiming();
        if (!docs.CopyOutVersion(d->docId, 1, d->out, checkOut, "cache")) {
            state.SkipWithError(d->store->lastError.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d->size));
}

// The bare all-core decoder writing a new file through a shared mapping, as ours does.
void BM_BareDecompressToFile(benchmark::State& state)
{
    Doc* d = docFor(state, true);
    if (!d)
        return;
    Blocks b(d->stored());
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(d->out);
        state.ResumeTiming();
        const int fd = ::open(d->out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::fallocate(fd, 0, 0, static_cast<off_t>(b.total)) != 0)
            std::abort();
        auto* out = static_cast<unsigned char*>(
            ::mmap(nullptr, b.total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        b.decode(out);
        ::munmap(out, b.total);
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d->size));
}

// The bare all-core decoder into memory that is already there: the ceiling.
void BM_BareDecompressInMemory(benchmark::State& state)
{
    Doc* d = docFor(state, true);
    if (!d)
        return;
    Blocks b(d->stored());
    std::vector<unsigned char> out(b.total, 1);
    for (auto _ : state)
        b.decode(out.data());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d->size));
}

// "Add many": 1,000 uploads of 20 KB received, each coded and checked as it arrives; the
// timed work is what the dialog does from the first arrival to the last commit.
void BM_AddMany20KB(benchmark::State& state)
{
    const Engine engine = static_cast<Engine>(state.range(0));
    if (!bench::haveEngine(engine, state))
        return;
    constexpr int kFiles = 1000;
    Store store(engine, "docs_bench");
    const fs::path up = store.dir / "uploads";
    fs::create_directories(up);
    TDocStore docs(*store.ctx);
    int round = 0;
    double commitSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> files;
        for (int i = 0; i < kFiles; ++i) {
            files.push_back((up / ("f" + std::to_string(i) + ".txt")).string());
            writeMixed(files.back(), 20 * 1024, static_cast<unsigned>(round * kFiles + i + 1));
        }
        ++round;
        state.ResumeTiming();
        std::vector<TPreparedFile> prepared(kFiles);
        std::vector<TNewDocRequest> reqs;
        for (int i = 0; i < kFiles; ++i) {
            int found = 0;
            std::string path;
            if (!docs.PrepareFile(store.folder, files[i], prepared[i]) ||
                docs.FindStoredCopy(prepared[i], files[i], found, path)) {
                state.SkipWithError("prepare failed or a copy was found");
                return;
            }
            TNewDocRequest r;
            r.file = &prepared[i];
            r.docName = "f" + std::to_string(i) + ".txt";
            reqs.push_back(std::move(r));
        }
        const auto t0 = std::chrono::steady_clock::now();
        docs.CommitNewDocs(reqs, 1);
        commitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        for (const auto& r : reqs)
            if (r.docId == 0) {
                state.SkipWithError(r.error.c_str());
                return;
            }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    // The share of the time the batch's one sync and one commit take.
    state.counters["commit_ms"] = commitSeconds * 1000 / static_cast<double>(state.iterations());
    state.SetLabel(std::string(platform::db::engineName(engine)) + ", documents/s");
}

} // namespace

BENCHMARK(BM_BareCompress)->Arg(5)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_AddDocument)->Arg(5)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_BareDecompressInMemory)->Arg(5)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BareDecompressToFile)->Arg(5)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CopyOut)
    ->Args({5, 1})
    ->Args({5, 0})
    ->Args({1024, 1})
    ->Args({1024, 0})
    ->ArgNames({"MB", "checkOut"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_AddMany20KB)
    ->Arg(static_cast<int>(Engine::SQLite))
    ->Arg(static_cast<int>(Engine::PostgreSQL))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
