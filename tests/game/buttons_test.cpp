/*
 * Taps the menu buttons in a bare menu and checks what each tap changes: the swell, the global
 * settings and their file, the scene, the opened links and the service calls. A test puts buttons
 * down with place, then taps them with a press and a release in separate ticks, since the buttons
 * act on release but swell from the press. Delays are counted in frames, 60 to the second.
 */
#include "ui/buttons.h"

#include "core/identifiers.h"
#include "fx/effects.h"
#include "game_fixture.h"
#include "runtime/ini_file.h"
#include "screens/play_button.h"
#include "ui/room_transition.h"

namespace gyrelle::testing {
namespace {

class ButtonsTest : public GameTest {
protected:
    runtime::World& in_menu() { return in_bare_menu(); }
    // The target equals the starting point, so the button stays where the test taps instead of
    // gliding off toward another position.
    template <class T>
    T& place(double x, double y) {
        T& b = world().create<T>(x, y);
        b.xtarget = x;
        b.ytarget = y;
        return b;
    }
    void tap(double x, double y) {
        press(x, y);
        world().tick();
        release(x, y);
        world().tick();
    }
};

TEST_F(ButtonsTest, AShortTapStillSwells) {
    in_menu();
    auto& b = place<ShowachievButton>(240, 400);
    press(240, 400);
    run(1);
    release(240, 400);
    // Each frame closes 0.4 of the gap to 1.2: 1 + 0.08 = 1.08, then + 0.048, then + 0.0288. The
    // release comes after the first of these frames, and the swelling goes on regardless.
    std::vector<double> scales{b.scale.value()};
    for (int i = 0; i < 2; ++i) {
        run(1);
        scales.push_back(b.scale.value());
    }
    EXPECT_NEAR(scales[0], 1.08, 1e-9);
    EXPECT_NEAR(scales[1], 1.128, 1e-9);
    EXPECT_NEAR(scales[2], 1.1568, 1e-9);
    EXPECT_EQ(b.hover, 1);
    run(13);  // the quarter second runs out
    EXPECT_EQ(b.hover, 0);
}

// The settings button is one of the family that does nothing when released.
TEST_F(ButtonsTest, TheSettingsButtonSwellsAndDoesNothingElse) {
    auto& w = in_menu();
    auto& b = place<SettingsButton>(240, 400);
    // A copy by value, so it keeps the state from before the tap for the comparison of the two
    // dumps.
    const GlobalState before = global();
    const int scene = w.scene();
    press(240, 400);
    run(1);
    EXPECT_GT(b.scale.value(), 1.0);
    release(240, 400);
    run(30);
    EXPECT_EQ(w.scene(), scene);
    EXPECT_EQ(dump_global(global()), dump_global(before));
}

TEST_F(ButtonsTest, DuringACurtainFeedbackWaitsButActionsRun) {
    auto& w = in_menu();
    auto& music = place<MusicButton>(0, 128);
    // Puts the curtain up, and both taps below fall within it. At the end the scene is the one
    // asked for here, which shows that the second request did not replace it.
    change_room(w, kRoCredits);
    tap(music.x.value() + 20, 128);
    EXPECT_EQ(music.hover, 0);
    EXPECT_EQ(global().Music, 0);  // the switch still flipped
    place<TwoplayerButton>(240, 600);
    tap(240, 600);
    EXPECT_EQ(global().twoplayers, 1);  // set, though the scene request was refused
    run(20);
    EXPECT_EQ(w.scene(), kRoCredits);
}

TEST_F(ButtonsTest, SwitchesWriteTheSettingsAndClickOnlyWhileSoundIsOn) {
    auto& w = in_menu();
    auto& sound = place<AudioButton>(0, 64);
    auto& music = place<MusicButton>(0, 128);
    // The picture is the reverse of the setting: frame 0 while it is on, frame 1 while it is off.
    EXPECT_EQ(sound.image_index, 0);
    w.audio().take_started();
    // The state after the flip decides the click: turning sound off is silent and turning it back
    // on clicks.
    tap(20, 64);  // sound off: silent
    EXPECT_EQ(global().Audio, 0);
    EXPECT_EQ(sound.image_index, 1);
    EXPECT_TRUE(w.audio().take_started().empty());
    tap(20, 128);  // the music switch clicks only while sound is on
    EXPECT_EQ(global().Music, 0);
    EXPECT_EQ(music.image_index, 1);
    EXPECT_TRUE(w.audio().take_started().empty());
    tap(20, 64);  // sound on: clicks
    EXPECT_EQ(global().Audio, 1);
    EXPECT_EQ(w.audio().take_started().size(), 1u);
    // The default of -1 is neither 0 nor 1, so a key that was not written fails the check.
    runtime::IniFile file(w.storage(), kSettingsFile);
    EXPECT_EQ(file.read_real("settings", "audio", -1), 1);
    EXPECT_EQ(file.read_real("settings", "music", -1), 0);
}

TEST_F(ButtonsTest, SentAboveTheSceneTheyGoOneByOne) {
    auto& w = in_menu();
    place<ShowachievButton>(100, 400);
    place<RateButton>(200, 700);
    EXPECT_EQ(w.count<MenuButtonParent>(), 2);
    w.each<MenuButtonParent>([](MenuButtonParent& b) { b.ytarget = -300; });
    int first_gone = -1;
    // The limit of 120 frames turns a button that never leaves into a failed check instead of an
    // endless loop.
    for (int f = 1; f <= 120 && w.count<MenuButtonParent>() > 0; ++f) {
        run(1);
        // Catches the frame in which exactly one is left. If both went in the same frame the count
        // would jump from 2 to 0, first_gone would stay -1 and the check below would fail.
        if (first_gone < 0 && w.count<MenuButtonParent>() == 1) first_gone = f;
    }
    EXPECT_GT(first_gone, 0);
    EXPECT_EQ(w.count<MenuButtonParent>(), 0);
    // One waiting below the scene stays.
    auto& below = place<ShowachievButton>(240, 900);
    run(5);
    EXPECT_NE(w.get(below.id()), nullptr);
}

TEST_F(ButtonsTest, HomeButtonPulsesWhileAModeCanBeBought) {
    auto& w = in_menu();
    global().coins = 50;
    auto& home = place<HomeButton>(300, 300);
    // The first pulse comes in frame 120, which is 2 s, and the second in frame 300, another 180
    // frames on.
    run(119);
    EXPECT_EQ(w.count<PlaneExplosionCirlce>(), 0);
    run(1);
    ASSERT_EQ(w.count<PlaneExplosionCirlce>(), 1);
    const auto* pulse = w.first<PlaneExplosionCirlce>();
    EXPECT_EQ(pulse->depth, home.depth + 10);
    EXPECT_EQ(pulse->color, runtime::kWhite);
    run(179);  // the pulse has faded away; the next comes 3 s after it
    EXPECT_EQ(w.count<PlaneExplosionCirlce>(), 0);
    run(1);
    EXPECT_EQ(w.count<PlaneExplosionCirlce>(), 1);
}

TEST_F(ButtonsTest, PlayStartsOnReleaseEnterOrTheEmptyBand) {
    // The height matters to the "band" rows alone; the other rows ignore it. The band rows show a
    // tap at 300 starting the game, while taps at 199 and 540 do not.
    struct Case {
        std::string how;
        double y;
        bool starts;
    } cases[] = {{"enter", 0, true}, {"band", 300, true}, {"band", 199, false}, {"band", 540, false}, {"on", 0, true}};
    for (const Case& c : cases) {
        auto& w = in_menu();
        // Starts from the opposite value, so that a reset to 0 proves the one-player button chose
        // the mode.
        global().twoplayers = 1;
        auto& play = place<OneplayerButton>(240, 700);
        if (c.how == "enter") {
            key(runtime::Key::enter, true);
            run(1);
        } else if (c.how == "band") {
            tap(240, c.y);
        } else {
            tap(240, 700);
        }
        EXPECT_EQ(w.exists<RoomTransition>(), c.starts) << c.how << " " << c.y;
        if (c.starts) {
            EXPECT_EQ(global().twoplayers, 0);
        }
        (void)play;
    }
}

TEST_F(ButtonsTest, LinksAndServices) {
    auto& w = in_menu();
    // The reference cast throws if the world runs with some other kind of game services, which
    // ends the test at once.
    auto& services = dynamic_cast<runtime::RecordingGameServices&>(w.services());
    place<RateButton>(100, 400);
    place<ShowachievButton>(300, 400);
    tap(100, 400);
    ASSERT_EQ(w.opened_urls().size(), 1u);
    EXPECT_EQ(w.opened_urls()[0].url, "https://play.google.com/store/apps/details?id=game.gyrelle");
    tap(300, 400);
    EXPECT_EQ(services.calls(), std::vector<std::string>{"sign_in"});  // not available: only the sign-in
    services.set_signed_in(true);
    services.set_available(true);
    tap(300, 400);
    EXPECT_EQ(services.calls().back(), "show_achievements");

    global().jumps = 12;
    place<SharescoreFacebook>(240, 600);
    place<TwitterButton>(100, 600);
    tap(240, 600);
    tap(100, 600);
    // Entry 0 is still the store link from the first tap; the two new links follow in the order of
    // the taps.
    ASSERT_EQ(w.opened_urls().size(), 3u);
    EXPECT_EQ(w.opened_urls()[1].target, "_blank");
    EXPECT_EQ(w.opened_urls()[1].url.rfind("https://www.facebook.com/sharer/sharer.php?u=", 0), 0u);
    EXPECT_EQ(w.opened_urls()[2].url, "https://twitter.com/intent/user?screen_name=gyrellegame");
}

}  // namespace
}  // namespace gyrelle::testing
