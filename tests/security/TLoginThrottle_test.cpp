// The per-address slow-down on an injected clock: the free failures, the doubling wait and its
// cap, the forgetting after a quiet spell, and the bound on the addresses kept.
#include "security/TLoginThrottle.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct FakeClock {
    TLoginThrottle::Clock::time_point t{1000h};
    TLoginThrottle::Now fn()
    {
        return [this] { return t; };
    }
};

TEST(LoginThrottle, WaitAfterEachFailure)
{
    FakeClock clock;
    TLoginThrottle th(clock.fn());
    // The wait the address has right after its n-th failure.
    const int expected[] = {0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300, 300};
    for (int n = 0; n < static_cast<int>(std::size(expected)); ++n) {
        th.Failed("a");
        EXPECT_EQ(th.SecondsToWait("a"), expected[n]) << "after failure " << n + 1;
        EXPECT_EQ(th.Failures("a"), n + 1);
    }
    EXPECT_EQ(th.SecondsToWait("b"), 0) << "each address on its own";

    clock.t += 299s + 500ms;
    EXPECT_EQ(th.SecondsToWait("a"), 1) << "rounded up";
    clock.t += 500ms;
    EXPECT_EQ(th.SecondsToWait("a"), 0);
}

TEST(LoginThrottle, AQuietAddressIsForgotten)
{
    FakeClock clock;
    TLoginThrottle th(clock.fn());
    for (int i = 0; i < 6; ++i)
        th.Failed("a");
    clock.t += TLoginThrottle::kForgetAfter - 1s;
    EXPECT_EQ(th.Failures("a"), 6);
    th.Failed("a"); // a failure keeps the count alive
    EXPECT_EQ(th.SecondsToWait("a"), 2);
    clock.t += TLoginThrottle::kForgetAfter;
    EXPECT_EQ(th.Failures("a"), 0);
    th.Failed("a");
    EXPECT_EQ(th.SecondsToWait("a"), 0) << "a new count starts free";
}

TEST(LoginThrottle, KeepsABoundedNumberOfAddresses)
{
    FakeClock clock;
    TLoginThrottle th(clock.fn());
    for (std::size_t i = 0; i < TLoginThrottle::kMaxAddresses; ++i) {
        th.Failed("addr" + std::to_string(i));
        clock.t += 1ms;
    }
    for (int i = 0; i < 6; ++i)
        th.Failed("guesser");
    EXPECT_EQ(th.SecondsToWait("guesser"), 1) << "the newest address is kept";
    EXPECT_EQ(th.Failures("addr0"), 0) << "the quietest went first";
    EXPECT_EQ(th.Failures("addr" + std::to_string(TLoginThrottle::kMaxAddresses - 1)), 1);
    th.Clear();
    EXPECT_EQ(th.Failures("guesser"), 0);
}

} // namespace
