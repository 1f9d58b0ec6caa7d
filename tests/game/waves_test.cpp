#include "game/waves.h"

#include <algorithm>
#include <set>

#include "game/ctrl.h"
#include "game/player.h"
#include "game_fixture.h"

namespace gyrelle::testing {
namespace {

class WavesTest : public GameTest {
protected:
    std::vector<Block*> spikes() {
        std::vector<Block*> out;
        world().each<Block>([&](Block& b) { out.push_back(&b); });
        return out;
    }
    Player& flyer() { return *world().first<Player>(); }
    Ctrl& ctrl() { return *world().first<Ctrl>(); }
};

TEST_F(WavesTest, OpeningWaveIsFourInnerSpikes) {
    start_game();
    run(120);
    const auto s = spikes();
    ASSERT_EQ(s.size(), 4u);
    std::vector<double> dirs;
    for (Block* b : s) {
        EXPECT_TRUE(b->original);
        EXPECT_GE(b->radius_target, 88);
        EXPECT_LE(b->radius_target, 100);
        EXPECT_NEAR(b->radius.value(), b->radius_target.value(), 0.01);  // settled
        dirs.push_back(b->dir.value());
    }
    EXPECT_EQ(dirs, (std::vector<double>{135, 225, 315, 45}));
}

TEST_F(WavesTest, PatternsMatchTheirTable) {
    auto fixed = [](long a, long) { return a; };
    struct Case {
        int pattern;
        std::size_t pairs;
        double first_target, last_target, last_dir;
    } cases[] = {
        {0, 4, 88, 88, 405},   {2, 12, 64, 130, 399}, {3, 10, 92, 92, 396}, {4, 10, 76, 88, 396},
        {5, 10, 76, 124, 396}, {6, 12, 132, 66, 399}, {7, 4, 88, 88, 405},
    };
    for (const Case& c : cases) {
        const auto plan = wave_pattern(c.pattern, 64, 228, fixed);
        ASSERT_EQ(plan.size(), c.pairs) << c.pattern;
        EXPECT_EQ(plan.front().radius_target, c.first_target) << c.pattern;
        EXPECT_EQ(plan.back().radius_target, c.last_target) << c.pattern;
        EXPECT_EQ(plan.back().dir, c.last_dir) << c.pattern;
        EXPECT_EQ(plan.front().outer_too, c.pattern != 7);
    }
}

TEST_F(WavesTest, GateWavesFollowTheShuffledOrder) {
    start_game();
    Ctrl& c = ctrl();
    const std::vector<int> order = c.wave_list;
    std::vector<int> patterns;
    for (int i = 0; i < 9; ++i) {
        const int wave = global().wave.to_int();
        patterns.push_back(static_cast<int>(std::find(order.begin(), order.end(), wave) - order.begin()));
        create_new_wave(c, false);
    }
    // Seven gate waves hold each pattern once; the eighth repeats the first.
    EXPECT_EQ(std::set<int>(patterns.begin(), patterns.begin() + 7).size(), 7u);
    EXPECT_EQ(patterns[7], patterns[0]);
    EXPECT_EQ(patterns[8], patterns[1]);
}

TEST_F(WavesTest, ZoneTestClearsSixOclockOnlyInAMatch) {
    for (bool match : {false, true}) {
        start_game(kModePlane, match);
        Ctrl& c = ctrl();
        // Force pattern 2 next.
        global().wave = c.wave_list[2];
        create_new_wave(c, false);
        run(2);
        std::multiset<double> dirs;
        for (Block* b : spikes())
            if (b->radius_target != global().min_radius - 2) dirs.insert(b->dir.value());
        const std::size_t expected = match ? (12 - 4) * 2 : 24;
        EXPECT_EQ(dirs.size(), expected) << match;
        EXPECT_EQ(dirs.count(231), match ? 0u : 2u);
    }
}

TEST_F(WavesTest, SpikesTurnPastThirtyTwo) {
    struct Case {
        double jumps, hspd;
    } cases[] = {{32, 0}, {33, 0.005}, {132, 0.5}, {232, 1}, {400, 1}};
    for (const Case& c : cases) {
        start_game();
        flyer().active = 1;
        flyer().radius = 160;
        global().jumps = c.jumps;
        run(1);
        EXPECT_NEAR(spikes().front()->hspd.value(), c.hspd, 1e-12) << c.jumps;
    }
}

TEST_F(WavesTest, DirectionWrapsPast360) {
    start_game();
    Block* b = spikes().front();
    b->hspd = 1;
    b->dir = 359.5;
    run(1);
    EXPECT_NEAR(b->dir.value(), 0.5, 1e-9);
    b->dir = 359;
    run(1);
    EXPECT_EQ(b->dir, 360);  // exactly 360 stays for that frame
}

TEST_F(WavesTest, NewWaveRetractsTheOldAndRestartsItsTimers) {
    start_game();
    Ctrl& c = ctrl();
    create_new_wave(c, false);
    run(10);
    Block* old = spikes().front();
    const runtime::EntityId old_id = old->id();  // `old` itself is freed once it goes
    EXPECT_TRUE(old->retracting());
    EXPECT_EQ(old->alarm[0], 60 - 10);
    create_new_wave(c, false);
    EXPECT_EQ(old->alarm[0], 60);
    run(60);
    EXPECT_EQ(world().get(old_id), nullptr);
}

TEST_F(WavesTest, RetractingSpikesAreHarmless) {
    start_game();
    run(60);  // the spikes grow to their length
    Player& p = flyer();
    p.active = 1;
    p.alarm[0] = 30;
    Block* spike = spikes().front();
    const runtime::EntityId id = p.id();
    // Park the flyer on a spike tip and hold it there.
    spike->retract();
    p.radius = spike->radius - 12;  // on the spike's body, clear of the hub
    p.dir = spike->dir;
    p.hspd = 0;
    p.grv = 0;
    run(1);
    EXPECT_NE(world().get(id), nullptr);
    spike->radius_target = 128;
    run(1);
    EXPECT_EQ(world().get(id), nullptr);
}

TEST_F(WavesTest, GateRisesOnTheThreeSecondTickAfterTheFirstTap) {
    struct Case {
        int tap_frame;
        long gate_frame;
    } cases[] = {{174, 181}, {186, 361}};  // 2.9 s and 3.1 s after the game began, counted from its entry
    for (const Case& c : cases) {
        start_game();
        world().each<Block>([](Block& b) { b.instance_destroy(); });
        long seen = -1;
        for (int f = 2; f <= 400 && seen < 0; ++f) {
            if (f == c.tap_frame) press();
            if (f == c.tap_frame + 1) release();
            world().tick();
            if (world().exists<WaveChanger>()) seen = world().frame() - game_start_frame + 1;
            if (world().exists<Player>()) {
                flyer().radius = 160;  // keep it flying
                flyer().vspd = 0;
            }
        }
        EXPECT_EQ(seen, c.gate_frame) << c.tap_frame;
    }
}

TEST_F(WavesTest, PassingTheGateBuildsTheNextWaveInThatFrame) {
    start_game();
    Player& p = flyer();
    p.active = 1;
    p.alarm[0] = 30;
    p.hspd = 1;
    p.grv = 0;
    p.radius = 160;
    p.dir = 95;
    auto& gate = world().create<WaveChanger>(0, 0);
    const runtime::EntityId gate_id = gate.id();
    const int before = global().wave.to_int();
    long passed = -1;
    for (int i = 0; i < 20 && passed < 0; ++i) {
        run(1);
        if (!world().get(gate_id)) passed = world().frame();
    }
    ASSERT_GT(passed, 0);
    EXPECT_EQ(global().wave.to_int(), (before + 1) % 7);
    EXPECT_EQ(ctrl().alarm[0], 180);
    EXPECT_NE(world().get(p.id()), nullptr);
}

}  // namespace
}  // namespace gyrelle::testing
