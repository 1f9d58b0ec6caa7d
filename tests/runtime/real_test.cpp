#include "runtime/real.h"

#include <gtest/gtest.h>

using runtime::Real;

TEST(Real, ComparisonsTreatCloseValuesAsEqual) {
    EXPECT_TRUE(Real(1.0) == Real(1.000009));
    EXPECT_FALSE(Real(1.0) == Real(1.00002));
    EXPECT_FALSE(Real(0.000009) > 0);
    EXPECT_TRUE(Real(0.00002) > 0);
    EXPECT_FALSE(Real(-2.0000001) < -2);  // the plane's thrust test relies on this
    EXPECT_TRUE(Real(-2.0000001) <= -2);
    EXPECT_TRUE(Real(-2.0000001) >= -2);
}

TEST(Real, TruthIsAboveOneHalf) {
    EXPECT_FALSE(Real(0.5).truthy());
    EXPECT_TRUE(Real(0.51).truthy());
    EXPECT_FALSE(Real(-1).truthy());
}

// How many frames until a value that changes every frame crosses a test.
template <class Step, class Done>
int frames_until(Real v, Step step, Done done) {
    int n = 0;
    while (!done(v) && n < 10000) {
        step(v);
        ++n;
    }
    return n;
}

TEST(Real, FadesAndApproachesEndOnTheStatedFrame) {
    // A fade by 0.1 a frame from 1 is gone on the 11th frame: on the 10th it
    // lies within the tolerance of 0, which is not below 0.
    EXPECT_EQ(frames_until(
                  1.0, [](Real& v) { v -= 0.1; }, [](Real v) { return v < 0; }),
              11);
    // Rounding can leave it a hair below zero; the tolerance still says "not below".
    EXPECT_FALSE(Real(-1e-16) < 0);

    auto approach_zero = [](double rate) {
        return frames_until(
            1.0, [rate](Real& v) { runtime::approach(v, 0, rate); }, [](Real v) { return v == 0; });
    };
    EXPECT_EQ(approach_zero(0.2), 52);
    EXPECT_EQ(approach_zero(0.1), 110);
}
