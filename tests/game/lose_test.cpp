/*
 * Plays a run to its crash and checks what follows: sounds, wreck, the row of buttons, the tweet
 * button, the paid continue and the replay. The crash helpers put the flyer at a known radius and
 * angle and let it hit the rim or the hub in one step, so the wreck's place is known exactly. From
 * there the tests count frames, since the buttons slide in and the wreck travels before the flyer
 * returns. Cases that loop start a fresh world each time, so settings such as coins are made again
 * after start_game.
 */
#include <algorithm>

#include "core/identifiers.h"
#include "fx/effects.h"
#include "game/end_buttons.h"
#include "game/player.h"
#include "game/results.h"
#include "game/waves.h"
#include "game/wreck.h"
#include "game_fixture.h"
#include "runtime/math.h"
#include "ui/buttons.h"
#include "ui/room_transition.h"

namespace gyrelle::testing {
namespace {

using runtime::Real;

class LoseTest : public GameTest {
protected:
    Player& flyer() { return *world().first<Player>(); }
    PlayerDead& wreck() { return *world().first<PlayerDead>(); }

    // Flies the flyer from `last_radius` at `dir` one step of `vspd` outward
    // (negative) or inward, into the rim or the hub, with no spike in the ring.
    void crash(double last_radius, double dir, double vspd) {
        world().each<Block>([](Block& b) { b.instance_destroy(); });
        Player& p = flyer();
        p.radius = last_radius;
        p.dir = dir;
        run(1);  // drawn there, still waiting
        // The flight begins only after the waiting frame, which keeps the place last drawn apart
        // from the place of the crash: with 66 and a step of 2 the flyer is drawn at 66 and meets
        // the hub at 64. The wreck cases below depend on that difference.
        p.active = 1;
        p.alarm[0] = 30;
        p.vspd = vspd;
        run(1);
    }
    // The rim stands at 228 in the wreck cases, so a step of 5 from 226 carries the flyer past it.
    void crash_into_rim() { crash(226, 200, -5); }

    // Waits for the row to settle, then taps the continue button.
    void tap_continue() {
        // The continue button starts at y -300 and slides to 100, so a tap at 100 without this
        // wait would miss it. Press and release take a frame each, which makes the helper 92
        // frames long; the respawn count relies on that last frame.
        run(90);
        press(240, 100);
        run(1);
        release(240, 100);
        run(1);
    }
    int started(const std::string& sound) {
        // Takes the whole list, sounds of other names included, so a test gets one count per
        // stretch of frames.
        const auto all = world().audio().take_started();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](auto& s) { return s.sound == sound; }));
    }
    runtime::RecordingGameServices& services() {
        // The cast is to a reference, so a world with another kind of services throws
        // std::bad_cast here instead of going on with a null pointer.
        return dynamic_cast<runtime::RecordingGameServices&>(world().services());
    }
};

TEST_F(LoseTest, SinglePlayerLossSoundsTwiceAndPlanesBurstTenCircles) {
    struct Case {
        int mode;
        const char* sound;
        int circles;
    } cases[] = {{kModeBird, "snd_lose_bird", 0}, {kModeZigzag, "snd_lose_bird", 0}, {kModePlane, "snd_explosion", 10}};
    for (const Case& c : cases) {
        auto& w = start_game(c.mode);
        // The engine is started by hand so that its silence after the crash proves something. The
        // list of started sounds is emptied afterwards, leaving only what the crash itself sets
        // off.
        if (c.mode == kModePlane) w.audio().play("snd_plane", true);
        w.audio().take_started();
        crash_into_rim();
        EXPECT_EQ(started(c.sound), 2) << c.mode;
        EXPECT_EQ(w.count<PlaneExplosionCirlce>(), c.circles);
        EXPECT_FALSE(w.audio().is_playing("snd_plane"));  // the engine stops with the plane
        EXPECT_FALSE(w.exists<Player>());
        EXPECT_EQ(w.count<PlayerDead>(), 1);
        EXPECT_EQ(w.count<YourScore>(), 1);
        EXPECT_EQ(w.count<ContinueButton>(), 1);
        EXPECT_EQ(w.count<ReplayButton>(), 1);
        EXPECT_EQ(w.count<MenuButtonParent>(), 4 + 2);  // the row, and the pause controls still there
        EXPECT_EQ(w.count<Stickman>(), c.mode == kModePlane ? 1 : 0);
        const auto paused = w.audio().paused();
        EXPECT_NE(std::find(paused.begin(), paused.end(), "snd_music_ingame"), paused.end());
    }
}

