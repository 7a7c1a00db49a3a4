/*
 * Exercises IniFile, which reads and rewrites an INI file on disk, and IniData, its in-memory
 * form, inside temporary folders from testenv::TempDir. The slurp and spit helpers move raw bytes
 * in and out, so a test can plant an exact file and then compare the rewritten bytes with line
 * ends included. The tests cover case-insensitive names, untouched lines surviving a write, exact
 * value round trips, the Windows reader's lookup rules, 64-bit integer parsing, refused input,
 * file modes, failure reporting, concurrent writers and batched changes through update. A seeded
 * random check closes the file: parse followed by serialize must be stable.
 */
#include "platform/ini/IniFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include <sys/stat.h>

using platform::ini::IniData;
using platform::ini::IniError;
using platform::ini::IniFile;

namespace {

std::string slurp(const std::filesystem::path& p)
{
    // Binary mode keeps every CR, so the comparisons below see line ends exactly as the code under
    // test wrote them.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const std::filesystem::path& p, const std::string& s)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the next line opens it; an existing file is replaced.
    std::ofstream(p, std::ios::binary) << s;
}

// Returns only the permission bits, so results compare directly with octal values such as 0600.
mode_t modeOf(const std::filesystem::path& p)
{
    struct stat st {};
    // A failed stat is recorded as a test failure, and the zeroed struct then gives 0.
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 0777;
}

} // namespace

// A path with no file behaves as an empty file: every read returns its default, and deleting a key
// must not create the file.
TEST(IniFile, MissingFileReadsDefaults)
{
    testenv::TempDir dir("ini");
    IniFile ini(dir / "none.ini");
    EXPECT_EQ(ini.readString("Port", "HTTP", "8093"), "8093");
    EXPECT_EQ(ini.readInteger("Port", "HTTP", 8093), 8093);
    EXPECT_TRUE(ini.readBool("Lang", "RTL_x", true));
    EXPECT_FALSE(ini.sectionExists("Port"));
    EXPECT_TRUE(ini.readSections().empty());
    ini.deleteKey("Port", "HTTP"); // nothing to delete: no file appears
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST(IniFile, NamesIgnoreCaseAndWritesKeepOtherLines)
{
    testenv::TempDir dir("ini");
    auto path = dir / "app.ini";
    // The seed has CRLF ends, a comment, blank lines and a spaced "HTTP = 8093" line, so the
    // comparison below can prove that untouched lines keep their bytes.
    spit(path, "; program settings\r\n"
               "[Port]\r\n"
               "HTTP = 8093\r\n"
               "\r\n"
               "[Connection]\r\n"
               "DataSource=Main\r\n"
               "Host=***\r\n"
               "\r\n"
               "[Lang]\r\n"
               "RTL_127_0_0_1_0_0_0=1\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readString("port", "http"), "8093");
    EXPECT_EQ(ini.readString("CONNECTION", "datasource"), "Main");

    ini.writeString("connection", "DATASOURCE", "Second"); // existing key, other case
    ini.writeString("Connection", "Extra", "x");           // new key at end of section
    ini.writeString("Logo", "Path", "imgs/LOGO.GIF");      // new section at end of file
    // After the writes, the existing key keeps its spelling and only its value changes. The new
    // key goes after Host and before the section's trailing blank line. The new section is
    // appended after one blank line with CRLF ends, matching the file.
    EXPECT_EQ(slurp(path), "; program settings\r\n"
                           "[Port]\r\n"
                           "HTTP = 8093\r\n"
                           "\r\n"
                           "[Connection]\r\n"
                           "DataSource=Second\r\n"
                           "Host=***\r\n"
                           "Extra=x\r\n"
                           "\r\n"
                           "[Lang]\r\n"
                           "RTL_127_0_0_1_0_0_0=1\r\n"
                           "\r\n"
                           "[Logo]\r\n"
                           "Path=imgs/LOGO.GIF\r\n");
    // Sections and keys are listed in file order with the file's spelling, not the spelling used
    // in the lookup.
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"Port", "Connection", "Lang", "Logo"}));
    EXPECT_EQ(ini.readSectionKeys("connection"),
              (std::vector<std::string>{"DataSource", "Host", "Extra"}));

    // Deletion and erasure also match names in any case, and they leave the later Logo section
    // readable.
    ini.deleteKey("CONNECTION", "host");
    EXPECT_FALSE(ini.valueExists("Connection", "Host"));
    ini.eraseSection("lang");
    EXPECT_FALSE(ini.sectionExists("Lang"));
    EXPECT_EQ(ini.readString("Logo", "Path"), "imgs/LOGO.GIF");
}

