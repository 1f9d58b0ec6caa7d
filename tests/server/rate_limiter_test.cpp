#include "server/rate_limiter.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(RateLimiter, AllowsABurstThenRefillsAtItsRate) {
    RateLimiter limiter(2, 3);
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", t0)) << i;
    EXPECT_FALSE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("b", t0));  // each key has its own bucket
    EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::milliseconds(500)));
    EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::milliseconds(500)));
    // A long rest fills the bucket up to the burst, no further.
    const auto later = t0 + std::chrono::minutes(5);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", later)) << i;
    EXPECT_FALSE(limiter.allow("a", later));
}

}  // namespace
}  // namespace server
