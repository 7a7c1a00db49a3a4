#include "library/LibPaths.h"
#include "library/LibUtils.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const std::filesystem::path& p, const std::string& s)
{
    std::ofstream(p, std::ios::binary) << s;
}

// Points the library's paths into a scratch folder for one test.
struct ScratchPaths {
    testenv::TempDir dir{"libutils"};
    ScratchPaths() { SetLibPaths(TLibPaths::ForStartFolder(dir.path().string())); }
};

} // namespace

TEST(CutToken, Table)
{
    struct Case {
        std::string input, delimiters;
        std::vector<std::string> tokens; // successive results
        std::string rest;                // what is left after them
    };
    const Case cases[] = {
        {"12,5,,7", ",", {"12", "5", "", "7", ""}, ""},
        {"", ",", {"", ""}, ""},
        {",,a", ",", {""}, ",a"},
        {",,a", ",", {"", "a"}, ""},
        {"a;b|c", ";|", {"a", "b", "c"}, ""},
        {"abc", ",", {"abc"}, ""},
        {",abc", ",", {"abc"}, ""},
        {"1|TRUE|Name", "|", {"1"}, "|TRUE|Name"},
        {"5/3/2019", "-./:\\", {"5", "3", "2019"}, ""},
        {"مجلد,وثيقة", ",", {"مجلد", "وثيقة"}, ""},
        // the bytes of Arabic letters are never delimiters, even 8-bit ones given by mistake
        {"ءب", "\xD8", {"ءب"}, ""},
    };
    for (const Case& c : cases) {
        std::string s = c.input;
        for (const std::string& want : c.tokens)
            EXPECT_EQ(CutToken(s, c.delimiters), want) << "input " << c.input;
        EXPECT_EQ(s, c.rest) << "input " << c.input;
    }
}

TEST(CutToken, IntAndBoolForms)
{
    std::string s = "1|TRUE|x|false|true";
    EXPECT_EQ(CutTokenInt(s, "|"), 1);
    EXPECT_TRUE(CutTokenBool(s, "|"));
    EXPECT_EQ(CutTokenInt(s, "|"), 0); // no number
    EXPECT_FALSE(CutTokenBool(s, "|"));
    EXPECT_TRUE(CutTokenBool(s, "|"));
}

TEST(LibUtils, NumberParsingNeverFails)
{
    struct Case {
        const char* text;
        int value;
    };
    const Case ints[] = {{"42", 42},
                         {"-7", -7},
                         {" 15", 15},
                         {"+3", 3},
                         {"", 0},
                         {"abc", 0},
                         {"12abc", 0},
                         {"1.5", 0},
                         {"$1F", 31},
                         {"0x10", 16},
                         {"2147483647", 2147483647},
                         {"2147483648", 0},
                         {"-2147483648", -2147483647 - 1},
                         {"--1", 0},
                         {"15 ", 0},
                         // hexadecimal texts take the 32-bit pattern; nothing wider
                         {"$FFFFFFFF", -1},
                         {"-$1", -1},
                         {"$100000000", 0},
                         {"$", 0},
                         {"0x", 0},
                         {"99999999999999999999", 0}};
    for (const Case& c : ints)
        EXPECT_EQ(StrToIntOrZero(c.text), c.value) << c.text;

    EXPECT_DOUBLE_EQ(StrToFloatOrZero("3.25"), 3.25);
    EXPECT_DOUBLE_EQ(StrToFloatOrZero(" -1e3 "), -1000.0);
    EXPECT_DOUBLE_EQ(StrToFloatOrZero("1,5"), 0.0);
    EXPECT_DOUBLE_EQ(StrToFloatOrZero("x"), 0.0);
    EXPECT_DOUBLE_EQ(StrToFloatOrZero(""), 0.0);
    EXPECT_DOUBLE_EQ(StrToFloatOrZero("1e999"), 0.0);
}

TEST(LibUtils, ValueTexts)
{
    EXPECT_EQ(VariantToText(true), "TRUE"); // not "True", which the ini writer uses
    EXPECT_EQ(VariantToText(false), "FALSE");
    EXPECT_EQ(VariantToText(42), "42");
    EXPECT_EQ(VariantToText(-7LL), "-7");
    EXPECT_EQ(VariantToText(2.5), "2.5");
    EXPECT_EQ(VariantToText(3.0), "3");
    EXPECT_EQ(VariantToText("نص"), "نص");

    std::string a = "first", b = "second";
    std::string r = IIF(true, a, b);
    r += "!";
    EXPECT_EQ(a, "first"); // a copy, not the value passed in
    EXPECT_EQ(IIF(false, 1, 2), 2);
}

TEST(LibUtils, TextHelpers)
{
    EXPECT_TRUE(IsTrueText("TRUE"));
    EXPECT_TRUE(IsTrueText("tRuE"));
    EXPECT_FALSE(IsTrueText("True "));
    EXPECT_FALSE(IsTrueText("1"));

    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank(" \t\r\n"));
    EXPECT_FALSE(IsBlank(" x "));
    EXPECT_FALSE(IsBlank("ا"));
    EXPECT_EQ(Trim(" \t a b\r\n"), "a b");
    EXPECT_EQ(Trim(" ا "), "ا");
    EXPECT_EQ(Trim("\x7F"), "\x7F");

    EXPECT_EQ(StrReplace("a-b-c", "-", "+", rfNone), "a+b-c");
    EXPECT_EQ(StrReplace("a-b-c", "-", "+", rfReplaceAll), "a+b+c");
    EXPECT_EQ(StrReplace("Where WHERE where", "where", "and", rfReplaceAll | rfIgnoreCase),
              "and and and");
    EXPECT_EQ(StrReplace("Where", "where", "and", rfReplaceAll), "Where");
    EXPECT_EQ(StrReplace("aaa", "", "b", rfReplaceAll), "aaa");
    EXPECT_EQ(StrReplace("aaa", "aa", "a", rfReplaceAll), "aa");
}

