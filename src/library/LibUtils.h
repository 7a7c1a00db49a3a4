#pragma once
// Small helpers of the in-house library: blank tests, tolerant number parsing, the token
// cutter behind id lists, permission texts, scripts and typed dates, the application ini,
// the letter-pair text encoding of stored credentials, a file's CRC-32 and the debug log.
// Texts are UTF-8.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// --- Text and value helpers -----------------------------------------------------------------

// The text form of a value: Booleans as "TRUE" and "FALSE", numbers in plain decimal (the
// shortest text that reads back to the same double), texts unchanged. One overload per kind
// of value; the platform's variant dispatches to them by its kind.
std::string VariantToText(bool b);
std::string VariantToText(int v);
std::string VariantToText(long long v);
std::string VariantToText(double v);
std::string VariantToText(std::string_view s);
std::string VariantToText(const char* s);

// A copy of trueValue when condition holds, else of falseValue (both evaluated by the caller).
template <class T> T IIF(bool condition, const T& trueValue, const T& falseValue)
{
    return condition ? trueValue : falseValue;
}

// S equals "TRUE" without regard to case.
bool IsTrueText(std::string_view s);
// S trimmed of leading and trailing spaces and control characters is empty.
bool IsBlank(std::string_view s);
// S without leading and trailing spaces and control characters (bytes up to the blank; DEL
// and non-ASCII bytes are kept).
std::string Trim(std::string_view s);
// The 32 upper-case hexadecimal digits of a new random GUID (its bytes in memory order).
std::string NewGuidDigits();
// Trimmed, upper-cased comparison.
bool SameTrimmedText(const std::string& a, const std::string& b);
// S as a decimal integer (leading blanks and a sign allowed; "$" or "0x" for hexadecimal) in the
// 32-bit range; 0 otherwise.
int StrToIntOrZero(std::string_view s);
// S as a number in the C format ("." decimal point, optional exponent); 0 otherwise.
double StrToFloatOrZero(std::string_view s);

enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
// Replaces the first (or with rfReplaceAll every) occurrence of oldPattern; rfIgnoreCase
// compares ASCII letters without regard to case. An empty oldPattern changes nothing.
std::string StrReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                       unsigned flags);

// --- Token cutting --------------------------------------------------------------------------
// Delimiters are ASCII characters; bytes of multi-byte UTF-8 characters (Arabic letters) are
// never delimiters.

// Removes one leading delimiter from s, then moves the characters up to the next delimiter
// (which stays in s) into the result. "12,5,,7" gives "12", "5", "", "7", then "" forever.
std::string CutToken(std::string& s, std::string_view delimiters);
int CutTokenInt(std::string& s, std::string_view delimiters);
bool CutTokenBool(std::string& s, std::string_view delimiters);

// --- Application ini (the file named by IniFile()) -------------------------------------------
// Each call opens, reads or writes, and closes the file; a write is on disk when it returns.
// The file is written with mode 0600 (it may hold connection credentials). Errors of the file
// raise platform::ini::IniError.

// The stored text, or the text form of def when the key is missing.
std::string ReadIniValue(std::string_view section, std::string_view ident, std::string_view def);
std::string ReadIniValue(std::string_view section, std::string_view ident, const char* def);
std::string ReadIniValue(std::string_view section, std::string_view ident, long long def);
std::string ReadIniValue(std::string_view section, std::string_view ident, int def);
std::string ReadIniValue(std::string_view section, std::string_view ident,
                         bool def); // "True"/"False"
void WriteIniValue(std::string_view section, std::string_view ident, std::string_view value);
void WriteIniValue(std::string_view section, std::string_view ident, const char* value);
void WriteIniValue(std::string_view section, std::string_view ident, long long value);
void WriteIniValue(std::string_view section, std::string_view ident, int value);
void WriteIniValue(std::string_view section, std::string_view ident, bool value); // "True"/"False"
void WriteIniValue(std::string_view section, std::string_view ident, double value);

// --- Letter-pair encoding ---------------------------------------------------------------------
// Two capital letters per UTF-16 code unit c: "A" + c mod 16, then "A" + c div 16. Units above
// 255 get a second letter beyond "P" (the character 65 + c div 16, written in UTF-8), so every
// text round-trips. "abc" encodes to "BGCGDG".
std::string LetterPairEncode(std::string_view s);
// The code unit of one pair: (first - 65) + (second - 65) * 16.
char16_t LetterPairToChar(char32_t first, char32_t second);
// The characters of the pairs from left to right; a last unpaired letter is ignored.
std::string LetterPairDecode(std::string_view s);

// --- File checksum ----------------------------------------------------------------------------

// A file that could not be opened or read for its checksum; what() names the file and reason.
class EFileChecksumError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The CRC-32 (ISO-HDLC, as zlib) of the file's bytes; 0 for an empty file. The file is opened
// read-only. Throws EFileChecksumError on failure: a failure is never a checksum value.
std::uint32_t FileCrc32(const std::string& fileName);

// --- Debug log --------------------------------------------------------------------------------

// Appends text and CR LF to the file named by LogFile(), creating it when missing, in one
// write so that lines of concurrent sessions never mix. Throws std::system_error when the file
// cannot be written.
void DebugLog(std::string_view text);

// --- UTF-8 helpers shared by the library ------------------------------------------------------

// The code points of a UTF-8 text; an invalid byte stands for itself (as Latin-1).
std::u32string Utf8ToCodePoints(std::string_view s);
std::string CodePointsToUtf8(std::u32string_view cps);
