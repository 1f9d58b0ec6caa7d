#include "game/pause.h"

#include "core/identifiers.h"
#include "core/progress.h"
#include "game/hud.h"
#include "game/player.h"
#include "game/waves.h"
#include "game_fixture.h"

namespace gyrelle::testing {
namespace {

using runtime::InputEvent;
using runtime::Key;

class PauseTest : public GameTest {
protected:
    PauseButton& controller() { return *world().first<PauseButton>(); }
    PauseIngame& icon() { return *world().first<PauseIngame>(); }
    Player& flyer() { return *world().first<Player>(); }
    // A flying plane with no tutorial and no spikes, held level.
    void flying() {
        start_game(kModePlane);
        world().each<Block>([](Block& b) { b.instance_destroy(); });
        world().each<DrawTutorial>([](DrawTutorial& t) { t.instance_destroy(); });
        flyer().active = 1;
        flyer().grv = 0;
        run(60);
    }
    void background() { world().input().queue({InputEvent::Type::background, 0, 0, 0, Key::up}); }
};

TEST_F(PauseTest, BackgroundFreezesEverythingBehindASnapshot) {
    flying();
    Player& p = flyer();  // queries skip deactivated entities: keep hold of them
    PauseIngame& i = icon();
    const double dir = p.dir.value();
    background();
    run(1);
    EXPECT_EQ(controller().pause, 1);
    EXPECT_TRUE(p.deactivated());
    EXPECT_EQ(world().count<Player>(), 0);
    EXPECT_FALSE(controller().deactivated());
    EXPECT_FALSE(world().audio().paused().empty());
    EXPECT_EQ(i.y, -64);
    run(30);
    EXPECT_EQ(p.dir.value(), dir - 1);  // it moved in the frame of the pause, then stood still
    // Only the snapshot and the paused text are drawn.
    bool snapshot = false, text = false;
    for (const auto& c : world().draw_list().commands) {
        snapshot |= std::holds_alternative<runtime::DrawSnapshot>(c);
        if (const auto* t = std::get_if<runtime::DrawText>(&c))
            text |= t->text == "The Game is Paused, Tap to continue";
    }
    EXPECT_TRUE(snapshot && text);
    press();
    run(1);
    EXPECT_EQ(controller().pause, 0);
    EXPECT_FALSE(p.deactivated());
    EXPECT_TRUE(world().audio().paused().empty());
    EXPECT_FALSE(world().draw().snapshot_exists(controller().pause_back));
}

TEST_F(PauseTest, BackKeyWaitsForTheTutorialAndAnActiveFlyer) {
    start_game(kModePlane);
    key(Key::back, true);
    run(1);
    key(Key::back, false);
    run(1);
    EXPECT_EQ(controller().pause, 0);  // the tutorial still shows
    world().each<DrawTutorial>([](DrawTutorial& t) { t.instance_destroy(); });
    run(60);
    key(Key::back, true);
    run(1);
    key(Key::back, false);
    run(1);
    EXPECT_EQ(controller().pause, 0);  // the flyer waits for its first press: only the icon moves
    EXPECT_LT(icon().y, 0);
}

TEST_F(PauseTest, TheIconPausesAtItsPositionAndSlidesBackAfter) {
    flying();
    EXPECT_NEAR(icon().y.value(), 32, 0.5);  // slid down to its resting place
    EXPECT_NEAR(icon()._y.value(), 32, 0.5);
    press(448, 32);
    run(1);
    release(448, 32);
    run(1);
    ASSERT_EQ(controller().pause, 1);
    press(240, 600);
    run(1);
    release(240, 600);
    run(1);
    EXPECT_EQ(controller().pause, 0);
    // Right after the resume the icon's position is off its drawn place: a
    // release there does not pause again.
    press(448, 32);
    run(1);
    release(448, 32);
    run(1);
    EXPECT_EQ(controller().pause, 0);
}

TEST_F(PauseTest, NoPauseWithoutAFlyer) {
    flying();
    world().each<Player>([](Player& p) { p.instance_destroy(); });
    background();
    run(1);
    EXPECT_EQ(controller().pause, 0);
}

// Sent to the background a phone's game may never come back: what only
// memory holds (gems of the run so far) is saved in that same frame, in
// the menu as in a run, and nothing is written when memory holds nothing new.
TEST_F(PauseTest, GoingToTheBackgroundSavesWhatOnlyMemoryHolds) {
    flying();
    auto& storage = world().storage();
    const double coins_saved = storage.load_map(kProgressFile).at("coins");
    global().coins = coins_saved + 3;  // three gems picked up in flight
    background();
    run(1);
    runtime::Storage fresh(data_dir(), [](const std::string&) {});
    EXPECT_EQ(fresh.load_map(kProgressFile).at("coins"), coins_saved + 3) << "on the disk, not only held";
}

TEST_F(PauseTest, GoingToTheBackgroundWithNothingNewWritesNothing) {
    in_scene(kRoMenu);
    background();
    run(2);
    EXPECT_FALSE(std::filesystem::exists(data_dir() / kProgressFile)) << "a first start holds nothing to keep";
}

}  // namespace
}  // namespace gyrelle::testing
