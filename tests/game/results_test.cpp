/*
 * Checks what creating a YourScore does at the end of a run. It takes the score from
 * global().jumps, compares it with the mode's best, saves the progress file, reports to the game
 * service if that is available, and slides across the screen. The service is a recorder that keeps
 * its calls as plain strings, so the tests count exact strings. Availability, best score, coins
 * and gems therefore have to be set before the results are created.
 */
#include "game/results.h"

#include <algorithm>

#include "core/identifiers.h"
#include "game/end_buttons.h"
#include "game/player.h"
#include "game/waves.h"
#include "game/wreck.h"
#include "game_fixture.h"
#include "ui/buttons.h"

namespace gyrelle::testing {
namespace {

class ResultsTest : public GameTest {
protected:
    // The cast is to a reference, so a world running on another service throws std::bad_cast here
    // instead of handing back a null pointer.
    runtime::RecordingGameServices& services() {
        return dynamic_cast<runtime::RecordingGameServices&>(world().services());
    }
    // Matches whole strings, arguments included: a post of 8 is not counted when 11 is asked for.
    int calls(const std::string& call) {
        const auto& all = services().calls();
        return static_cast<int>(std::count(all.begin(), all.end(), call));
    }
    // The jumps must be set first, because the score is judged and reported during creation. The
    // position passed, 96 beyond the lower right corner, does not last: the slide test finds the
    // object at x -480, y 56.
    YourScore& results_for(double jumps) {
        global().jumps = jumps;
        return world().create<YourScore>(world().scene_width() + 96, world().scene_height() + 96);
    }
    // Sends the flyer into the rim next frame.
    void crash() {
        // With the blocks gone, only the rim can end the run. The score timer is set to 30 frames
        // and just one is run, so it does not come due and the jumps a test has set are the score
        // that gets posted.
        world().each<Block>([](Block& b) { b.instance_destroy(); });
        Player& p = *world().first<Player>();
        p.active = 1;
        p.alarm[0] = 30;
        p.radius = 300;
        run(1);
    }
};

// Neighbouring scores pin the edges: 30 is still "Not bad :)" while 31 is "Ouch", and 650 keeps
// the lower text that 651 leaves behind.
TEST_F(ResultsTest, RatingIsTheLastThresholdStrictlyExceeded) {
    struct Case {
        double score;
        const char* text;
    } cases[] = {{0, "No comment"}, {5, "No comment"}, {6, "Not bad :)"},           {30, "Not bad :)"},   {31, "Ouch"},
                 {50, "Ouch"},      {51, "Good"},      {650, "Wow, that's shiny!"}, {651, "Gyrelle WOW!"}};
    for (const Case& c : cases) EXPECT_EQ(rating_text(c.score), c.text) << c.score;
}

TEST_F(ResultsTest, BestScoreRisesOnlyWhenBeaten) {
    struct Case {
        double best, score;
        bool new_highscore;
        double best_after;
    } cases[] = {{20, 21, true, 21}, {20, 20, false, 20}, {20, 19, false, 20}};
    for (const Case& c : cases) {
        // Each case needs its own game: the call counts below are for one result only, so a record
        // carried over from the first case would break the zero expected in the second.
        start_game(kModeBird);
        services().set_available(true);
        global().highscore[kModeBird] = c.best;
        const YourScore& r = results_for(c.score);
        EXPECT_EQ(r.new_highscore, c.new_highscore) << c.score;
        EXPECT_EQ(global().highscore[kModeBird], c.best_after);
        EXPECT_EQ(calls("achievement_increment ACH_NEW_HIGHSCORES 1"), c.new_highscore ? 1 : 0);
        // The end-of-run row, put up just after, has its leaderboard button pulse only for a new best.
        world().each<ShowleaderboardButton>([](ShowleaderboardButton& b) { b.instance_destroy(); });
        // Creating the continue button also puts up the leaderboard button. Earlier ones were
        // destroyed above, so the first one found belongs to this result. Its alarm[4] is 120
        // after a new best, and -1, not running, otherwise.
        world().create<ContinueButton>(world().scene_width() / 2, world().scene_height());
        const ShowleaderboardButton* board = world().first<ShowleaderboardButton>();
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->alarm[4], c.new_highscore ? 120 : -1);
    }
}

// Achievement thresholds are inclusive, unlike the ratings: 49 points and 4 gems unlock nothing,
// 50 and 5 unlock the first of each kind. A high result unlocks every step it has reached, so 420
// gives 50, 100, 200 and 400.
TEST_F(ResultsTest, PostsScoreAndAchievementsWhileTheServiceIsAvailable) {
    struct Case {
        double score, gems;
        std::vector<std::string> unlocked;
    } cases[] = {
        {49, 4, {}},
        {50, 5, {"ACH_SCORE_50", "ACH_GEMS_5"}},
        {420,
         30,
         {"ACH_SCORE_50", "ACH_SCORE_100", "ACH_SCORE_200", "ACH_SCORE_400", "ACH_GEMS_5", "ACH_GEMS_10", "ACH_GEMS_15",
          "ACH_GEMS_20", "ACH_GEMS_30"}},
    };
    for (const Case& c : cases) {
        start_game(kModeZigzag);
        services().set_available(true);
        global().ingame_coins = c.gems;
        results_for(c.score);
        EXPECT_EQ(calls("post_score LB_ZIGZAG " + std::to_string(static_cast<int>(c.score))), 1);
        for (const char* g : {"A", "B", "C", "D", "E"})
            EXPECT_EQ(calls(std::string("achievement_increment ACH_GAMES_") + g + " 1"), 1);
        std::vector<std::string> unlocked;
        // The prefix is 17 characters long and the call ends in 4 more after the name; cutting
        // both leaves the bare identifier. The vectors are compared in order, so score
        // achievements must come before gem ones, each from low to high.
        for (const std::string& call : services().calls())
            if (call.rfind("achievement_post ", 0) == 0) unlocked.push_back(call.substr(17, call.size() - 17 - 4));
        EXPECT_EQ(unlocked, c.unlocked) << c.score;
    }
    EXPECT_EQ(rating_text(50), "Ouch");  // 50 unlocks its achievement yet rates below "Good"
}

TEST_F(ResultsTest, WithoutTheServiceItStillRaisesTheBestAndSaves) {
    auto& w = start_game(kModePlane);
    global().highscore[kModePlane] = 3;
    global().coins = 42;
    const YourScore& r = results_for(9);
    EXPECT_TRUE(services().calls().empty());
    EXPECT_TRUE(r.new_highscore);
    // Read back from storage with no frame run since the results were created, which shows that
    // creation itself writes the file.
    const runtime::NumberMap saved = w.storage().load_map(kProgressFile);
    EXPECT_EQ(saved.at("highscore_plane"), 9);
    EXPECT_EQ(saved.at("games_played_plane"), 1);
    EXPECT_EQ(saved.at("coins"), 42);
    EXPECT_EQ(saved.count("highscore_bird"), 0u);  // only this mode's keys
}

TEST_F(ResultsTest, SlidesInFromTheLeftAndOutToTheRight) {
    auto& w = start_game(kModePlane);
    YourScore& r = results_for(4);
    EXPECT_EQ(r.x, -480);
    EXPECT_EQ(r.y, 56);
    // The figures fit a step of a tenth of the remaining distance: the 720 from -480 to 240 shrink
    // to about 1.05 after 62 frames and 0.94 after 63.
    run(62);
    EXPECT_GT(std::abs(r.x.value() - 240), 1);
    run(1);
    EXPECT_LT(std::abs(r.x.value() - 240), 1);
    r.xtarget = w.scene_width() + 640;
    run(3);  // 328, 407, 478.6: still inside
    EXPECT_TRUE(w.exists<YourScore>());
    run(1);  // past the right edge
    EXPECT_FALSE(w.exists<YourScore>());
}

TEST_F(ResultsTest, AContinuedRunEndsAgainWithItsLargerScore) {
    auto& w = start_game(kModePlane);
    services().set_available(true);
    global().highscore[kModePlane] = 10;
    global().coins = 30;
    global().jumps = 8;
    crash();
    EXPECT_EQ(w.first<YourScore>()->new_highscore, 0);
    run(90);
    press(240, 100);
    run(1);
    release(240, 100);
    // The limit of 80 frames lets a continue that never brings the plane back fail at the
    // assertion below instead of looping for ever.
    for (int f = 0; f < 80 && !w.exists<Player>(); ++f) run(1);
    ASSERT_TRUE(w.exists<Player>());
    EXPECT_FALSE(w.exists<YourScore>());  // the first one has slid out

    // 8 stayed under the best of 10, 11 beats it. Both ends of the run post their score and both
    // add a step to the games achievement, hence the count of 2.
    global().jumps = 11;
    crash();
    EXPECT_EQ(w.count<YourScore>(), 1);
    EXPECT_EQ(w.first<YourScore>()->new_highscore, 1);
    EXPECT_EQ(global().highscore[kModePlane], 11);
    EXPECT_EQ(calls("post_score LB_PLANE 8"), 1);
    EXPECT_EQ(calls("post_score LB_PLANE 11"), 1);
    EXPECT_EQ(calls("achievement_increment ACH_GAMES_A 1"), 2);
}

}  // namespace
}  // namespace gyrelle::testing
