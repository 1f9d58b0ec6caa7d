#include "runtime/exact_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace runtime;

TEST(ExactMath, AgreesWithTheLibraryToTheLastFewBits) {
    // Within an octant the library's radians are as good as our degrees.
    for (double d = -45; d <= 45; d += 0.37) {
        const double r = d * std::numbers::pi / 180;
        EXPECT_NEAR(exact::sin_deg(d), std::sin(r), 5e-16) << d;
        EXPECT_NEAR(exact::cos_deg(d), std::cos(r), 5e-16) << d;
    }
    // Further out, converting large angles to radians costs the library a
    // few bits; reducing in degrees first does not.
    for (double d = -720; d <= 720; d += 0.37) {
        const double r = d * std::numbers::pi / 180;
        EXPECT_NEAR(exact::sin_deg(d), std::sin(r), 4e-15) << d;
        EXPECT_NEAR(exact::cos_deg(d), std::cos(r), 4e-15) << d;
    }
    for (double y = -5; y <= 5; y += 0.41)
        for (double x = -5; x <= 5; x += 0.53)
            EXPECT_NEAR(exact::atan2_deg(y, x), std::atan2(y, x) * 180 / std::numbers::pi, 1e-12) << y << "," << x;
}

TEST(ExactMath, RightAnglesAreExact) {
    const struct {
        double deg, sin, cos;
    } cases[] = {{0, 0, 1}, {90, 1, 0}, {180, 0, -1}, {270, -1, 0}, {360, 0, 1}, {-90, -1, 0}, {450, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(exact::sin_deg(c.deg), c.sin) << c.deg;
        EXPECT_EQ(exact::cos_deg(c.deg), c.cos) << c.deg;
    }
    EXPECT_EQ(exact::atan2_deg(1, 0), 90);
    EXPECT_EQ(exact::atan2_deg(0, -1), 180);
    EXPECT_EQ(exact::atan2_deg(-1, 0), -90);
    EXPECT_EQ(exact::atan2_deg(0, 0), 0);
}

// Pinned bit patterns: a build whose arithmetic differs anywhere fails here
// first, before replays drift.
TEST(ExactMath, GivesTheSameBitsEverywhere) {
    auto bits = [](double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    const double s = exact::sin_deg(37.25), c = exact::cos_deg(211.5), a = exact::atan2_deg(-3.5, 7.25);
    EXPECT_EQ(bits(s), bits(exact::sin_deg(37.25 + 720)));
    // Recorded from this implementation: any build must reproduce them to the bit.
    EXPECT_EQ(bits(s), bits(0.60529398804289425));
    EXPECT_EQ(bits(c), bits(-0.85264016435409229));
    EXPECT_EQ(bits(a), bits(-25.769327624338715));
}
