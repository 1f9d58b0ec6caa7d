/*
 * Settles a finished single-player run and shows its rating. `on_create` does the work in one call
 * and in a fixed order: rate the score, raise the best score, save, then post to the game
 * services. `lose` creates this entity before it destroys the flyer, so whatever the flyer's
 * removal puts up can already read `new_highscore`. After that it only slides the rating text
 * across and removes itself once it has been sent off to the right.
 */
#include "game/results.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/progress.h"
#include "core/release_config.h"
#include "runtime/world.h"

namespace gyrelle {
namespace {

using runtime::Real;

constexpr double kTextTop = 248;  // below the ring centre
constexpr double kShadowDrop = 3;

// A mode outside the table falls back to `LB_PLANE` instead of reading past the end.
const char* leaderboard_of(int mode) {
    const bool known = mode >= 0 && mode < static_cast<int>(ids::kModeLeaderboards.size());
    return known ? ids::kModeLeaderboards[static_cast<std::size_t>(mode)] : ids::LB_PLANE;
}

// Unlocked at these values and above (unlike the rating, which needs more).
constexpr std::array<std::pair<int, const char*>, 5> kScoreAchievements{{{50, "ACH_SCORE_50"},
                                                                         {100, "ACH_SCORE_100"},
                                                                         {200, "ACH_SCORE_200"},
                                                                         {400, "ACH_SCORE_400"},
                                                                         {500, "ACH_SCORE_500"}}};
// Tested against `ingame_coins`, not the `coins` balance that a pickup raises along with it.
constexpr std::array<std::pair<int, const char*>, 5> kGemAchievements{
    {{5, "ACH_GEMS_5"}, {10, "ACH_GEMS_10"}, {15, "ACH_GEMS_15"}, {20, "ACH_GEMS_20"}, {30, "ACH_GEMS_30"}}};
// These have no threshold here: each one is incremented by 1 for every posted run.
constexpr std::array<const char*, 5> kGamesAchievements{"ACH_GAMES_A", "ACH_GAMES_B", "ACH_GAMES_C", "ACH_GAMES_D",
                                                        "ACH_GAMES_E"};

}  // namespace

// The table must stay in rising order, because the last threshold passed wins. The test is strict:
// 5 still gives "No comment", 30 gives "Not bad :)" and 31 gives "Ouch".
std::string rating_text(Real score) {
    static constexpr std::array<std::pair<int, const char*>, 10> kRatings{{{5, "Not bad :)"},
                                                                           {30, "Ouch"},
                                                                           {50, "Good"},
                                                                           {100, "NICE !"},
                                                                           {150, "WOW !!"},
                                                                           {200, "Gee, that's super!"},
                                                                           {300, "Oooh, that's incredible!"},
                                                                           {400, "psst, share this!"},
                                                                           {500, "Wow, that's shiny!"},
                                                                           {650, "Gyrelle WOW!"}}};
    std::string text = "No comment";
    for (const auto& [threshold, rating] : kRatings)
        if (score > threshold) text = rating;
    return text;
}

void YourScore::on_create() {
    auto& w = world();
    GlobalState& g = global(w);
    const int mode = g.mode_index();

    xtarget = w.scene_width() / 2;
    ytarget = 56;
    // Replaces the place given at creation: in a scene 480 wide the text starts at -480 and slides
    // to 240.
    x = -w.scene_width();
    y = 56;

    text = rating_text(g.jumps);
    // Must come before the save, which would otherwise write the old best.
    raise_best_score();
    // Saved at every loss, so the games played and the gems reach the file too.
    save_point(g, w.storage(), {highscore_key(mode), games_played_key(mode), "coins"});
    post_to_services();
}

void YourScore::raise_best_score() {
    GlobalState& g = global(world());
    Real& best = g.highscore[static_cast<std::size_t>(g.mode_index())];
    // An equal score is not a new best. The best is raised even when the services are unavailable;
    // only the achievement depends on them.
    if (g.jumps > best) {
        best = g.jumps;
        new_highscore = true;
        auto& s = world().services();
        if (s.available()) s.achievement_increment(release_config().service_id(ids::ACH_NEW_HIGHSCORES), 1);
    } else {
        new_highscore = false;
    }
}

// Posts the score of the run whether or not it is a best. Without services it returns at once and
// keeps nothing for later.
void YourScore::post_to_services() const {
    auto& s = world().services();
    if (!s.available()) return;
    const GlobalState& g = global(world());
    const ReleaseConfig& config = release_config();
    s.post_score(config.service_id(leaderboard_of(g.mode_index())), g.jumps.value());
    for (const char* name : kGamesAchievements) s.achievement_increment(config.service_id(name), 1);
    // Every threshold reached is posted, not just the highest: 200 jumps post the achievements for
    // 50, 100 and 200 together.
    for (const auto& [at_least, name] : kScoreAchievements)
        if (g.jumps >= at_least) s.achievement_post(config.service_id(name), 100);
    for (const auto& [at_least, name] : kGemAchievements)
        if (g.ingame_coins >= at_least) s.achievement_post(config.service_id(name), 100);
}

void YourScore::on_step() {
    runtime::approach(x, xtarget, 0.1);
}

void YourScore::on_draw() {
    const GlobalState& g = global(world());
    auto& d = world().draw();
    // The height comes from the ring centre, so only `x` moves the text; the black copy 3 pixels
    // lower is its shadow.
    const Real top = g.orbity + kTextTop;
    d.set_color(runtime::kBlack);
    d.set_alpha(0.5);
    d.text("fnt_yourscore", x, top + kShadowDrop, text, runtime::HAlign::center, runtime::VAlign::top);
    d.set_color(g.color_back);
    d.set_alpha(1);
    d.text("fnt_yourscore", x, top, text, runtime::HAlign::center, runtime::VAlign::top);
}

void YourScore::on_outside_scene() {
    // Only once a continue has sent it off to the right; it also starts outside, on the left.
    if (xtarget > world().scene_width()) instance_destroy();
}

void YourScore::dump_fields(nlohmann::json& out) const {
    out["text"] = text;
    out["new_highscore"] = new_highscore ? 1.0 : 0.0;
    out["xtarget"] = xtarget.value();
    out["ytarget"] = ytarget.value();
}

}  // namespace gyrelle
