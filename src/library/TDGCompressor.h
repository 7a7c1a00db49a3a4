#pragma once
// The stored document file format and its coder.
//
// A stored file is a sequence of blocks without file header or trailer: an 8-byte header
// (InitialSize, Size: little-endian signed 32-bit) followed by Size bytes holding one complete
// zlib stream (RFC 1950) of InitialSize bytes of the original. The original is cut into pieces
// of BufferSize (35,840) bytes; an empty original gives an empty stored file. Blocks are coded
// with libdeflate at level 6 and are independent, so large files are coded on all cores; the
// output is byte-identical whatever the number of threads. Any zlib reads our blocks and we
// read any zlib-written block.
//
// Files are written under a temporary name in the destination's folder and renamed into place
// when complete; on any failure the temporary file is removed and an existing destination is
// left as it was. Reading validates every header before anything is allocated and fails on a
// truncated file, a damaged header, a corrupt zlib stream or a block that unpacks to a length
// other than its InitialSize. Large stored files are read through a mapping, so they must not
// be truncated in place while being read (stored files are only ever replaced by rename).
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

// A stored document file that cannot be read, written or decoded; what() says which file and
// why (block number and fault for damaged files).
class EDocFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TDGBlockDesc {
    std::int32_t InitialSize = 0; // bytes the block unpacks to
    std::int32_t Size = 0;        // bytes of zlib data that follow the header
};

// An optional transformation of each block's data. The coder calls it from one thread at a
// time (a coder with a cipher codes on one core).
class TDGCipherBase {
public:
    virtual ~TDGCipherBase() = default;
    virtual std::vector<unsigned char> EncryptData(const unsigned char* data, std::size_t len) = 0;
    virtual std::vector<unsigned char> DecryptData(const unsigned char* data, std::size_t len) = 0;
};

using TDGProgressEvent = std::function<void(std::int32_t progress, std::int32_t progressMax)>;
using TDGCompressorEvent =
    std::function<void(const std::string& inFileName, const std::string& outFileName,
                       std::int64_t inSize, std::int64_t outSize)>;
// A block that failed to unpack to its InitialSize: the header, the bytes read (inSize) and
// the bytes it unpacked to (outSize, 0 when the stream is corrupt). Fired before the error.
using TDGDecompressFailEvent =
    std::function<void(const TDGBlockDesc& blockDesc, std::int32_t inSize, std::int32_t outSize)>;

class TDGCompressor {
public:
    static constexpr std::int32_t DefaultBufferSize = 35840;
    // The largest block this coder writes or accepts; guards allocations against damaged headers.
    static constexpr std::int32_t MaxBlockSize = 16 * 1024 * 1024;

    TDGCompressor() = default;

    std::int64_t InStreamSize() const { return inStreamSize_; }
    std::int64_t OutStreamSize() const { return outStreamSize_; }
    // The CRC-32 (as zlib) of the original that the last CompressFile coded, taken while
    // coding; 0 for an empty file.
    std::uint32_t InputCrc32() const { return inputCrc32_; }
    // With HashInput set, the SHA-256 of the original that the last CompressFile coded (64
    // lower-case hexadecimal digits), taken from the same read; empty otherwise.
    bool HashInput = false;
    const std::string& InputSha256() const { return inputSha256_; }
    // The CRC-32 (as zlib) of what the last DecompressFile wrote, taken while unpacking, so a
    // copy-out is checked against the stored checksum without reading the result again.
    std::uint32_t OutputCrc32() const { return outputCrc32_; }

    // Piece size for compression, 1 to MaxBlockSize (std::invalid_argument otherwise).
    std::int32_t BufferSize() const { return bufferSize_; }
    void SetBufferSize(std::int32_t size);

    TDGCipherBase* Cipher = nullptr; // not owned
    // Threads to code with: 1 = the calling thread only, any other value = every core of the
    // shared pool.
    unsigned Threads = 0;
    // Flush the output to disk before it is renamed into place.
    bool SyncOutput = false;

    // Fired on the calling thread, in block order.
    TDGProgressEvent OnProgress;
    TDGCompressorEvent OnBeforeCompress, OnAfterCompress, OnBeforeDecompresss, OnAfterDecompress;
    TDGDecompressFailEvent OnDecompressFail;

    // File to file; throw EDocFileError. The destination is replaced only on success.
    void CompressFile(const std::string& inFileName, const std::string& outFileName);
    void DecompressFile(const std::string& inFileName, const std::string& outFileName);

    // From the input's position to its end, appended to the output; one thread. Throw
    // EDocFileError.
    void CompressStream(std::istream& in, std::ostream& out);
    void DecompressStream(std::istream& in, std::ostream& out);

private:
    void compressFd(int inFd, int outFd, std::int64_t inSize, const std::string& inName);
    void decompressFd(int inFd, int outFd, std::int64_t inSize, const std::string& inName);
    bool parallel() const { return Threads != 1 && Cipher == nullptr; }

    std::int64_t inStreamSize_ = 0;
    std::int64_t outStreamSize_ = 0;
    std::uint32_t inputCrc32_ = 0;
    std::uint32_t outputCrc32_ = 0;
    std::string inputSha256_;
    std::int32_t bufferSize_ = DefaultBufferSize;
};
