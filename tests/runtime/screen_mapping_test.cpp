/*
 * Checks how scene coordinates reach output pixels. The letterbox cases pin the largest centred
 * rectangle with the play area's shape, and the mapping cases then send a point through view, port
 * and letterbox and back again. Both tests run tables of cases, and the failure message carries
 * the case's size or name.
 */
#include "runtime/screen_mapping.h"

#include <gtest/gtest.h>

using namespace runtime;

struct LetterboxCase {
    int out_w, out_h, play_w, play_h;
    RectI expected;
};

TEST(FitLetterbox, KeepsThePlayAreaShapeCentred) {
    // The smaller of the two ratios sets the scale. For 240 × 200 that is min(240/480, 200/800) =
    // 0.25, so 120 × 200 with (240 - 120) / 2 = 60 on the left.
    const LetterboxCase cases[] = {
        {480, 800, 480, 800, {0, 0, 480, 800}},                                     // exact
        {960, 1600, 480, 800, {0, 0, 960, 1600}},                                   // a 2x dense screen
        {1000, 800, 480, 800, {260, 0, 480, 800}},                                  // wide: bars left and right
        {480, 1000, 480, 800, {0, 100, 480, 800}},                                  // tall: bars above and below
        {240, 200, 480, 800, {60, 0, 120, 200}},   {0, 0, 480, 800, {0, 0, 0, 0}},  // a minimised window
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit_letterbox(c.out_w, c.out_h, c.play_w, c.play_h), c.expected) << c.out_w << "x" << c.out_h;
}

struct MappingCase {
    const char* name;
    RectI view, port;
    OutputLayout out;
    Vec2 scene, output;
};

TEST(ScreenMapping, TakesSceneThroughViewPortAndLetterbox) {
    // The view's origin is subtracted before scaling, so the shake case turns (10, 20) into (10 -
    // 5, 20 + 3). In the last case x is 240 × 324/480 = 162, plus the port's 318, plus a bar of
    // 20.
    const MappingCase cases[] = {
        {"identity", {0, 0, 480, 800}, {0, 0, 480, 800}, OutputLayout::fitted(480, 800, 480, 800), {10, 20}, {10, 20}},
        {"shake offset",
         {5, -3, 480, 800},
         {0, 0, 480, 800},
         OutputLayout::fitted(480, 800, 480, 800),
         {10, 20},
         {5, 23}},
        {"dense screen",
         {0, 0, 480, 800},
         {0, 0, 480, 800},
         OutputLayout::fitted(960, 1600, 480, 800),
         {10, 20},
         {20, 40}},
        {"letterboxed",
         {0, 0, 480, 800},
         {0, 0, 480, 800},
         OutputLayout::fitted(1000, 800, 480, 800),
         {0, 0},
         {260, 0}},
        // A narrow phone: the whole 480 × 800 scene shrunk into a 320 × 533 port.
        {"narrow port",
         {0, 0, 480, 800},
         {0, 0, 320, 533},
         OutputLayout::fitted(320, 480, 320, 480),
         {480, 0},
         {320, 0}},
        {"port offset",
         {0, 0, 100, 100},
         {50, 10, 100, 100},
         OutputLayout::fitted(200, 200, 200, 200),
         {0, 0},
         {50, 10}},
        // A landscape phone: the whole scene in a port centred on the display, in a wider window.
        {"centred port",
         {0, 0, 480, 800},
         {318, 0, 324, 540},
         OutputLayout::fitted(1000, 540, 960, 540),
         {240, 400},
         {20 + 318 + 162, 270}},
    };
    for (const auto& c : cases) {
        const ScreenMapping m(c.view, c.port, c.out);
        const Vec2 o = m.to_output(c.scene.x, c.scene.y);
        EXPECT_NEAR(o.x, c.output.x, 1e-9) << c.name;
        EXPECT_NEAR(o.y, c.output.y, 1e-9) << c.name;
        // The way back starts from the computed point, so it checks that the two directions undo
        // each other. The tolerance absorbs ratios such as 533/800.
        const Vec2 back = m.to_scene(o.x, o.y);
        EXPECT_NEAR(back.x, c.scene.x, 1e-9) << c.name;
        EXPECT_NEAR(back.y, c.scene.y, 1e-9) << c.name;
    }
}

TEST(ScreenMapping, PortIsInOutputPixels) {
    // The scale is min(1000/480, 1600/800) = 2, which leaves 40 spare columns, 20 on each side.
    const ScreenMapping m({0, 0, 480, 800}, {0, 0, 480, 800}, OutputLayout::fitted(1000, 1600, 480, 800));
    EXPECT_EQ(m.port(), (RectI{20, 0, 960, 1600}));
    EXPECT_DOUBLE_EQ(m.scale_x(), 2.0);
}
