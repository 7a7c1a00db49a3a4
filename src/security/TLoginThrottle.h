#pragma once
// Slows down password guessing, for every session of the process: one throttle per client
// address, and one per account name, so that guesses at one account spread over many
// addresses are slowed down as well.
//
// The first kFreeFailures failed logins of an address cost nothing; from then on each further
// failure makes the address wait before its next attempt: 1 s, 2 s, 4 s, ... up to kMaxWait.
// An attempt during the wait is refused at once (the login form says how many seconds are
// left), so no server thread ever sleeps for it. An address is forgotten kForgetAfter after its
// last failure. A success does not clear the count, so logging in with one account between
// guesses at another gains nothing; the count simply runs out with time.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

class TLoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::seconds kMaxWait{300};
    static constexpr std::chrono::minutes kForgetAfter{15};
    // Addresses tracked at most; the quietest are dropped beyond it.
    static constexpr std::size_t kMaxAddresses = 10000;

    explicit TLoginThrottle(Now now = [] { return Clock::now(); });

    // Whole seconds (rounded up) the address must still wait; 0 when it may try now.
    int SecondsToWait(const std::string& address);
    // Records a failed login of the address.
    void Failed(const std::string& address);
    // Failures recorded for the address (0 once forgotten).
    int Failures(const std::string& address);
    // Forgets every address.
    void Clear();
    // Replaces the clock (tests).
    void SetClock(Now now);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point lastFailure{};
        Clock::time_point waitUntil{};
    };
    // Drops entries that are past kForgetAfter; beyond kMaxAddresses also the oldest.
    void prune(Clock::time_point now);
    Entry* live(const std::string& address, Clock::time_point now);

    std::mutex mutex_;
    Now now_;
    std::unordered_map<std::string, Entry> entries_;
};

// The per-address throttle of the whole server process.
TLoginThrottle& LoginThrottle();
// The per-account throttle of the whole server process, keyed by LoginAccountKey.
TLoginThrottle& AccountLoginThrottle();
// The key of a typed login name: trimmed and in lower case (ASCII), so that spellings that
// reach the same account share one count; employee numbers are kept apart from user names.
std::string LoginAccountKey(const std::string& typedName, bool employee);
