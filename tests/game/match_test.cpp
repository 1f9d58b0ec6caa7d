/*
 * Plays two-player matches and checks which flyer each input moves, which of them brings waves,
 * and how the first crash ends the game for both. Flyers are told apart by their order in the
 * world, player 1 first. Most tests clear the spikes, so that nothing but the case under test can
 * end a flight.
 */
#include "core/identifiers.h"
#include "game/end_buttons.h"
#include "game/gems.h"
#include "game/player.h"
#include "game/results.h"
#include "game/waves.h"
#include "game/winner.h"
#include "game/wreck.h"
#include "game_fixture.h"
#include "ui/buttons.h"

namespace gyrelle::testing {
namespace {

using runtime::Key;

class MatchTest : public GameTest {
protected:
    std::vector<Player*> flyers() {
        std::vector<Player*> out;
        world().each<Player>([&](Player& p) { out.push_back(&p); });
        return out;
    }
    // at() throws once fewer flyers remain, so one() and two() serve only while both still fly.
    Player& one() { return *flyers().at(0); }
    Player& two() { return *flyers().at(1); }
    void clear_spikes() {
        world().each<Block>([](Block& b) { b.instance_destroy(); });
    }
};

TEST_F(MatchTest, TwoFlyersHalfALapApartEachOnItsHalf) {
    start_game(kModeBird, true);
    run(1);
    EXPECT_EQ(one().dir, 90);
    EXPECT_EQ(two().dir, 270);
    EXPECT_EQ(two().sprite_index, "spr_player_two_bird");
    EXPECT_FALSE(world().exists<Coin>());
    // A touch in the top half holds Space: it flaps player 2 and starts both.
    press(240, 100);
    run(1);
    EXPECT_EQ(one().active, 1);
    EXPECT_EQ(two().active, 1);
    EXPECT_NEAR(two().vspd.value(), -5 + 0.4, 1e-9);
    EXPECT_EQ(one().vspd, 0);      // it had stepped before player 2's press woke it
    EXPECT_EQ(global().jumps, 0);  // player 2 never scores
    release(240, 100);
    key(Key::up, true);  // the Up key flies player 1
    run(1);
    EXPECT_EQ(global().jumps, 1);
}

TEST_F(MatchTest, ZigzagPressSetsTheOtherFlyerMovingInward) {
    start_game(kModeZigzag, true);
    clear_spikes();
    // A positive vspd points inward, so the one press sends both flyers toward the hub at 2 pixels
    // a frame, though Space belongs to player 2.
    key(Key::space, true);
    run(1);
    EXPECT_EQ(two().vspd, 2);
    EXPECT_EQ(one().vspd, 2);
}

TEST_F(MatchTest, OnlyPlayerOneBringsWaves) {
    start_game(kModePlane, true);
    clear_spikes();
    auto& gate = world().create<WaveChanger>(0, 0);
    const int wave = global().wave.to_int();
    Player& p2 = two();
    // Player 2 starts five degrees from twelve o'clock and, with no gravity, keeps to radius 160.
    // Player 1 is active as well but held still half a lap away, so a new wave could only be
    // player 2's doing.
    p2.active = 1;
    p2.grv = 0;
    p2.radius = 160;
    p2.dir = 95;
    one().active = 1;
    one().grv = 0;
    one().hspd = 0;
    one().dir = 270;
    run(10);
    EXPECT_NE(world().get(gate.id()), nullptr);
    EXPECT_EQ(global().wave.to_int(), wave);
}

TEST_F(MatchTest, TheFirstCrashLosesAndTheOtherWins) {
    for (int mode : {kModeBird, kModePlane}) {
        // The gems are set before the game scene is entered, so the game starts with them and the
        // saved file compared below is read after that.
        start_game(mode, true, [this] { global().coins = 40; });
        clear_spikes();
        auto& services = dynamic_cast<runtime::RecordingGameServices&>(world().services());
        // With the services available, an unchanged number of calls means that nothing was posted,
        // not that posting was impossible.
        services.set_available(true);
        const std::size_t calls = services.calls().size();
        const auto saved = world().storage().load_map(kProgressFile);
        Player& p1 = one();
        Player& p2 = two();
        p1.active = p2.active = 1;
        p2.image_angle = 33;
        p1.vspd = 0;
        p1.radius = global().max_radius + 1;  // on the rim in its next step
        world().audio().take_started();
        // This frame removes both flyers: the loser becomes a wreck and the other is replaced by a
        // PlayerWinner. From here on p1 and p2 must not be read.
        run(1);
        EXPECT_EQ(world().count<Player>(), 0) << mode;
        ASSERT_EQ(world().count<PlayerWinner>(), 1);
        const PlayerWinner& winner = *world().first<PlayerWinner>();
        EXPECT_EQ(winner.player, 2);
        EXPECT_EQ(winner.sprite_index, mode == kModePlane ? "spr_player_two_plane" : "spr_player_two_bird");
        EXPECT_EQ(world().count<PlayerDead>(), 1);
        EXPECT_EQ(world().count<Stickman>(), mode == kModePlane ? 1 : 0);
        EXPECT_FALSE(world().exists<YourScore>());
        EXPECT_FALSE(world().exists<ContinueButton>());
        // The loss sound once, not twice as in a single game.
        const auto started = world().audio().take_started();
        const char* loss = mode == kModePlane ? "snd_explosion" : "snd_lose_bird";
        EXPECT_EQ(std::count_if(started.begin(), started.end(), [&](const auto& s) { return s.sound == loss; }), 1);
        // The whole list is compared, so the game music has to be paused and nothing else with it.
        EXPECT_EQ(world().audio().paused(), std::vector<std::string>{"snd_music_ingame"});
        // No save and no post at the end of a match.
        EXPECT_EQ(world().storage().load_map(kProgressFile), saved);
        EXPECT_EQ(services.calls().size(), calls);
        // The home button slides into the top-right corner.
        run(60);
        ASSERT_TRUE(world().exists<HomeButton>());
        EXPECT_NEAR(world().first<HomeButton>()->y.value(), 64, 1);
    }
}

TEST_F(MatchTest, TheWinnersCrownFacesItsPlayer) {
    start_game(kModePlane, true);
    auto& marker = world().create<PlayerWinner>(100, 200);
    marker.sprite_index = "spr_player_two_plane";
    marker.player = 2;
    run(1);
    // Without this flag the test would pass when no crown is drawn at all. For player 2 the crown
    // sits 32 pixels below the marker, 200 + 32 = 232, and both scales at -1 turn it by half a
    // circle.
    bool found = false;
    for (const auto& c : world().draw_list().commands)
        if (const auto* s = std::get_if<runtime::DrawSprite>(&c); s && s->sprite == "spr_winner") {
            found = true;
            EXPECT_EQ(s->y, 232);
            EXPECT_EQ(s->xscale, -1);
            EXPECT_EQ(s->yscale, -1);
        }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace gyrelle::testing
