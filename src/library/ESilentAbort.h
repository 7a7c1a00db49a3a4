#pragma once
// The silent abort: ends the current event handler without any message. The event dispatcher
// of the web platform catches it and shows nothing; every other exception becomes an error box.
#include <exception>

class ESilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Ends the current operation silently.
[[noreturn]] inline void SilentAbort()
{
    throw ESilentAbort();
}
