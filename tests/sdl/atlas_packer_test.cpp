#include "platform/sdl/atlas_packer.h"

#include <gtest/gtest.h>

#include <vector>

using platform::RectI;
using platform::sdl::ShelfPacker;

namespace {

bool overlap(const RectI& a, const RectI& b, int gap) {
    return a.x < b.x + b.w + gap && b.x < a.x + a.w + gap && a.y < b.y + b.h + gap && b.y < a.y + a.h + gap;
}

}  // namespace

TEST(ShelfPacker, PlacesRectanglesApartInsideThePageUntilItIsFull) {
    ShelfPacker packer(128, 128, 2);
    std::vector<RectI> placed;
    const int sizes[][2] = {{30, 20}, {10, 10}, {60, 25}, {30, 20}, {50, 50}, {20, 12}, {40, 40}};
    for (const auto& s : sizes) {
        const auto r = packer.insert(s[0], s[1]);
        ASSERT_TRUE(r.has_value()) << s[0] << "x" << s[1];
        EXPECT_GE(r->x, 2);
        EXPECT_GE(r->y, 2);
        EXPECT_LE(r->x + r->w, 126);
        EXPECT_LE(r->y + r->h, 126);
        for (const RectI& other : placed) EXPECT_FALSE(overlap(*r, other, 4)) << s[0] << "x" << s[1];
        placed.push_back(*r);
    }
    EXPECT_FALSE(packer.insert(125, 10).has_value());  // wider than the page with its padding
    while (packer.insert(30, 30)) {
    }
    EXPECT_FALSE(packer.insert(30, 30).has_value());
}
