#include "library/TDGCompressor.h"

#include "library/detail/BlockPool.h"

#include <libdeflate.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

using library::detail::BlockPool;

namespace {

constexpr int kLevel = 6; // zlib's default level
constexpr std::size_t kHeader = 8;

// --- libdeflate objects, one per thread -------------------------------------------------------

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_compressor* threadCompressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> c(
        libdeflate_alloc_compressor(kLevel));
    if (!c)
        throw std::bad_alloc();
    return c.get();
}

libdeflate_decompressor* threadDecompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
        libdeflate_alloc_decompressor());
    if (!d)
        throw std::bad_alloc();
    return d.get();
}

// --- Block format -----------------------------------------------------------------------------

void putLE32(unsigned char* p, std::int32_t v)
{
    auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}

std::int32_t getLE32(const unsigned char* p)
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// The most bytes a block of n input bytes can take, header included.
std::size_t blockBound(std::size_t n)
{
    return kHeader + libdeflate_zlib_compress_bound(nullptr, n);
}

// Codes n bytes into out (room for blockBound(n)) as header + zlib stream; the block's length.
std::size_t encodeBlock(const unsigned char* in, std::size_t n, unsigned char* out)
{
    std::size_t c = libdeflate_zlib_compress(threadCompressor(), in, n, out + kHeader,
                                             libdeflate_zlib_compress_bound(nullptr, n));
    if (c == 0)
        throw EDocFileError("Cannot compress a block");
    putLE32(out, static_cast<std::int32_t>(n));
    putLE32(out + 4, static_cast<std::int32_t>(c));
    return kHeader + c;
}

std::string blockFault(const std::string& file, std::size_t block, const std::string& what)
{
    return "Damaged document file \"" + file + "\": block " + std::to_string(block + 1) + " " +
           what;
}

// Rejects a header before anything is allocated for it. remaining: bytes after the header.
void checkHeader(const TDGBlockDesc& h, std::int64_t remaining, bool ciphered,
                 const std::string& file, std::size_t block)
{
    if (h.InitialSize < 0 || h.InitialSize > TDGCompressor::MaxBlockSize || h.Size <= 0)
        throw EDocFileError(blockFault(file, block, "has an invalid header"));
    if (h.Size > remaining)
        throw EDocFileError(blockFault(file, block, "is cut short"));
    if (ciphered)
        return;
    // Deflate cannot expand more than about 1032:1, and no zlib writer needs more room than
    // its input plus a small overhead.
    auto initial = static_cast<std::int64_t>(h.InitialSize);
    if (h.Size > initial + initial / 8 + 64 || initial > static_cast<std::int64_t>(h.Size) * 1040)
        throw EDocFileError(blockFault(file, block, "has an invalid header"));
}

// Unpacks one block's zlib stream into exactly want bytes; the unpacked length on failure
// (0 when the stream is corrupt), or -1 on success.
std::int64_t decodeBlock(const unsigned char* in, std::size_t inLen, unsigned char* out,
                         std::size_t want)
{
    std::size_t usedIn = 0, got = 0;
    libdeflate_result r =
        libdeflate_zlib_decompress_ex(threadDecompressor(), in, inLen, out, want, &usedIn, &got);
    if (r == LIBDEFLATE_SUCCESS && got == want && usedIn == inLen)
        return -1;
    if (r == LIBDEFLATE_SUCCESS || r == LIBDEFLATE_SHORT_OUTPUT)
        return static_cast<std::int64_t>(got);
    if (r == LIBDEFLATE_INSUFFICIENT_SPACE)
        return static_cast<std::int64_t>(want) + 1; // longer than InitialSize
    return 0;
}

std::string sysFault(const std::string& what, const std::string& file, int err)
{
    return "Cannot " + what + " \"" + file + "\": " + std::strerror(err);
}

void preadExact(int fd, unsigned char* buf, std::size_t len, std::int64_t off,
                const std::string& file)
{
    std::size_t got = 0;
    while (got < len) {
        ssize_t n =
            ::pread(fd, buf + got, len - got, static_cast<off_t>(off) + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EDocFileError(sysFault("read", file, errno));
        }
        if (n == 0)
            throw EDocFileError("The file \"" + file + "\" changed while it was read");
        got += static_cast<std::size_t>(n);
    }
}

