// The size buckets sprite frames are rasterised at: a quarter octave each,
// each axis its own, within the largest raster made.

#include "backends/sdl/sprite_raster.h"

#include <gtest/gtest.h>

namespace {

using runtime::SpriteInfo;
using runtime::sdl::SpriteBuckets;
using runtime::sdl::SpriteRaster;

TEST(SpriteRaster, BucketsGoInQuarterOctavesEachAxisItsOwn) {
    const SpriteInfo svg{"spr_bar", 20, 10, {10, 5}, {"bar.svg"}, {}};
    const SpriteInfo png{"spr_dot", 20, 10, {10, 5}, {"dot.png"}, {}};
    const struct {
        const SpriteInfo* sprite;
        double scale_x, scale_y;
        SpriteBuckets expected;
    } cases[] = {
        {&svg, 1, 1, {0, 0, 0}},
        {&svg, 1.1, 1, {1, 1, 0}},  // up to the next quarter octave, never down
        {&svg, 2, 0.5, {4, 4, -4}},
        {&svg, 1, 16, {16, 0, 16}},
        // 20 pixels at 2^(30/4) is 3620, the largest within 4096.
        {&svg, 1000, 1, {30, 30, 0}},
        {&png, 3, 3, {0, 0, 0}},  // bitmaps come in one size
    };
    for (const auto& c : cases) {
        const SpriteBuckets b = SpriteRaster::buckets(*c.sprite, 0, c.scale_x, c.scale_y);
        EXPECT_EQ(b, c.expected) << c.sprite->name << " " << c.scale_x << " x " << c.scale_y << ": " << b.largest << " "
                                 << b.across << " " << b.down;
    }
}

}  // namespace