TEST(LetterPair, EncodesAndRoundTrips)
{
    EXPECT_EQ(LetterPairEncode("abc"), "BGCGDG");
    EXPECT_EQ(LetterPairDecode("BGCGDG"), "abc");
    EXPECT_EQ(LetterPairEncode(""), "");
    EXPECT_EQ(LetterPairDecode(""), "");
    EXPECT_EQ(LetterPairToChar(U'B', U'G'), u'a');
    EXPECT_EQ(LetterPairDecode("BGC"), "a"); // a last unpaired letter is ignored

    // Every code unit below 256 (as UTF-8 text), then texts beyond the scheme's range.
    std::u32string all;
    for (char32_t c = 1; c < 256; ++c)
        all += c;
    const std::string latin = CodePointsToUtf8(all);
    const std::string encoded = LetterPairEncode(latin);
    EXPECT_EQ(encoded.size(), 2 * all.size());
    for (char ch : encoded)
        EXPECT_TRUE(ch >= 'A' && ch <= 'P');
    EXPECT_EQ(LetterPairDecode(encoded), latin);

    for (std::string s : {"sa", "P@ss w0rd!", "كلمة السر", "server\\SQLEXPRESS", "😀 x"})
        EXPECT_EQ(LetterPairDecode(LetterPairEncode(s)), s) << s;
}

TEST(FileCrc32, KnownValuesAndFailures)
{
    testenv::TempDir dir("crc");
    spit(dir / "empty", "");
    spit(dir / "check", "123456789");
    EXPECT_EQ(FileCrc32((dir / "empty").string()), 0u);
    EXPECT_EQ(FileCrc32((dir / "check").string()), 0xCBF43926u);

    EXPECT_THROW(FileCrc32((dir / "missing").string()), EFileChecksumError);
    EXPECT_THROW(FileCrc32(dir.path().string()), EFileChecksumError);

    // A read-only file is summed: the file is only read.
    std::filesystem::permissions(dir / "check", std::filesystem::perms::owner_read);
    EXPECT_EQ(FileCrc32((dir / "check").string()), 0xCBF43926u);
}

TEST(FileCrc32, LargeFileMatchesZlib)
{
    testenv::TempDir dir("crc");
    // Big enough for the chunked path, with an odd tail.
    std::string data(37u * 1024 * 1024 + 12345, '\0');
    std::mt19937 rng(7);
    for (auto& c : data)
        c = static_cast<char>(rng());
    spit(dir / "big", data);
    uLong want =
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    EXPECT_EQ(FileCrc32((dir / "big").string()), static_cast<std::uint32_t>(want));
}

TEST(LibPaths, FromExecutableAndStartFolder)
{
    TLibPaths p = TLibPaths::FromExecutable("/opt/qm/Quarrimel");
    EXPECT_EQ(p.AppPath, "/opt/qm/");
    EXPECT_EQ(p.ReportsPath, "/opt/qm/Reports/");
    EXPECT_EQ(p.IniFile, "/opt/qm/Quarrimel.ini");
    EXPECT_EQ(p.AppName, "Quarrimel");
    EXPECT_EQ(p.LogFile, "/opt/qm/Quarrimel.LOG");

    TLibPaths s = TLibPaths::ForStartFolder("/srv/qm");
    EXPECT_EQ(s.AppPath, "/srv/qm/");
    EXPECT_EQ(s.ReportsPath, "/srv/qm/files/Reports/");
    EXPECT_EQ(s.IniFile, "/srv/qm/Quarrimel.ini");
    EXPECT_EQ(s.AppName, "/srv/qm/Quarrimel");
    EXPECT_EQ(s.LogFile, "/srv/qm/Quarrimel.LOG");

    SetLibPaths(s);
    EXPECT_EQ(AppPath(), "/srv/qm/");
    EXPECT_EQ(IniFile(), "/srv/qm/Quarrimel.ini");
}

TEST(AppIni, ReadAndWriteValues)
{
    ScratchPaths paths;
    EXPECT_EQ(ReadIniValue("Port", "HTTP", 8093), "8093");
    EXPECT_EQ(ReadIniValue("Login", "Remember", true), "True");
    EXPECT_EQ(ReadIniValue("Connection", "DataSource", ""), "");

    WriteIniValue("Lang", "RTL_10_0_0_1_0_0_0", true);
    WriteIniValue("Port", "HTTP", 8094);
    WriteIniValue("GenSetting", "Firm", "شركة");
    WriteIniValue("GenSetting", "Ratio", 0.5);
    EXPECT_EQ(ReadIniValue("lang", "rtl_10_0_0_1_0_0_0", false), "True");
    EXPECT_EQ(ReadIniValue("Port", "HTTP", 8093), "8094");
    EXPECT_EQ(ReadIniValue("GenSetting", "Firm", ""), "شركة");
    EXPECT_EQ(ReadIniValue("GenSetting", "Ratio", ""), "0.5");
    EXPECT_TRUE(std::filesystem::exists(paths.dir / "Quarrimel.ini"));
}

TEST(DebugLog, AppendsLinesWithCrLf)
{
    ScratchPaths paths;
    DebugLog("first");
    DebugLog("ثاني");
    EXPECT_EQ(slurp(paths.dir / "Quarrimel.LOG"), "first\r\nثاني\r\n");

    SetLibPaths(TLibPaths::ForStartFolder((paths.dir / "missing").string()));
    EXPECT_THROW(DebugLog("x"), std::system_error);
}