void pwriteAll(int fd, const unsigned char* buf, std::size_t len, std::int64_t off,
               const std::string& file)
{
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = ::pwrite(fd, buf + done, len - done,
                             static_cast<off_t>(off) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EDocFileError(sysFault("write", file, errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

void writevAll(int fd, std::vector<iovec>& iov, const std::string& file)
{
    std::size_t i = 0;
    while (i < iov.size()) {
        int cnt = static_cast<int>(std::min<std::size_t>(iov.size() - i, 1024));
        ssize_t n = ::writev(fd, iov.data() + i, cnt);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EDocFileError(sysFault("write", file, errno));
        }
        auto left = static_cast<std::size_t>(n);
        while (i < iov.size() && left >= iov[i].iov_len) {
            left -= iov[i].iov_len;
            ++i;
        }
        if (left > 0) {
            iov[i].iov_base = static_cast<char*>(iov[i].iov_base) + left;
            iov[i].iov_len -= left;
        }
    }
}

// Maps the pages of [off, off + len) of a writable file mapping in one call instead of one
// fault per page.
void populate(unsigned char* base, std::size_t off, std::size_t len)
{
#ifdef MADV_POPULATE_WRITE
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t a = off / page * page, b = (off + len + page - 1) / page * page;
    ::madvise(base + a, b - a, MADV_POPULATE_WRITE); // a refusal only costs the faults
#else
    (void)base, (void)off, (void)len;
#endif
}

// The batch a pipeline step works on: blocks [first, first + count).
struct Batch {
    std::size_t first = 0, count = 0;
    std::vector<std::vector<unsigned char>> out; // compression: each block's bytes
    std::vector<std::size_t> len;
    std::vector<std::uint32_t> crc; // compression: each piece's CRC-32
    std::vector<std::vector<unsigned char>> in; // compression with a digest: each piece read
};

// A SHA-256 fed in order on the calling thread (blocks are coded out of order on the pool).
class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new())
    {
        if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1)
            throw std::bad_alloc();
    }
    ~Sha256() { EVP_MD_CTX_free(ctx_); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const unsigned char* p, std::size_t n) { EVP_DigestUpdate(ctx_, p, n); }
    std::string hex()
    {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        EVP_DigestFinal_ex(ctx_, md, &len);
        static const char* digits = "0123456789abcdef";
        std::string r;
        for (unsigned i = 0; i < len; ++i) {
            r.push_back(digits[md[i] >> 4]);
            r.push_back(digits[md[i] & 15]);
        }
        return r;
    }

private:
    EVP_MD_CTX* ctx_;
};

// An output file under a temporary name in the destination's folder.
class TempOutput {
public:
    explicit TempOutput(const std::string& dest) : dest_(dest)
    {
        static std::atomic<unsigned> counter{0};
        tmp_ = dest + ".~" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        fd_ = ::open(tmp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EDocFileError(sysFault("create", dest, errno));
    }
    ~TempOutput()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!committed_)
            ::unlink(tmp_.c_str());
    }
    int fd() const { return fd_; }
    void commit(bool sync)
    {
        if (sync && ::fsync(fd_) != 0)
            throw EDocFileError(sysFault("write", dest_, errno));
        int r = ::close(fd_);
        fd_ = -1;
        if (r != 0)
            throw EDocFileError(sysFault("write", dest_, errno));
        if (::rename(tmp_.c_str(), dest_.c_str()) != 0)
            throw EDocFileError(sysFault("replace", dest_, errno));
        committed_ = true;
    }

private:
    std::string dest_, tmp_;
    int fd_ = -1;
    bool committed_ = false;
};

struct InputFile {
    int fd = -1;
    std::int64_t size = 0;
    explicit InputFile(const std::string& name)
    {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw EDocFileError(sysFault("open", name, errno));
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            int err = errno ? errno : EINVAL;
            ::close(fd);
            throw EDocFileError(sysFault("open", name, S_ISDIR(st.st_mode) ? EISDIR : err));
        }
        size = st.st_size;
    }
    ~InputFile() { ::close(fd); }
};

// Blocks per batch: enough to keep every core busy while the previous batch is written.
std::size_t batchBlocks(bool parallel)
{
    return parallel ? BlockPool::instance().concurrency() * 16 : 16;
}

// Runs fn over a batch on the pool (started now, finished by wait) or on this thread.
BlockPool::Handle startBatch(bool parallel, std::size_t n, std::function<void(std::size_t)> fn)
{
    if (parallel)
        return BlockPool::instance().start(n, std::move(fn));
    for (std::size_t i = 0; i < n; ++i)
        fn(i);
    return {};
}

} // namespace