TEST_F(LoseTest, RowStandsLeftToRightAtTheContinueButtonsHeight) {
    auto& w = start_game(kModeBird);
    crash_into_rim();
    const ContinueButton& cont = *w.first<ContinueButton>();
    EXPECT_EQ(cont.y, -300);
    EXPECT_EQ(cont.ytarget, 100);
    const double expected[][2] = {{76, 100}, {140, 100}, {340, 100}, {404, 100}};
    std::vector<MenuButtonParent*> row;
    // The pause controls are menu buttons too but head for other heights, so the target height
    // picks out the row. The continue button shares that height without being a MenuButtonParent,
    // which is why four are expected and not five.
    w.each<MenuButtonParent>([&](MenuButtonParent& b) {
        if (b.ytarget == 100) row.push_back(&b);
    });
    ASSERT_EQ(row.size(), 4u);
    // The places mirror each other about x 240, at 100 and 164 pixels to either side, leaving the
    // middle to the continue button.
    for (std::size_t i = 0; i < row.size(); ++i) {
        EXPECT_EQ(row[i]->xtarget, expected[i][0]);
        EXPECT_EQ(row[i]->y, -300);
    }
    EXPECT_NE(dynamic_cast<ShowleaderboardButton*>(row[0]), nullptr);
    EXPECT_NE(dynamic_cast<RateButton*>(row[3]), nullptr);
}

TEST_F(LoseTest, WreckRadiusAndTheZigzagTweetButton) {
    struct Case {
        int mode;
        double last_radius, dir, vspd;
        double wreck_radius;
        bool tweet_grows;
    } cases[] = {
        {kModeZigzag, 66, 200, 2, 64, false},     // hub: 2 pixels beyond where it was drawn
        {kModeZigzag, 226, 200, -2, 228, false},  // rim
        {kModeZigzag, 226, 270, -2, 228, true},   // straight below the centre the x stays
        {kModeBird, 226, 200, -5, 226, true},     // bird and plane: where it was drawn
        {kModePlane, 226, 200, -5, 226, true},
    };
    // A zigzag wreck lies where the last step took it, 66 - 2 = 64 or 226 + 2 = 228. At 200
    // degrees those two pixels also move its x, and the tweet button then stays at scale zero; at
    // 270 the cosine is zero, x does not change and the button grows.
    for (const Case& c : cases) {
        auto& w = start_game(c.mode);
        crash(c.last_radius, c.dir, c.vspd);
        EXPECT_NEAR(wreck().radius.value(), c.wreck_radius, 1e-9) << c.mode << " " << c.last_radius;
        EXPECT_EQ(wreck().dir, c.dir);
        // The button is looked up anew in every frame because it may not exist yet, and a single
        // frame with a positive scale is enough.
        bool ever_grew = false;
        for (int f = 0; f < 100; ++f) {
            run(1);
            if (const auto* t = w.first<SharescoreTwitter>()) ever_grew = ever_grew || t->image_xscale > 0;
        }
        EXPECT_EQ(ever_grew, c.tweet_grows) << c.mode << " " << c.last_radius << " " << c.dir;
    }
}

