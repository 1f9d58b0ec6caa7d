/*
 * Covers what a game start counts, saves and plays, and what the tutorial overlay and the score
 * display draw during play. Tests begin with start_game, which takes a mode, a two-player flag and
 * a callback that runs before the game is counted, so the callback can set the globals that the
 * start will read. Drawn results are checked by searching the text commands in the draw list.
 */
#include "core/identifiers.h"
#include "game/ctrl.h"
#include "game/hud.h"
#include "game/player.h"
#include "game/waves.h"
#include "game_fixture.h"

namespace gyrelle::testing {
namespace {

using runtime::Key;

using CtrlTest = GameTest;

TEST_F(CtrlTest, GameStartCountsSavesAndStartsTheMusic) {
    auto& w = start_game(kModePlane);
    EXPECT_EQ(global().games_played[kModePlane], 1);
    const auto map = w.storage().load_map(kProgressFile);
    EXPECT_EQ(map.at("games_played_plane"), 1);
    EXPECT_EQ(map.at("coins"), 0);
    // A single game leaves the two-player key out of the file altogether, rather than writing a 0.
    EXPECT_EQ(map.count("games_played_twoplayers"), 0u);
    EXPECT_EQ(w.audio().playing(), std::vector<std::string>{"snd_music_ingame"});
    EXPECT_EQ(w.input().key_region_count(), 1u);
    EXPECT_EQ(w.draw_list().clear_color, (runtime::Color{90, 144, 0}));
    // A restart counts another game and keeps only the new game's key region.
    w.goto_scene(kRoGame);
    w.tick();
    EXPECT_EQ(global().games_played[kModePlane], 2);
    EXPECT_EQ(w.input().key_region_count(), 1u);
}

TEST_F(CtrlTest, MatchCountsInBothEntriesAndBumpsItsAchievement) {
    // Filled in by the callback, because the services belong to the world that start_game sets up.
    // They are made available there so that the achievement call is already possible when the game
    // is counted.
    runtime::RecordingGameServices* services = nullptr;
    auto& w = start_game(kModePlane, true, [&] {
        global().Music = 0;
        services = &dynamic_cast<runtime::RecordingGameServices&>(world().services());
        services->set_available(true);
    });
    EXPECT_EQ(global().games_played[kModePlane], 1);
    EXPECT_EQ(global().games_played[kMatchEntry], 1);
    EXPECT_EQ(w.storage().load_map(kProgressFile).at("games_played_twoplayers"), 1);
    EXPECT_TRUE(w.audio().playing().empty());
    EXPECT_EQ(services->calls().back(), "achievement_increment ACH_TWO_PLAYER_GAMES 1");
    EXPECT_EQ(w.count<Player>(), 2);
    EXPECT_EQ(w.input().key_region_count(), 2u);
}

TEST_F(CtrlTest, NoTapMeansNoGate) {
    auto& w = start_game();
    run(600);
    EXPECT_FALSE(w.exists<WaveChanger>());
    // The alarm is still pending after 600 frames, so the first gate is waiting and has not been
    // switched off.
    EXPECT_GT(w.first<Ctrl>()->alarm[0], 0);
}

TEST_F(CtrlTest, ReplayBringsANewOrderAndTheOpeningPattern) {
    auto& w = start_game();
    // A copy of the list, since the controller it comes from is replaced by the restart.
    const auto first = w.first<Ctrl>()->wave_list;
    bool differs = false;
    // A shuffle may happen to repeat an order, so up to five restarts are tried and the first
    // different one ends the loop.
    for (int i = 0; i < 5 && !differs; ++i) {
        w.goto_scene(kRoGame);
        w.tick();
        differs = w.first<Ctrl>()->wave_list != first;
        EXPECT_EQ(w.count<Block>(), 4);
    }
    EXPECT_TRUE(differs);
}

class TutorialTest : public GameTest {
protected:
    DrawTutorial* overlay() { return world().first<DrawTutorial>(); }
};

TEST_F(TutorialTest, ShowsWhileTheModeIsNew) {
    struct Case {
        double played_before;
        bool shows;
    } cases[] = {{0, true}, {999, true}, {1000, false}};  // the game start adds one
    for (const Case& c : cases) {
        // With 999 played before, the start makes it 1000 and the overlay still shows; with 1000
        // it becomes 1001 and the overlay stays away.
        start_game(kModePlane, false, [&] { global().games_played[kModePlane] = c.played_before; });
        run(1);
        EXPECT_EQ(overlay() != nullptr, c.shows) << c.played_before;
        if (c.shows) {
            EXPECT_EQ(overlay()->tutorial_text, " KEEP TAPPING ON SCREEN TO FLY PLANE ");
        }
    }
}

TEST_F(TutorialTest, FadesAfterTheFirstTouchOnly) {
    start_game(kModeBird);
    // A key is not a touch: half a second after it the overlay has not begun to fade.
    key(Key::space, true);
    run(30);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_FALSE(overlay()->die);
    press();
    run(1);
    world().each<Player>([](Player& p) { p.instance_destroy(); });  // no crash may restart the game
    // Together with the frame before, this makes the 12 frames of 0.2 s; the fade begins in the
    // next one.
    run(11);                                                        // the 0.2 s delay
    EXPECT_FALSE(overlay()->die);
    run(1);
    EXPECT_TRUE(overlay()->die);
    press();  // touching again changes nothing
    run(51);
    ASSERT_NE(overlay(), nullptr);  // the 52 frames of fading
    run(1);
    EXPECT_EQ(overlay(), nullptr);
}

TEST_F(TutorialTest, MatchShowsTwoMirroredBands) {
    start_game(kModeZigzag, true);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->tutorial, kMatchEntry);
    EXPECT_EQ(overlay()->tutorial_text, " TAP HERE TO START ");
    run(1);
    // Counts the text commands turned by 180 degrees; those drawn upright for the other player add
    // nothing.
    int turned = 0;
    for (const auto& c : world().draw_list().commands)
        if (const auto* t = std::get_if<runtime::DrawText>(&c); t && t->text == " TAP HERE TO START ")
            turned += t->angle == 180;
    EXPECT_EQ(turned, 2);
}

TEST_F(TutorialTest, HudShowsScoreAndGemsInASingleGame) {
    start_game();
    global().jumps = 17;
    global().coins = 45;
    run(1);
    // Pairing font and text means that the right number in the wrong font does not pass.
    std::vector<std::string> texts;
    for (const auto& c : world().draw_list().commands)
        if (const auto* t = std::get_if<runtime::DrawText>(&c)) texts.push_back(t->font + ":" + t->text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "fnt_score:17"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "fnt_ingame_coins:45"), texts.end());
}

}  // namespace
}  // namespace gyrelle::testing
