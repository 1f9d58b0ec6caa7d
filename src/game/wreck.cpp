/*
 * Stages what follows a crash. leave_wreck plays the sound and creates the wreck, whose create
 * handler puts up the end-of-run buttons and, in plane mode, the pilot. The wreck rests while
 * radius_target is 0; releasing a tap on the continue button sets the target to 128, clears the
 * ring and sends the buttons away, and on_step then glides the wreck there until respawn swaps it
 * for a new flyer. The pilot takes its place from the wreck one frame after creation, then falls
 * on its own and fades once a flyer is back.
 */
#include "game/wreck.h"

#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/release_config.h"
#include "fx/effects.h"
#include "game/end_buttons.h"
#include "game/player.h"
#include "game/results.h"
#include "game/waves.h"
#include "runtime/host.h"
#include "runtime/math.h"
#include "runtime/world.h"
#include "screens/splash_credits.h"
#include "ui/buttons.h"

namespace gyrelle {
namespace {

using runtime::Real;

// Evaluated left to right, so the product comes before the integer division: at 60 frames a second
// this is 90 frames, a second and a half.
constexpr int kTweetTimer = runtime::kFrameRate * 3 / 2;
constexpr int kCrashCircles = 5;
constexpr double kRespawnRadius = 128;
constexpr double kOffScreenY = -300;

void play_sound(runtime::World& w, const char* sound) {
    if (global(w).Audio.truthy()) w.audio().play(sound);
}

const char* wreck_sprite(int mode) {
    switch (mode) {
        case kModeBird:
            return "spr_player_dead_bird";
        case kModeZigzag:
            return "spr_player_dead_zigzag";
        default:
            return "spr_player_dead_plane";
    }
}

Real ring_x(const GlobalState& g, Real radius, Real dir) {
    return g.orbitx + radius * runtime::dcos(dir);
}
// Screen y grows downward, hence the minus: dir 90 is the point straight above the centre.
Real ring_y(const GlobalState& g, Real radius, Real dir) {
    return g.orbity - radius * runtime::dsin(dir);
}

}  // namespace

void leave_wreck(Player& flyer) {
    auto& w = flyer.world();
    const GlobalState& g = global(w);
    if (flyer.mode == kModePlane) {
        play_sound(w, "snd_explosion");
        w.audio().stop("snd_plane");
        for (int i = 0; i < kCrashCircles; ++i) w.create<PlaneExplosionCirlce>(flyer.x, flyer.y);
    } else {
        play_sound(w, "snd_lose_bird");
    }
    auto& wreck = w.create<PlayerDead>(flyer.x, flyer.y);
    // PlayerDead::on_create has already run and set radius 128 and dir 0, so the real values have
    // to be written after the create call. The pilot, made inside that handler, fetches them
    // through its alarm.
    wreck.dir = flyer.dir;
    wreck.image_angle = flyer.image_angle;
    // A zigzag's radius has already taken this frame's step toward what it hit.
    wreck.radius =
        flyer.mode == kModeZigzag ? flyer.radius : runtime::point_distance(g.orbitx, g.orbity, flyer.x, flyer.y);
}

// ---------------------------------------------------------------- wreck

void PlayerDead::on_create() {
    auto& w = world();
    const GlobalState& g = global(w);
    w.create<ShakeView>(x, y);
    image_speed = 0;
    sprite_index = wreck_sprite(g.mode_index());
    // Zero means at rest: on_step moves the wreck only for another target, and continue_allowed
    // accepts a tap only at zero.
    radius_target = 0;
    radius = 128;
    dir = 0;

    if (!g.twoplayers.truthy()) {
        w.create<ContinueButton>(w.scene_width() / 2, kOffScreenY);
        alarm[0] = kTweetTimer;
    } else {
        // A match has no continue: home slides down into the top-right corner.
        const Real home_x = w.scene_width() - 64;
        auto& home = w.create<HomeButton>(home_x, -64);
        home.xtarget = home_x;
        home.ytarget = 64;
    }
    if (g.mode_index() == kModePlane) w.create<Stickman>(x, y);
    w.create<ReplayButton>(g.orbitx, g.orbity);
}

void PlayerDead::on_alarm(int n) {
    if (n == 0) world().create<SharescoreTwitter>(global(world()).orbitx, global(world()).orbity - 24);
}

void PlayerDead::on_step() {
    const GlobalState& g = global(world());
    x = ring_x(g, radius, dir);
    y = ring_y(g, radius, dir);
    // The sprite's upright direction points away from the centre: straight above it the direction
    // is 90 and the target angle 0.
    const Real angle_target = runtime::point_direction(g.orbitx, g.orbity, x, y) - 90;
    if (radius_target != 0) {
        runtime::approach(radius, radius_target, 0.1);
        // A plain approach: no wrap-around, so it may turn the long way.
        runtime::approach(image_angle, angle_target, 0.1);
    }
    // A resting wreck never stands within a pixel of the centre, so this is a continue arriving.
    if (runtime::abs(radius_target - radius) < 1) respawn();
}

void PlayerDead::respawn() {
    auto& w = world();
    GlobalState& g = global(w);
    auto& flyer = w.create<Player>(x, y);
    flyer.dir = runtime::point_direction(g.orbitx, g.orbity, x, y);
    flyer.image_angle = image_angle;
    // The new flyer is not active yet; it waits for a first tap before it flies.
    flyer.active = 0;
    // Paid on arrival, not at the tap.
    g.coins -= kContinuePrice;
    // The wreck has to go at once: its radius is still within a pixel of the target, so another
    // step would create a second flyer and charge again.
    instance_destroy();
}

bool PlayerDead::continue_allowed() const {
    auto& w = world();
    const GlobalState& g = global(w);
    const ContinueButton* button = w.first<ContinueButton>();
    // The price is only checked here and taken in respawn. The test on radius_target keeps a
    // second tap during the glide from starting another continue.
    return button && w.pointer_over(*button) && !g.twoplayers.truthy() && g.coins >= kContinuePrice &&
           radius_target == 0;
}

void PlayerDead::on_global_released() {
    if (continue_allowed()) start_continue();
}

void PlayerDead::start_continue() {
    auto& w = world();
    const GlobalState& g = global(w);

    // Retracting spikes are harmless, so the returning flyer does not meet the wave that ended the
    // run.
    w.each<Block>([](Block& b) { b.retract(); });
    if (w.services().available())
        w.services().achievement_increment(release_config().service_id(ids::ACH_CONTINUES), 1);
    // The sound switch decides, not the music switch: with sound off the music stays paused.
    if (g.Audio.truthy()) w.audio().resume("snd_music_ingame");
    // A back button, where one stands, slides down and out.
    const Real below = w.scene_height() + 64;
    w.each<Back>([&](Back& b) { b.ytarget = below; });
    const Real off_right = w.scene_width() + 640;
    w.each<YourScore>([&](YourScore& s) { s.xtarget = off_right; });
    radius_target = kRespawnRadius;
    w.each<ContinueButton>([](ContinueButton& b) { b.ytarget = kOffScreenY; });
    // The whole family goes, the pause controls included.
    w.each<MenuButtonParent>([](MenuButtonParent& b) { b.ytarget = kOffScreenY; });
    w.each<SharescoreTwitter>([](SharescoreTwitter& t) { t.scale_target = 0; });
    w.each<ReplayButton>([](ReplayButton& r) { r.scale_target = 0; });
}

void PlayerDead::dump_fields(nlohmann::json& out) const {
    out["radius"] = radius.value();
    out["dir"] = dir.value();
    out["radius_target"] = radius_target.value();
    out["xstart"] = xstart.value();
    out["ystart"] = ystart.value();
}

// ---------------------------------------------------------------- pilot

void Stickman::on_create() {
    // The wreck is still inside its create handler: these are its defaults,
    // and the timer reads its real place one frame later.
    if (const PlayerDead* wreck = world().first<PlayerDead>()) {
        radius = wreck->radius;
        dir = wreck->dir;
    }
    vspd = 0.2;
    grv = 0.2;
    sprite_index = "spr_stickman_falling";
    image_index = 0;
    image_speed = 0;
    image_alpha = 1;
    alarm[0] = 1;
}

void Stickman::on_alarm(int n) {
    if (n != 0) return;
    if (const PlayerDead* wreck = world().first<PlayerDead>()) {
        radius = wreck->radius - 4;
        dir = wreck->dir;
    }
}

void Stickman::on_begin_step() {
    flyer_at_begin_ = world().exists<Player>();
}

void Stickman::on_step() {
    auto& w = world();
    const GlobalState& g = global(w);
    const Block* spike = w.collision_with<Block>(*this);
    // Wakes a pilot whose support has gone: standing leaves vspd at 0, which would skip the block
    // below for good. On the hub the 0.1 is set back to 0 there, so he stays put.
    if (!spike) vspd = runtime::max(vspd, 0.1);
    if (vspd > 0) {
        // Only an inner spike carries him, and only if its tip is less than 8 pixels further out
        // than he is; with the pilot at radius 100, a tip at 107 holds him and one at 108 does
        // not.
        const bool on_inner_spike = spike && spike->original && spike->radius < radius + 8;
        if (!on_inner_spike && radius > g.min_radius)
            vspd += grv;
        else
            vspd = 0;  // stands on an inner spike or on the hub
        vspd = runtime::min(vspd, 6);
    }
    // Slow movement still shows the standing sprite: falling freely from 0.2, the first step
    // reaches 0.4 and the second 0.6, which switches to the falling one.
    sprite_index = vspd > 0.5 ? "spr_stickman_falling" : "spr_stickman_ground";
    radius -= vspd;
    x = ring_x(g, radius, dir);
    y = ring_y(g, radius, dir);
    image_angle = dir - 90;

    if (flyer_at_begin_ && w.exists<Player>()) {
        image_alpha -= 0.1;
        if (image_alpha < 0) instance_destroy();
    }
}

void Stickman::dump_fields(nlohmann::json& out) const {
    out["radius"] = radius.value();
    out["dir"] = dir.value();
    out["vspd"] = vspd.value();
    out["grv"] = grv.value();
}

}  // namespace gyrelle
