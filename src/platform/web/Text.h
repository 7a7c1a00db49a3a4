#pragma once
// A text in both languages of the system; the session's language picks one when it is sent.
#include <string>

namespace platform::web {

struct Text {
    std::string ar;
    std::string en;

    Text() = default;
    Text(std::string arabic, std::string english) : ar(std::move(arabic)), en(std::move(english)) {}
    // The same text in both languages (names, numbers, user data).
    Text(std::string both) : ar(both), en(std::move(both)) {}
    Text(const char* both) : Text(std::string(both)) {}

    const std::string& pick(bool arabic) const { return arabic ? ar : en; }
    bool empty() const { return ar.empty() && en.empty(); }
    bool operator==(const Text&) const = default;
};

} // namespace platform::web
