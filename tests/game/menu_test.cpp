/*
 * Opens the menu on displays of different shapes and checks what it builds, draws and does with
 * the back key. The layout tests read each entity's start and target right after the menu is
 * entered, before anything has slid. Other tests run on until things have settled, or read the
 * frame's draw list, where the order of commands is also the order of painting.
 */
#include "screens/menu.h"

#include <map>
#include <string>
#include <tuple>
#include <variant>

#include "game_fixture.h"
#include "runtime/math.h"
#include "screens/daily_bonus.h"
#include "screens/mode_wheel.h"
#include "ui/buttons.h"
#include "ui/room_transition.h"

namespace gyrelle::testing {
namespace {

using runtime::Entity;

class MenuTest : public GameTest {
protected:
    // The app on a display whose fitted view is `max_w` x `max_h`, entering the menu.
    runtime::World& menu_on(runtime::Os os = runtime::Os::desktop, int dw = 480, int dh = 800) {
        // Takes the same steps as in_scene but lets a test choose the system and the display size.
        // The scene change asked for below is carried out by the tick that follows it.
        auto& w = start(os, dw, dh);
        w.start();
        drop_curtain();
        w.goto_scene(kRoMenu);
        w.tick();
        return w;
    }

    // The pointers belong to the world and last only until the entity is destroyed or another
    // world is started.
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> out;
        world().each<T>([&](T& e) { out.push_back(&e); });
        return out;
    }
};

// For something that does not slide, both pairs hold the same place.
struct Target {
    std::string kind;
    double x, y;    // where it is created
    double xt, yt;  // where it slides to
};

// Every menu entity's start and target, by kind, in creation order.
std::vector<Target> layout(runtime::World& w) {
    std::vector<Target> out;
    // MenuButtonParent is tried first and covers most kinds, the mode changers included. The stats
    // have no target, so their own place is given twice; whatever matches no branch, such as the
    // wheel's mode buttons, is left out.
    w.each<Entity>([&](Entity& e) {
        if (auto* b = dynamic_cast<MenuButtonParent*>(&e))
            out.push_back({std::string(e.kind()), e.x.value(), e.y.value(), b->xtarget.value(), b->ytarget.value()});
        else if (auto* l = dynamic_cast<Logo*>(&e))
            out.push_back({"logo", e.x.value(), e.y.value(), l->xtarget.value(), l->ytarget.value()});
        else if (e.kind() == "stats")
            out.push_back({"stats", e.x.value(), e.y.value(), e.x.value(), e.y.value()});
    });
    return out;
}

TEST_F(MenuTest, ReferenceLayoutAt480By800) {
    auto& w = menu_on();
    // Sliding buttons start 64 pixels below the screen, at 800 + 64 = 864, and the logo 64 above
    // it. The row at y 498 is spaced 68 apart about x 240, and the mode changers stand 124 to
    // either side of it, 96 above the bottom edge.
    const std::vector<Target> expected{
        {"logo", 240, -64, 240, 128},
        {"oneplayer_button", 240, 864, 240, 313},
        {"twoplayer_button", 376, 864, 376, 498},
        {"dailygift_button", 308, 864, 308, 498},
        {"rate_button", 240, 864, 240, 498},
        {"showachiev_button", 172, 864, 172, 498},
        {"showleaderboard_button", 104, 864, 104, 498},
        {"audio_button", 0, 64, 0, 64},
        {"music_button", 0, 128, 0, 128},
        {"credits_button", 480, 64, 480, 64},
        {"stats", 240, 434, 240, 434},
        {"mode_changer", 364, 704, 364, 704},
        {"mode_changer", 116, 704, 116, 704},
    };
    const auto got = layout(w);
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, expected[i].kind) << i;
        EXPECT_DOUBLE_EQ(got[i].x, expected[i].x) << expected[i].kind;
        EXPECT_DOUBLE_EQ(got[i].y, expected[i].y) << expected[i].kind;
        EXPECT_DOUBLE_EQ(got[i].xt, expected[i].xt) << expected[i].kind;
        EXPECT_DOUBLE_EQ(got[i].yt, expected[i].yt) << expected[i].kind;
    }
    const MenuCtrl& m = *w.first<MenuCtrl>();
    EXPECT_EQ(m.mc_size, 96);
    EXPECT_EQ(m.mc_orbitx, 240);
    EXPECT_EQ(m.mc_orbity, 800);
    EXPECT_EQ(m.mc_modes, 3);
    EXPECT_EQ(w.count<ModeButton>(), 3);

    // Settled, the top slot stands on radius 128 above the wheel centre.
    run(200);
    // The wheel's centre lies on the bottom edge at y 800, so the slot at 90 degrees comes to rest
    // at 800 - 128 = 672.
    ModeButton* top = nullptr;
    w.each<ModeButton>([&](ModeButton& s) {
        if (s.dir == 90) top = &s;
    });
    ASSERT_NE(top, nullptr);
    EXPECT_NEAR(top->x.value(), 240, 1e-3);
    EXPECT_NEAR(top->y.value(), 672, 1e-3);

    // The ground, then the white disc and the ground-coloured hub on the wheel centre.
    const auto& cmds = w.draw_list().commands;
    // The first three commands are read by index, so anything the menu painted before or between
    // them would fail here.
    ASSERT_GE(cmds.size(), 3u);
    const auto* ground = std::get_if<runtime::FillRect>(&cmds[0]);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->x2, 480);
    EXPECT_EQ(ground->y2, 800);
    EXPECT_EQ(ground->color, global().color_ground);
    const auto* disc = std::get_if<runtime::FillCircle>(&cmds[1]);
    const auto* hub = std::get_if<runtime::FillCircle>(&cmds[2]);
    ASSERT_TRUE(disc && hub);
    EXPECT_EQ(disc->radius, 224);
    EXPECT_EQ(disc->segments, 224);
    EXPECT_EQ(disc->color, runtime::kWhite);
    EXPECT_EQ(disc->y, 800);
    EXPECT_EQ(hub->radius, 96);
    EXPECT_EQ(hub->color, global().color_ground);
    EXPECT_EQ(w.draw_list().clear_color, global().color_ground);
}

