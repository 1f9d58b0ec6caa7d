#include "ui/room_transition.h"

#include "game/ctrl.h"
#include "game_fixture.h"

namespace gyrelle::testing {
namespace {

class CurtainTest : public GameTest {
protected:
    runtime::World& in_menu() { return in_bare_menu(); }
    RoomTransition* curtain() { return world().first<RoomTransition>(); }
};

TEST_F(CurtainTest, ChangesOnItsTwentyFirstFrameAndGoesAfterItsFiftySecondStep) {
    auto& w = in_menu();
    change_room(w, kRoCredits);
    long requested = -1, gone = -1;
    for (int frame = 1; frame <= 80 && gone < 0; ++frame) {
        const int before = w.scene();
        w.tick();
        if (requested < 0 && w.scene() != before) requested = frame;
        if (requested > 0 && !curtain()) gone = frame;
    }
    EXPECT_EQ(requested, 21);
    EXPECT_EQ(w.scene(), kRoCredits);
    EXPECT_EQ(gone, 52);
}

TEST_F(CurtainTest, ASecondRequestIsDropped) {
    auto& w = in_menu();
    change_room(w, kRoGame);
    w.tick();
    change_room(w, kRoCredits);
    EXPECT_EQ(w.count<RoomTransition>(), 1);
    run(25);
    EXPECT_EQ(w.scene(), kRoGame);
}

TEST_F(CurtainTest, LeavingTheMenuTakesTheModesColour) {
    auto& w = in_menu();
    global().mode = kModeZigzag;
    change_room(w, kRoGame);
    EXPECT_EQ(global().color_ground, (runtime::Color{210, 113, 210}));
    EXPECT_EQ(curtain()->room_target, kRoGame);
    run(25);
    // Leaving any other scene keeps the colour.
    global().mode = kModeBird;
    change_room(w, kRoGame);  // refused: the first curtain still rises
    run(40);
    change_room(w, kRoGame);
    EXPECT_EQ(global().color_ground, (runtime::Color{210, 113, 210}));
}

TEST_F(CurtainTest, WithoutATargetItGoesToTheMenu) {
    auto& w = start_game();
    w.create<RoomTransition>(0, 0);
    run(21);
    EXPECT_EQ(w.scene(), kRoMenu);
}

TEST_F(CurtainTest, TheGameSceneRestartsThroughAFullCurtain) {
    auto& w = start_game();
    const auto old_ctrl = w.first<Ctrl>()->id();
    change_room(w, kRoGame);
    run(21);
    EXPECT_EQ(w.scene(), kRoGame);
    EXPECT_EQ(w.get(old_ctrl), nullptr);
    EXPECT_EQ(global().games_played[kModePlane], 2);
}

}  // namespace
}  // namespace gyrelle::testing
