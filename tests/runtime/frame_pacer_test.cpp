#include "runtime/frame_pacer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using runtime::FramePacer;

namespace {

// Logic frames run at each of the refreshes, given their timestamps.
std::vector<int> run(const std::vector<double>& stamps) {
    FramePacer pacer;
    std::vector<int> frames;
    for (double t : stamps) frames.push_back(pacer.frames_for(t));
    return frames;
}

std::vector<double> refreshes(double hz, double seconds, double jitter, double start = 0, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-jitter, jitter);
    std::vector<double> out;
    for (int i = 0; i < static_cast<int>(seconds * hz); ++i) out.push_back(start + i / hz + noise(rng));
    return out;
}

int sum(const std::vector<int>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    int s = 0;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i) s += v[i];
    return s;
}

}  // namespace

struct DisplayCase {
    double hz;
};

class PacerAtRefreshRate : public ::testing::TestWithParam<DisplayCase> {};

// Ten seconds of a display with ±0.3 ms of vsync jitter: 60 logic frames a
// second, and never two in one refresh, so motion stays even.
TEST_P(PacerAtRefreshRate, RunsSixtyFramesASecondEvenly) {
    const double hz = GetParam().hz;
    const auto frames = run(refreshes(hz, 10, 0.0003));
    EXPECT_NEAR(sum(frames), 600, 2);
    // At 60 Hz, exactly one every refresh.
    const int least = hz == 60 ? 1 : 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_LE(frames[i], 1) << "refresh " << i;
        ASSERT_GE(frames[i], least) << "refresh " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, PacerAtRefreshRate,
                         ::testing::Values(DisplayCase{60}, DisplayCase{75}, DisplayCase{120}, DisplayCase{144}),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.hz)) + "Hz"; });

// A loop that sleeps between refreshes runs 60 frames a second, exactly one
// per wake-up, whether its sleeps end on time, within half a millisecond
// (an idle machine) or up to 4 ms late (a busy one).
TEST(FramePacer, ALoopSleepingOnTheScheduleRunsSixtyFramesASecond) {
    for (const double most_late : {0.0, 0.0005, 0.004}) {
        FramePacer pacer;
        runtime::SleepSchedule schedule(0);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> late(0, most_late);
        double now = 0;
        int frames = 0, wakes = 0, uneven = 0;
        while (now < 10) {
            const int run = pacer.frames_for(now);
            frames += run;
            ++wakes;
            uneven += run != 1;
            now += schedule.sleep_from(now) + late(rng);
        }
        EXPECT_NEAR(frames, 600, 2) << "up to " << most_late << " s late";
        EXPECT_EQ(uneven, 0) << "up to " << most_late << " s late, of " << wakes << " wake-ups";
    }
}

TEST(FramePacer, ThirtyHertzRunsTwoFramesPerRefresh) {
    const auto frames = run(refreshes(30, 4, 0.0003));
    EXPECT_NEAR(sum(frames), 240, 2);
    for (std::size_t i = 1; i < frames.size(); ++i) ASSERT_EQ(frames[i], 2) << "refresh " << i;
}

TEST(FramePacer, StallCatchesUpAFewFramesAndDropsTheRest) {
    // One second at 60 Hz, nothing for two seconds, then two more seconds.
    auto stamps = refreshes(60, 1, 0.0003);
    const std::size_t stall = stamps.size();
    for (double t : refreshes(60, 2, 0.0003, 3.0, 9)) stamps.push_back(t);
    const auto frames = run(stamps);

    EXPECT_EQ(frames[stall], 5);
    // No spiral: straight back to one frame per refresh.
    for (std::size_t i = stall + 1; i < frames.size(); ++i) ASSERT_EQ(frames[i], 1) << "refresh " << i;
    EXPECT_EQ(sum(frames, stall + 1), 119);
}

TEST(FramePacer, WithoutVsyncKeepsTheAverage) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> gap(0.001, 0.030);
    std::vector<double> stamps;
    for (double t = 0; t < 10; t += gap(rng)) stamps.push_back(t);
    const auto frames = run(stamps);
    EXPECT_NEAR(sum(frames), 60.0 * stamps.back() + 1, 2);
    for (int f : frames) ASSERT_LE(f, 2);
}

TEST(FramePacer, FirstRefreshRunsAFrameAndTimeGoingBackRunsNone) {
    FramePacer pacer;
    EXPECT_EQ(pacer.frames_for(100.0), 1);
    EXPECT_EQ(pacer.frames_for(99.0), 0);
    EXPECT_EQ(pacer.frames_for(99.0 + 1.0 / 60), 1);
}
