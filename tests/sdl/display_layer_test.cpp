// The platform's own layers (a service's screen, a banner) over the picture.

#include <gtest/gtest.h>

#include "fixtures.h"

using namespace sdl_test;
using runtime::sdl::SoftwareCanvas;

namespace {

constexpr Color kRed{255, 0, 0}, kGreen{0, 255, 0};

DisplayLayer layer_with(RectI view, FillRect r) {
    DisplayLayer l;
    l.view = view;
    l.commands.emplace_back(r);
    return l;
}

}  // namespace

TEST(DisplayLayer, StandsOverTheWholeDisplayOutsideThePort) {
    // The game draws into a small top-left port; the layer still covers the display's bottom edge.
    SoftwareCanvas canvas(120, 200, fixture_manifest());
    DrawList list = plain_list(120, 200, kRed);
    list.port = {0, 0, 60, 100};
    list.layers.push_back(layer_with({0, 0, 120, 200}, {0, 180, 120, 200, kGreen, 1}));
    canvas.render(list);
    EXPECT_EQ(canvas.pixel(30, 50), kRed);
    EXPECT_EQ(canvas.pixel(90, 50), kBlack);
    EXPECT_EQ(canvas.pixel(100, 190), kGreen);
}

TEST(DisplayLayer, ItsViewIsStretchedOverTheDisplay) {
    SoftwareCanvas canvas(120, 200, fixture_manifest());
    DrawList list = plain_list(120, 200);
    list.layers.push_back(layer_with({0, 0, 240, 400}, {0, 0, 120, 200, kGreen, 1}));  // the top-left quarter
    canvas.render(list);
    EXPECT_EQ(canvas.pixel(50, 90), kGreen);
    EXPECT_EQ(canvas.pixel(70, 110), kBlack);
}

TEST(DisplayLayer, ASkippedFrameKeepsThePictureButShowsItsOwnLayers) {
    SoftwareCanvas canvas(120, 200, fixture_manifest());
    DrawList first = plain_list(120, 200, kRed);
    first.layers.push_back(layer_with({0, 0, 120, 200}, {0, 0, 20, 20, kGreen, 1}));
    canvas.render(first);
    EXPECT_EQ(canvas.pixel(10, 10), kGreen);
    DrawList skipped = plain_list(120, 200, kBlack);
    skipped.drawn = false;  // the screen closed in a skipped frame: its layer goes, the picture stays
    canvas.render(skipped);
    EXPECT_EQ(canvas.pixel(10, 10), kRed);
    EXPECT_EQ(canvas.pixel(60, 100), kRed);
}
