/*
 * Checks the flyer's movement, scoring and crashes frame by frame in the three modes. Its place is
 * an angle dir and a radius around the hub, and a positive vspd shrinks the radius, so falling
 * means moving inward. Most tests clear the spikes first, then either press to start the flyer or
 * set its fields by hand to reach an exact state.
 */
#include "game/player.h"

#include "game/waves.h"
#include "game_fixture.h"

namespace gyrelle::testing {
namespace {

using runtime::Key;

class PlayerTest : public GameTest {
protected:
    Player& flyer() { return *world().first<Player>(); }
    // Keeps the flyer clear of spikes, so a run tests only its physics.
    void clear_spikes() {
        world().each<Block>([](Block& b) { b.instance_destroy(); });
    }
};

TEST_F(PlayerTest, WaitsUntilTheFirstPress) {
    start_game(kModePlane);
    run(120);
    Player& p = flyer();
    EXPECT_EQ(p.active, 0);
    EXPECT_EQ(p.radius, 128);
    EXPECT_EQ(p.dir, 90);
    EXPECT_NEAR(p.x.value(), 240, 1e-9);
    // At angle 90 the flyer stands straight above the centre: 400 - 128 = 272.
    EXPECT_NEAR(p.y.value(), 272, 1e-9);
    EXPECT_EQ(global().jumps, 0);
}

TEST_F(PlayerTest, HeldPlaneSettlesIntoItsClimb) {
    start_game(kModePlane);
    clear_spikes();
    press();
    std::vector<double> speeds;
    for (int i = 0; i < 9; ++i) {
        run(1);
        speeds.push_back(flyer().vspd.value());
    }
    // The speed gains 0.4 upward a frame until it reaches -2, then swings between -1.8 and -2.2 as
    // frames of 0.2 the other way come in between.
    const std::vector<double> expected{-0.4, -0.8, -1.2, -1.6, -2.0, -1.8, -2.2, -2.0, -1.8};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(speeds[i], expected[i], 1e-9) << i;
    EXPECT_EQ(world().count<PlaneSmoke>(), 3);  // never more than three puffs
    EXPECT_TRUE(world().audio().is_playing("snd_plane"));
    release();
    run(10);
    EXPECT_GT(flyer().vspd, 0);  // falls once released
}

TEST_F(PlayerTest, BirdFlapsAlwaysSetMinusFive) {
    start_game(kModeBird);
    clear_spikes();
    for (int flap = 0; flap < 3; ++flap) {
        press();
        run(1);
        EXPECT_NEAR(flyer().vspd.value(), -5 + 0.4, 1e-9);  // the flap, then one frame of gravity
        release();
        run(4);
    }
    EXPECT_EQ(global().jumps, 3);
}

TEST_F(PlayerTest, ZigzagStartsInwardAndReverses) {
    start_game(kModeZigzag);
    clear_spikes();
    press();
    run(1);
    EXPECT_EQ(flyer().vspd, 2);
    // The new speed acts in the same frame: 128 - 2 = 126.
    EXPECT_EQ(flyer().radius, 126);
    release();
    run(5);
    press();
    run(1);
    EXPECT_EQ(flyer().vspd, -2);
    // Seven frames have run: the first press set the alarm to 30 in the first, and the other six
    // counted it down to 24. The second press did not set it anew.
    EXPECT_EQ(flyer().alarm[0], 30 - 6);  // the score timer kept running from the first press
}

TEST_F(PlayerTest, UpKeyDoesNotSteerASinglePlayerFlyer) {
    start_game(kModeBird);
    key(Key::up, true);
    run(2);
    EXPECT_EQ(flyer().active, 0);
}

TEST_F(PlayerTest, DirectionGoesFromZeroToExactly360) {
    start_game(kModeZigzag);
    clear_spikes();
    Player& p = flyer();
    // Stands in for the first press, which would also set the speed; the score alarm is therefore
    // set by hand as well.
    p.active = 1;
    p.alarm[0] = 30;
    p.dir = 2;
    std::vector<double> dirs, angles;
    for (int i = 0; i < 4; ++i) {
        run(1);
        dirs.push_back(p.dir.value());
        angles.push_back(p.image_angle.value());
    }
    // Zero is a frame of its own, and the step after it lands on 360, not on 359.
    EXPECT_EQ(dirs, (std::vector<double>{1, 0, 360, 359}));
    // On the frame at 360 the zigzag's angle is set at once, with factor 10.
    EXPECT_DOUBLE_EQ(angles[2], 360 - 90 - 10 * p.vspd.value());
}

TEST_F(PlayerTest, ScoreCountsHalfSecondsOnlyOnceStarted) {
    start_game(kModePlane);
    clear_spikes();
    press();
    run(1);
    release();
    flyer().grv = 0;  // hold it level, clear of the hub
    flyer().vspd = 0;
    run(29);
    EXPECT_EQ(global().jumps, 0);
    run(1);
    EXPECT_EQ(global().jumps, 1);
    run(30);
    EXPECT_EQ(global().jumps, 2);
}

TEST_F(PlayerTest, CrashesExactlyAtTheRimAndTheHub) {
    struct Case {
        double radius_after;  // where this frame's move takes the flyer
        bool crashes;
    } cases[] = {{228, true}, {227.9, false}, {64, true}, {64.1, false}};
    for (const Case& c : cases) {
        start_game(kModeZigzag);
        clear_spikes();
        Player& p = flyer();
        p.active = 1;
        p.alarm[0] = 30;
        p.vspd = c.radius_after > 100 ? -2 : 2;
        // The frame subtracts vspd from the radius, so it is added here beforehand: to arrive at
        // 228 moving outward the flyer starts at 226, and to arrive at 64 moving inward it starts
        // at 66.
        p.radius = c.radius_after + p.vspd.value();
        // The id is taken before the frame, since a crash removes the flyer and the reference can
        // no longer be used.
        const runtime::EntityId id = p.id();
        run(1);
        EXPECT_EQ(world().get(id) == nullptr, c.crashes) << c.radius_after;
    }
}

}  // namespace
}  // namespace gyrelle::testing