void TDGCompressor::SetBufferSize(std::int32_t size)
{
    if (size < 1 || size > MaxBlockSize)
        throw std::invalid_argument("BufferSize must lie from 1 to " +
                                    std::to_string(MaxBlockSize));
    bufferSize_ = size;
}

// --- Compression ------------------------------------------------------------------------------

void TDGCompressor::compressFd(int inFd, int outFd, std::int64_t inSize, const std::string& inName)
{
    inStreamSize_ = inSize;
    outStreamSize_ = 0;
    inputCrc32_ = 0;
    inputSha256_.clear();
    std::unique_ptr<Sha256> sha;
    if (HashInput)
        sha = std::make_unique<Sha256>();
    const auto piece = static_cast<std::size_t>(bufferSize_);
    const std::size_t blocks = static_cast<std::size_t>((inSize + bufferSize_ - 1) / bufferSize_);
    const bool par = parallel();
    const std::size_t perBatch = batchBlocks(par);
    auto progressMax = static_cast<std::int32_t>(static_cast<std::uint32_t>(inSize));
    std::uint32_t progress = 0; // 32 bits as the event has them; wraps beyond 4 GB

    auto pieceLen = [&](std::size_t b) {
        return static_cast<std::size_t>(
            std::min<std::int64_t>(bufferSize_, inSize - static_cast<std::int64_t>(b * piece)));
    };
    auto fill = [&](Batch& bt, std::size_t first) {
        bt.first = first;
        bt.count = std::min(perBatch, blocks - first);
        bt.out.resize(bt.count);
        bt.len.assign(bt.count, 0);
        bt.crc.assign(bt.count, 0);
        if (sha)
            bt.in.resize(bt.count);
    };
    auto work = [&](Batch& bt) {
        return [&, pb = &bt](std::size_t i) {
            std::size_t b = pb->first + i;
            std::size_t n = pieceLen(b);
            thread_local std::vector<unsigned char> own;
            // With a digest the piece is kept for the calling thread, which hashes in order.
            std::vector<unsigned char>& in = sha ? pb->in[i] : own;
            in.resize(n);
            preadExact(inFd, in.data(), n, static_cast<std::int64_t>(b * piece), inName);
            // The checksum of the original is taken from the bytes read for coding, so the
            // file is read once.
            pb->crc[i] = libdeflate_crc32(0, in.data(), n);
            auto& out = pb->out[i];
            if (!Cipher) {
                out.resize(blockBound(n));
                pb->len[i] = encodeBlock(in.data(), n, out.data());
                return;
            }
            std::vector<unsigned char> plain(blockBound(n));
            std::size_t c = encodeBlock(in.data(), n, plain.data()) - kHeader;
            std::vector<unsigned char> enc = Cipher->EncryptData(plain.data() + kHeader, c);
            if (enc.size() > static_cast<std::size_t>(INT32_MAX))
                throw EDocFileError("The cipher gave a block that is too large");
            out.resize(kHeader + enc.size());
            putLE32(out.data(), static_cast<std::int32_t>(n));
            putLE32(out.data() + 4, static_cast<std::int32_t>(enc.size()));
            std::memcpy(out.data() + kHeader, enc.data(), enc.size());
            pb->len[i] = out.size();
        };
    };
    auto write = [&](Batch& bt) {
        std::vector<iovec> iov(bt.count);
        for (std::size_t i = 0; i < bt.count; ++i)
            iov[i] = iovec{bt.out[i].data(), bt.len[i]};
        writevAll(outFd, iov, inName);
        for (std::size_t i = 0; i < bt.count; ++i) {
            if (sha)
                sha->update(bt.in[i].data(), bt.in[i].size());
            inputCrc32_ = static_cast<std::uint32_t>(
                crc32_combine(inputCrc32_, bt.crc[i], static_cast<z_off_t>(pieceLen(bt.first + i))));
            progress += static_cast<std::uint32_t>(pieceLen(bt.first + i));
            outStreamSize_ += static_cast<std::int64_t>(bt.len[i]);
            if (OnProgress)
                OnProgress(static_cast<std::int32_t>(progress), progressMax);
        }
    };

    // Two batches in flight: the pool codes one while this thread writes the other.
    Batch slots[2];
    if (blocks == 0) {
        if (sha)
            inputSha256_ = sha->hex();
        return;
    }
    fill(slots[0], 0);
    BlockPool::Handle running = startBatch(par, slots[0].count, work(slots[0]));
    for (std::size_t k = 0;; ++k) {
        Batch& cur = slots[k % 2];
        Batch& nxt = slots[(k + 1) % 2];
        std::size_t nextFirst = cur.first + cur.count;
        running.wait();
        BlockPool::Handle next;
        if (nextFirst < blocks) {
            fill(nxt, nextFirst);
            next = startBatch(par, nxt.count, work(nxt));
        }
        write(cur);
        if (nextFirst >= blocks)
            break;
        running = std::move(next);
    }
    if (sha)
        inputSha256_ = sha->hex();
}

