#include "runtime/sprite_memo.h"

#include <cstdint>
#include <cstring>

namespace runtime {
namespace {

// Equal bits, not equal values: 0 and -0 place points on zeros of either
// sign, and a memo must give back exactly what a new placement would.
bool same_bits(double a, double b) {
    std::uint64_t x, y;  // memcpy, not std::bit_cast: the browser build's library lacks it
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

}  // namespace

bool SpriteMemo::Key::same(const SpriteInfo& s, const Placement& p) const {
    return sprite == &s && same_bits(at.x, p.x) && same_bits(at.y, p.y) && same_bits(at.xscale, p.xscale) &&
           same_bits(at.yscale, p.yscale) && same_bits(at.angle, p.angle);
}

const std::vector<WorldShape>& SpriteMemo::shapes(const SpriteInfo& s, const Placement& p) {
    if (!shapes_key_.same(s, p)) {
        place_shapes(s, p, shapes_);
        shapes_key_ = {&s, p};
    }
    return shapes_;
}

Box SpriteMemo::bounds(const SpriteInfo& s, const Placement& p) {
    if (!bounds_key_.same(s, p)) {
        bounds_ = placed_bounds(s, p);
        bounds_key_ = {&s, p};
    }
    return bounds_;
}

}  // namespace runtime