TEST_F(LoseTest, TweetButtonStandsAboveOrBelowItsTarget) {
    struct Case {
        double y;
        bool above;
    } cases[] = {{272, false}, {273, true}, {399, true}, {400, false}, {528, false}, {529, true}, {100, false}};
    // The limits lie 128 either side of the centre at 400. Between 272 and 400 the button goes
    // above, from 400 to 528 below, and past 528 above again; at 272 or higher up the screen it
    // goes below, so 100 gives false.
    for (const Case& c : cases) EXPECT_EQ(tweet_button_above(c.y, 400), c.above) << c.y;

    // In the ring: a wreck exactly level with the centre puts it below.
    auto& w = start_game(kModeBird);
    crash(226, 180, -5);
    run(90);
    const SharescoreTwitter& t = *w.first<SharescoreTwitter>();
    EXPECT_EQ(t.sprite_index, "spr_tweet_inv_button");
    EXPECT_EQ(t.trgt, "player_dead");
    EXPECT_EQ(t.x, wreck().x);
    EXPECT_EQ(t.y, wreck().y + 20);
}

TEST_F(LoseTest, PlaneTweetButtonStandsBesideTheFallenPilot) {
    auto& w = start_game(kModePlane);
    crash_into_rim();
    run(1);
    const Stickman& pilot = *w.first<Stickman>();
    // The pilot starts 4 pixels nearer the centre than the wreck and has fallen 0.4 in this frame:
    // beside a wreck at 226 he would be at 221.6.
    EXPECT_NEAR(pilot.radius.value(), wreck().radius.value() - 4 - 0.4, 1e-9);  // re-read, then one fall step
    run(89);
    const SharescoreTwitter& t = *w.first<SharescoreTwitter>();
    EXPECT_EQ(t.trgt, "stickman");
    EXPECT_EQ(t.x, pilot.x);
    EXPECT_EQ(pilot.vspd, 0);  // on the hub by now
    EXPECT_EQ(pilot.sprite_index, "spr_stickman_ground");
}

TEST_F(LoseTest, ContinueCostsThirtyGemsAtTheRespawn) {
    struct Case {
        double coins;
        bool second_tap;
        double coins_after;
        bool continues;
    } cases[] = {{29, false, 29, false}, {30, false, 0, true}, {60, true, 30, true}};
    // 29 gems are one too few, 30 pay exactly and leave none, and 60 with a second tap must leave
    // 30, which shows that tapping twice is charged once.
    for (const Case& c : cases) {
        auto& w = start_game(kModeZigzag);
        services().set_available(true);
        // Set before the crash, because the button's image is checked straight after it: 0 when
        // the gems suffice, 1 when they do not.
        global().coins = c.coins;
        global().jumps = 12;
        crash(66, 200, 2);  // into the hub: the wreck rests at exactly 64
        EXPECT_EQ(w.first<ContinueButton>()->image_index, c.continues ? 0 : 1);
        tap_continue();
        if (c.second_tap) {
            // The button is tapped where it stands now, and its place is read again for the
            // release, so the tap follows it if it has moved in between.
            const ContinueButton& b = *w.first<ContinueButton>();
            press(b.x.value(), b.y.value());
            run(1);
            release(b.x.value(), b.y.value());
            run(1);
        }
        EXPECT_EQ(global().coins, c.coins);  // nothing paid at the tap
        if (!c.continues) {
            // A refused continue sends the wreck to the centre instead of the flyer's circle at
            // 128, and no flyer comes back.
            EXPECT_EQ(wreck().radius_target, 0);
            run(60);
            EXPECT_FALSE(w.exists<Player>());
            continue;
        }
        EXPECT_EQ(wreck().radius_target, 128);
        // The return from 64 takes 40 approaches, the first in the frame of the tap.
        run(c.second_tap ? 36 : 38);
        EXPECT_FALSE(w.exists<Player>());
        EXPECT_EQ(global().coins, c.coins);
        run(1);
        ASSERT_TRUE(w.exists<Player>());
        EXPECT_FALSE(w.exists<PlayerDead>());
        EXPECT_EQ(global().coins, c.coins_after);
        EXPECT_EQ(flyer().active, 0);
        EXPECT_NEAR(flyer().dir.value(), 200, 1e-9);
        EXPECT_EQ(global().jumps, 12);
        const auto& calls = services().calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "achievement_increment ACH_CONTINUES 1"), 1);

        run(60);  // everything of the end-of-run screen has gone, the pause controls too
        EXPECT_EQ(w.count<MenuButtonParent>(), 0);
        EXPECT_EQ(w.count<ContinueButton>(), 0);
        EXPECT_EQ(w.count<ReplayButton>(), 0);
        EXPECT_EQ(w.count<YourScore>(), 0);
        EXPECT_EQ(w.count<Block>(), 0);
    }
}