void TDGCompressor::CompressFile(const std::string& inFileName, const std::string& outFileName)
{
    InputFile in(inFileName);
    TempOutput out(outFileName);
    if (OnBeforeCompress)
        OnBeforeCompress(inFileName, outFileName, in.size, 0);
    compressFd(in.fd, out.fd(), in.size, inFileName);
    out.commit(SyncOutput);
    if (OnAfterCompress)
        OnAfterCompress(inFileName, outFileName, inStreamSize_, outStreamSize_);
}

void TDGCompressor::CompressStream(std::istream& in, std::ostream& out)
{
    std::streampos start = in.tellg();
    in.seekg(0, std::ios::end);
    std::streampos end = in.tellg();
    in.seekg(start);
    inStreamSize_ = (start >= 0 && end >= start) ? static_cast<std::int64_t>(end - start) : 0;
    outStreamSize_ = 0;
    auto progressMax = static_cast<std::int32_t>(static_cast<std::uint32_t>(inStreamSize_));
    std::uint32_t progress = 0; // 32 bits as the event has them; wraps beyond 4 GB
    std::vector<unsigned char> buf(static_cast<std::size_t>(bufferSize_));
    std::vector<unsigned char> blk(blockBound(buf.size()));
    for (;;) {
        in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
        auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0)
            break;
        std::size_t len = encodeBlock(buf.data(), n, blk.data());
        if (Cipher) {
            std::vector<unsigned char> enc =
                Cipher->EncryptData(blk.data() + kHeader, len - kHeader);
            putLE32(blk.data() + 4, static_cast<std::int32_t>(enc.size()));
            out.write(reinterpret_cast<const char*>(blk.data()), kHeader);
            out.write(reinterpret_cast<const char*>(enc.data()),
                      static_cast<std::streamsize>(enc.size()));
            len = kHeader + enc.size();
        } else {
            out.write(reinterpret_cast<const char*>(blk.data()), static_cast<std::streamsize>(len));
        }
        if (!out)
            throw EDocFileError("Cannot write the compressed stream");
        progress += static_cast<std::uint32_t>(n);
        outStreamSize_ += static_cast<std::int64_t>(len);
        if (OnProgress)
            OnProgress(static_cast<std::int32_t>(progress), progressMax);
        if (n < buf.size())
            break;
    }
    if (in.bad())
        throw EDocFileError("Cannot read the stream to compress");
}

// --- Decompression ----------------------------------------------------------------------------

