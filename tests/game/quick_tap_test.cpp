// A tap whose press and release fall in one frame: what acts while the
// pointer is held acts for that one frame.

#include "game/hud.h"
#include "game/player.h"
#include "game/waves.h"
#include "game_fixture.h"
#include "ui/buttons.h"

namespace gyrelle::testing {
namespace {

class QuickTapTest : public GameTest {
protected:
    void quick_tap(double x, double y) {
        press(x, y);
        release(x, y);
        world().tick();
    }
    Player& flyer() { return *world().first<Player>(); }
};

TEST_F(QuickTapTest, ThePlaneStartsAndClimbsForOneFrame) {
    start_game(kModePlane);
    world().each<Block>([](Block& b) { b.instance_destroy(); });
    quick_tap(240, 600);
    Player& p = flyer();
    EXPECT_EQ(p.active, 1);
    // Thrust (-0.6) and then gravity (+0.2): it climbs.
    EXPECT_NEAR(p.vspd.value(), -0.4, 1e-12);
    EXPECT_NEAR(p.radius.value(), 128.4, 1e-12);
    EXPECT_EQ(world().count<PlaneSmoke>(), 1);
    EXPECT_GE(p.alarm[0], 0);  // the score timer runs
    run(1);
    EXPECT_NEAR(p.vspd.value(), -0.2, 1e-12);  // no longer held: it falls back
}

TEST_F(QuickTapTest, TheTutorialStartsToFade) {
    start_game(kModePlane);
    world().each<Block>([](Block& b) { b.instance_destroy(); });
    const DrawTutorial& t = *world().first<DrawTutorial>();
    ASSERT_EQ(t.image_alpha, 1);
    quick_tap(240, 600);
    EXPECT_GE(t.alarm[0], 0);
    run(t.alarm[0] + 1);
    EXPECT_TRUE(t.die);
    EXPECT_LT(t.image_alpha, 1);
    run(60);
    EXPECT_FALSE(world().exists<DrawTutorial>());
}

TEST_F(QuickTapTest, AButtonSwells) {
    in_bare_menu();
    auto& b = world().create<ShowachievButton>(240, 400);
    b.xtarget = 240;
    b.ytarget = 400;
    quick_tap(240, 400);
    EXPECT_EQ(b.hover, 1);
    EXPECT_NEAR(b.scale.value(), 1.08, 1e-9);
    run(2);
    EXPECT_NEAR(b.scale.value(), 1.1568, 1e-9);
}

}  // namespace
}  // namespace gyrelle::testing