TEST_F(LoseTest, ThePilotFadesOutOverTheElevenFramesAfterTheContinuesFlyer) {
    auto& w = start_game(kModePlane);
    global().coins = 30;
    crash(66, 200, 2);
    run(10);  // the pilot is down on the hub
    ASSERT_EQ(w.count<Stickman>(), 1);
    tap_continue();
    // The limit of 100 frames lets a respawn that does not come fail at the assertion below
    // instead of hanging the test.
    int frames = 0;
    while (!w.exists<Player>() && frames++ < 100) run(1);
    ASSERT_TRUE(w.exists<Player>());
    EXPECT_EQ(w.first<Stickman>()->image_alpha, 1);  // the respawn's own frame does not count
    int fading = 0;
    while (w.exists<Stickman>() && fading < 30) {
        run(1);
        ++fading;
    }
    EXPECT_EQ(fading, 11);
}

TEST_F(LoseTest, AfterAContinueTheSoundSwitchDecidesTheMusic) {
    for (const double audio : {0.0, 1.0}) {
        auto& w = start_game(kModeBird);
        // Changed only once the game runs, so the music is playing in both cases when the crash
        // pauses it. Music stays at 1 throughout, which leaves Audio as the only difference.
        global().Audio = audio;
        global().Music = 1;
        global().coins = 30;
        ASSERT_TRUE(w.audio().is_playing("snd_music_ingame"));
        crash_into_rim();
        tap_continue();
        const auto paused = w.audio().paused();
        const bool still_paused = std::find(paused.begin(), paused.end(), "snd_music_ingame") != paused.end();
        EXPECT_EQ(still_paused, audio == 0);
    }
}

TEST_F(LoseTest, ReplayRestartsUnlessTheTapIsAlsoOnTheTweetButton) {
    for (const bool on_tweet : {false, true}) {
        auto& w = start_game(kModeBird);
        crash_into_rim();
        run(91);
        SharescoreTwitter& t = *w.first<SharescoreTwitter>();
        // The tweet button is moved under the tap at (240, 400) and given full size, so one
        // release falls on both it and the replay button.
        if (on_tweet) {
            t.sprite_index = "spr_tweet_button";  // its tip just below the release point
            t.x = 240;
            t.y = 420;
            t.image_xscale = t.image_yscale = 1;
        }
        w.audio().take_started();
        press(240, 400);
        run(1);
        release(240, 400);
        run(1);
        // Both buttons click when they share the tap, yet the replay then gives way: no curtain
        // starts and only the tweet page opens.
        EXPECT_EQ(started("snd_click"), on_tweet ? 2 : 1);
        EXPECT_EQ(w.exists<RoomTransition>(), !on_tweet);
        // The empty check must come first, since back() on an empty list is undefined. In the
        // address %23 stands for a hash sign and %21 for an exclamation mark.
        const bool tweeted =
            !w.opened_urls().empty() &&
            w.opened_urls().back().url.find("/intent/tweet?text=I got 0 in %23Gyrelle%21") != std::string::npos;
        EXPECT_EQ(tweeted, on_tweet);
    }
}

}  // namespace
}  // namespace gyrelle::testing
