/*
 * Moves a flyer round the ring, scores its run and ends it. Each step reads the input, lets the
 * mode change `vspd`, applies gravity and turns `radius` and `dir` into a position; the end step
 * then tilts the sprite and tests gates and spikes there. While `active` is 0, gravity, turning
 * and crashes are off, until a press sets it to 1. Crashes go through `lose`, which marks the
 * loser before destroying it, so that `on_destroy` knows to leave a wreck.
 */
#include "game/player.h"

#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "game/ctrl.h"
#include "game/lose.h"
#include "game/waves.h"
#include "game/wreck.h"
#include "runtime/host.h"
#include "runtime/math.h"
#include "runtime/world.h"

namespace gyrelle {
namespace {

using runtime::Real;

constexpr int kScoreTimer = runtime::kFrameRate / 2;

// `grv` is added to `vspd` in each active step. `max_vspd` is the zigzag's constant speed and the
// plane's thrust limit; the bird does not use it.
struct ModeRules {
    const char* sprite;
    double grv;
    double max_vspd;
};

ModeRules rules_for(int mode) {
    switch (mode) {
        case kModeBird:
            return {"spr_player_bird", 0.4, 0};
        case kModeZigzag:
            return {"spr_player_zigzag", 0, 2};
        default:
            return {"spr_player_plane", 0.2, 2};
    }
}

void play_sound(runtime::World& w, const char* sound, bool loop = false) {
    if (global(w).Audio.truthy()) w.audio().play(sound, loop);
}

}  // namespace

void Player::on_create() {
    mode = global(world()).mode_index();
    const ModeRules r = rules_for(mode);
    sprite_index = r.sprite;
    grv = r.grv;
    max_vspd = r.max_vspd;
}

Player::Controls Player::read_controls() const {
    auto& input = world().input();
    if (player == 2) return {input.key(runtime::Key::space).held, input.key(runtime::Key::space).pressed};
    if (!global(world()).twoplayers.truthy()) return {input.pointer().held, input.pointer().pressed};
    return {input.key(runtime::Key::up).held, input.key(runtime::Key::up).pressed};
}

void Player::activate_all() {
    world().each<Player>([](Player& p) { p.active = 1; });
}

void Player::on_step() {
    auto& w = world();
    GlobalState& g = global(w);
    const Controls in = read_controls();

    if (!active.truthy() && in.pressed) activate_all();

    if (mode == kModeBird && in.pressed) {
        // Set, not added, so each flap is equally strong: -5 plus gravity 0.4 gives -4.6, and a
        // `radius` of 128 becomes 132.6.
        vspd = -jspd;
        play_sound(w, "snd_jump");
        activate_all();
        if (player == 1) g.jumps += 1;
    }

    if (mode == kModeZigzag && in.pressed) {
        // The first press from rest gives 2, which is inward because `radius` loses `vspd`; later
        // presses flip the sign.
        vspd = vspd == 0 ? max_vspd : -vspd;
        w.each<Player>([](Player& p) {
            if (p.vspd == 0 && p.alarm[0] < 0) p.vspd = p.max_vspd;
        });
        play_sound(w, "snd_switch_zigzag");
        if (alarm[0] < 0) {
            alarm[0] = kScoreTimer;
            active = 1;
        }
    }

    if (mode == kModePlane) {
        // A climb at -2 gives a gain of 0.8; level or falling flight stays at the floor of 0.2.
        if (g.Audio.truthy()) w.audio().set_gain("snd_plane", runtime::max(-0.8 * vspd / max_vspd, 0.2).value(), 10);
        if (in.held) {
            if (w.count<PlaneSmoke>() < 3) w.create<PlaneSmoke>(x, y);
            // The limit gates the thrust but does not clamp the speed: -1.8 becomes -2.4, and
            // gravity then brings it to -2.2.
            if (vspd > -max_vspd) {
                vspd -= 3 * grv;
                if (!w.audio().is_playing("snd_plane")) play_sound(w, "snd_plane", true);
            }
            if (alarm[0] < 0) {
                alarm[0] = kScoreTimer;
                activate_all();
            }
        }
    }

    vspd += active * grv;
    radius -= vspd;

    if (active.truthy() && (radius >= g.max_radius || radius <= g.min_radius)) {
        lose(*this);
        // `lose` has destroyed this flyer, so the rest of the step must not run.
        return;
    }

    dir -= active * hspd;
    // Dropping below 0 lands on exactly 360, the same point: the end step
    // recognises that one frame by the value.
    if (dir < 0) dir = 360;

    x = g.orbitx + radius * runtime::dcos(dir);
    y = g.orbity - radius * runtime::dsin(dir);
}

// Rearms itself, giving player 1 a point every half second once a zigzag or plane flight has
// begun; the bird scores by its flaps instead.
void Player::on_alarm(int n) {
    if (n != 0) return;
    if (player == 1) global(world()).jumps += 1;
    alarm[0] = kScoreTimer;
}

void Player::on_end_step() {
    // At the wrap `dir` jumps from about 0 to 360, and the target angle from about -90 to 270.
    // Easing towards it would spin the sprite round, so that frame sets the angle outright.
    if (mode == kModeZigzag && dir != 360) {
        runtime::approach(image_angle, dir - 90 - 20 * vspd, 0.1);
    } else {
        image_angle = dir - 90 - 10 * vspd;
    }
    if (!active.truthy()) return;

    auto& w = world();
    // Only player 1 triggers waves, so a match does not get two from one gate; removing the gate
    // keeps it from firing again.
    if (player == 1) {
        if (WaveChanger* gate = w.collision_with<WaveChanger>(*this); gate && gate->x > x) {
            if (Ctrl* ctrl = w.first<Ctrl>()) {
                create_new_wave(*ctrl, false);
                ctrl->alarm[0] = 3 * runtime::kFrameRate;
            }
            gate->instance_destroy();
        }
    }
    if (Block* spike = w.collision_with<Block>(*this); spike && !spike->retracting()) lose(*this);
}

void Player::on_destroy() {
    if (loser) leave_wreck(*this);
}

void Player::dump_fields(nlohmann::json& out) const {
    out["radius"] = radius.value();
    out["dir"] = dir.value();
    out["vspd"] = vspd.value();
    out["hspd"] = hspd.value();
    out["grv"] = grv.value();
    out["max_vspd"] = mode == kModeBird ? nlohmann::json(nullptr) : nlohmann::json(max_vspd.value());
    out["jspd"] = jspd.value();
    out["active"] = active.value();
    out["player"] = player.value();
    out["loser"] = loser ? 1.0 : 0.0;
}

void PlaneSmoke::on_create() {
    auto& r = world().random();
    x += static_cast<double>(r.irandom_range(-4, 4));
    y += static_cast<double>(r.irandom_range(-4, 4));
    size = 2;
    size_target = static_cast<double>(r.irandom_range(6, 12));
    image_alpha = 0.9;
}

void PlaneSmoke::on_step() {
    runtime::approach(size, size_target, 0.1);
    if (image_alpha < 0) {
        instance_destroy();
        return;
    }
    // Falls from 0.9 to nothing in about ten steps, which together with the limit of three puffs
    // paces the exhaust.
    image_alpha -= 0.1;
}

void PlaneSmoke::on_draw() {
    auto& d = world().draw();
    d.set_color({128, 128, 128});
    d.set_alpha(image_alpha);
    d.circle(x, y, size);
    d.set_alpha(1);
}

void PlaneSmoke::dump_fields(nlohmann::json& out) const {
    out["size"] = size.value();
    out["size_target"] = size_target.value();
    out["alpha"] = image_alpha.value();
}

}  // namespace gyrelle