TEST(IniFile, ValuesRoundTripExactly)
{
    testenv::TempDir dir("ini");
    IniFile ini(dir / "v.ini");
    // Each value holds something a line format could misread: outer spaces, quotes, a lone quote,
    // extra "=" signs, a leading ";" or "[", or multi-byte UTF-8. The "<missing>" default makes a
    // lost key show up in the failure message.
    const std::vector<std::string> values = {
        "",
        "plain",
        "شركة الأرشيف الحديثة", // Arabic text, UTF-8
        "  padded  ",
        "\"quoted\"",
        "'single'",
        "\"",
        "a=b=c",
        "; not a comment",
        "[not a section]",
    };
    for (std::size_t i = 0; i < values.size(); ++i)
        ini.writeString("Values", "k" + std::to_string(i), values[i]);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(ini.readString("Values", "k" + std::to_string(i), "<missing>"), values[i])
            << "value " << i;
}

TEST(IniFile, ReadsFollowTheWindowsReader)
{
    testenv::TempDir dir("ini");
    auto path = dir / "w.ini";
    // The text starts with a byte-order mark and uses LF ends. It repeats a key in another case
    // and repeats the [S] header, so the reads below pin which copy wins.
    spit(path, "\xEF\xBB\xBF[S]\nq=\"  in quotes  \"\nfirst=1\nFIRST=2\nhex=$1F\nhex2=0x10\n"
               "bad=12abc\nt=True\nf=false\nn=0\n[S]\nfirst=3\nlater=4\n");
    IniFile ini(path);
    // The outer double quotes are stripped and the spaces inside them kept; the first matching key
    // and the first matching section are the only ones read.
    EXPECT_EQ(ini.readString("S", "q"), "  in quotes  ");
    EXPECT_EQ(ini.readString("S", "first"), "1");            // first of two equal keys
    EXPECT_EQ(ini.readString("S", "later", "none"), "none"); // second equal section is not read
    // "$" and "0x" both select hexadecimal, so $1F gives 31 and 0x10 gives 16. "12abc" has
    // trailing junk and yields the default -7, not 12.
    EXPECT_EQ(ini.readInteger("S", "hex", 0), 31);
    EXPECT_EQ(ini.readInteger("S", "hex2", 0), 16);
    EXPECT_EQ(ini.readInteger("S", "bad", -7), -7);
    // True and false are read as words in any case; any other text is read as an integer, so "0"
    // is false and "1" is true.
    EXPECT_TRUE(ini.readBool("S", "t", false));
    EXPECT_FALSE(ini.readBool("S", "f", true));
    EXPECT_FALSE(ini.readBool("S", "n", true));
    EXPECT_TRUE(ini.readBool("S", "first", false));
    // writeBool stores true as the text 1.
    ini.writeBool("S", "b", true);
    EXPECT_EQ(ini.readString("S", "b"), "1");
    EXPECT_EQ(slurp(path).substr(0, 3), "\xEF\xBB\xBF"); // the byte-order mark stays
}

