#include "game/gems.h"

#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "game/player.h"
#include "game/waves.h"
#include "runtime/host.h"
#include "runtime/math.h"
#include "runtime/world.h"

namespace gyrelle {
namespace {

using runtime::Real;

constexpr int kPieces = 5;
constexpr double kBesideTip = 16;  // how far beyond a spike's tip a gem settles
constexpr double kMissedBy = 16;   // degrees the flyer must be past a gem

}  // namespace

bool gem_missed(Real gem_dir, Real flyer_dir) {
    // The flyer's direction falls as it circles; inside this window it has
    // left the gem more than 16 degrees behind.
    return gem_dir - kMissedBy > flyer_dir && flyer_dir > 135 && flyer_dir < 360;
}

// ---------------------------------------------------------------- gem

void Coin::on_create() {
    auto& r = world().random();
    const GlobalState& g = global(world());
    radius = 0;
    // The low end lies inside the hub: such a gem is out of reach until a spike pushes it.
    radius_target = static_cast<double>(r.irandom_range((g.min_radius - 24).to_int(), (g.max_radius - 24).to_int()));
    dir = static_cast<double>(r.irandom_range(180, 360));
    die = false;
    image_xscale = image_yscale = 1;
    image_angle = dir - 90;
    on_collision<Player>([this](Player&) { pick_up(); });
}

void Coin::settle_by_spikes() {
    Real rate = 0.1;
    if (const Block* spike = world().collision_with<Block>(*this)) {
        radius_target = spike->original ? spike->radius_target + kBesideTip : spike->radius_target - kBesideTip;
        rate = 0.1 + spike->hspd / 10;
    }
    runtime::approach(radius, radius_target, rate);
}

void Coin::on_step() {
    auto& w = world();
    const GlobalState& g = global(w);
    settle_by_spikes();

    if (const Player* flyer = w.first<Player>(); flyer && gem_missed(dir, flyer->dir)) die = true;

    if (die) {
        runtime::approach(image_xscale, 0, 0.1);
        image_yscale = image_xscale;
        if (image_xscale <= 0.1) {
            instance_destroy();
            return;
        }
    }

    x = g.orbitx + radius * runtime::dcos(dir);
    y = g.orbity - radius * runtime::dsin(dir);
    image_angle = dir - 90;
    visible = true;
}

void Coin::pick_up() {
    GlobalState& g = global(world());
    g.coins += 1;
    g.ingame_coins += 1;
    if (g.Audio.truthy()) world().audio().play("snd_pickup_coin");
    instance_destroy();
}

void Coin::on_destroy() {
    for (int i = 0; i < kPieces; ++i) world().create<CoinPiece>(x, y);
}

void Coin::dump_fields(nlohmann::json& out) const {
    out["radius"] = radius.value();
    out["radius_target"] = radius_target.value();
    out["dir"] = dir.value();
    out["die"] = die ? 1.0 : 0.0;
}

// ---------------------------------------------------------------- piece

void CoinPiece::on_create() {
    alarm[0] = runtime::kFrameRate;
    set_speed(1);
    set_direction(world().random().random(360));
    image_alpha = 0.1 + Real(alarm[0]) / runtime::kFrameRate;
}

void CoinPiece::on_alarm(int n) {
    if (n == 0) instance_destroy();
}

void CoinPiece::on_step() {
    // Starts just above 1, so the piece shows fully opaque before it fades.
    image_alpha = 0.1 + Real(alarm[0]) / runtime::kFrameRate;
}

void CoinPiece::dump_fields(nlohmann::json& out) const {
    out["speed"] = speed().value();
    out["direction"] = direction().value();
    out["alpha"] = image_alpha.value();
}

}  // namespace gyrelle
