/*
 * Covers the stored document format. Each 35840-byte piece of a file becomes an 8-byte
 * little-endian header, holding the plain size and then the compressed size, followed by a zlib
 * stream. The helpers build seeded test data, parse and forge headers, and write reference files
 * with zlib itself, so compatibility is checked both ways. The tests also cover identical output
 * for one core and for the default thread count, progress and file events, the cipher hook and
 * CRC-32. Damaged input must fail with a message and leave neither output nor temporary files.
 * Each test's library paths point at its scratch folder, so the debug log lands there.
 */
#include "library/DocCompression.h"
#include "library/LibPaths.h"
#include "library/LibUtils.h"
#include "library/TDGCompressor.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

// 35 × 1024 bytes. BlockBoundaries and the progress count both expect this piece size.
constexpr std::size_t kPiece = 35840;

std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const std::filesystem::path& p, const std::string& s)
{
    // The temporary stream is flushed and closed at the end of the statement, before any later
    // read of the file.
    std::ofstream(p, std::ios::binary) << s;
}

// Text-like runs mixed with random bytes, so blocks both shrink and do not.
std::string mixedData(std::size_t n, unsigned seed)
{
    // The seed fixes the bytes, so every run compresses the same data. About one round in four
    // adds up to 3000 random bytes, which do not shrink; the rest add repeated words. resize trims
    // the last word's overshoot.
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n);
    static const char* words[] = {"archive ",    "folder ",    "وثيقة ",  "document ",
                                  "version\r\n", "المراسلات ", "0001234 "};
    while (s.size() < n) {
        if (rng() % 4 == 0) {
            for (int i = 0; i < 3000 && s.size() < n; ++i)
                s += static_cast<char>(rng());
        } else {
            for (int i = 0; i < 400 && s.size() < n; ++i)
                s += words[rng() % 7];
        }
    }
    s.resize(n);
    return s;
}

struct Block {
    // initial is the piece's plain size; size is the count of compressed bytes after the header.
    std::int32_t initial, size;
    std::string data;
};

std::int32_t le32(const std::string& s, std::size_t at)
{
    auto b = [&](std::size_t i) {
        // The unsigned char cast stops bytes of 0x80 or more from sign-extending, so FF FF FF FF
        // assembles to -1 and not to garbage.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i]));
    };
    return static_cast<std::int32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}

std::vector<Block> parseBlocks(const std::string& stored)
{
    std::vector<Block> out;
    std::size_t pos = 0;
    while (pos < stored.size()) {
        Block b{le32(stored, pos), le32(stored, pos + 4), {}};
        b.data = stored.substr(pos + 8, static_cast<std::size_t>(b.size));
        pos += 8 + static_cast<std::size_t>(b.size);
        out.push_back(std::move(b));
    }
    // The walk must end exactly at the file's end. A short last block pushes pos past it and fails
    // this check.
    EXPECT_EQ(pos, stored.size());
    return out;
}

std::string header(std::int32_t initial, std::int32_t size)
{
    std::string h(8, '\0');
    for (int i = 0; i < 4; ++i) {
        // The inverse of le32. For example, 35840 (0x8C00) becomes 00 8C 00 00.
        h[static_cast<std::size_t>(i)] =
            static_cast<char>(static_cast<std::uint32_t>(initial) >> (8 * i));
        h[static_cast<std::size_t>(4 + i)] =
            static_cast<char>(static_cast<std::uint32_t>(size) >> (8 * i));
    }
    return h;
}

// Stored file written by zlib itself, one compress2 stream per piece.
std::string zlibStored(const std::string& data, int level)
{
    std::string out;
    // Each piece is compressed on its own. compressBound sizes the buffer, and compress2 shrinks
    // len to the bytes actually used.
    for (std::size_t pos = 0; pos < data.size(); pos += kPiece) {
        std::size_t n = std::min(kPiece, data.size() - pos);
        uLongf len = compressBound(static_cast<uLong>(n));
        std::string buf(len, '\0');
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(buf.data()), &len,
                            reinterpret_cast<const Bytef*>(data.data() + pos),
                            static_cast<uLong>(n), level),
                  Z_OK);
        out += header(static_cast<std::int32_t>(n), static_cast<std::int32_t>(len));
        out.append(buf.data(), len);
    }
    return out;
}

std::size_t filesIn(const std::filesystem::path& dir)
{
    std::size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        n += e.path().extension() != ".LOG"; // the debug log notes each failure
    return n;
}

