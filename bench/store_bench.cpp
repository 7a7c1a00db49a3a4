// The document store under load, each beside what it stands on:
// - documents per second through InsertNewDoc for 20 KB files (SQLite, PostgreSQL);
// - MB/s storing a 1 GB original the upload screen's way (compress, then InsertNewDoc: copy
//   into the folder, sync, rows, rename) and straight (InsertOriginalDoc: checksum, compression
//   into the folder, sync, rows, rename), beside the bare coder on all cores on the same file;
// - MB/s checking out the 1 GB document and unpacking it, beside the bare decoder;
//   the 1 GB cases run only with QM_BENCH_1GB=1 (they write several GB);
// - opening a folder's document list at 100,000 documents as a screen dataset, beside the
//   bare query.
// PostgreSQL cases need QM_TEST_PG (scripts/services.sh start_postgres).
#include "BenchSupport.h"
#include "library/DocCompression.h"
#include "library/TDGCompressor.h"
#include "platform/db/Dataset.h"
#include "platform/db/Transaction.h"
#include "domain/documents/DocStoreServices.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;
using platform::db::Engine;

namespace {

using bench::AllRights;

using bench::haveEngine;
using bench::Store;
using bench::writeMixed;

// One database and folder per engine, shared by the benchmark's threads; each thread is a
// session with its own connection.
struct InsertTarget {
    // Store supplies the database, the folder id, the storage root and the directory the source
    // files go in. Every thread reads these, and each thread opens its own connection from
    // store.db.params().
    Store store;
    // plain is the 20 KB source and packed is its compressed copy, which every insert is handed;
    // size and crc describe packed and plain respectively.
    std::string plain, packed;
    std::int64_t size = 0;
    std::int32_t crc = 0;
    // Built once per engine: writes 20 KB of mixed data with seed 7, compresses it next to itself
    // under a ".Temp" name, then records the compressed size and the checksum of the uncompressed
    // original, matching InsertNewDoc's size and crc arguments.
    explicit InsertTarget(Engine e) : store(e, "store_bench")
    {
        plain = (store.dir / "doc.txt").string();
        packed = plain + ".Temp";
        writeMixed(plain, 20 * 1024, 7);
        CompressDocFile(plain, packed);
        size = static_cast<std::int64_t>(fs::file_size(packed));
        crc = CalcFileCrc32(plain);
    }
    // Lazily builds one target per engine under a mutex, so the first of the benchmark's threads
    // to arrive builds it while the others wait and then share it. The two-slot array is indexed
    // by the engine's integer value, which must therefore be 0 or 1.
    static InsertTarget& get(Engine e)
    {
        static std::mutex m;
        static std::unique_ptr<InsertTarget> t[2];
        std::lock_guard lock(m);
        auto& p = t[static_cast<int>(e)];
        if (!p)
            p = std::make_unique<InsertTarget>(e);
        return *p;
    }
};

void BM_InsertNewDoc20KB(benchmark::State& state)
{
    // The engine arrives as the integer registered with Arg below.
    const Engine engine = static_cast<Engine>(state.range(0));
    // When haveEngine reports the engine unavailable, the case returns without iterating.
    if (!haveEngine(engine, state))
        return;
    InsertTarget& t = InsertTarget::get(engine);
    // A connection per thread, so with 16 or 50 threads the inserts run as that many parallel
    // sessions against one database.
    Tx11AdoConnection conn(t.store.db.params());
    conn.Open();
    std::string lastError;
    TzSecUserInfo acting;
    AllRights rights;
    // The context binds this thread's connection, error text, acting user and rights; lastError is
    // what SkipWithError reports when an insert returns 0.
    TStoreContext ctx{conn, lastError, acting, rights, false};
    // StorageRoot is a callback returning the shared root, so every thread stores into the same
    // folder tree.
    ctx.StorageRoot = [&] { return t.store.root; };
    TDocStore docs(ctx);
    for (auto _ : state) {
        // Each iteration inserts the same packed file again as a new document named doc.txt; an id
        // of 0 means the insert failed and ends the loop.
        if (docs.InsertNewDoc("doc.txt", "", 0, t.store.folder, t.size, t.crc, 1, t.packed) == 0) {
            state.SkipWithError(lastError.c_str());
            break;
        }
    }
    // One item per iteration, so the report reads as documents per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(platform::db::engineName(engine)) + ", documents/s");
}
// Six cases: each engine at 1, 16 and 50 threads, wall-clock time, at least three seconds each.
BENCHMARK(BM_InsertNewDoc20KB)
    ->Arg(static_cast<int>(Engine::SQLite))
    ->Arg(static_cast<int>(Engine::PostgreSQL))
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(16)
    ->Threads(50);

// 1 GiB, that is 1,073,741,824 bytes, used both as the source size and as the bytes counted per
// iteration.
constexpr std::size_t kBig = 1024ull * 1024 * 1024;

// One SQLite store and a 1 GiB source shared by all the 1 GB cases. packed and unpacked are the
// bare coder's and the check-out's output paths; docId carries the id of the last stored document
// from the store cases to BM_CheckOut1GB.
struct BigFile {
    Store store{Engine::SQLite, "store_bench"};
    std::string plain, packed, unpacked;
    int docId = 0;
    BigFile()
    {
        plain = (store.dir / "big.bin").string();
        packed = (store.dir / "big.packed").string();
        unpacked = (store.dir / "big.out").string();
        writeMixed(plain, kBig, 2026);
    }
    // The function-local static writes the 1 GiB source on first use only; later 1 GB cases reuse
    // it, so only the first case to run pays for the write, outside its timed loop.
    static BigFile& get()
    {
        static BigFile f;
        return f;
    }
};

// Only presence is checked, so any value of QM_BENCH_1GB, even "0", enables the cases.
bool want1GB(benchmark::State& state)
{
    if (std::getenv("QM_BENCH_1GB"))
        return true;
    state.SkipWithError("set QM_BENCH_1GB=1 for the 1 GB cases");
    return false;
}

void BM_InsertNewDoc1GB(benchmark::State& state)
{
    if (!want1GB(state))
        return;
    BigFile& f = BigFile::get();
    TDocStore docs(*f.store.ctx);
    // Each iteration's compression overwrites this file before InsertNewDoc reads it.
    const std::string packed = (f.store.dir / "upload.Temp").string();
    // The checksum is the upload screen's work before it calls the service: not timed here.
    const std::int32_t crc = CalcFileCrc32(f.plain);
    for (auto _ : state) {
        if (!CompressDocFile(f.plain, packed)) {
            state.SkipWithError("compress failed");
            break;
        }
        // The size handed to the service is that of the compressed file, measured fresh each
        // iteration.
        const auto size = static_cast<std::int64_t>(fs::file_size(packed));
        int id = docs.InsertNewDoc("big.bin", "", 0, f.store.folder, size, crc, 1, packed);
        if (id == 0) {
            state.SkipWithError(f.store.lastError.c_str());
            break;
        }
        // Keeps the latest id so the check-out case has a stored document to read.
        f.docId = id;
    }
    // Throughput counts the uncompressed gigabyte rather than the compressed size, so the figure
    // compares directly with the bare coder's.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBig));
}

void BM_Store1GB(benchmark::State& state)
{
    if (!want1GB(state))
        return;
    BigFile& f = BigFile::get();
    TDocStore docs(*f.store.ctx);
    for (auto _ : state) {
        // InsertOriginalDoc is given the original path and does its own checksum and compression,
        // so nothing is prepared outside the loop.
        int id = docs.InsertOriginalDoc("big.bin", "", 0, f.store.folder, 1, f.plain);
        if (id == 0) {
            state.SkipWithError(f.store.lastError.c_str());
            break;
        }
        f.docId = id;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBig));
}

