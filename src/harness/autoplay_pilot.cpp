#include "harness/autoplay_pilot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/global_state.h"
#include "game/gems.h"
#include "game/player.h"
#include "game/waves.h"

namespace app {
namespace {

using gyrelle::Block;
using gyrelle::Coin;
using gyrelle::Player;

constexpr double kPi = 3.14159265358979323846;
constexpr double kGap = 96;        // between an inner spike's tip and its outer partner's
constexpr double kClearance = 18;  // kept between the flyer's centre and a spike's tip
constexpr double kWallClearance = 20;
constexpr double kLookahead = 150;  // degrees of ring ahead it plans for

// Degrees the flyer still has to travel (clockwise, its direction falling)
// to reach `dir`.
double ahead(double flyer_dir, double dir) {
    double d = std::fmod(flyer_dir - dir, 360.0);
    if (d < 0) d += 360;
    return d;
}

}  // namespace

double Pilot::aim(runtime::World& w, const Player& flyer, Band& now) const {
    const gyrelle::GlobalState& g = gyrelle::global(w);
    const double r = flyer.radius.value(), dir = flyer.dir.value();
    const Band open{g.min_radius.value() + kWallClearance, g.max_radius.value() - kWallClearance};
    now = open;

    // Each spike closes the ring below (inner) or above (outer) its tip,
    // over the angle in which it and the flyer could touch.
    struct Upcoming {
        double enter;
        Band band;
    };
    std::vector<Upcoming> upcoming;
    const double half = (16 + 18) / std::max(r, 70.0) * 180 / kPi + 3;
    w.each<Block>([&](const Block& b) {
        if (b.retracting()) return;
        const double tip = b.radius_target.value();
        const Band band = b.original ? Band{tip + kClearance, open.hi} : Band{open.lo, tip - kClearance};
        double d = ahead(dir, b.dir.value());
        if (d > 360 - half) d -= 360;  // just passed, still alongside
        if (d < half) {
            now = {std::max(now.lo, band.lo), std::min(now.hi, band.hi)};
        } else if (d - half < kLookahead) {
            upcoming.push_back({d - half, band});
        }
    });

    // The next spike (with its partner, which stands at the same angle) sets the aim.
    double target = (open.lo + open.hi) / 2;
    double next_enter = kLookahead;
    if (!upcoming.empty()) {
        std::sort(upcoming.begin(), upcoming.end(),
                  [](const Upcoming& a, const Upcoming& b) { return a.enter < b.enter; });
        Band next = open;
        for (const Upcoming& u : upcoming)
            if (u.enter <= upcoming.front().enter + 2)
                next = {std::max(next.lo, u.band.lo), std::min(next.hi, u.band.hi)};
        next_enter = upcoming.front().enter;
        // Inside a pair's gap the middle is safest; beside a lone inner
        // spike, a little above its tip keeps clear of the rim too.
        target = next.hi - next.lo > kGap ? next.lo + 30 : (next.lo + next.hi) / 2;
    }

    // A gem ahead that can be taken without leaving the safe band.
    if (const Coin* gem = w.first<Coin>(); gem && !gem->die && !g.twoplayers.truthy()) {
        const double d = ahead(dir, gem->dir.value());
        if (d < std::min(next_enter + 2 * half, 90.0)) target = gem->radius.value();
    }

    if (now.lo < now.hi) target = std::clamp(target, now.lo + 4, std::max(now.lo + 4, now.hi - 4));
    return std::clamp(target, open.lo, open.hi);
}

Pilot::Act Pilot::decide(runtime::World& w, const Player& flyer) {
    ++since_tap_;
    Band now{};
    target_ = aim(w, flyer, now);
    const double r = flyer.radius.value();
    const double out = -flyer.vspd.value();  // outward speed: the radius grows by it each frame
    const double error = target_ - r;
    const bool can_tap = since_tap_ >= 2;  // a tap needs the finger up in between

    auto tap = [&] {
        since_tap_ = 0;
        return Act::tap;
    };

    switch (flyer.mode) {
        case gyrelle::kModeBird: {
            if (!can_tap) return Act::release;
            // A flap lifts the bird about 29 pixels before it falls again.
            const bool low = r <= target_ - 14 && out <= 0;
            const bool emergency = r < now.lo + 8 && out < 1;
            const bool room = r + 29 <= now.hi || r < now.lo + 4;
            if (!flyer.active.truthy() || ((low || emergency) && room)) return tap();
            return Act::release;
        }
        case gyrelle::kModeZigzag: {
            if (!can_tap) return Act::release;
            if (!flyer.active.truthy() || out == 0) return tap();
            if ((out < 0 && error > 5) || (out > 0 && error < -5)) return tap();
            return Act::release;
        }
        default: {
            // Thrust while slower outward than the speed that closes the gap smoothly.
            const double wanted = std::clamp(0.12 * error, -1.6, 1.8);
            return (!flyer.active.truthy() || out < wanted) ? Act::hold : Act::release;
        }
    }
}

}  // namespace app
