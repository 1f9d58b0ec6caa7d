#include "backends/sdl/atlas_packer.h"

#include <gtest/gtest.h>

#include <vector>

using runtime::RectI;
using runtime::sdl::ShelfPacker;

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

// The page search both sprite caches share: the first page with room, a new
// page only when none has it, everything dropped at the bound of pages, and
// no room when a page cannot be made. (The caches keep images larger than
// half a page off the pages, so none is ever larger than a fresh page.)
TEST(RoomOnPages, FillsPagesInTurnAndStartsOverAtTheBound) {
    struct Page {
        int id;
        ShelfPacker packer;
    };
    std::vector<Page> pages;
    int made = 0, dropped = 0;
    bool can_make = true;
    const auto add = [&] {
        if (can_make) pages.push_back({made++, ShelfPacker(64, 64, 2)});
        return can_make;
    };
    const auto drop = [&] {
        ++dropped;
        pages.clear();
    };
    const auto place = [&](int w, int h) { return runtime::sdl::room_on_pages(pages, w, h, 2, add, drop); };

    const Page* first = place(40, 40).first;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(place(10, 10).first->id, 0) << "room left on the first page";
    EXPECT_EQ(place(40, 40).first->id, 1) << "a new page when none has room";
    EXPECT_EQ(place(10, 10).first->id, 0) << "the first page with room, not the newest";
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(place(40, 40).first->id, 2) << "at the bound, all pages go and a fresh one starts";
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(pages.size(), 1u);
    can_make = false;
    EXPECT_EQ(place(40, 40).first, nullptr) << "no page could be made";
    EXPECT_EQ(place(10, 10).first->id, 2) << "and what fits still goes on the pages there are";
}
