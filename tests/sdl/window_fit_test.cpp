#include "backends/sdl/window_fit.h"

#include <gtest/gtest.h>

namespace {

using runtime::RectI;
using runtime::sdl::fit_window;
using runtime::sdl::WindowBorders;

// A 1280 x 1024 desktop whose top 24 pixels are a panel.
const RectI kUsable{0, 24, 1280, 1000};

TEST(WindowFit, KeepsTheAskedScaleUnlessTheWindowWouldLeaveTheScreen) {
    struct Case {
        double scale;
        WindowBorders borders;
        RectI expected;
    };
    for (const Case& c : {
             Case{1, {}, {400, 124, 480, 800}},            // fits as asked, centred
             Case{2, {}, {340, 24, 600, 1000}},            // the whole height, the shape kept
             Case{0, {}, {370, 74, 540, 900}},             // no scale asked: 90% of the height
             Case{2, {30, 2, 2, 2}, {349, 54, 581, 968}},  // room left for the title bar above it
         }) {
        EXPECT_EQ(fit_window(480, 800, c.scale, kUsable, c.borders), c.expected) << c.scale;
    }
}

}  // namespace
