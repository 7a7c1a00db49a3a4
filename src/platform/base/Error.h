#pragma once
// The root of the program's own exceptions, below every layer that throws them. Failing is
// throwing: code inside a layer throws and lets the exception travel; it is caught only where
// it is turned into something else, at one of two boundaries:
// - the web event dispatcher, which shows an error box in the session's language and writes
//   the details (statement, engine code) to the log;
// - a service whose signature answers False (or 0, or '') with the reason in a last-error
//   text, through one conversion helper.
// The text shown to a user comes only from a UserError; any other exception shows a general
// text in the session's language, so no statement, engine message or C++ name reaches a user.
#include <stdexcept>
#include <string>

namespace platform {

// Any error the program raises on purpose. what() is for the log.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A refusal or failure whose message is meant for the user as it stands, in both languages.
// what() is the English message.
class UserError : public Error {
public:
    UserError(std::string arabic, std::string english);

    const std::string& arabic() const { return arabic_; }
    const std::string& english() const { return english_; }
    const std::string& text(bool inArabic) const { return inArabic ? arabic_ : english_; }

protected:
    // For errors whose what() has been the Arabic message.
    UserError(std::string arabic, std::string english, bool arabicWhat);

private:
    std::string arabic_;
    std::string english_;
};

} // namespace platform