class DocFileTest : public ::testing::Test {
protected:
    void SetUp() override { SetLibPaths(TLibPaths::ForStartFolder(dir.path().string())); }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    testenv::TempDir dir{"docfile"};
};

} // namespace

TEST_F(DocFileTest, BlockBoundaries)
{
    struct Case {
        std::size_t size;
        std::vector<std::int32_t> initialSizes;
    };
    // An exact multiple of the piece size gives no empty trailing block, and an empty file gives
    // no blocks at all. For 35841 bytes, the pieces are 35840 and 1.
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {kPiece, {35840}},
        {kPiece + 1, {35840, 1}},
        {3 * kPiece, {35840, 35840, 35840}},
    };
    for (const Case& c : cases) {
        const std::string data = mixedData(c.size, static_cast<unsigned>(c.size));
        spit(dir / "in", data);
        ASSERT_TRUE(CompressDocFile(path("in"), path("stored")));
        const std::string stored = slurp(dir / "stored");
        std::vector<Block> blocks = parseBlocks(stored);
        ASSERT_EQ(blocks.size(), c.initialSizes.size()) << c.size;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].initial, c.initialSizes[i]);
            // 78 9C are the zlib header bytes written at the default level. For the empty case the
            // loop body never runs.
            EXPECT_EQ(static_cast<unsigned char>(blocks[i].data[0]), 0x78);
            EXPECT_EQ(static_cast<unsigned char>(blocks[i].data[1]), 0x9C);
        }
        ASSERT_TRUE(DecompressDocFile(path("stored"), path("out")));
        EXPECT_EQ(slurp(dir / "out"), data) << c.size;
        // The same three names are reused, so each case overwrites the previous files.
        EXPECT_EQ(filesIn(dir.path()), 3u); // in, stored, out: no temporary files
    }
}

