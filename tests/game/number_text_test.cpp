#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

// Counters shown to the player; absurd values from a damaged file must not
// overflow the conversion.
TEST(NumberText, WholeNumbersAndAbsurdValues) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0"},
                 {12, "12"},
                 {12.9, "12"},
                 {-0.5, "-1"},
                 {1e308, "999999999999999"},
                 {-1e308, "-999999999999999"},
                 {INFINITY, "999999999999999"},
                 {NAN, "0"}};
    for (const auto& c : cases) EXPECT_EQ(gyrelle::whole_number_text(c.value), c.text) << c.value;
}
