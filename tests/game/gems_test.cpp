/*
 * Checks the ring's gems frame by frame: when one counts as missed, how it shrinks away, where it
 * settles beside a spike, what a pick-up does and when a wave adds one. The ring tests start a
 * real game, strip it, place their own gem or spike and then run an exact number of frames. Each
 * start_game replaces the world, so references taken from an earlier one die with it.
 */
#include "game/gems.h"

#include <algorithm>

#include "game/ctrl.h"
#include "game/player.h"
#include "game/waves.h"
#include "game_fixture.h"
#include "runtime/math.h"

namespace gyrelle::testing {
namespace {

class GemsTest : public GameTest {
protected:
    // A game scene holding nothing but what a test places.
    runtime::World& empty_ring(bool keep_flyer) {
        auto& w = start_game(kModePlane);
        w.each<Block>([](Block& b) { b.instance_destroy(); });
        w.each<Coin>([](Coin& c) { c.instance_destroy(); });
        w.each<CoinPiece>([](CoinPiece& p) { p.instance_destroy(); });
        if (!keep_flyer) w.each<Player>([](Player& p) { p.instance_destroy(); });
        return w;
    }
    Coin& gem_at(double radius, double dir) {
        const GlobalState& g = global();
        // Screen y grows downward, so the sine is subtracted: radius 128 at 90 degrees lands 128
        // pixels above the centre.
        Coin& c = world().create<Coin>(g.orbitx + radius * runtime::dcos(dir), g.orbity - radius * runtime::dsin(dir));
        // With radius and target equal the gem has no distance to slide until something gives it a
        // new target.
        c.radius = c.radius_target = radius;
        c.dir = dir;
        return c;
    }
};

TEST_F(GemsTest, MissedOnlyInsideTheFlyersWindow) {
    struct Case {
        double gem, flyer;
        bool missed;
    } cases[] = {
        {180, 135, false},
        {180, 135.5, true},
        {180, 163.9, true},
        {180, 164, false},
        {360, 135, false},
        {360, 136, true},
        {360, 343.9, true},
        {360, 344, false},
        {360, 90, false},  // the waiting flyer at twelve
                           // o'clock misses nothing
        {200, 359.9, false},
    };
    // The cases put the window above 135 degrees and more than 16 degrees short of the gem, both
    // ends excluded. For a gem at 180 that is 135 to 164, so 163.9 is missed and 164 is not; for
    // one at 360 it reaches up to 344.
    for (const Case& c : cases) EXPECT_EQ(gem_missed(c.gem, c.flyer), c.missed) << c.gem << " " << c.flyer;
}

TEST_F(GemsTest, MissedGemShrinksAwayIn22FramesAndBursts) {
    auto& w = empty_ring(true);
    // For a gem at 200 the window runs from 135 to 184, so a flyer at 150 has missed it.
    w.first<Player>()->dir = 150;
    Coin& c = gem_at(180, 200);
    // The id outlives the gem; the reference must not be read after the frame that removes it.
    const runtime::EntityId id = c.id();
    run(1);
    EXPECT_TRUE(c.die);
    run(20);
    ASSERT_NE(w.get(id), nullptr);
    EXPECT_EQ(w.count<CoinPiece>(), 0);
    run(1);
    EXPECT_EQ(w.get(id), nullptr);
    EXPECT_EQ(w.count<CoinPiece>(), 5);
}

TEST_F(GemsTest, SettlesSixteenBeyondASpikeTip) {
    struct Case {
        bool original;
        bool retracting;
        double settles_at;
    } cases[] = {{true, false, 136}, {false, false, 104}, {true, true, 64 - 2 + 16}, {false, true, 228 + 2 - 16}};
    // With the tip at 120 an original spike sends the gem out to 136, any other sends it in to
    // 104. For a retracting spike the gem aims beside the tip's final place, 62 or 230, which
    // gives 78 or 214.
    for (const Case& c : cases) {
        auto& w = empty_ring(false);  // no flyer: the spike stands still
        Block& spike = w.create<Block>(0, 0);
        spike.radius = spike.radius_target = 120;
        spike.dir = 200;
        spike.original = c.original;
        spike.hspd = 0.5;
        if (c.retracting) spike.retract();
        run(1);
        Coin& gem = gem_at(spike.radius.value(), 200);
        const double before = gem.radius.value();
        run(1);
        EXPECT_EQ(gem.radius_target, c.settles_at) << c.original << c.retracting;
        // The rate grows with the spike's turning speed: 0.1 + 0.5 / 10.
        EXPECT_NEAR(gem.radius.value(), before + (c.settles_at - before) * 0.15, 1e-9);
        spike.instance_destroy();
        run(1);
        EXPECT_EQ(gem.radius_target, c.settles_at);  // the target stays once the spike has gone
    }
}

TEST_F(GemsTest, PickUpAddsAGemAndBurstsIntoFivePieces) {
    auto& w = empty_ring(true);
    GlobalState& g = global();
    g.coins = 7;
    g.ingame_coins = 2;
    w.audio().take_started();
    gem_at(128, 90);  // right on the waiting flyer
    run(1);
    EXPECT_EQ(w.count<Coin>(), 0);
    EXPECT_EQ(g.coins, 8);
    EXPECT_EQ(g.ingame_coins, 3);
    const auto started = w.audio().take_started();
    EXPECT_TRUE(std::any_of(started.begin(), started.end(), [](auto& s) { return s.sound == "snd_pickup_coin"; }));
    ASSERT_EQ(w.count<CoinPiece>(), 5);

    const CoinPiece& piece = *w.first<CoinPiece>();
    const double x0 = piece.x.value(), y0 = piece.y.value();
    run(1);
    EXPECT_NEAR(piece.image_alpha.value(), 0.1 + 59.0 / 60, 1e-9);
    EXPECT_NEAR(runtime::point_distance(x0, y0, piece.x, piece.y).value(), 1, 1e-9);
    // Frames 2 to 59 of the pieces' life; the sixtieth removes them, so the piece reference is not
    // read after this point.
    run(58);
    EXPECT_EQ(w.count<CoinPiece>(), 5);
    run(1);  // one second after the burst
    EXPECT_EQ(w.count<CoinPiece>(), 0);
}

TEST_F(GemsTest, AWaveBringsAGemOnlyWhenNoneIsInASinglePlayerRing) {
    auto& w = start_game(kModePlane);
    EXPECT_EQ(w.count<Coin>(), 1);  // the opening wave's
    create_new_wave(*w.first<Ctrl>(), false);
    EXPECT_EQ(w.count<Coin>(), 1);
    // No frame runs between this and the next wave, so a destroyed gem has to stop counting at
    // once.
    w.each<Coin>([](Coin& c) { c.instance_destroy(); });
    create_new_wave(*w.first<Ctrl>(), false);
    EXPECT_EQ(w.count<Coin>(), 1);

    auto& match = start_game(kModePlane, true);
    create_new_wave(*match.first<Ctrl>(), false);
    EXPECT_EQ(match.count<Coin>(), 0);
}

}  // namespace
}  // namespace gyrelle::testing
