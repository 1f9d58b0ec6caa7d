/*
 * Checks the conversions between day numbers, civil dates and ISO text, and the two kinds of clock
 * built on them. A date is a double counting days from 1899-12-30, with the time of day as its
 * fraction. Fixed tables pin known values, a long sweep checks every day of 800 years, and the
 * last tests follow a clock moved by frames and one that reads local time.
 */
#include "runtime/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace runtime {
namespace {

// Expected numbers were computed independently with Python:
// (datetime(...) - datetime(1899, 12, 30)) / timedelta(days=1).
struct KnownDate {
    const char* iso;
    CivilTime civil;
    double datetime;
};

// Noon adds a half, as in 46378.5, and dates before the epoch are negative. The outer rows are the
// first and last dates of four-digit years.
const KnownDate kKnown[] = {
    {"1899-12-30T00:00:00", {1899, 12, 30, 0, 0, 0}, 0},
    {"1900-01-01T00:00:00", {1900, 1, 1, 0, 0, 0}, 2},
    {"2026-12-22T12:00:00", {2026, 12, 22, 12, 0, 0}, 46378.5},
    {"2000-02-29T00:00:00", {2000, 2, 29, 0, 0, 0}, 36585},
    {"1970-01-01T00:00:00", {1970, 1, 1, 0, 0, 0}, 25569},
    {"2024-03-01T06:00:00", {2024, 3, 1, 6, 0, 0}, 45352.25},
    {"1600-02-29T00:00:00", {1600, 2, 29, 0, 0, 0}, -109512},
    {"0001-01-01T00:00:00", {1, 1, 1, 0, 0, 0}, -693593},
    {"9999-12-31T23:59:59", {9999, 12, 31, 23, 59, 59}, 2958465.999988426},
};

TEST(ClockTest, KnownDatesConvertEveryWay) {
    for (const KnownDate& k : kKnown) {
        SCOPED_TRACE(k.iso);
        EXPECT_DOUBLE_EQ(Clock::from_civil(k.civil), k.datetime);
        // The parser returns an empty optional on failure, so this has to stop the test before the
        // dereference below.
        ASSERT_TRUE(Clock::parse_iso(k.iso));
        EXPECT_DOUBLE_EQ(*Clock::parse_iso(k.iso), k.datetime);
        EXPECT_EQ(Clock::format_iso(k.datetime), k.iso);
        const CivilTime c = Clock::to_civil(k.datetime);
        // The whole-number fields must match exactly; seconds are compared apart because they come
        // from the fraction of a double.
        EXPECT_EQ(std::tie(c.year, c.month, c.day, c.hour, c.minute),
                  std::tie(k.civil.year, k.civil.month, k.civil.day, k.civil.hour, k.civil.minute));
        EXPECT_NEAR(c.second, k.civil.second, 1e-4) << "a double near 9999 holds tens of microseconds";
    }
}

// Two whole 400-year cycles, one on each side of the epoch: every day number
// comes back from its civil date, and consecutive days are consecutive dates.
TEST(ClockTest, EveryDayRoundTripsAndFollowsTheDayBefore) {
    // The day before the loop's first, so that the first pass has something to follow. 146097 is
    // 400 * 365 plus 97 leap days.
    CivilTime prev = Clock::to_civil(-146097 - 1);
    for (int d = -146097; d < 146097; ++d) {
        const CivilTime c = Clock::to_civil(d);
        ASSERT_EQ(Clock::from_civil(c), d) << c.year << "-" << c.month << "-" << c.day;
        // A day either follows within its month or is the 1st after the last day of the month
        // before, with December leading into the next year.
        const bool next_in_month = c.year == prev.year && c.month == prev.month && c.day == prev.day + 1;
        const bool new_month =
            c.day == 1 && prev.day == Clock::days_in_month(prev.year, prev.month) &&
            (c.month == prev.month + 1 || (c.month == 1 && prev.month == 12 && c.year == prev.year + 1));
        ASSERT_TRUE(next_in_month || new_month) << d;
        prev = c;
    }
}

TEST(ClockTest, LeapYearsFollowTheGregorianRules) {
    // Century years are leap only when divisible by 400: 2000 is, 1900 is not.
    for (const auto& [year, february] :
         {std::pair{1900, 28}, {2000, 29}, {2023, 28}, {2024, 29}, {2100, 28}, {2400, 29}, {1600, 29}, {1700, 28}}) {
        EXPECT_EQ(Clock::days_in_month(year, 2), february) << year;
        EXPECT_EQ(Clock::from_civil({year, 3, 1, 0, 0, 0}) - Clock::from_civil({year, 2, 1, 0, 0, 0}), february);
    }
}

TEST(ClockTest, OutOfRangeMonthsAndDaysCarryOver) {
    // Month 13 is January of the next year, month 0 December of the year before, day 0 the last
    // day of the previous month, and hour 36 noon of the next day.
    EXPECT_EQ(Clock::from_civil({2025, 13, 1, 0, 0, 0}), Clock::from_civil({2026, 1, 1, 0, 0, 0}));
    EXPECT_EQ(Clock::from_civil({2026, 0, 15, 0, 0, 0}), Clock::from_civil({2025, 12, 15, 0, 0, 0}));
    EXPECT_EQ(Clock::from_civil({2024, 3, 0, 0, 0, 0}), Clock::from_civil({2024, 2, 29, 0, 0, 0}));
    EXPECT_EQ(Clock::from_civil({2026, 1, 1, 36, 0, 0}), Clock::from_civil({2026, 1, 2, 12, 0, 0}));
}

TEST(ClockTest, TimesOfDayComeBackToTheMicrosecond) {
    const double t = Clock::from_civil({2026, 12, 22, 17, 45, 12.345678});
    const CivilTime c = Clock::to_civil(t);
    EXPECT_EQ(c.hour, 17);
    EXPECT_EQ(c.minute, 45);
    EXPECT_NEAR(c.second, 12.345678, 1e-9);
    // A hair below midnight rounds to the next day rather than showing 23:59:60.
    EXPECT_EQ(Clock::format_iso(46378.0 - 1e-12), "2026-12-22T00:00:00");
    // Fractions of a second are cut off, not rounded, so 59.9 stays at 59.
    EXPECT_EQ(Clock::format_iso(Clock::from_civil({2026, 1, 1, 23, 59, 59.9})), "2026-01-01T23:59:59");
    // Not-a-number has no date and is written as the epoch.
    EXPECT_EQ(Clock::format_iso(std::nan("")), "1899-12-30T00:00:00");
}

TEST(ClockTest, ParseIsStrict) {
    // Only the exact 19-character form passes. Each row breaks one thing: a missing part, a
    // separator, a sign or letter in place of a digit, or a value out of range, such as 29
    // February in a common year or second 60.
    for (const char* bad : {"", "2026-12-22", "2026-12-22T12:00", "2026-12-22T12:00:00Z", "2026-12-22 12:00:00",
                            "2026-1-22T12:00:00", "+026-12-22T12:00:00", "2026-12-22T12:00:0x", "2026/12/22T12:00:00",
                            "2026-00-10T00:00:00", "2026-13-10T00:00:00", "2026-12-00T00:00:00", "2026-04-31T00:00:00",
                            "2026-02-29T00:00:00", "1900-02-29T00:00:00", "2026-12-22T24:00:00", "2026-12-22T23:60:00",
                            "2026-12-22T23:59:60", "2026-12-22t12:00:00"})
        EXPECT_FALSE(Clock::parse_iso(bad)) << bad;
    EXPECT_TRUE(Clock::parse_iso("2024-02-29T23:59:59"));
}

TEST(ClockTest, FixedClockMovesOnlyWithFrames) {
    Clock clock(46378.5);
    EXPECT_TRUE(clock.fixed());
    EXPECT_EQ(clock.now(), 46378.5);
    EXPECT_EQ(clock.micros(), 0);
    // A frame lasts 1/60 s, or 16666.67 microseconds. The total is rounded, not each frame: adding
    // 16667 three times would give 50001 instead of 50000.
    const std::pair<int, std::int64_t> frames_to_micros[] = {{1, 16667}, {2, 33333}, {3, 50000}, {60, 1000000}};
    int frames = 0;
    for (const auto& [target, micros] : frames_to_micros) {
        while (frames < target) {
            clock.advance_frame();
            ++frames;
        }
        EXPECT_EQ(clock.micros(), micros) << frames;
    }
    EXPECT_DOUBLE_EQ(clock.now(), 46378.5 + 1.0 / 86400);
    // Starts at 60 because the loop above has already advanced that many frames.
    for (int i = 60; i < 60 * 86400; ++i) clock.advance_frame();
    // Compared exactly, since over 5184000 frames even a tiny error per frame would add up.
    EXPECT_EQ(clock.now(), 46379.5) << "a day of frames is exactly one day";
    EXPECT_EQ(Clock::format_iso(clock.now()), "2026-12-23T12:00:00");
}

TEST(ClockTest, RealClockFollowsLocalTime) {
    Clock clock;
    EXPECT_FALSE(clock.fixed());
    // The clock is read between two system times, so its value has to lie between them however
    // slowly the test runs.
    const std::time_t before = std::time(nullptr);
    const double now = clock.now();
    const std::time_t after = std::time(nullptr);
    std::tm a{}, b{};
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    const double lo =
        Clock::from_civil({a.tm_year + 1900, a.tm_mon + 1, a.tm_mday, a.tm_hour, a.tm_min, double(a.tm_sec)});
    // time() drops the fraction of a second, so the upper bound is a second later. At second 59
    // this passes 60, which from_civil carries over.
    const double hi =
        Clock::from_civil({b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec + 1.0});
    EXPECT_GE(now, lo);
    EXPECT_LE(now, hi);

    const std::int64_t first = clock.micros();
    clock.advance_frame();  // harmless
    EXPECT_GE(first, 0);
    EXPECT_GE(clock.micros(), first);
}

}  // namespace
}  // namespace runtime
