/*
 * Runs the continue, replay and tweet buttons shown once a run has ended. The continue button
 * creates the rest of its row at its own height and hands on its target, so they head for the same
 * line. All three buttons start at scale zero and ease toward scale_target, and a target of zero
 * shrinks them again. The tweet button takes its place from what is left of the flyer, and watches
 * the flyer and wreck to know when to go.
 */
#include "game/end_buttons.h"

#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "core/release_config.h"
#include "core/scene_numbers.h"
#include "game/player.h"
#include "game/results.h"
#include "game/wreck.h"
#include "runtime/world.h"
#include "services/share.h"
#include "ui/buttons.h"
#include "ui/room_transition.h"

namespace gyrelle {
namespace {

using runtime::Real;

constexpr double kTweetGap = 20;  // between the tweet button and what it stands beside

void click(runtime::World& w) {
    if (global(w).Audio.truthy()) w.audio().play("snd_click");
}

void scale_toward(runtime::Entity& e, Real target) {
    runtime::approach(e.image_xscale, target, 0.1);
    e.image_yscale = e.image_xscale;
}

// A row button starts at the continue button's height and slides with it.
template <class T>
T& place_in_row(runtime::World& w, Real x, Real y, Real ytarget) {
    // The targets are set after create, so they replace whatever the button's own create handler
    // chose.
    auto& b = w.create<T>(x, y);
    b.xtarget = x;
    b.ytarget = ytarget;
    return b;
}

}  // namespace

// ---------------------------------------------------------------- continue

void ContinueButton::on_create() {
    image_xscale = image_yscale = 0;
    scale_target = 1;
    image_speed = 0;
    // Frame 0 shows when the coins cover the price exactly or better, frame 1 when they fall
    // short.
    image_index = global(world()).coins >= kContinuePrice ? 0 : 1;
    // Must be set before place_row, which passes it to the four neighbours.
    ytarget = global(world()).orbity - 300;
    place_row();
}

void ContinueButton::place_row() {
    auto& w = world();
    const Real centre = w.scene_width() / 2;
    auto& leaderboard = place_in_row<ShowleaderboardButton>(w, centre - 164, y, ytarget);
    // The leaderboard button pulses when the run just ended set a new best.
    if (const YourScore* results = w.first<YourScore>(); results && results->new_highscore) leaderboard.start_pulse();
    place_in_row<ShowachievButton>(w, centre - 100, y, ytarget);
    place_in_row<HomeButton>(w, centre + 100, y, ytarget);
    place_in_row<RateButton>(w, centre + 164, y, ytarget);
}

void ContinueButton::on_step() {
    scale_toward(*this, scale_target);
    runtime::approach(y, ytarget, 0.1);
}

void ContinueButton::on_outside_scene() {
    // A button waiting outside the scene on its way in has a target of zero or more and is kept; a
    // negative target means it was sent off the top.
    if (ytarget < 0) instance_destroy();
}

void ContinueButton::dump_fields(nlohmann::json& out) const {
    out["scale_target"] = scale_target.value();
    out["ytarget"] = ytarget.value();
}

// ---------------------------------------------------------------- replay

void ReplayButton::on_create() {
    scale = 0;
    scale_target = 1;
    image_xscale = image_yscale = image_alpha = scale;
    world().tweens().play(*this, image_angle, 0, 180, 120, runtime::Ease::in_out_back, runtime::TweenMode::patrol);
}

void ReplayButton::on_step() {
    runtime::approach(scale, scale_target, 0.1);
    image_alpha = scale;
    image_xscale = image_yscale = scale;
    // Both tests are needed, because a button still growing from 0 is also below 0.1 but has a
    // target of 1.
    if (scale < 0.1 && scale_target == 0) instance_destroy();
}

void ReplayButton::on_released() {
    auto& w = world();
    click(w);
    // A tap on the tweet button lying over this one tweets instead.
    bool over_tweet = false;
    w.each<SharescoreTwitter>([&](const SharescoreTwitter& t) { over_tweet = over_tweet || w.pointer_over(t); });
    if (!over_tweet) change_room(w, kRoGame);
}

void ReplayButton::on_draw() {
    Entity::on_draw();
    const GlobalState& g = global(world());
    // The label belongs to matches alone; its alpha is the button's scale, so the two appear and
    // vanish together.
    if (!g.twoplayers.truthy()) return;
    auto& d = world().draw();
    d.set_color(g.color_back);
    d.set_alpha(scale);
    d.text("fnt_tutorial", g.orbitx, g.orbity, "REPLAY");
    d.set_alpha(1);
    d.set_color(runtime::kWhite);
}

void ReplayButton::dump_fields(nlohmann::json& out) const {
    out["scale"] = scale.value();
    out["scale_target"] = scale_target.value();
}

// ---------------------------------------------------------------- tweet

bool tweet_button_above(Real target_y, Real orbity) {
    // With orbity 400, a target at 300 or 600 gets the button above it, and one at 200 or 450 gets
    // it below. The bounds are strict, so 272, 400 and 528 all give below.
    return (orbity - 128 < target_y && target_y < orbity) || target_y > orbity + 128;
}

void SharescoreTwitter::on_create() {
    image_xscale = image_yscale = 0;
    scale_target = 1;
    image_speed = 0;
    // The kind is kept as text, which lets stand_beside_target choose the lookup and dump_fields
    // write it out.
    trgt = global(world()).mode_index() == kModePlane ? std::string(Stickman::kKind) : std::string(PlayerDead::kKind);
    stand_beside_target();
    // Checked at creation too: if play has already resumed, the target is zero from the start and
    // the first step removes the button.
    shrink_once_play_resumes();
}

void SharescoreTwitter::stand_beside_target() {
    auto& w = world();
    const runtime::Entity* target = nullptr;
    if (trgt == Stickman::kKind)
        target = w.first<Stickman>();
    else
        target = w.first<PlayerDead>();
    // With nothing to stand beside, the button keeps the position and sprite it was created with.
    if (!target) return;
    if (tweet_button_above(target->y, global(w).orbity)) {
        sprite_index = "spr_tweet_button";
        x = target->x;
        y = target->y - kTweetGap;
    } else {
        sprite_index = "spr_tweet_inv_button";
        x = target->x;
        y = target->y + kTweetGap;
    }
}

void SharescoreTwitter::shrink_once_play_resumes() {
    auto& w = world();
    // A wreck that has left its crash point is on its way back into play.
    const PlayerDead* wreck = w.first<PlayerDead>();
    // Either sign is enough, a moved wreck or a living flyer, and nothing here sets the target
    // back to 1 afterwards.
    if ((wreck && wreck->x != wreck->xstart) || w.exists<Player>()) scale_target = 0;
}

void SharescoreTwitter::on_step() {
    scale_toward(*this, scale_target);
    shrink_once_play_resumes();
    if (scale_target == 0 && image_xscale == 0) instance_destroy();
}

void SharescoreTwitter::on_released() {
    auto& w = world();
    click(w);
    // The score is read at the moment of the tap; jumps keeps the finished run's count until a new
    // controller zeroes it.
    share_tweet(w, score_tweet_text(global(w).jumps.value()), release_config().store_page);
}

void SharescoreTwitter::dump_fields(nlohmann::json& out) const {
    out["scale_target"] = scale_target.value();
    out["trgt"] = trgt;
}

}  // namespace gyrelle
