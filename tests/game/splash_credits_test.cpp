#include "screens/splash_credits.h"

#include <string>
#include <variant>

#include "core/release_config.h"
#include "game/player.h"
#include "game/waves.h"
#include "game/wreck.h"
#include "game_fixture.h"
#include "services/notification.h"
#include "ui/buttons.h"
#include "ui/room_transition.h"

namespace gyrelle::testing {
namespace {

class SplashTest : public GameTest {
protected:
    void tap(double x, double y) {
        press(x, y);
        world().tick();
        release(x, y);
        world().tick();
    }
};

TEST_F(SplashTest, SlidesInAndRequestsTheMenuTwoAndAQuarterSecondsLater) {
    auto& w = start();
    w.start();
    StudioLogo* logo = w.first<StudioLogo>();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->x, -128);
    EXPECT_EQ(logo->y, 400);
    long requested = 0, slide_done = 0;
    while (w.scene() == kRoInt && w.frame() < 200) {
        if (w.frame() == 20) press(240, 400);  // a tap on the splash does nothing
        if (w.frame() == 21) release(240, 400);
        w.tick();
        if (!requested && w.exists<RoomTransition>()) requested = w.frame();
        if (!slide_done && w.first<StudioLogo>() && w.first<StudioLogo>()->x == 240) slide_done = w.frame();
    }
    EXPECT_EQ(requested, 135);
    // Waits a quarter second, then slides 240 px at about 7 px a frame.
    EXPECT_EQ(slide_done, 15 + 34);
    EXPECT_EQ(w.scene(), kRoMenu);
    EXPECT_FALSE(w.exists<StudioLogo>());  // it stays behind with the start-up scene
}

TEST_F(SplashTest, SchedulesTheReminderOncePerStart) {
    auto& w = start();
    w.notifications().schedule(46000, "old", "old", "");
    w.start();
    ASSERT_EQ(w.notifications().pending().size(), 1u);
    EXPECT_EQ(w.notifications().pending()[0].at, 46378.5 + 1);
    run(200);
    EXPECT_EQ(w.notifications().pending().size(), 1u);
}

class CreditsTest : public SplashTest {
protected:
    runtime::World& credits() {
        auto& w = in_scene(kRoCredits);
        run(100);
        return w;
    }
};

TEST_F(CreditsTest, FourButtonsSlideUpIntoTheirRow) {
    auto& w = in_scene(kRoCredits);
    struct Want {
        std::string kind;
        double x;
    } want[] = {{"facebook_button", 132}, {"twitter_button", 204}, {"rate_button", 276}, {"home_button", 348}};
    std::vector<MenuButtonParent*> buttons;
    w.each<MenuButtonParent>([&](MenuButtonParent& b) { buttons.push_back(&b); });
    ASSERT_EQ(buttons.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->kind(), want[i].kind);
        EXPECT_EQ(buttons[i]->x, want[i].x);
        EXPECT_EQ(buttons[i]->y, 928);
        EXPECT_EQ(buttons[i]->xtarget, want[i].x);
        EXPECT_EQ(buttons[i]->ytarget, 672);
    }
}

TEST_F(CreditsTest, DrawsTheLogoAndTheTextWithItsShadow) {
    auto& w = credits();
    const ReleaseConfig& rc = release_config();
    const std::string text = "Gyrelle made by " + rc.maker_name + "\nVersion 1.0.3\n\nMusic from " +
                             rc.music_source_name + ", Thanks!\nunder a CC-BY 3.0 attribution license";
    std::vector<runtime::DrawText> texts;
    bool logo = false;
    for (const auto& cmd : w.draw_list().commands) {
        if (const auto* t = std::get_if<runtime::DrawText>(&cmd); t && t->font == "fnt_credits") texts.push_back(*t);
        if (const auto* s = std::get_if<runtime::DrawSprite>(&cmd); s && s->sprite == "spr_studio_logo")
            logo = s->x == 240 && s->y == 240;
    }
    EXPECT_TRUE(logo);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, text);
    EXPECT_EQ(texts[1].text, text);
    EXPECT_EQ(texts[0].y, 400);
    EXPECT_EQ(texts[0].color, runtime::kBlack);
    EXPECT_EQ(texts[0].alpha, 0.5);
    EXPECT_EQ(texts[1].y, 396);
    EXPECT_EQ(texts[1].color, runtime::kWhite);
    EXPECT_EQ(texts[1].alpha, 1);
    for (const auto& t : texts) {
        EXPECT_EQ(t.x, 240);
        EXPECT_EQ(t.halign, runtime::HAlign::center);
        EXPECT_EQ(t.valign, runtime::VAlign::top);
    }
}

