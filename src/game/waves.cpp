/*
 * Builds the ring's spikes wave by wave and moves them. create_new_wave turns the shared wave
 * counter into a pattern number, retracts the standing spikes and spawns new ones from the plan
 * wave_pattern returns. A spike is then steered by radius and dir: on_step draws radius toward its
 * target and derives position, angle and length from the two. Alarm 1 clears spikes out of the
 * start sectors, and alarm 0 removes retracted ones. The ring's centre and radii come from the
 * global state, from which the gate also places itself every step.
 */
#include "game/waves.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "game/ctrl.h"
#include "game/gems.h"
#include "game/player.h"
#include "runtime/host.h"
#include "runtime/math.h"
#include "runtime/world.h"

namespace gyrelle {
namespace {

using runtime::Real;

constexpr double kGap = 96;  // between an inner spike's tip and its outer partner's
constexpr int kOpeningPattern = 7;

}  // namespace

// ---------------------------------------------------------------- patterns

std::vector<SpikePlan> wave_pattern(int pattern, Real min_radius, Real max_radius,
                                    const std::function<long(long, long)>& random_int) {
    const double lo = min_radius.value(), hi = max_radius.value();
    std::vector<SpikePlan> plan;
    // Spaces the spikes from 135 degrees on without wrapping: four at a step of 90 are planned at
    // 135, 225, 315 and 405, and Block::on_step later brings 405 back to 45.
    auto add = [&](int pairs, double step, auto target_of, bool outer) {
        for (int i = 0; i < pairs; ++i) plan.push_back({target_of(i), 135 + step * i, outer});
    };
    auto random_between = [&](double a, double b) {
        // Copies a and b because the returned lambda outlives this call; both are cut to whole
        // numbers.
        return [&, a, b](int) { return static_cast<double>(random_int(static_cast<long>(a), static_cast<long>(b))); };
    };
    switch (pattern) {
        case 0:
        case 1:
            // With hi - 96 as the highest target, an outer partner, kGap further out, ends at the
            // rim at most.
            add(4, 90, random_between(lo + 24, hi - 96), true);
            break;
        case 2:
            add(
                12, 24, [&](int i) { return lo + 6 * i; }, true);
            break;
        case 3:
            add(
                10, 29, [&](int) { return lo + 28; }, true);
            break;
        case 4:
            add(
                10, 29, [&](int i) { return lo + 12 + 12 * (i % 4); }, true);
            break;
        case 5:
            add(
                10, 29, [&](int i) { return lo + 12 + 12 * (i % 5); }, true);
            break;
        case 6:
            add(
                12, 24, [&](int i) { return hi - 96 - 6 * i; }, true);
            break;
        default:
            add(4, 90, random_between(lo + 24, hi - 128), false);
            break;
    }
    return plan;
}

void create_new_wave(Ctrl& ctrl, bool first) {
    auto& w = ctrl.world();
    GlobalState& g = global(w);

    // At most one gem in the ring, and none in a match.
    if (!w.exists<Coin>() && !g.twoplayers.truthy()) w.create<Coin>(ctrl.x, ctrl.y);

    // The pattern is the position of the wave number in the list, not the number itself; a number
    // that is not listed yields the list's length.
    const auto at = std::find(ctrl.wave_list.begin(), ctrl.wave_list.end(), g.wave.to_int());
    int pattern = static_cast<int>(at - ctrl.wave_list.begin());

    if (g.wave < 6)
        g.wave += 1;
    else
        g.wave = 0;

    // Must come before the new spikes are created, or they would be retracted too.
    w.each<Block>([](Block& b) { b.retract(); });

    if (first) pattern = kOpeningPattern;

    auto random_int = [&](long a, long b) { return static_cast<long>(w.random().irandom_range(a, b)); };
    for (const SpikePlan& p : wave_pattern(pattern, g.min_radius, g.max_radius, random_int)) {
        auto& inner = w.create<Block>(0, 0);
        inner.radius = g.min_radius;
        inner.radius_target = p.radius_target;
        inner.dir = p.dir;
        inner.original = true;
        if (!p.outer_too) continue;
        auto& outer = w.create<Block>(0, 0);
        outer.dir = p.dir;
        outer.radius = g.max_radius;
        outer.original = false;
        outer.radius_target = p.radius_target + kGap;
    }
}

// ---------------------------------------------------------------- spike

void Block::on_create() {
    global(world()).block_size = 24;
    // Waits a frame because dir is set only after this handler; here it still holds the default
    // 90, which lies in the sector on_alarm clears.
    alarm[1] = 1;
}

void Block::retract() {
    const GlobalState& g = global(world());
    // retracting() recognises a spike by these exact values, so the two must change together.
    radius_target = original ? g.min_radius - 2 : g.max_radius + 2;
    alarm[0] = runtime::kFrameRate;
}

bool Block::retracting() const {
    const GlobalState& g = global(world());
    return radius_target == g.min_radius - 2 || radius_target == g.max_radius + 2;
}

void Block::on_alarm(int n) {
    if (n == 0) {
        instance_destroy();
        return;
    }
    if (n != 1) return;
    // Keeps the sector around twelve o'clock free, and in a match the one
    // around six o'clock where player 2 starts.
    if (dir > 50 && dir < 130) {
        instance_destroy();
        return;
    }
    if (global(world()).twoplayers.truthy() && dir > 225 && dir < 305) instance_destroy();
}

int Block::segments() const {
    const GlobalState& g = global(world());
    if (!original) return 1 + static_cast<int>(std::floor((g.max_radius / g.block_size).value()));
    // Reads x and y, so on_step places the spike first. At 100 pixels from the centre with blocks
    // of 24, floor gives 4 and the spike gets 5 segments.
    const Real to_centre = runtime::point_distance(x, y, g.orbitx, g.orbity);
    return 1 + static_cast<int>(std::floor((to_centre / g.block_size).value()));
}

void Block::on_step() {
    auto& w = world();
    const GlobalState& g = global(w);
    runtime::approach(radius, radius_target, 0.1);
    x = g.orbitx + radius * runtime::dcos(dir);
    y = g.orbity - radius * runtime::dsin(dir);

    const Player* flyer = w.first<Player>();
    // The drift grows with the jumps past 32 and is capped at 1 degree a step: 132 jumps give 0.5,
    // 232 or more give 1.
    if (flyer && g.jumps >= 32 && flyer->active.truthy()) hspd = runtime::min((g.jumps - 32) * 0.005, 1);
    if (flyer) dir += hspd;

    image_angle = dir;
    image_xscale = original ? segments() : -segments();

    if (dir > 360) dir -= 360;
    if (dir < 0) dir += 360;
}

void Block::on_draw() {
    auto& w = world();
    w.draw().sprite(sprite_index, 0, x, y, image_xscale, image_yscale, image_angle, global(w).color_ground, 1);
}

void Block::dump_fields(nlohmann::json& out) const {
    out["radius"] = radius.value();
    out["radius_target"] = radius_target.value();
    out["dir"] = dir.value();
    out["original"] = original ? 1.0 : 0.0;
    out["hspd"] = hspd.value();
}

// ---------------------------------------------------------------- gate

void WaveChanger::place() {
    const GlobalState& g = global(world());
    radius = g.max_radius;
    dir = 90;
    x = g.orbitx + radius * runtime::dcos(dir);
    y = g.orbity - radius * runtime::dsin(dir);
    const Real to_hub = runtime::point_distance(x, y, g.orbitx, g.orbity - g.min_radius);
    image_xscale = 1 + static_cast<int>(std::floor((to_hub / g.block_size).value()));
    image_angle = 90;
}

void WaveChanger::dump_fields(nlohmann::json& out) const {
    out["radius"] = radius.value();
    out["dir"] = dir.value();
}

}  // namespace gyrelle
