/*
 * Exercises the seeded random generator in two ways: exact outputs for a known seed, and
 * properties such as bounds, equal shares and repeatability. Each case builds its generators from
 * fixed seeds, so even the statistical checks give the same result on every run. Every draw moves
 * the generator on, so a pinned sequence holds only when counted from a fresh or just reseeded
 * state.
 */
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>

namespace runtime {
namespace {

// Pinned from this implementation and cross-checked with an independent
// few-line Python reimplementation of splitmix64 seeding, xoshiro256**,
// Lemire's range mapping, the 53-bit fraction and Fisher–Yates. A change
// here changes every seeded game.
TEST(RandomTest, GoldenSequencesForSeed42) {
    Random r(42);
    for (const std::uint64_t v : {0x15780b2e0c2ec716ULL, 0x6104d9866d113a7eULL, 0xae17533239e499a1ULL,
                                  0xecb8ad4703b360a1ULL, 0xfde6dc7fe2ec5e64ULL})
        EXPECT_EQ(r.next_u64(), v);

    // Reseeding makes the dice use the same raw draws as above. The first is about 0.084 of the
    // 64-bit range, and 0.084 × 6 = 0.50 falls in slot 0, which gives 1.
    r.seed(42);
    std::vector<std::int64_t> dice;
    for (int i = 0; i < 10; ++i) dice.push_back(r.irandom_range(1, 6));
    EXPECT_EQ(dice, (std::vector<std::int64_t>{1, 3, 5, 6, 6, 5, 5, 6, 5, 4}));

    r.seed(42);
    std::vector<std::int64_t> offsets;
    // The bounds come in reversed and still mean -4 to 4, nine values: 0.084 × 9 = 0.75, slot 0,
    // so -4.
    for (int i = 0; i < 10; ++i) offsets.push_back(r.irandom_range(4, -4));
    EXPECT_EQ(offsets, (std::vector<std::int64_t>{-4, -1, 2, 4, 4, 2, 2, 3, 2, 1}));

    r.seed(42);
    for (const double v : {30.19066958155758, 136.4328902385607, 244.81562797013018}) EXPECT_EQ(r.random(360), v);

    r.seed(42);
    std::vector<int> waves{0, 1, 2, 3, 4, 5, 6};
    // The result fits swaps made from the last slot down: draw one swaps slots 6 and 0, draw two 5
    // and 2, draw three 4 and 3, and the rest leave their slot alone.
    r.shuffle(waves);
    EXPECT_EQ(waves, (std::vector<int>{6, 1, 5, 4, 3, 2, 0}));

    EXPECT_EQ(Random().next_u64(), 0x99ec5f36cb75f2b4ULL) << "the default seed is 0";
}

TEST(RandomTest, IntegerRangesStayInBoundsAndReachBothEnds) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // Includes one-value, reversed and extreme ranges. kMin to kMax holds 2^64 values, a count
    // that wraps to 0 in 64 bits.
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {0, 0},       {1, 6},           {-4, 4},          {6, 1},
        {88, 132},    {180, 360},       {-1, 0},          {0, std::int64_t{1} << 62},
        {kMin, kMax}, {kMin, kMin + 2}, {kMax - 2, kMax}, {kMin, 0}};
    Random r(7);
    for (const auto& [a, b] : ranges) {
        const std::int64_t lo = std::min(a, b), hi = std::max(a, b);
        std::int64_t seen_lo = kMax, seen_hi = kMin;
        for (int i = 0; i < 20000; ++i) {
            const std::int64_t v = r.irandom_range(a, b);
            ASSERT_GE(v, lo) << a << ".." << b;
            ASSERT_LE(v, hi) << a << ".." << b;
            seen_lo = std::min(seen_lo, v);
            seen_hi = std::max(seen_hi, v);
        }
        // Subtracting as unsigned avoids signed overflow for kMin to kMax. Only narrow ranges must
        // show both ends: the widest, 180 to 360, has 181 values, about 110 draws for each.
        if (static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) < 200) {
            EXPECT_EQ(seen_lo, lo) << a << ".." << b;
            EXPECT_EQ(seen_hi, hi) << a << ".." << b;
        }
    }
}

TEST(RandomTest, RealsStayBelowTheirBound) {
    Random r(9);
    for (const double n : {1.0, 360.0, 0.5, 1e-300, 1e300, 3.0}) {
        double top = 0;
        for (int i = 0; i < 20000; ++i) {
            const double v = r.random(n);
            ASSERT_GE(v, 0) << n;
            ASSERT_LT(v, n) << n;
            top = std::max(top, v);
        }
        EXPECT_GT(top, 0.99 * n) << "draws spread over the whole range";
    }
    for (int i = 0; i < 100; ++i) {
        const double v = r.random(-5);
        EXPECT_LE(v, 0);
        EXPECT_GT(v, -5);
    }
    // Zero stands apart because no value is both at least 0 and below 0.
    EXPECT_EQ(r.random(0), 0);
}

TEST(RandomTest, ChooseGivesEachListedValueAnEqualShare) {
    Random r(3);
    const std::vector<int> options{1, 1, 2, 3};  // 1 is listed twice
    std::map<int, int> counts;
    constexpr int kDraws = 40000;
    for (int i = 0; i < kDraws; ++i) ++counts[r.choose(options)];
    // The tolerance is 800 draws, about eight standard deviations for a share of 20000.
    EXPECT_NEAR(counts[1], kDraws / 2, kDraws / 50);
    EXPECT_NEAR(counts[2], kDraws / 4, kDraws / 50);
    EXPECT_NEAR(counts[3], kDraws / 4, kDraws / 50);
    EXPECT_THROW(r.choose(std::vector<int>{}), std::invalid_argument);
}

TEST(RandomTest, ShuffleIsADeterministicPermutation) {
    std::vector<int> original(100);
    std::iota(original.begin(), original.end(), 0);
    auto shuffled = [&](std::uint64_t seed) {
        Random r(seed);
        std::vector<int> v = original;
        r.shuffle(v);
        return v;
    };
    const std::vector<int> a = shuffled(5);
    EXPECT_TRUE(std::is_permutation(a.begin(), a.end(), original.begin(), original.end()));
    EXPECT_NE(a, original);
    EXPECT_EQ(a, shuffled(5));
    EXPECT_NE(a, shuffled(6));

    Random r(1);
    std::vector<int> empty, one{42};
    r.shuffle(empty);
    r.shuffle(one);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one, std::vector<int>{42});
}

TEST(RandomTest, ReseedingRestartsTheSequence) {
    Random a(123), b(999);
    b.next_u64();
    // One draw has already moved b on, so seeding must replace the whole state.
    b.seed(123);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.next_u64(), b.next_u64());
}

}  // namespace
}  // namespace runtime