TEST_F(MenuTest, ATallerUsableAreaMovesTheLowerHalfDown) {
    // Scaled to a width of 480, the height is 960 * 480 / 540 = 853.3, kept as 853.
    auto& w = menu_on(runtime::Os::android, 540, 960);  // fitted to 480 x 853
    ASSERT_EQ(global().max_h, 853);
    // The view is 53 taller than the reference. The logo stays at 128, the one-player button takes
    // half of the gain, 313 + 26.5 = 339.5, and the row and the stats take all of it: 498 + 53 =
    // 551 and 434 + 53 = 487. Kinds that are not in the map are skipped by the loop.
    const std::map<std::string, double> expected{
        {"logo", 128}, {"oneplayer_button", 339.5}, {"rate_button", 551}, {"stats", 487}, {"mode_changer", 853 - 96}};
    for (const Target& t : layout(w)) {
        if (expected.count(t.kind)) {
            EXPECT_EQ(t.yt, expected.at(t.kind)) << t.kind;
        }
    }
    EXPECT_EQ(w.first<MenuCtrl>()->mc_orbity, 853);
}

TEST_F(MenuTest, TwoBackReleasesWithinHalfASecondQuit) {
    struct Case {
        int gap;  // frames from the first release to the second
        bool quits;
    } cases[] = {{2, true}, {29, true}, {30, false}, {45, false}};
    for (const Case& c : cases) {
        auto& w = menu_on();
        key(runtime::Key::back, true);
        run(1);
        key(runtime::Key::back, false);
        run(1);
        EXPECT_FALSE(w.exit_requested());  // a single press shows nothing
        // The second press and its release take a frame each, so two are taken off here and the
        // releases end up exactly gap frames apart; a gap below 2 cannot be tested this way. At 60
        // frames a second, 29 still quits and 30 is too late.
        run(c.gap - 2);
        key(runtime::Key::back, true);
        run(1);
        key(runtime::Key::back, false);
        run(1);
        EXPECT_EQ(w.exit_requested(), c.quits) << c.gap;
    }
}

TEST_F(MenuTest, EnteringFromAGameSilencesItsMusic) {
    auto& w = start_game();
    run(2);
    ASSERT_TRUE(w.audio().is_playing("snd_music_ingame"));
    // The change goes through the curtain and takes several frames, so the loop waits for the
    // scene itself. The list must then be empty, which rules out every sound and not just the
    // game's music.
    change_room(w, kRoMenu);
    while (w.scene() != kRoMenu) run(1);
    EXPECT_TRUE(w.audio().playing().empty());
}

TEST_F(MenuTest, AtModePlaneTheWheelShowsPlaneOnTop) {
    menu_on();
    ASSERT_EQ(global().mode, kModePlane);
    // Comparing the whole map also proves that there are exactly three slots, 120 degrees apart.
    // The mode is checked again after 100 frames to show that the wheel does not change it while
    // it settles.
    std::map<double, double> mode_at;  // dir -> my_mode
    for (ModeButton* s : all<ModeButton>()) mode_at[s->dir.value()] = s->my_mode.value();
    EXPECT_EQ(mode_at, (std::map<double, double>{{90, kModePlane}, {210, kModeZigzag}, {330, kModeBird}}));
    run(100);
    EXPECT_EQ(global().mode, kModePlane);
    EXPECT_EQ(global().color_ground, (runtime::Color{90, 144, 0}));
}

TEST_F(MenuTest, StatsShowTheSelectedModeAndTheGems) {
    auto& w = menu_on();
    global().highscore[kModePlane] = 42;
    global().games_played[kModePlane] = 7;
    global().coins = 13;
    // The values were changed after the menu was entered, so one more frame is needed to draw
    // them.
    run(1);
    struct Seen {
        double x, y;
        std::string text;
        runtime::Color color;
        double alpha;
    };
    std::vector<Seen> texts;
    for (const auto& cmd : w.draw_list().commands)
        if (const auto* t = std::get_if<runtime::DrawText>(&cmd); t && t->font == "fnt_stats")
            texts.push_back({t->x, t->y, t->text, t->color, t->alpha});
    // Each number is drawn twice: first a black shadow at half alpha on y 434, then the white text
    // 4 pixels higher. All three shadows come before the white texts, so the first three entries
    // are the black ones.
    const std::vector<std::tuple<double, double, std::string>> expected{
        {92, 434, "42"}, {240, 434, "13"}, {416, 434, "7"}, {92, 430, "42"}, {240, 430, "13"}, {416, 430, "7"}};
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].x, std::get<0>(expected[i]));
        EXPECT_EQ(texts[i].y, std::get<1>(expected[i]));
        EXPECT_EQ(texts[i].text, std::get<2>(expected[i]));
        EXPECT_EQ(texts[i].color, i < 3 ? runtime::kBlack : runtime::kWhite);
        EXPECT_EQ(texts[i].alpha, i < 3 ? 0.5 : 1);
    }
}

}  // namespace
}  // namespace gyrelle::testing