void TDGCompressor::decompressFd(int inFd, int outFd, std::int64_t inSize,
                                 const std::string& inName)
{
    inStreamSize_ = inSize;
    outStreamSize_ = 0;
    outputCrc32_ = 0;
    struct Entry {
        TDGBlockDesc h;
        std::int64_t inOff, outOff;
        std::uint32_t crc = 0; // of the unpacked bytes
    };
    // Stored files are never changed in place (they are written under a temporary name and
    // renamed), so a large one is read through a mapping: the header scan and the cores then
    // read the page cache without a system call or a copy per block.
    struct InMapping {
        const unsigned char* p = nullptr;
        std::size_t len = 0;
        ~InMapping()
        {
            if (p)
                ::munmap(const_cast<unsigned char*>(p), len);
        }
    } inMap;
    if (inSize >= (1 << 20)) {
        void* m = ::mmap(nullptr, static_cast<std::size_t>(inSize), PROT_READ, MAP_SHARED, inFd, 0);
        if (m != MAP_FAILED) {
            inMap.p = static_cast<const unsigned char*>(m);
            inMap.len = static_cast<std::size_t>(inSize);
        }
    }

    // Every header is read and checked before any block is unpacked.
    std::vector<Entry> entries;
    std::int64_t pos = 0, outTotal = 0;
    while (pos < inSize) {
        if (inSize - pos < static_cast<std::int64_t>(kHeader))
            throw EDocFileError(blockFault(inName, entries.size(), "header is cut short"));
        unsigned char hb[kHeader];
        if (inMap.p)
            std::memcpy(hb, inMap.p + pos, kHeader);
        else
            preadExact(inFd, hb, kHeader, pos, inName);
        TDGBlockDesc h{getLE32(hb), getLE32(hb + 4)};
        checkHeader(h, inSize - pos - static_cast<std::int64_t>(kHeader), Cipher != nullptr, inName,
                    entries.size());
        entries.push_back({h, pos + static_cast<std::int64_t>(kHeader), outTotal, 0});
        pos += static_cast<std::int64_t>(kHeader) + h.Size;
        outTotal += h.InitialSize;
    }

    const bool par = parallel();
    const std::size_t perBatch = batchBlocks(par);
    auto progressMax = static_cast<std::int32_t>(static_cast<std::uint32_t>(inSize));
    std::uint32_t progress = 0; // 32 bits as the event has them; wraps beyond 4 GB

    // Large outputs are unpacked straight into a shared mapping of the output file, so the
    // cores neither copy nor queue on the file's write lock. The space is reserved first, so a
    // full disk is an error here and never a fault inside the mapping; file systems without
    // reservation take the write path.
    struct Mapping {
        unsigned char* p = nullptr;
        std::size_t len = 0;
        ~Mapping()
        {
            if (p)
                ::munmap(p, len);
        }
    } mapping;
    if (outTotal >= (1 << 20) && Cipher == nullptr) {
        if (::fallocate(outFd, 0, 0, static_cast<off_t>(outTotal)) == 0) {
            void* m = ::mmap(nullptr, static_cast<std::size_t>(outTotal), PROT_READ | PROT_WRITE,
                             MAP_SHARED, outFd, 0);
            if (m != MAP_FAILED) {
                mapping.p = static_cast<unsigned char*>(m);
                mapping.len = static_cast<std::size_t>(outTotal);
            }
        } else if (errno == ENOSPC || errno == EFBIG || errno == EIO) {
            throw EDocFileError(sysFault("write the output of", inName, errno));
        }
    }

    struct Failure {
        std::size_t block = SIZE_MAX;
        std::int64_t got = 0;
    };
    std::mutex failMutex;
    Failure failure;
    auto work = [&](std::size_t first) {
        return [&, first](std::size_t i) {
            std::size_t b = first + i;
            Entry& e = entries[b];
            thread_local std::vector<unsigned char> inBuf, buf;
            const unsigned char* in;
            const auto inLen = static_cast<std::size_t>(e.h.Size);
            if (inMap.p) {
                in = inMap.p + e.inOff;
            } else {
                inBuf.resize(inLen);
                preadExact(inFd, inBuf.data(), inLen, e.inOff, inName);
                in = inBuf.data();
            }
            unsigned char* out;
            if (mapping.p) {
                out = mapping.p + e.outOff;
                populate(mapping.p, static_cast<std::size_t>(e.outOff),
                         static_cast<std::size_t>(e.h.InitialSize));
            } else {
                buf.resize(static_cast<std::size_t>(e.h.InitialSize));
                out = buf.data();
            }
            const auto want = static_cast<std::size_t>(e.h.InitialSize);
            std::int64_t bad;
            if (Cipher) {
                std::vector<unsigned char> plain = Cipher->DecryptData(in, inLen);
                bad = decodeBlock(plain.data(), plain.size(), out, want);
            } else {
                bad = decodeBlock(in, inLen, out, want);
            }
            if (bad >= 0) {
                std::lock_guard lock(failMutex);
                if (b < failure.block)
                    failure = {b, bad};
                return;
            }
            e.crc = libdeflate_crc32(0, out, want);
            if (!mapping.p)
                pwriteAll(outFd, out, want, e.outOff, inName);
        };
    };

    BlockPool::Handle running;
    std::size_t runningFirst = 0, runningCount = 0;
    auto finish = [&](std::size_t first, std::size_t count) {
        {
            std::lock_guard lock(failMutex);
            if (failure.block != SIZE_MAX) {
                const Entry& e = entries[failure.block];
                if (OnDecompressFail)
                    OnDecompressFail(e.h, e.h.Size, static_cast<std::int32_t>(failure.got));
                throw EDocFileError(blockFault(inName, failure.block,
                                               failure.got == 0
                                                   ? "holds corrupt compressed data"
                                                   : "does not unpack to its recorded size"));
            }
        }
        for (std::size_t i = first; i < first + count; ++i) {
            progress += static_cast<std::uint32_t>(entries[i].h.Size) + kHeader;
            outStreamSize_ += entries[i].h.InitialSize;
            outputCrc32_ = static_cast<std::uint32_t>(crc32_combine(
                outputCrc32_, entries[i].crc, static_cast<z_off_t>(entries[i].h.InitialSize)));
            if (OnProgress)
                OnProgress(static_cast<std::int32_t>(progress), progressMax);
        }
    };
    for (std::size_t first = 0; first < entries.size(); first += perBatch) {
        std::size_t count = std::min(perBatch, entries.size() - first);
        BlockPool::Handle next = startBatch(par, count, work(first));
        if (running.valid() || runningCount) {
            running.wait();
            finish(runningFirst, runningCount);
        }
        running = std::move(next);
        runningFirst = first;
        runningCount = count;
    }
    running.wait();
    finish(runningFirst, runningCount);
    // A file ending in a block that unpacks to nothing still has its full length.
    if (::ftruncate(outFd, static_cast<off_t>(outTotal)) != 0)
        throw EDocFileError(sysFault("write", inName, errno));
}

