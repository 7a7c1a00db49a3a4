#pragma once
// What the shared dialogs and decoration need from the session module, in one place.
#include <string>
#include <string_view>

namespace platform::web {
class Session;
class Control;
} // namespace platform::web
namespace platform::db {
class Dataset;
}

namespace common::detail {

// The session has its application module (decoration does nothing before it exists).
bool hasSessionModule(platform::web::Session& s);
// The session's language flag: true = Arabic, right to left.
bool sessionRTL(platform::web::Session& s);
// The logged-in user's id; 0 when nobody is logged in.
int loggedInUserId(platform::web::Session& s);
// Trimmed, case-insensitive name comparison.
bool sameTrimmedName(std::string_view a, std::string_view b);
// One line in the application log; errors are swallowed.
void appendLogLine(const std::string& text);
// The dataset sits on the server engine (the embedded one otherwise, and without connection).
bool isServerEngine(const platform::db::Dataset& ds);
// The program-wide date separator of the session's settings ("-" by default).
std::string dateSeparator(platform::web::Session& s);
// "yyyy-mm-dd" in an Arabic session, "dd-mm-yyyy" otherwise, zero-padded.
std::string intDateToText(int d, bool arabic);
// "yyyy/mm/dd" in an Arabic session, "dd/mm/yyyy" otherwise, "/" being the separator.
std::string formatIntDate(int d, bool arabic, const std::string& separator);
// An error box on the form (or the main page), then a silent abort.
[[noreturn]] void raiseErrorMsg(const std::string& text, platform::web::Control* form);

} // namespace common::detail
