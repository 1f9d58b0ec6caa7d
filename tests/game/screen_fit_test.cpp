#include "core/screen_fit.h"

#include "game/hud.h"
#include "game/pause.h"
#include "game/player.h"
#include "game/waves.h"
#include "game_fixture.h"
#include "screens/menu.h"
#include "ui/buttons.h"

namespace runtime {
// Rectangles in failure messages as x, y, w, h.
inline void PrintTo(const RectI& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}
}  // namespace runtime

namespace gyrelle::testing {
namespace {

using runtime::Os;
using runtime::RectI;

struct Row {
    int dw, dh, vw, vh;
    RectI port;
    bool skip;
};

// Displays whose own shape gives the whole play area keep that fit (tall
// phones get a longer view, narrow ones a shrunk top-left port); wherever that
// would cut the area short, run the port past the display's edge or widen the
// view past the area (any display wider in shape than 0.6), the whole
// 480 x 800 area is shown in the largest port of its shape, centred.
constexpr Row kRows[] = {
    {480, 800, 480, 800, {0, 0, 480, 800}, false},
    {540, 960, 480, 853, {0, 0, 540, 960}, false},
    {720, 1560, 480, 1040, {0, 0, 720, 1560}, false},
    {1080, 2340, 480, 1040, {0, 0, 1080, 2340}, false},
    {400, 800, 480, 800, {0, 0, 400, 666}, true},
    {400, 300, 480, 800, {110, 0, 180, 300}, true},  // narrow, and landscape: centred as well
    // Wider in shape than 0.6 and at least 800 tall: landscape, square, a turned tablet.
    {1920, 1080, 480, 800, {636, 0, 648, 1080}, false},
    {2048, 1536, 480, 800, {563, 0, 921, 1536}, false},
    {1280, 800, 480, 800, {400, 0, 480, 800}, false},
    {1830, 824, 480, 800, {668, 0, 494, 824}, false},
    {800, 800, 480, 800, {160, 0, 480, 800}, false},
    {2560, 1600, 480, 800, {800, 0, 960, 1600}, false},
    // View shorter than 800: tablets, landscape, and 480 x 714 whose view is 713 tall.
    {600, 900, 480, 800, {30, 0, 540, 900}, false},
    {800, 960, 480, 800, {112, 0, 576, 960}, false},
    {960, 540, 480, 800, {318, 0, 324, 540}, false},
    {1536, 2048, 480, 800, {154, 0, 1228, 2048}, false},
    {480, 714, 480, 800, {26, 0, 428, 714}, false},
    {768, 1024, 480, 800, {77, 0, 614, 1024}, false},
    // Port past the display's lower edge: a narrow display wider in shape than 0.6 (still frame-skipped).
    {320, 480, 480, 800, {16, 0, 288, 480}, true},
    {479, 700, 480, 800, {29, 0, 420, 700}, true},
};

TEST(ScreenFit, EveryDisplayOfTheTable) {
    for (const Row& r : kRows) {
        const FitResult f = fit_display(r.dw, r.dh);
        EXPECT_EQ((std::array{f.view_w, f.view_h}), (std::array{r.vw, r.vh})) << r.dw << "x" << r.dh;
        EXPECT_EQ((RectI{f.port_x, f.port_y, f.port_w, f.port_h}), r.port) << r.dw << "x" << r.dh;
    }
}

class ScreenFitTest : public GameTest {
protected:
    // Start-up on a display, then into `scene` with no curtain.
    runtime::World& enter(Os os, int dw, int dh, int scene) {
        auto& w = start(os, dw, dh);
        w.start();
        drop_curtain();
        w.goto_scene(scene);
        w.tick();
        return w;
    }
    // Whether each of the next `n` frames was drawn.
    std::vector<bool> drawn_frames(int n) {
        std::vector<bool> out;
        for (int i = 0; i < n; ++i) {
            world().tick();
            out.push_back(world().draw_list().drawn);
        }
        return out;
    }
    static std::vector<bool> every_other(int n, bool first) {
        std::vector<bool> out;
        for (int i = 0; i < n; ++i) out.push_back(i % 2 == 0 ? first : !first);
        return out;
    }
};

TEST_F(ScreenFitTest, EveryRowReachesTheViewsOfTheLaterScenes) {
    for (const Row& r : kRows) {
        auto& w = start(Os::android, r.dw, r.dh);
        w.start();
        const std::string at = std::to_string(r.dw) + "x" + std::to_string(r.dh);
        for (int scene : {kRoInt, kRoMenu, kRoGame, kRoCredits}) {
            const runtime::SceneView& v = w.view_of(scene);
            EXPECT_EQ(v.view, (RectI{0, 0, r.vw, r.vh})) << at << " scene " << scene;
            EXPECT_EQ(v.port, r.port) << at << " scene " << scene;
            // The start-up scene draws through its view too, so the splash keeps its shape.
            EXPECT_TRUE(v.enabled) << at << " scene " << scene;
        }
        EXPECT_EQ(global().max_w, r.vw) << at;
        EXPECT_EQ(global().max_h, r.vh) << at;
        EXPECT_EQ(w.count<Frameskip>(), r.skip ? 1 : 0) << at;

        // What the renderer is handed in the game scene: the fitted view, port, surface and GUI.
        drop_curtain();
        w.goto_scene(kRoGame);
        run(2);
        const runtime::DrawList& list = w.draw_list();
        EXPECT_EQ(list.view, (RectI{0, 0, r.vw, r.vh})) << at;
        EXPECT_EQ(list.port, r.port) << at;
        // Around the port the display shows the ground.
        EXPECT_EQ(list.backdrop, global().color_ground) << at;
        EXPECT_EQ((std::array{list.surface_w, list.surface_h, list.gui_w, list.gui_h}),
                  (std::array{r.vw, r.vh, r.vw, r.vh}))
            << at;
    }
}

TEST_F(ScreenFitTest, OtherPlatformsKeepTheSceneAndNeverSkip) {
    auto& w = enter(Os::desktop, 320, 480, kRoGame);
    EXPECT_EQ(w.count<Frameskip>(), 0);
    EXPECT_EQ(global().max_w, 480);
    EXPECT_EQ(global().max_h, 800);
    EXPECT_FALSE(w.view_of(kRoGame).enabled);
    EXPECT_EQ(w.draw_list().view, (RectI{0, 0, 480, 800}));
    EXPECT_EQ(drawn_frames(6), std::vector<bool>(6, true));
}

TEST_F(ScreenFitTest, TheCounterAlternatesFromItsFirstStep) {
    auto& w = start(Os::android, 320, 480);
    w.start();
    const Frameskip& f = *w.first<Frameskip>();
    EXPECT_EQ(f.do_draw, 0);
    EXPECT_EQ(f.skip_rate, 1);
    std::vector<double> counter;
    for (int i = 0; i < 4; ++i) {
        w.tick();
        counter.push_back(f.do_draw.value());
        EXPECT_TRUE(w.draw_list().drawn);  // the start-up scene is drawn every frame
    }
    EXPECT_EQ(counter, (std::vector<double>{1, 0, 1, 0}));
}

TEST_F(ScreenFitTest, FrameSkipByScene) {
    struct Case {
        int dw, scene;
        bool skips;
    } cases[] = {
        {320, kRoGame, true},  {400, kRoGame, true},     {479, kRoGame, true},  {480, kRoGame, false},
        {320, kRoMenu, false}, {320, kRoCredits, false}, {540, kRoGame, false},
    };
    for (const Case& c : cases) {
        auto& w = enter(Os::android, c.dw, 800, c.scene);
        const Frameskip* f = w.first<Frameskip>();
        const bool next_skipped = f && f->do_draw == 0;  // the next step leaves the counter at 1
        const auto frames = drawn_frames(6);
        EXPECT_EQ(frames, c.skips ? every_other(6, !next_skipped) : std::vector<bool>(6, true))
            << c.dw << " scene " << c.scene;
    }
}

TEST_F(ScreenFitTest, ASkippedFrameRunsTheGameButNoDrawHandler) {
    auto& w = enter(Os::android, 320, 480, kRoGame);
    while (w.first<Frameskip>()->do_draw != 0) w.tick();
    const long before = w.frame();
    w.tick();  // skipped
    EXPECT_FALSE(w.draw_list().drawn);
    EXPECT_TRUE(w.draw_list().commands.empty());
    EXPECT_FALSE(w.draw_enabled());
    EXPECT_EQ(w.frame(), before + 1);
    w.tick();
    EXPECT_TRUE(w.draw_list().drawn);
    EXPECT_FALSE(w.draw_list().commands.empty());
}

TEST_F(ScreenFitTest, LeavingTheGameSwitchesDrawingBackOn) {
    for (int scene : {kRoMenu, kRoCredits}) {
        auto& w = enter(Os::android, 320, 480, kRoGame);
        while (w.draw_list().drawn) w.tick();  // leave from a skipped frame
        w.goto_scene(scene);
        w.tick();
        EXPECT_EQ(w.scene(), scene);
        EXPECT_EQ(drawn_frames(5), std::vector<bool>(5, true)) << scene;
    }
}

TEST_F(ScreenFitTest, ThePauseBeginsOnlyInADrawnFrameAndKeepsDrawingOn) {
    auto& w = enter(Os::android, 320, 480, kRoGame);
    press();
    run(1);
    release();
    run(1);
    ASSERT_TRUE(w.first<Player>() && w.first<Player>()->active.truthy());
    auto background = [&] { w.input().queue({runtime::InputEvent::Type::background, 0, 0, 0, runtime::Key::up}); };

    // The system's report in a skipped frame waits: no draw end runs there,
    // and the next frame, drawn, takes the pause.
    while (w.first<Frameskip>()->do_draw != 0) w.tick();
    background();
    w.tick();
    EXPECT_FALSE(w.draw_list().drawn);
    EXPECT_EQ(w.first<PauseButton>()->pause, 0);

    w.tick();
    EXPECT_TRUE(w.draw_list().drawn);
    const PauseButton& pause = *w.first<PauseButton>();
    ASSERT_EQ(pause.pause, 1);
    // The snapshot covers the fitted view, the whole play area here.
    const auto& commands = w.draw_list().commands;
    const auto shot = std::find_if(commands.begin(), commands.end(),
                                   [](const auto& c) { return std::holds_alternative<runtime::TakeSnapshot>(c); });
    ASSERT_NE(shot, commands.end());
    EXPECT_EQ(std::get<runtime::TakeSnapshot>(*shot).region, (RectI{0, 0, 480, 800}));

    // While paused the frame skip is inactive: every frame is drawn.
    EXPECT_EQ(drawn_frames(5), std::vector<bool>(5, true));
    press();
    run(1);
    release();
    EXPECT_EQ(pause.pause, 0);
    const auto after = drawn_frames(6);
    EXPECT_EQ(after, every_other(6, after.front()));
    EXPECT_NE(after[0], after[1]);
}

// On a narrow display every pause request is taken: in the frame itself when
// it is drawn, in the next (drawn) one when the frame skip leaves it undrawn.
TEST_F(ScreenFitTest, NoPauseIsLostToTheFrameSkip) {
    using runtime::InputEvent;
    using runtime::Key;
    enum class Ask { background, icon, back };
    for (const Ask ask : {Ask::background, Ask::icon, Ask::back}) {
        for (const bool in_skipped_frame : {true, false}) {
            auto& w = enter(Os::android, 400, 800, kRoGame);
            w.each<Block>([](Block& b) { b.instance_destroy(); });
            w.each<DrawTutorial>([](DrawTutorial& t) { t.instance_destroy(); });
            w.first<Player>()->active = 1;
            w.first<Player>()->grv = 0;  // held level, so that it flies on
            run(60);                     // the icon has come down to its place
            // The press (or key down) one frame early, the request itself in a frame of the wanted kind.
            const auto next_is_skipped = [&] { return w.first<Frameskip>()->do_draw == 0; };
            while (next_is_skipped() == in_skipped_frame) w.tick();
            const double icon_x = w.scene_width().value() - 32;
            if (ask == Ask::icon) press(icon_x, 32);
            if (ask == Ask::back) key(Key::back, true);
            w.tick();
            ASSERT_EQ(next_is_skipped(), in_skipped_frame);
            if (ask == Ask::background) w.input().queue({InputEvent::Type::background, 0, 0, 0, Key::up});
            if (ask == Ask::icon) release(icon_x, 32);
            if (ask == Ask::back) key(Key::back, false);
            w.tick();
            const PauseButton& pause = *w.first<PauseButton>();
            const std::string at = std::to_string(static_cast<int>(ask)) + (in_skipped_frame ? " skipped" : " drawn");
            EXPECT_EQ(w.draw_list().drawn, !in_skipped_frame) << at;
            EXPECT_EQ(pause.pause, in_skipped_frame ? 0 : 1) << at;
            w.tick();
            EXPECT_TRUE(w.draw_list().drawn) << at;
            EXPECT_EQ(pause.pause, 1) << at;
            EXPECT_FALSE(pause.pause_waiting) << at;
        }
    }
}

// A display reported turned or resized is fitted at the next scene's start,
// as a fresh start on it would be; the scene under way keeps its fit.
TEST_F(ScreenFitTest, ATurnIsFittedAtTheNextSceneStart) {
    struct Turn {
        int from_w, from_h, to_w, to_h;
        RectI view, port;
        bool skip;
    } turns[] = {
        {1688, 780, 780, 1688, {0, 0, 480, 1038}, {0, 0, 780, 1688}, false},
        {780, 1688, 1688, 780, {0, 0, 480, 800}, {610, 0, 468, 780}, false},
        {400, 800, 800, 400, {0, 0, 480, 800}, {280, 0, 240, 400}, false},  // the frame skip goes
        {800, 400, 400, 800, {0, 0, 480, 800}, {0, 0, 400, 666}, true},     // and comes
    };
    for (const Turn& t : turns) {
        const std::string at = std::to_string(t.from_w) + "x" + std::to_string(t.from_h);
        auto& w = enter(Os::android, t.from_w, t.from_h, kRoGame);
        const runtime::DrawList before = w.draw_list();
        const double max_h = global().max_h.value();
        w.input().queue({runtime::InputEvent::Type::display, 0, static_cast<double>(t.to_w),
                         static_cast<double>(t.to_h), runtime::Key::up});
        run(3);
        while (!w.draw_list().drawn) w.tick();
        EXPECT_EQ((std::array{w.draw_list().view, w.draw_list().port}), (std::array{before.view, before.port})) << at;
        EXPECT_EQ(w.display_width(), t.from_w) << at << ": the run keeps its display";
        EXPECT_EQ(global().max_h, max_h) << at;

        while (w.draw_list().drawn && w.count<Frameskip>() > 0) w.tick();  // leave from a skipped frame
        w.goto_scene(kRoMenu);
        w.tick();
        EXPECT_EQ(w.display_width(), t.to_w) << at;
        for (int scene : {kRoInt, kRoMenu, kRoGame, kRoCredits}) {
            EXPECT_EQ(w.view_of(scene).view, t.view) << at << " scene " << scene;
            EXPECT_EQ(w.view_of(scene).port, t.port) << at << " scene " << scene;
            EXPECT_TRUE(w.view_of(scene).enabled) << at << " scene " << scene;
        }
        EXPECT_EQ((std::array{global().max_w.value(), global().max_h.value()}),
                  (std::array<double, 2>{static_cast<double>(t.view.w), static_cast<double>(t.view.h)}))
            << at;
        EXPECT_EQ(w.first<MenuCtrl>()->mc_orbity, t.view.h) << at << ": the menu is laid out for the new view";
        EXPECT_EQ(w.count<Frameskip>(), t.skip ? 1 : 0) << at;
        EXPECT_EQ(drawn_frames(3), std::vector<bool>(3, true)) << at;
        const runtime::DrawList& list = w.draw_list();
        EXPECT_EQ((std::array{list.surface_w, list.surface_h, list.gui_w, list.gui_h, list.display_w, list.display_h}),
                  (std::array{t.view.w, t.view.h, t.view.w, t.view.h, t.to_w, t.to_h}))
            << at;
    }
}

TEST_F(ScreenFitTest, ViewWidthReadersUseTheFittedView) {
    struct Case {
        Os os;
        int dw, dh;
        double view_w;
    } cases[] = {{Os::android, 1920, 1080, 480}, {Os::android, 540, 960, 480}, {Os::desktop, 960, 540, 480}};
    for (const Case& c : cases) {
        auto& w = enter(c.os, c.dw, c.dh, kRoMenu);
        ASSERT_NE(w.first<CreditsButton>(), nullptr);
        EXPECT_EQ(w.first<CreditsButton>()->xtarget, c.view_w) << c.dw;
        w.goto_scene(kRoCredits);
        run(2);
        bool logo_centred = false;
        for (const auto& cmd : w.draw_list().commands)
            if (const auto* s = std::get_if<runtime::DrawSprite>(&cmd); s && s->sprite == "spr_studio_logo")
                logo_centred = s->x == c.view_w / 2;
        EXPECT_TRUE(logo_centred) << c.dw;
    }
}

}  // namespace
}  // namespace gyrelle::testing