TEST_F(CreditsTest, LinksStayAndBackGoesToTheMenuWithAClick) {
    auto& w = credits();
    for (double x : {132, 204, 276}) tap(x, 672);
    EXPECT_EQ(w.opened_urls().size(), 3u);
    run(30);
    EXPECT_EQ(w.scene(), kRoCredits);
    EXPECT_FALSE(w.exists<RoomTransition>());
    w.audio().take_started();
    key(runtime::Key::back, true);
    run(1);
    key(runtime::Key::back, false);
    run(1);
    ASSERT_TRUE(w.exists<RoomTransition>());
    EXPECT_EQ(w.first<RoomTransition>()->room_target, kRoMenu);
    EXPECT_EQ(w.audio().take_started().size(), 1u);
    run(25);
    EXPECT_EQ(w.scene(), kRoMenu);
}

TEST_F(CreditsTest, TheBackButtonSlidesUpAndLeavesOnlyWhenSentBelow) {
    for (bool tap_it : {false, true}) {
        auto& w = in_bare_menu();
        auto& back = w.create<Back>(0, 0);
        EXPECT_EQ(back.x, 360);
        EXPECT_EQ(back.ytarget, 704);
        EXPECT_EQ(back.y, 832);
        run(100);
        EXPECT_NEAR(back.y.value(), 704, 0.01);
        const auto id = back.id();
        back.ytarget = w.scene_height() + 64;  // as a continue sends it
        run(3);
        if (tap_it) {
            tap(360, back.y.value());  // on its way out it can still be tapped
            EXPECT_TRUE(w.exists<RoomTransition>());
            EXPECT_EQ(w.first<RoomTransition>()->room_target, kRoMenu);
            continue;
        }
        double last_alive_y = 0;
        for (int f = 0; f < 100 && w.get(id); ++f) {
            run(1);
            if (w.get(id)) last_alive_y = back.y.value();
        }
        EXPECT_EQ(w.get(id), nullptr);
        // Gone only once wholly below the scene: its top edge (32 above y) past 800.
        EXPECT_GT(last_alive_y, 820);
        EXPECT_LE(last_alive_y, 832);
        EXPECT_FALSE(w.exists<RoomTransition>());
    }
}

TEST_F(CreditsTest, AContinueSendsEveryBackButtonDownAndOut) {
    auto& w = start_game(kModeZigzag);
    global().coins = 30;
    auto& back = w.create<Back>(0, 0);
    const auto id = back.id();
    // Into the hub, with no spike in the ring.
    w.each<Block>([](Block& b) { b.instance_destroy(); });
    Player& p = *w.first<Player>();
    p.radius = 66;
    p.dir = 200;
    run(1);
    p.active = 1;
    p.alarm[0] = 30;
    p.vspd = 2;
    run(1);
    ASSERT_TRUE(w.exists<PlayerDead>());
    run(90);
    press(240, 100);  // the continue button
    run(1);
    release(240, 100);
    run(1);
    ASSERT_NE(w.get(id), nullptr);
    EXPECT_EQ(back.ytarget, 800 + 64);
    run(120);
    EXPECT_EQ(w.get(id), nullptr);
}

}  // namespace
}  // namespace gyrelle::testing