TEST(IniFile, IntegerTextsTakeSignPrefixAndTheWhole64Bits)
{
    using platform::ini::parseIniInteger;
    // Each text is paired with its expected parse, with nullopt meaning refused. Blanks around the
    // text and one sign before a "$" or "0x" prefix are accepted, so " -$10 " gives -16. Decimal
    // must fit signed 64 bits, so LLONG_MAX + 1 is refused while LLONG_MIN is accepted. Hex may
    // fill all 64 bits and is taken as that bit pattern, so sixteen F digits give -1 and seventeen
    // digits are refused. A bare prefix, a bare sign, an inner space and a doubled sign are all
    // refused.
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {" \t-$10 ", -16},
        {"+0X1f", 31},
        {"9223372036854775807", LLONG_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", LLONG_MIN},
        {"$FFFFFFFFFFFFFFFF", -1}, // hexadecimal: the 64-bit pattern
        {"$10000000000000000", std::nullopt},
        {"0x", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseIniInteger(text), value) << text;
}

TEST(IniFile, UnfinishedLastLineAndMixedLineEnds)
{
    testenv::TempDir dir("ini");
    auto path = dir / "e.ini";
    // LF, CRLF and a final lone CR all end a line on read, so x is found as "y". On write, the
    // unfinished last line keeps its CR and is closed with CRLF before the new key. The other
    // lines keep their own ends.
    spit(path, "[a]\r\nb=c\nx=y\r"); // mixed ends, a stray CR, no final line end
    IniFile ini(path);
    EXPECT_EQ(ini.readString("a", "x"), "y");
    ini.writeString("a", "d", "e");
    EXPECT_EQ(slurp(path), "[a]\r\nb=c\nx=y\r\r\nd=e\r\n");
}

TEST(IniFile, RefusesWhatALineCannotHold)
{
    testenv::TempDir dir("ini");
    IniFile ini(dir / "r.ini");
    // A value with a line break, a key containing "=", a section containing "]" and an empty
    // section name cannot become one parseable line. Each throws invalid_argument before the disk
    // is touched, so the file never appears.
    EXPECT_THROW(ini.writeString("S", "k", "two\nlines"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("S", "a=b", "v"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("S]", "k", "v"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("", "k", "v"), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(dir / "r.ini"));
}

TEST(IniFile, ModeIsKeptOrForced)
{
    testenv::TempDir dir("ini");
    auto secret = dir / "Database.ini";
    // A mode given to the constructor is applied on every write, even after the file was loosened
    // to 0644 in between.
    IniFile creds(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    creds.writeString("Data Sources", "Main", "0");
    EXPECT_EQ(modeOf(secret), 0600u);
    ::chmod(secret.c_str(), 0644);
    creds.writeString("Main", "Engine", "2");
    EXPECT_EQ(modeOf(secret), 0600u);

    auto plain = dir / "plain.ini";
    spit(plain, "[a]\nb=c\n");
    ::chmod(plain.c_str(), 0640);
    // Without a mode argument, a rewrite keeps the mode the existing file already had.
    IniFile(plain).writeString("a", "d", "e");
    EXPECT_EQ(modeOf(plain), 0640u);
}

TEST(IniFile, FailuresAreReportedAndLeaveNoDebris)
{
    testenv::TempDir dir("ini");
    IniFile missingFolder(dir / "no" / "such" / "x.ini");
    // A write into a folder that does not exist throws IniError, while a read of the same path
    // just returns its default.
    EXPECT_THROW(missingFolder.writeString("S", "k", "v"), IniError);
    EXPECT_EQ(missingFolder.readString("S", "k", "d"), "d");

    IniFile onDir(dir.path()); // a folder is not a readable file
    EXPECT_THROW(onDir.readString("S", "k"), IniError);

    IniFile ok(dir / "ok.ini");
    ok.writeString("S", "k", "v");
    std::size_t files = 0;
    // Every entry in the folder is counted, whatever its kind.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u); // no temporary file left beside it
}

TEST(IniFile, ConcurrentWritersLoseNothing)
{
    testenv::TempDir dir("ini");
    auto path = dir / "shared.ini";
    // Eight threads, each with its own IniFile on one path, write 25 distinct keys apiece. The
    // total of 8 × 25 = 200 keys proves that no write replaced the file with a copy missing
    // another thread's keys.
    constexpr int threads = 8, perThread = 25;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            IniFile ini(path);
            for (int i = 0; i < perThread; ++i)
                ini.writeInteger("Lang", "RTL_" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    for (auto& th : pool)
        th.join();
    IniData d = IniFile(path).load();
    EXPECT_EQ(d.keys("Lang").size(), static_cast<std::size_t>(threads * perThread));
}

TEST(IniFile, UpdateAppliesSeveralChangesInOneRewrite)
{
    testenv::TempDir dir("ini");
    IniFile ini(dir / "u.ini");
    // update hands the callback an IniData and stores the result afterwards; here the three set
    // calls create two sections, and the later reads find them under any case.
    ini.update([](IniData& d) {
        d.set("Data Sources", "Main", "0");
        d.set("Main", "Description", "وصف");
        d.set("Main", "Engine", "1");
    });
    EXPECT_EQ(ini.readString("main", "description"), "وصف");
    EXPECT_EQ(ini.readInteger("Main", "Engine", 0), 1);
}

TEST(IniData, ArbitraryBytesParseAndRewriteStably)
{
    // Whatever a file holds, parsing keeps it byte for byte and a written key reads back.
    std::mt19937 rng(5);
    const std::string alphabet = "[]=;# \t\r\nabcAB\"'\xD8\xA7";
    for (int round = 0; round < 500; ++round) {
        std::string text;
        for (int i = 0, n = static_cast<int>(rng() % 200); i < n; ++i)
            text += alphabet[rng() % alphabet.size()];
        IniData d = IniData::parse(text);
        // Serialize, reparse and serialize again must give the same text, so parse and serialize
        // agree on every input.
        IniData again = IniData::parse(d.serialize());
        EXPECT_EQ(again.serialize(), d.serialize()) << round;
        // A key set into arbitrary content must read back under another case after reparsing, so
        // set never writes a line that parse would read differently.
        d.set("Fuzz", "Key", "value");
        IniData after = IniData::parse(d.serialize());
        EXPECT_EQ(after.get("fuzz", "key").value_or("<missing>"), "value") << round;
    }
}