void BM_BareCompress1GB(benchmark::State& state)
{
    if (!want1GB(state))
        return;
    BigFile& f = BigFile::get();
    for (auto _ : state) {
        TDGCompressor c;
        // Writes big.packed, which BM_BareDecompress1GB reuses when it exists.
        c.CompressFile(f.plain, f.packed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBig));
}

void BM_CheckOut1GB(benchmark::State& state)
{
    if (!want1GB(state))
        return;
    BigFile& f = BigFile::get();
    // Needs a document left by one of the store cases; when those were skipped or failed, there is
    // nothing to check out.
    if (f.docId == 0) {
        state.SkipWithError("no stored document");
        return;
    }
    TDocStore docs(*f.store.ctx);
    for (auto _ : state) {
        std::string stored;
        // stored receives the path of the stored compressed file; an empty result or a failed
        // unpack to big.out ends the loop. Both steps are timed.
        docs.DocCheckOut(f.store.folder, f.docId, 1, "", stored);
        if (stored.empty() || !DecompressDocFile(stored, f.unpacked)) {
            state.SkipWithError("check-out failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBig));
}

void BM_BareDecompress1GB(benchmark::State& state)
{
    if (!want1GB(state))
        return;
    BigFile& f = BigFile::get();
    // When the bare compress case left no packed file, one is made here, before timing starts.
    if (!fs::exists(f.packed)) {
        TDGCompressor c;
        c.CompressFile(f.plain, f.packed);
    }
    for (auto _ : state) {
        TDGCompressor c;
        c.DecompressFile(f.packed, f.unpacked);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBig));
}

// Registration sets run order: bare coder, checksum, the two store paths (which set docId), bare
// decoder, then check-out, which needs that id.
BENCHMARK(BM_BareCompress1GB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// The checksum the upload screen takes of the original before the service is called.
void BM_Crc1GB(benchmark::State& state)
{
    if (!want1GB(state))
        return;
    BigFile& f = BigFile::get();
    // DoNotOptimize keeps the otherwise unused checksum call from being removed.
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcFileCrc32(f.plain));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBig));
}

