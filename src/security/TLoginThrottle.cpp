#include "security/TLoginThrottle.h"

#include <algorithm>
#include <cctype>
#include <vector>

TLoginThrottle::TLoginThrottle(Now now) : now_(std::move(now)) {}

void TLoginThrottle::SetClock(Now now)
{
    std::lock_guard lock(mutex_);
    now_ = std::move(now);
}

void TLoginThrottle::Clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

TLoginThrottle::Entry* TLoginThrottle::live(const std::string& address, Clock::time_point now)
{
    auto it = entries_.find(address);
    if (it == entries_.end())
        return nullptr;
    if (now - it->second.lastFailure >= kForgetAfter && now >= it->second.waitUntil) {
        entries_.erase(it);
        return nullptr;
    }
    return &it->second;
}

int TLoginThrottle::SecondsToWait(const std::string& address)
{
    std::lock_guard lock(mutex_);
    const auto now = now_();
    const Entry* e = live(address, now);
    if (!e || now >= e->waitUntil)
        return 0;
    const auto left = e->waitUntil - now;
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

int TLoginThrottle::Failures(const std::string& address)
{
    std::lock_guard lock(mutex_);
    const Entry* e = live(address, now_());
    return e ? e->failures : 0;
}

void TLoginThrottle::Failed(const std::string& address)
{
    std::lock_guard lock(mutex_);
    const auto now = now_();
    Entry* e = live(address, now);
    if (!e) {
        if (entries_.size() >= kMaxAddresses)
            prune(now);
        e = &entries_[address];
    }
    ++e->failures;
    e->lastFailure = now;
    const int over = e->failures - kFreeFailures;
    if (over > 0) {
        // 1 s doubled per failure beyond the free ones; the shift stops well before overflow.
        const auto wait = std::min<std::chrono::seconds>(
            std::chrono::seconds(1LL << std::min(over - 1, 20)), kMaxWait);
        e->waitUntil = now + wait;
    }
}

void TLoginThrottle::prune(Clock::time_point now)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (now - it->second.lastFailure >= kForgetAfter && now >= it->second.waitUntil)
            it = entries_.erase(it);
        else
            ++it;
    }
    if (entries_.size() < kMaxAddresses)
        return;
    // Still full: drop the quietest half rather than grow without bound.
    std::vector<std::pair<Clock::time_point, std::string>> byAge;
    byAge.reserve(entries_.size());
    for (const auto& [address, e] : entries_)
        byAge.emplace_back(e.lastFailure, address);
    const auto half = byAge.begin() + static_cast<std::ptrdiff_t>(byAge.size() / 2);
    std::nth_element(byAge.begin(), half, byAge.end());
    for (auto it = byAge.begin(); it != half; ++it)
        entries_.erase(it->second);
}

TLoginThrottle& LoginThrottle()
{
    static TLoginThrottle throttle;
    return throttle;
}

TLoginThrottle& AccountLoginThrottle()
{
    static TLoginThrottle throttle;
    return throttle;
}

std::string LoginAccountKey(const std::string& typedName, bool employee)
{
    std::size_t b = 0, e = typedName.size();
    while (b < e && std::isspace(static_cast<unsigned char>(typedName[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(typedName[e - 1])))
        --e;
    std::string key = employee ? "emp:" : "user:";
    for (std::size_t i = b; i < e; ++i)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(typedName[i])));
    return key;
}
