#pragma once
// The library's two families of message boxes and their small text helpers.
//
// The boxes never block and never open anything on the server's desktop. Each box writes one
// line to the debug log and is handed to the process-wide box sink, which the web platform
// installs to show it in the current session's browser. Question boxes answer through a
// callback: the sink calls it once with the user's choice, and without a sink the default
// answer is given at once (before the call returns).
#include <functional>
#include <string>
#include <string_view>

enum class TServerBoxIcon { Question, Error, Info };

// The first family is the library's own box form, the second the system-style box; the sink
// may draw them alike.
enum class TServerBoxFamily { FormMsg, SystemBox };

struct TServerBox {
    TServerBoxFamily Family = TServerBoxFamily::FormMsg;
    TServerBoxIcon Icon = TServerBoxIcon::Error;
    std::string Caption;
    std::string Text;
    bool RightToLeft = false; // right-aligned, right-to-left reading, Arabic button captions
    bool Question = false;    // Yes/No buttons; otherwise a single OK button
    bool DefaultYes = false;  // which of Yes and No has the focus
};

// Receives the answer of a question box: true for Yes.
using TServerBoxAnswer = std::function<void(bool yes)>;
// Shows a box; for a question box answer is set and must be called exactly once, for an
// error or information box it is empty.
using TServerBoxSink = std::function<void(const TServerBox& box, TServerBoxAnswer answer)>;

// Installs (or with an empty function removes) the process-wide sink.
void SetServerBoxSink(TServerBoxSink sink);

// The application's reading order for boxes that follow it: the web platform installs a
// source that gives the current session's language; without one the order is left-to-right.
void SetReadingOrderSource(std::function<bool()> isRightToLeft);
bool ApplicationIsRightToLeft();

// --- First family ----------------------------------------------------------------------------

// The error box with only OK, captioned "خطأ" or "Error" by the reading order; nothing at all
// for the text "Operation aborted" (any case).
void ShowError(std::string_view msg);
// ShowError, then a silent abort (ESilentAbort).
[[noreturn]] void ShowErrorAbort(std::string_view msg);
// Question box with msg + " " + "هل أنت متأكد؟"/"Are you sure?", caption "تنبيه"/"Alert".
void Sure(std::string_view msg, bool defaultYes, TServerBoxAnswer onAnswer);
// As Sure with msg alone.
void SelectYes(std::string_view msg, bool defaultYes, TServerBoxAnswer onAnswer);
// textA when the reading order is right-to-left, else textE.
std::string ChooseByReadingOrder(std::string_view textA, std::string_view textE);

// --- Second family ---------------------------------------------------------------------------

// Text holds an Arabic letter (U+0621 to U+064A).
bool HasArabicLetters(std::string_view text);
// The error box, captioned " خطأ " and right-to-left for a text with Arabic letters, else
// " Error ".
void ShowBoxError(std::string_view msg);
[[noreturn]] void ShowBoxErrorAbort(std::string_view msg);
// ShowBoxError of textA when rightToLeft, else of textE.
void ShowBoxErrorAE(std::string_view textA, std::string_view textE, bool rightToLeft);
[[noreturn]] void ShowBoxErrorAbortAE(std::string_view textA, std::string_view textE,
                                      bool rightToLeft);
// Question box with msg + CR LF + "هل أنت متأكد ؟" (caption " تنبيه ") for a text with Arabic
// letters, else msg + CR LF + "Are you sure ?" (caption " Alert ").
void AskBoxSure(std::string_view msg, bool defaultYes, TServerBoxAnswer onAnswer);
// As AskBoxSure without the added question line.
void AskBoxYes(std::string_view msg, bool defaultYes, TServerBoxAnswer onAnswer);

// --- Small helpers of the second family ------------------------------------------------------

bool IsBlankText(std::string_view s);
// Removes every delimiter at the front of s, then moves the characters up to the next
// delimiter (not included) into the result.
std::string CutTokenAll(std::string& s, std::string_view delimiters);
// The number of maximal runs of non-delimiter characters.
int CountTokens(std::string_view s, std::string_view delimiters);
std::string BoolToText(bool b); // "True" / "False"
// The value of the hexadecimal digits at the end of the first 8 characters of s (any case):
// "1f" is 31, "G1" is 1, "1G" is 0.
int HexToInt(std::string_view s);
std::string IntToText(long long i);