BENCHMARK(BM_Crc1GB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_InsertNewDoc1GB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Store1GB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareDecompress1GB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CheckOut1GB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A folder of 100,000 documents, each with its current version and its user.
struct BigFolder {
    std::unique_ptr<Store> store;
    static constexpr int kDocs = 100000;
    explicit BigFolder(Engine e) : store(std::make_unique<Store>(e, "store_bench"))
    {
        // One user, so the list's left join finds a name for every row.
        auto& c = *store->conn;
        c.execute("Insert Into secUsers (User_id, User_name, Parent_id) Values (1, 'admin', 0)");
        // The 200,000 inserts commit once as a single transaction rather than one by one.
        platform::db::Transaction tx(c, platform::db::TransactionMode::Immediate);
        for (int i = 1; i <= kDocs; ++i) {
            // Document i gets version 0 and a Doc_Ver row with version 0, so the list's inner join
            // pairs exactly one row with each document. For example, document 5 is "document
            // 5.pdf" with size 20005.
            c.execute("Insert Into Doc_Store (Doc_id, Doc_name, Folder_id, User_id, Doc_ver) "
                      "Values (?, ?, ?, 1, 0)",
                      {i, "document " + std::to_string(i) + ".pdf", store->folder});
            c.execute("Insert Into Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_map, Doc_size, "
                      "User_id) Values (?, ?, 0, ?, ?, 1)",
                      {store->folder, i, NewStorageFileName(), 20000 + i});
        }
        tx.commit();
    }
    // No lock here: both folder cases are registered without Threads and run on one thread.
    static BigFolder& get(Engine e)
    {
        static std::unique_ptr<BigFolder> f[2];
        auto& p = f[static_cast<int>(e)];
        if (!p)
            p = std::make_unique<BigFolder>(e);
        return *p;
    }
};

// One row per document of the folder, joined to its current version and that version's user; both
// cases expect exactly kDocs rows.
const char* kListSql =
    "Select Doc_Store.Doc_id, Doc_Store.Doc_type, Doc_Store.Doc_name, Doc_Store.Class_id, "
    "Doc_Store.Status_id, Doc_Store.Status_date, Doc_Store.Doc_path, Doc_Store.Locked, "
    "Doc_Store.User_id, Doc_Store.Doc_ver, Doc_Ver.Doc_size, secUsers.User_name "
    "From (Doc_Store Inner Join Doc_Ver On Doc_Store.Doc_id = Doc_Ver.Doc_id And "
    "Doc_Store.Doc_ver = Doc_Ver.Doc_ver) Left Join secUsers On Doc_Ver.User_id = "
    "secUsers.User_id Where Doc_Store.Folder_id=?";

void BM_FolderListDataset(benchmark::State& state)
{
    const Engine engine = static_cast<Engine>(state.range(0));
    if (!haveEngine(engine, state))
        return;
    BigFolder& f = BigFolder::get(engine);
    for (auto _ : state) {
        // Builds the screen dataset over the whole result; a null dataset or a row count other
        // than 100,000 skips the case.
        auto ds = f.store->conn->OpenRecordSet(kListSql, {f.store->folder}, true);
        if (!ds || ds->recordCount() != BigFolder::kDocs) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * BigFolder::kDocs);
}

void BM_FolderListBareQuery(benchmark::State& state)
{
    const Engine engine = static_cast<Engine>(state.range(0));
    if (!haveEngine(engine, state))
        return;
    BigFolder& f = BigFolder::get(engine);
    for (auto _ : state) {
        // The same SQL as a plain query result, the baseline the dataset is compared with.
        auto r = f.store->conn->query(kListSql, {f.store->folder});
        if (r.rowCount() != static_cast<std::size_t>(BigFolder::kDocs)) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * BigFolder::kDocs);
}

BENCHMARK(BM_FolderListBareQuery)
    ->Arg(static_cast<int>(Engine::SQLite))
    ->Arg(static_cast<int>(Engine::PostgreSQL))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FolderListDataset)
    ->Arg(static_cast<int>(Engine::SQLite))
    ->Arg(static_cast<int>(Engine::PostgreSQL))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