void TDGCompressor::DecompressFile(const std::string& inFileName, const std::string& outFileName)
{
    InputFile in(inFileName);
    TempOutput out(outFileName);
    if (OnBeforeDecompresss)
        OnBeforeDecompresss(inFileName, outFileName, in.size, 0);
    decompressFd(in.fd, out.fd(), in.size, inFileName);
    out.commit(SyncOutput);
    if (OnAfterDecompress)
        OnAfterDecompress(inFileName, outFileName, inStreamSize_, outStreamSize_);
}

void TDGCompressor::DecompressStream(std::istream& in, std::ostream& out)
{
    std::streampos start = in.tellg();
    in.seekg(0, std::ios::end);
    std::streampos end = in.tellg();
    in.seekg(start);
    const std::int64_t size =
        (start >= 0 && end >= start) ? static_cast<std::int64_t>(end - start) : 0;
    inStreamSize_ = size;
    outStreamSize_ = 0;
    auto progressMax = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
    std::uint32_t progress = 0; // 32 bits as the event has them; wraps beyond 4 GB
    std::int64_t pos = 0;
    std::vector<unsigned char> data, plain;
    for (std::size_t block = 0; pos < size; ++block) {
        unsigned char hb[kHeader];
        if (size - pos < static_cast<std::int64_t>(kHeader) ||
            !in.read(reinterpret_cast<char*>(hb), kHeader))
            throw EDocFileError(blockFault("stream", block, "header is cut short"));
        TDGBlockDesc h{getLE32(hb), getLE32(hb + 4)};
        checkHeader(h, size - pos - static_cast<std::int64_t>(kHeader), Cipher != nullptr, "stream",
                    block);
        data.resize(static_cast<std::size_t>(h.Size));
        if (!in.read(reinterpret_cast<char*>(data.data()), h.Size))
            throw EDocFileError(blockFault("stream", block, "is cut short"));
        const std::vector<unsigned char>* src = &data;
        if (Cipher) {
            plain = Cipher->DecryptData(data.data(), data.size());
            src = &plain;
        }
        std::vector<unsigned char> outBuf(static_cast<std::size_t>(h.InitialSize));
        std::int64_t bad = decodeBlock(src->data(), src->size(), outBuf.data(), outBuf.size());
        if (bad >= 0) {
            if (OnDecompressFail)
                OnDecompressFail(h, h.Size, static_cast<std::int32_t>(bad));
            throw EDocFileError(blockFault("stream", block,
                                           bad == 0 ? "holds corrupt compressed data"
                                                    : "does not unpack to its recorded size"));
        }
        out.write(reinterpret_cast<const char*>(outBuf.data()),
                  static_cast<std::streamsize>(outBuf.size()));
        if (!out)
            throw EDocFileError("Cannot write the decompressed stream");
        pos += static_cast<std::int64_t>(kHeader) + h.Size;
        progress += static_cast<std::uint32_t>(h.Size) + kHeader;
        outStreamSize_ += h.InitialSize;
        if (OnProgress)
            OnProgress(static_cast<std::int32_t>(progress), progressMax);
    }
}