TEST_F(DocFileTest, AllCoresGiveTheOneCoreBytes)
{
    // Large enough for many batches on every core, with a short last block.
    const std::string data = mixedData(40 * 1024 * 1024 + 777, 11);
    spit(dir / "in", data);
    TDGCompressor one;
    one.Threads = 1;
    // One core gives the reference bytes; the second compressor leaves Threads at its default.
    // Progress must rise strictly with a maximum equal to the input size and arrive once per
    // piece: ceil(size / 35840) calls.
    one.CompressFile(path("in"), path("one"));
    TDGCompressor all;
    std::int32_t lastProgress = -1, calls = 0;
    bool ordered = true;
    all.OnProgress = [&](std::int32_t p, std::int32_t max) {
        ordered = ordered && p > lastProgress && max == static_cast<std::int32_t>(data.size());
        lastProgress = p;
        ++calls;
    };
    all.CompressFile(path("in"), path("all"));
    EXPECT_EQ(slurp(dir / "one"), slurp(dir / "all"));
    EXPECT_TRUE(ordered);
    EXPECT_EQ(lastProgress, static_cast<std::int32_t>(data.size()));
    EXPECT_EQ(static_cast<std::size_t>(calls), (data.size() + kPiece - 1) / kPiece);
    EXPECT_EQ(all.InStreamSize(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(all.OutStreamSize(),
              static_cast<std::int64_t>(std::filesystem::file_size(dir / "all")));

    TDGCompressor dec;
    // The file from the default thread count must expand correctly both with the default and with
    // one thread.
    dec.DecompressFile(path("all"), path("out"));
    EXPECT_EQ(slurp(dir / "out"), data);
    TDGCompressor dec1;
    dec1.Threads = 1;
    dec1.DecompressFile(path("all"), path("out1"));
    EXPECT_EQ(slurp(dir / "out1"), data);
}

TEST_F(DocFileTest, ZlibReadsOurBlocks)
{
    // Six blocks, the last holding 123 bytes. Each must be a standalone zlib stream that
    // uncompress fills exactly to its InitialSize.
    const std::string data = mixedData(5 * kPiece + 123, 3);
    spit(dir / "in", data);
    ASSERT_TRUE(CompressDocFile(path("in"), path("stored")));
    std::string back;
    for (const Block& b : parseBlocks(slurp(dir / "stored"))) {
        std::string out(static_cast<std::size_t>(b.initial), '\0');
        uLongf len = static_cast<uLongf>(out.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                             reinterpret_cast<const Bytef*>(b.data.data()),
                             static_cast<uLong>(b.data.size())),
                  Z_OK);
        ASSERT_EQ(len, static_cast<uLongf>(b.initial));
        back += out;
    }
    EXPECT_EQ(back, data);
}

TEST_F(DocFileTest, WeReadZlibWrittenBlocks)
{
    const std::string data = mixedData(7 * kPiece + 5, 4);
    // Level 0 stores without compression, and levels 1 and 9 write other header bytes than 78 9C.
    // The reader must handle each of them.
    for (int level : {Z_DEFAULT_COMPRESSION, 1, 9, 0}) {
        spit(dir / "stored", zlibStored(data, level));
        ASSERT_TRUE(DecompressDocFile(path("stored"), path("out"))) << level;
        EXPECT_EQ(slurp(dir / "out"), data) << level;
    }
    // The stream interface reads them too.
    std::istringstream in(zlibStored(data, 6));
    std::ostringstream out;
    TDGCompressor c;
    c.DecompressStream(in, out);
    EXPECT_EQ(out.str(), data);
}

TEST_F(DocFileTest, StreamsMatchFiles)
{
    const std::string data = mixedData(2 * kPiece + 9, 5);
    spit(dir / "in", data);
    ASSERT_TRUE(CompressDocFile(path("in"), path("stored")));
    std::istringstream in(data);
    std::ostringstream out;
    TDGCompressor c;
    c.CompressStream(in, out);
    // The stream form must write exactly the bytes the file form wrote.
    EXPECT_EQ(out.str(), slurp(dir / "stored"));
}

TEST_F(DocFileTest, DamagedFilesFailAndLeaveNoOutput)
{
    const std::string data = mixedData(3 * kPiece + 10, 6);
    spit(dir / "in", data);
    ASSERT_TRUE(CompressDocFile(path("in"), path("good")));
    const std::string good = slurp(dir / "good");
    const std::vector<Block> blocks = parseBlocks(good);
    // Block 2's header follows the first 8-byte header and block 1's data.
    const std::size_t second = 8 + blocks[0].data.size(); // offset of block 2's header

    auto withHeader = [&](std::int32_t initial, std::int32_t size) {
        std::string s = good;
        s.replace(second, 8, header(initial, size));
        return s;
    };
    std::string corrupt = good;
    // Damages a byte inside block 2's compressed data. badAdler flips the last byte of block 2,
    // which sits in the zlib stream's Adler-32 trailer.
    corrupt[second + 8 + 40] = static_cast<char>(corrupt[second + 8 + 40] ^ 0x55);
    std::string badAdler = good;
    badAdler[second + 8 + static_cast<std::size_t>(blocks[1].size) - 1] ^= 1;

    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case must fail with a message and leave no output: a truncated or partial header,
    // truncated data, an InitialSize that does not match the inflated length, a zero size, a size
    // past the end, bad data, or a bad checksum.
    const Case cases[] = {
        {"header cut short", good.substr(0, 5)},
        {"trailing partial header", good + std::string(3, '\0')},
        {"data cut short", good.substr(0, good.size() - 10)},
        {"InitialSize one more", withHeader(blocks[1].initial + 1, blocks[1].size)},
        {"InitialSize one less", withHeader(blocks[1].initial - 1, blocks[1].size)},
        {"InitialSize negative", withHeader(-1, blocks[1].size)},
        {"InitialSize huge", withHeader(0x7FFFFFFF, blocks[1].size)},
        {"Size zero", withHeader(blocks[1].initial, 0)},
        {"Size beyond the file", withHeader(blocks[1].initial, 0x7FFFFFF0)},
        {"corrupt zlib data", corrupt},
        {"bad checksum", badAdler},
    };
    for (const Case& c : cases) {
        spit(dir / "bad", c.bytes);
        std::string error;
        EXPECT_FALSE(DecompressDocFile(path("bad"), path("out"), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "out")) << c.what;
        EXPECT_EQ(filesIn(dir.path()), 3u) << c.what; // in, good, bad
    }
    // A failed expansion keeps an existing destination as it was.
    spit(dir / "out", "previous");
    EXPECT_FALSE(DecompressDocFile(path("bad"), path("out")));
    EXPECT_EQ(slurp(dir / "out"), "previous");
    // The stream reader refuses the same damage.
    std::istringstream in(withHeader(blocks[1].initial + 1, blocks[1].size));
    std::ostringstream out;
    TDGCompressor c;
    bool failNoticed = false;
    // The hook receives the failing block's header before EDocFileError is thrown.
    c.OnDecompressFail = [&](const TDGBlockDesc& h, std::int32_t, std::int32_t) {
        failNoticed = h.InitialSize == blocks[1].initial + 1;
    };
    EXPECT_THROW(c.DecompressStream(in, out), EDocFileError);
    EXPECT_TRUE(failNoticed);
}

TEST_F(DocFileTest, CompressReplacesAndReportsFailures)
{
    spit(dir / "in", "hello");
    spit(dir / "stored", "old contents");
    // Compression replaces an existing destination.
    ASSERT_TRUE(CompressDocFile(path("in"), path("stored")));
    ASSERT_TRUE(DecompressDocFile(path("stored"), path("out")));
    EXPECT_EQ(slurp(dir / "out"), "hello");

    std::string error;
    // A missing input fails with its path in the message and creates no destination, and the log
    // records the failure.
    EXPECT_FALSE(CompressDocFile(path("missing"), path("x"), &error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    EXPECT_FALSE(CompressDocFile(path("in"), path("no/such/folder/x"), &error));
    EXPECT_FALSE(DecompressDocFile(path("missing"), path("y"), &error));
    EXPECT_NE(slurp(dir / "Quarrimel.LOG").find("CompressDocFile"), std::string::npos);

    // Compressing a file onto itself replaces it with its stored form.
    ASSERT_TRUE(CompressDocFile(path("in"), path("in")));
    ASSERT_TRUE(DecompressDocFile(path("in"), path("back")));
    EXPECT_EQ(slurp(dir / "back"), "hello");
}

TEST_F(DocFileTest, CipherTransformsEachBlock)
{
    struct Xor : TDGCipherBase {
        std::vector<unsigned char> EncryptData(const unsigned char* d, std::size_t n) override
        {
            std::vector<unsigned char> v(d, d + n);
            for (auto& c : v)
                c ^= 0xA5;
            // The stored block length then differs from the compressed length. A reader without
            // the cipher cannot inflate it, so the plain DecompressDocFile call fails.
            v.push_back(0x01); // a different length, as a real cipher may give
            return v;
        }
        std::vector<unsigned char> DecryptData(const unsigned char* d, std::size_t n) override
        {
            std::vector<unsigned char> v(d, d + n - 1);
            for (auto& c : v)
                c ^= 0xA5;
            return v;
        }
    } cipher;
    const std::string data = mixedData(2 * kPiece + 1, 8);
    spit(dir / "in", data);
    TDGCompressor c;
    c.Cipher = &cipher;
    c.CompressFile(path("in"), path("stored"));
    EXPECT_FALSE(DecompressDocFile(path("stored"), path("plain"))); // unreadable without it
    c.DecompressFile(path("stored"), path("out"));
    EXPECT_EQ(slurp(dir / "out"), data);
}

TEST_F(DocFileTest, FileEventsReportSizes)
{
    spit(dir / "in", mixedData(kPiece + 3, 9));
    TDGCompressor c;
    std::vector<std::string> seen;
    auto record = [&](const char* tag) {
        return [&, tag](const std::string& in, const std::string& out, std::int64_t inSize,
                        std::int64_t outSize) {
            seen.push_back(std::string(tag) + ":" + std::filesystem::path(in).filename().string() +
                           ">" + std::filesystem::path(out).filename().string() + ":" +
                           std::to_string(inSize) + ":" + std::to_string(outSize > 0));
        };
    };
    c.OnBeforeCompress = record("bc");
    c.OnAfterCompress = record("ac");
    c.OnBeforeDecompresss = record("bd");
    c.OnAfterDecompress = record("ad");
    c.CompressFile(path("in"), path("stored"));
    c.DecompressFile(path("stored"), path("out"));
    const auto stored = std::to_string(std::filesystem::file_size(dir / "stored"));
    // Order: before and after compress, then before and after decompress. The out size is zero in
    // the before events and positive in the after events, and the input is 35840 + 3 = 35843
    // bytes.
    EXPECT_EQ(seen, (std::vector<std::string>{"bc:in>stored:35843:0", "ac:in>stored:35843:1",
                                              "bd:stored>out:" + stored + ":0",
                                              "ad:stored>out:" + stored + ":1"}));
}

TEST_F(DocFileTest, Checksums)
{
    spit(dir / "empty", "");
    EXPECT_EQ(CalcFileCrc32(path("empty")), 0);
    spit(dir / "check", "123456789");
    // 0xCBF43926 is the standard CRC-32 check value for "123456789". Stored as int32, it comes out
    // negative.
    EXPECT_EQ(CalcFileCrc32(path("check")), static_cast<std::int32_t>(0xCBF43926u));
    EXPECT_LT(CalcFileCrc32(path("check")), 0); // top bit set: negative, as Doc_CRC holds it
    EXPECT_THROW(CalcFileCrc32(path("missing")), EFileChecksumError);

    const std::string data = mixedData(100000, 10);
    // Starting from all ones and inverting at the end, byte-wise Crc32Update must match the
    // whole-file result.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : data)
        crc = Crc32Update(static_cast<std::uint8_t>(ch), crc);
    spit(dir / "data", data);
    EXPECT_EQ(static_cast<std::uint32_t>(CalcFileCrc32(path("data"))), crc ^ 0xFFFFFFFFu);
}

// The checksum taken while compressing is the file's own, whatever the block boundaries and
// the number of cores.
TEST_F(DocFileTest, ChecksumTakenWhileCompressing)
{
    // Sizes cover empty input, one byte, a single piece, a piece plus one, a short last block and
    // 2 MiB. Each is compressed with one thread and with Threads 0.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(35840),
                             std::size_t(35841), std::size_t(3 * 35840 + 17),
                             std::size_t(2 << 20)}) {
        spit(dir / "in", mixedData(size, 7));
        for (unsigned threads : {1u, 0u}) {
            TDGCompressor c;
            c.Threads = threads;
            c.CompressFile(path("in"), path("stored"));
            EXPECT_EQ(static_cast<std::int32_t>(c.InputCrc32()), CalcFileCrc32(path("in")))
                << size << " on " << threads;
        }
        // Starts at 1, so the test can see that the call overwrites it.
        std::int32_t crc = 1;
        ASSERT_TRUE(CompressDocFileCrc(path("in"), path("stored2"), crc));
        EXPECT_EQ(crc, CalcFileCrc32(path("in"))) << size;
    }
    std::int32_t crc = 0;
    std::string error;
    // A missing input returns false and fills the error text.
    EXPECT_FALSE(CompressDocFileCrc(path("missing"), path("stored3"), crc, false, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(DocFileTest, DamagedLargeFileFailsOnEveryCore)
{
    // Large enough for the mapped input and output; the damage sits in a middle block.
    const std::string data = mixedData(120 * kPiece + 99, 12);
    spit(dir / "in", data);
    ASSERT_TRUE(CompressDocFile(path("in"), path("good")));
    std::string bad = slurp(dir / "good");
    bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0xFF);
    spit(dir / "bad", bad);
    std::string error;
    EXPECT_FALSE(DecompressDocFile(path("bad"), path("out"), &error));
    EXPECT_NE(error.find("block"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    EXPECT_EQ(filesIn(dir.path()), 3u);
    ASSERT_TRUE(DecompressDocFile(path("good"), path("out")));
    EXPECT_EQ(slurp(dir / "out"), data);
}

TEST_F(DocFileTest, RandomDamageNeverPassesOrLeavesOutput)
{
    // Deterministic mutations of a stored file: every outcome is either the exact original or
    // a clean failure without output.
    const std::string data = mixedData(4 * kPiece + 77, 13);
    spit(dir / "in", data);
    ASSERT_TRUE(CompressDocFile(path("in"), path("good")));
    const std::string good = slurp(dir / "good");
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round) {
        std::string bad = good;
        // Four mutation kinds in turn: flipped bytes, truncation, appended garbage, and a random
        // value over the first block's InitialSize (offset 0) or Size (offset 4).
        switch (round % 4) {
        case 0: // flip a few bytes anywhere, headers included
            for (int k = 0; k < 1 + static_cast<int>(rng() % 4); ++k)
                bad[rng() % bad.size()] ^= static_cast<char>(1 + rng() % 255);
            break;
        case 1: // cut the file anywhere
            bad.resize(rng() % bad.size());
            break;
        case 2: // append garbage
            for (int k = 0; k < 1 + static_cast<int>(rng() % 40); ++k)
                bad += static_cast<char>(rng());
            break;
        default: // overwrite a header field with a random value
            bad.replace(rng() % 2 ? 0 : 4, 4,
                        header(static_cast<std::int32_t>(rng()), 0).substr(0, 4));
            break;
        }
        spit(dir / "bad", bad);
        // The previous round's output is removed, so exists() reflects this round only.
        std::filesystem::remove(dir / "out");
        if (DecompressDocFile(path("bad"), path("out"))) {
            // Only damage that leaves every block intact may pass (e.g. a cut at a block end).
            EXPECT_EQ(slurp(dir / "out"), data.substr(0, std::filesystem::file_size(dir / "out")))
                << "round " << round;
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "round " << round;
        }
        // in, good, bad and the output when it passed: never a temporary file
        EXPECT_EQ(filesIn(dir.path()), 3u + std::filesystem::exists(dir / "out"));
    }
}
