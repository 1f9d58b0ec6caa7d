// A snapshot freed in any phase of a frame is listed as released in that
// frame's draw list, the one the backends are handed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "snapshot_pauser.h"

namespace {

using snapshot_test::pause_and_resume;

TEST(SnapshotRelease, AFreeInTheInputPhaseReachesThatFramesList) {
    runtime::World w(
        snapshot_test::pauser_config(::testing::TempDir() + "/gyrelle-snap-" + std::to_string(::getpid())));
    std::vector<int> taken, released;
    pause_and_resume(w, 3, [&](const runtime::DrawList& list) {
        for (const auto& c : list.commands)
            if (const auto* t = std::get_if<runtime::TakeSnapshot>(&c)) taken.push_back(t->id);
        released.insert(released.end(), list.released_snapshots.begin(), list.released_snapshots.end());
    });
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(released, taken) << "each listed once, in the frame that freed it";
}

TEST(SnapshotRelease, AReleaseIsListedInOneFrameOnly) {
    runtime::World w(
        snapshot_test::pauser_config(::testing::TempDir() + "/gyrelle-snap2-" + std::to_string(::getpid())));
    int frames_listing = 0;
    pause_and_resume(w, 1, [&](const runtime::DrawList& list) { frames_listing += !list.released_snapshots.empty(); });
    w.tick();
    frames_listing += !w.draw_list().released_snapshots.empty();
    EXPECT_EQ(frames_listing, 1);
}

}  // namespace
