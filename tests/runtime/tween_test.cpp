/*
 * Drives tweens on a world ticked by hand and compares entity fields after each frame with values
 * worked out from the ease curves. The tests that play tweens first tick the world, create a
 * movable entity and call init() on the tweens; each later tick advances what runs by one frame.
 * The last test leaves init() out.
 */
#include "runtime/tween.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "runtime/world.h"

using namespace runtime;

namespace {

struct Mover final : Entity {
    GYRELLE_KIND("mover")
    Real value = 0;
};

// The process id in the data path keeps test processes that run side by side out of each other's
// files.
World make_world() {
    WorldConfig c;
    c.data_dir = ::testing::TempDir() + "/gyrelle-tween-" + std::to_string(::getpid());
    c.seed = 1;
    return World(std::move(c));
}

}  // namespace

TEST(Tween, EasesHaveTheirShape) {
    // The first half is 2t², so 0.25 gives 0.125; the second is 1 - 2(1 - t)², so 0.75 gives
    // 0.875.
    EXPECT_DOUBLE_EQ(ease_value(Ease::in_out_quad, 0.25), 0.125);
    EXPECT_DOUBLE_EQ(ease_value(Ease::in_out_quad, 0.75), 0.875);
    EXPECT_DOUBLE_EQ(ease_value(Ease::in_out_quad, 1), 1);
    EXPECT_LT(ease_value(Ease::in_out_back, 0.1), 0);  // overshoots before the start
    EXPECT_GT(ease_value(Ease::in_out_back, 0.9), 1);  // and past the end
    EXPECT_NEAR(ease_value(Ease::in_out_back, 1), 1, 1e-12);
}

TEST(Tween, PlayStartsAtOnceAndLandsExactlyOnTheEnd) {
    World w = make_world();
    w.tick();
    auto& m = w.create<Mover>(0, 0);
    w.tweens().init();
    const TweenRef t = w.tweens().play(m, m.value, 10, 20, 4, Ease::in_out_quad);
    EXPECT_DOUBLE_EQ(m.value.value(), 10);  // at the start value before any frame
    const double expected[] = {10 + 10 * 0.125, 15, 10 + 10 * 0.875, 20};
    for (double e : expected) {
        w.tick();
        EXPECT_DOUBLE_EQ(m.value.value(), e);
    }
    EXPECT_FALSE(w.tweens().running(t));
    w.tick();
    EXPECT_DOUBLE_EQ(m.value.value(), 20);
}

TEST(Tween, PatrolTurnsAndFreezesWhileDeactivated) {
    World w = make_world();
    w.tick();
    auto& keeper = w.create<Mover>(0, 0);
    auto& m = w.create<Mover>(0, 0);
    w.tweens().init();
    w.tweens().play(m, m.x, 0, 2, 2, Ease::linear, TweenMode::patrol);
    std::vector<double> xs;
    for (int i = 0; i < 5; ++i) {
        w.tick();
        xs.push_back(m.x.value());
    }
    EXPECT_EQ(xs, (std::vector<double>{1, 2, 1, 0, 1}));
    w.deactivate_all_except(keeper);
    // A frame spent deactivated is not made up later: the patrol goes on from 1 to 2.
    w.tick();
    EXPECT_DOUBLE_EQ(m.x.value(), 1);
    w.activate_all();
    w.tick();
    EXPECT_DOUBLE_EQ(m.x.value(), 2);
}

TEST(Tween, MoveReusesItsPairAndEndsWithTheEntity) {
    World w = make_world();
    w.tick();
    auto& m = w.create<Mover>(0, 0);
    w.tweens().init();
    w.tweens().move(m, 100, 50, 2, Ease::linear);
    w.tick();
    w.tweens().move(m, 0, 0, 2, Ease::linear);  // restarts from where it stands
    EXPECT_EQ(w.tweens().size(), 2u);
    w.tick();
    // One of two frames brought the entity to (50, 25); the new move to (0, 0) halves that.
    EXPECT_DOUBLE_EQ(m.x.value(), 25);
    EXPECT_DOUBLE_EQ(m.y.value(), 12.5);
    m.instance_destroy();
    w.tick();
    EXPECT_EQ(w.tweens().size(), 0u);
}

TEST(Tween, NothingStartsBeforeTheLibraryIsSetUp) {
    World w = make_world();
    w.tick();
    auto& m = w.create<Mover>(0, 0);
    EXPECT_FALSE(w.tweens().play(m, m.value, 0, 1, 10, Ease::linear).valid());
}
