// Rendering through each SDL canvas: the memory canvas with our rasteriser
// (screenshots), and the texture canvas on SDL's software renderer (the
// software window) and on an accelerated renderer (the GPU window, where this
// machine has one), all held to the same pictures.

#include <SDL2/SDL_image.h>  // SDL stays private to the backend library
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "backends/sdl/sdl_renderer.h"
#include "fixtures.h"

using namespace sdl_test;
using runtime::sdl::CanvasDrawing;
using runtime::sdl::SoftwareCanvas;

namespace {

constexpr Color kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

// The drawing of the test running now; set by the fixture.
CanvasDrawing current_drawing = CanvasDrawing::our_rasteriser;

// A canvas of the kind under test.
class TestCanvas : public SoftwareCanvas {
public:
    TestCanvas(int out_w, int out_h, const AssetManifest& manifest, runtime::LogFn log = {}, int play_w = 0,
               int play_h = 0)
        : SoftwareCanvas(out_w, out_h, manifest, std::move(log), play_w, play_h, current_drawing) {}
};

class Canvas : public ::testing::TestWithParam<CanvasDrawing> {
protected:
    void SetUp() override {
        current_drawing = GetParam();
        if (current_drawing != CanvasDrawing::gpu) return;
#if defined(__SANITIZE_ADDRESS__)
        // The GPU driver keeps allocations of its own to the end, which the
        // leak checker would count against the game.
        GTEST_SKIP() << "the GPU canvas is left out under AddressSanitizer";
#endif
        // A display where there is one; else SDL's offscreen driver, which
        // may offer an accelerated renderer through EGL.
        offscreen_ = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER");
        if (offscreen_) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        TestCanvas probe(8, 8, manifest, [](const std::string&) {});
        if (!probe.ok()) GTEST_SKIP() << "no accelerated SDL renderer on this machine";
    }
    void TearDown() override {
        current_drawing = CanvasDrawing::our_rasteriser;
        if (offscreen_) unsetenv("SDL_VIDEODRIVER");
    }

    bool offscreen_ = false;

    AssetManifest manifest = fixture_manifest();
};

std::string drawing_name(const ::testing::TestParamInfo<CanvasDrawing>& info) {
    switch (info.param) {
        case CanvasDrawing::our_rasteriser:
            return "OurRasteriser";
        case CanvasDrawing::sdl_software:
            return "SdlSoftware";
        case CanvasDrawing::gpu:
            return "Gpu";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EverySdlCanvas, Canvas,
                         ::testing::Values(CanvasDrawing::our_rasteriser, CanvasDrawing::sdl_software,
                                           CanvasDrawing::gpu),
                         drawing_name);

}  // namespace

TEST_P(Canvas, ClearColourFillsTheLetterboxAndTheBarsStayBlack) {
    TestCanvas canvas(240, 200, manifest, {}, 120, 200);  // bars of 60 either side
    canvas.render(plain_list(120, 200, kRed));
    EXPECT_EQ(canvas.pixel(30, 100), kBlack);
    EXPECT_EQ(canvas.pixel(61, 100), kRed);
    EXPECT_EQ(canvas.pixel(178, 100), kRed);
    EXPECT_EQ(canvas.pixel(210, 100), kBlack);
}

struct CircleCase {
    int segments;
    double distance, degrees;
    bool filled;
};

TEST_P(Canvas, CircleIsAFanOfItsSegments) {
    const CircleCase cases[] = {
        {48, 0, 0, true},
        {48, 27, 30, true},
        {48, 27, 200, true},
        {48, 33, 30, false},
        {48, 33, 250, false},
        // Four segments make a diamond: its corners reach the radius, its sides do not.
        {4, 28, 0, true},
        {4, 28, 90, true},
        {4, 24, 45, false},
        {4, 18, 45, true},
    };
    for (const auto& c : cases) {
        TestCanvas canvas(120, 200, manifest);
        DrawList list = plain_list();
        list.commands.emplace_back(FillCircle{60, 100, 30, c.segments, kWhite, 1.0});
        canvas.render(list);
        const double a = c.degrees * std::numbers::pi / 180;
        const int x = static_cast<int>(std::lround(60 + c.distance * std::cos(a)));
        const int y = static_cast<int>(std::lround(100 - c.distance * std::sin(a)));
        EXPECT_EQ(canvas.pixel(x, y), c.filled ? kWhite : kBlack)
            << c.segments << " segments, " << c.distance << " at " << c.degrees << " degrees";
    }
}

TEST_P(Canvas, AlphaAboveOneIsOpaqueAndTinyAlphaAlmostInvisible) {
    const struct {
        double alpha;
        Color expected;
        int tolerance;
    } cases[] = {{5.0, kWhite, 0}, {1.0, kWhite, 0}, {0.5, {128, 128, 128}, 2}, {0.004, kBlack, 2}};
    for (const auto& c : cases) {
        TestCanvas canvas(120, 200, manifest);
        DrawList list = plain_list();
        list.commands.emplace_back(FillRect{10, 10, 50, 50, kWhite, c.alpha});
        canvas.render(list);
        EXPECT_TRUE(near(canvas.pixel(30, 30), c.expected, c.tolerance)) << "alpha " << c.alpha;
    }
}

struct SpriteCase {
    double angle, xscale, yscale;
    int frame;
    int out_scale;  // output pixels per scene pixel
};

// The marker's corner, (2, 2) in sprite pixels, is carried through the
// sprite's own transform: scale (mirroring when negative) about the origin,
// then a counterclockwise turn; screen y grows downward.
TEST_P(Canvas, RotatedAndMirroredSpriteLandsWhereItsOriginSays) {
    const SpriteCase cases[] = {
        {0, 1, 1, 0, 1},
        {90, 1, 1, 0, 1},
        {180, 1, 1, 0, 1},
        {0, -1, 1, 0, 1},
        {0, 1, -1, 0, 1},
        {90, -1, 1, 0, 1},
        {30, 2, 2, 0, 1},
        {-45, 1.5, -1.5, 0, 2},
        {0, 1, 1, 1, 1},
        {270, -2, 1, 3, 2},
        // Large enough for a software window to map the pixels straight.
        {0, -5, 5, 0, 1},
        {0, 5, -5, 0, 1},
        {30, -4, 4, 0, 1},
    };
    for (const auto& c : cases) {
        const int s = c.out_scale;
        TestCanvas canvas(120 * s, 200 * s, manifest, {}, 120, 200);
        DrawList list = plain_list();
        list.commands.emplace_back(
            DrawSprite{"spr_marker", c.frame, 60, 100, c.xscale, c.yscale, c.angle, kWhite, 1.0});
        canvas.render(list);

        const auto place = [&](double lx, double ly) {
            const double x = (lx - 10) * c.xscale, y = (ly - 5) * c.yscale;
            const double a = c.angle * std::numbers::pi / 180;
            const double rx = x * std::cos(a) + y * std::sin(a), ry = -x * std::sin(a) + y * std::cos(a);
            return std::make_pair(static_cast<int>(std::lround((60 + rx) * s)),
                                  static_cast<int>(std::lround((100 + ry) * s)));
        };
        const Color marker = c.frame % 2 == 0 ? kRed : kGreen;
        const auto [mx, my] = place(2, 2);
        const auto [bx, by] = place(15, 6);
        const std::string label = "angle " + std::to_string(c.angle) + " scale " + std::to_string(c.xscale) + "," +
                                  std::to_string(c.yscale) + " frame " + std::to_string(c.frame);
        EXPECT_TRUE(near(canvas.pixel(mx, my), marker, 40)) << label;
        EXPECT_TRUE(near(canvas.pixel(bx, by), kBlue, 40)) << label;
    }
}

TEST_P(Canvas, BlendColourMultipliesAndAlphaFades) {
    TestCanvas canvas(120, 200, manifest);
    DrawList list = plain_list();
    list.commands.emplace_back(DrawSprite{"spr_marker", 0, 30, 50, 2, 2, 0, {255, 255, 0}, 1.0});
    list.commands.emplace_back(DrawSprite{"spr_marker", 0, 30, 100, 2, 2, 0, kWhite, 0.5});
    canvas.render(list);
    EXPECT_TRUE(near(canvas.pixel(13, 43), kRed, 4));    // red marker keeps its red
    EXPECT_TRUE(near(canvas.pixel(40, 50), kBlack, 4));  // blue times yellow is black
    EXPECT_TRUE(near(canvas.pixel(40, 100), {0, 0, 128}, 4));
}

TEST_P(Canvas, UnknownSpriteOrFontDrawsNothing) {
    TestCanvas canvas(120, 200, manifest, [](const std::string&) {});
    DrawList list = plain_list();
    list.commands.emplace_back(DrawSprite{"spr_missing", 0, 60, 100, 1, 1, 0, kWhite, 1.0});
    list.commands.emplace_back(DrawText{"fnt_missing", "x", 60, 100, HAlign::center, VAlign::middle, 0, kWhite, 1.0});
    canvas.render(list);
    EXPECT_EQ(lit_pixels(canvas).count, 0);
}

TEST_P(Canvas, TextIsDrawnInItsColour) {
    TestCanvas canvas(120, 200, manifest);
    DrawList list = plain_list();
    list.commands.emplace_back(
        DrawText{"fnt_plain", "HW", 60, 100, HAlign::center, VAlign::middle, 0, {0, 200, 0}, 1.0});
    canvas.render(list);
    const Lit lit = lit_pixels(canvas, 30);
    ASSERT_GT(lit.count, 40);
    int green = 0;
    for (int y = lit.y1; y <= lit.y2; ++y)
        for (int x = lit.x1; x <= lit.x2; ++x) {
            const Color c = canvas.pixel(x, y);
            ASSERT_LE(c.r + c.b, 4) << x << "," << y;
            if (c.g > 190) ++green;
        }
    EXPECT_GT(green, 20);
}

struct AlignCase {
    HAlign h;
    VAlign v;
    double angle;
};

// Where the text's lit pixels lie about its drawing point (60, 100).
TEST_P(Canvas, TextAlignsAndTurnsAboutItsPoint) {
    const AlignCase cases[] = {
        {HAlign::left, VAlign::top, 0},  {HAlign::right, VAlign::bottom, 0}, {HAlign::center, VAlign::middle, 0},
        {HAlign::left, VAlign::top, 90}, {HAlign::left, VAlign::top, 180},
    };
    for (const auto& c : cases) {
        TestCanvas canvas(120, 200, manifest);
        DrawList list = plain_list();
        list.commands.emplace_back(DrawText{"fnt_plain", "Hello", 60, 100, c.h, c.v, c.angle, kWhite, 1.0});
        canvas.render(list);
        const Lit lit = lit_pixels(canvas);
        const std::string label = "h" + std::to_string(static_cast<int>(c.h)) + " v" +
                                  std::to_string(static_cast<int>(c.v)) + " angle " + std::to_string(c.angle);
        ASSERT_GT(lit.count, 0) << label;
        if (c.angle == 0) {
            EXPECT_GE(lit.x1, c.h == HAlign::left ? 59 : 0) << label;
            EXPECT_LE(lit.x2, c.h == HAlign::right ? 61 : 120) << label;
            EXPECT_GE(lit.y1, c.v == VAlign::top ? 99 : 0) << label;
            EXPECT_LE(lit.y2, c.v == VAlign::bottom ? 101 : 200) << label;
        }
        if (c.h == HAlign::center) {
            EXPECT_NEAR((lit.x1 + lit.x2) / 2.0, 60, 3) << label;
            EXPECT_NEAR((lit.y1 + lit.y2) / 2.0, 100, 6) << label;
        }
        if (c.angle == 90) {  // reads upward from the point, the lines stacking to its right
            EXPECT_GT(lit.y2 - lit.y1, lit.x2 - lit.x1) << label;
            EXPECT_LE(lit.y2, 101) << label;
            EXPECT_GE(lit.x1, 58) << label;
        }
        if (c.angle == 180) {  // upside down, to the left of and above the point
            EXPECT_LE(lit.x2, 61) << label;
            EXPECT_LE(lit.y2, 101) << label;
        }
    }
}

TEST_P(Canvas, MultiLineTextCentresEachLine) {
    TestCanvas canvas(120, 200, manifest);
    DrawList list = plain_list();
    list.commands.emplace_back(
        DrawText{"fnt_plain", "WWWW\ni", 60, 100, HAlign::center, VAlign::middle, 0, kWhite, 1.0});
    canvas.render(list);
    const Lit all = lit_pixels(canvas);
    // The short second line sits under the middle of the long first one.
    Lit bottom;
    for (int y = 101; y < 200; ++y)
        for (int x = 0; x < 120; ++x) {
            const Color c = canvas.pixel(x, y);
            if (c.r + c.g + c.b < 60) continue;
            bottom.x1 = std::min(bottom.x1, x);
            bottom.x2 = std::max(bottom.x2, x);
            ++bottom.count;
        }
    ASSERT_GT(bottom.count, 0);
    EXPECT_NEAR((bottom.x1 + bottom.x2) / 2.0, 60, 3);
    EXPECT_LT(all.y1, 100);
    EXPECT_GT(all.y2, 100);
}

TEST_P(Canvas, GlyphsTheFontLacksComeFromItsFallback) {
    const auto heart = [&](const std::string& font, const std::string& text) {
        TestCanvas canvas(120, 200, manifest);
        DrawList list = plain_list();
        list.commands.emplace_back(DrawText{font, text, 10, 100, HAlign::left, VAlign::middle, 0, kWhite, 1.0});
        canvas.render(list);
        return lit_pixels(canvas);
    };
    const Lit fallback = heart("fnt_with_fallback", "\u2665");
    const Lit direct = heart("fnt_symbols", "\u2665");
    const Lit missing = heart("fnt_plain", "\u2665");
    EXPECT_NEAR(fallback.count, direct.count, direct.count / 10);
    EXPECT_GT(std::abs(missing.count - direct.count), direct.count / 5);

    // Mixed text: the heart follows the letters on the same line.
    const Lit letters = heart("fnt_with_fallback", "AB");
    const Lit mixed = heart("fnt_with_fallback", "AB\u2665");
    EXPECT_GT(mixed.x2, letters.x2 + 8);
    EXPECT_NEAR(mixed.x1, letters.x1, 1);
}

struct ViewCase {
    const char* name;
    RectI view, port;
    int out_w, out_h, play_w, play_h;
    FillRect rect;
    RectI expected;  // in output pixels
};

TEST_P(Canvas, ViewOffsetAndPortMapTheScene) {
    const ViewCase cases[] = {
        {"plain",
         {0, 0, 120, 200},
         {0, 0, 120, 200},
         120,
         200,
         120,
         200,
         {10, 20, 30, 50, kWhite, 1},
         {10, 20, 20, 30}},
        {"shaken view",
         {5, 10, 120, 200},
         {0, 0, 120, 200},
         120,
         200,
         120,
         200,
         {10, 20, 30, 50, kWhite, 1},
         {5, 10, 20, 30}},
        {"half-size port",
         {0, 0, 120, 200},
         {60, 0, 60, 100},
         120,
         200,
         120,
         200,
         {20, 20, 40, 60, kWhite, 1},
         {70, 10, 10, 20}},
        {"dense output",
         {0, 0, 120, 200},
         {0, 0, 120, 200},
         240,
         400,
         120,
         200,
         {10, 20, 30, 50, kWhite, 1},
         {20, 40, 40, 60}},
        {"letterboxed",
         {0, 0, 120, 200},
         {0, 0, 120, 200},
         220,
         200,
         120,
         200,
         {0, 0, 20, 20, kWhite, 1},
         {50, 0, 20, 20}},
    };
    for (const auto& c : cases) {
        TestCanvas canvas(c.out_w, c.out_h, manifest, {}, c.play_w, c.play_h);
        DrawList list = plain_list();
        list.view = c.view;
        list.port = c.port;
        list.commands.emplace_back(c.rect);
        canvas.render(list);
        const RectI& e = c.expected;
        EXPECT_EQ(canvas.pixel(e.x + 1, e.y + 1), kWhite) << c.name;
        EXPECT_EQ(canvas.pixel(e.x + e.w - 2, e.y + e.h - 2), kWhite) << c.name;
        EXPECT_EQ(canvas.pixel(e.x - 2, e.y + e.h / 2), kBlack) << c.name;
        EXPECT_EQ(canvas.pixel(e.x + e.w + 1, e.y + e.h / 2), kBlack) << c.name;
        EXPECT_EQ(canvas.pixel(e.x + e.w / 2, e.y + e.h + 1), kBlack) << c.name;
    }
}

TEST_P(Canvas, NothingIsDrawnOutsideThePort) {
    TestCanvas canvas(120, 200, manifest);
    DrawList list = plain_list(120, 200, kBlue);
    list.view = {0, 0, 120, 200};
    list.port = {0, 0, 60, 100};
    list.commands.emplace_back(FillRect{0, 0, 120, 200, kWhite, 1});
    list.commands.emplace_back(FillCircle{120, 200, 100, 24, kRed, 1});
    canvas.render(list);
    EXPECT_EQ(canvas.pixel(30, 50), kWhite);
    EXPECT_EQ(canvas.pixel(59, 99), kRed);
    EXPECT_EQ(canvas.pixel(61, 50), kBlack);
    EXPECT_EQ(canvas.pixel(30, 101), kBlack);
    EXPECT_EQ(canvas.pixel(100, 180), kBlack);
}

TEST_P(Canvas, AroundACentredPortTheDisplayShowsTheBackdrop) {
    // A 960 x 540 display shown 1:1 in a window 40 pixels wider (bars of 20).
    TestCanvas canvas(1000, 540, manifest, {}, 960, 540);
    DrawList list = plain_list(480, 800, kBlue);
    list.port = {318, 0, 324, 540};
    list.backdrop = kGreen;
    list.commands.emplace_back(FillRect{-100, 0, 600, 800, kWhite, 1});  // reaches past the view on both sides
    canvas.render(list);
    EXPECT_EQ(canvas.pixel(10, 270), kBlack);  // outside the display
    EXPECT_EQ(canvas.pixel(25, 270), kGreen);
    EXPECT_EQ(canvas.pixel(337, 270), kGreen);
    EXPECT_EQ(canvas.pixel(340, 270), kWhite);
    EXPECT_EQ(canvas.pixel(658, 270), kWhite);
    EXPECT_EQ(canvas.pixel(663, 270), kGreen);
    EXPECT_EQ(canvas.pixel(975, 270), kGreen);
    EXPECT_EQ(canvas.pixel(990, 270), kBlack);
}

TEST_P(Canvas, UndrawnFrameKeepsTheLastPicture) {
    TestCanvas canvas(120, 200, manifest);
    DrawList first = plain_list(120, 200, kRed);
    canvas.render(first);
    DrawList skipped = plain_list(120, 200, kBlue);
    skipped.drawn = false;
    skipped.commands.emplace_back(FillRect{0, 0, 120, 200, kGreen, 1});
    canvas.render(skipped);
    EXPECT_EQ(canvas.pixel(60, 100), kRed);
}

TEST_P(Canvas, SnapshotTakenInOneFrameIsDrawnInALaterOne) {
    TestCanvas canvas(120, 200, manifest);
    DrawList first = plain_list();
    first.view = {7, 3, 120, 200};  // a shake: the region is measured from the view's corner
    first.commands.emplace_back(FillRect{7, 3, 17, 13, kRed, 1});
    first.commands.emplace_back(TakeSnapshot{1, {0, 0, 20, 20}});
    first.commands.emplace_back(FillRect{7, 3, 17, 13, kGreen, 1});  // after the snapshot: not in it
    canvas.render(first);

    DrawList second = plain_list();
    second.commands.emplace_back(DrawSnapshot{1, 50, 60});
    canvas.render(second);
    EXPECT_EQ(canvas.pixel(55, 65), kRed);
    EXPECT_EQ(canvas.pixel(65, 75), kBlack);
    EXPECT_EQ(canvas.pixel(5, 5), kBlack);
    // To the pixel: the square's last row and column, and just past them.
    EXPECT_EQ(canvas.pixel(59, 69), kRed);
    EXPECT_EQ(canvas.pixel(60, 69), kBlack);
    EXPECT_EQ(canvas.pixel(59, 70), kBlack);

    DrawList third = plain_list();
    third.released_snapshots.push_back(1);
    third.commands.emplace_back(DrawSnapshot{1, 50, 60});
    canvas.render(third);
    EXPECT_EQ(canvas.pixel(55, 65), kBlack);
    EXPECT_EQ(canvas.renderer().stats().snapshots, 0);
}

TEST_P(Canvas, FeedingFramesDrawsOnlyThePicturesThatAreSeen) {
    TestCanvas canvas(120, 200, manifest);
    for (int i = 0; i < 10; ++i) {
        DrawList list = plain_list(120, 200, {static_cast<std::uint8_t>(i * 20), 0, 0});
        if (i == 3) list.commands.emplace_back(TakeSnapshot{1, {0, 0, 10, 10}});
        canvas.submit(list);
    }
    DrawList uses = plain_list();
    uses.commands.emplace_back(DrawSnapshot{1, 100, 100});
    canvas.submit(uses);
    // Released before the waiting list was drawn: that list is drawn first.
    DrawList releases = plain_list(120, 200, kBlue);
    releases.drawn = false;
    releases.released_snapshots.push_back(1);
    canvas.submit(releases);

    EXPECT_EQ(canvas.pixel(105, 105), (Color{60, 0, 0}));
    EXPECT_EQ(canvas.pixel(50, 50), kBlack);
    EXPECT_EQ(canvas.renderer().stats().frames_drawn, 2);
}

TEST_P(Canvas, SavesAPngThatReadsBack) {
    TestCanvas canvas(120, 200, manifest);
    DrawList list = plain_list(120, 200, kBlue);
    list.commands.emplace_back(DrawSprite{"spr_marker", 0, 60, 100, 3, 3, 20, kWhite, 1.0});
    list.commands.emplace_back(
        DrawText{"fnt_with_fallback", "Hi \u2665", 60, 40, HAlign::center, VAlign::middle, 0, kWhite, 1.0});
    canvas.render(list);
    // One file per canvas and process: the canvases' cases run side by side.
    const auto file = std::filesystem::temp_directory_path() /
                      ("gyrelle_canvas_test_" + std::to_string(static_cast<int>(GetParam())) + "_" +
                       std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(canvas.save_png(file, &error)) << error;
    SDL_Surface* back = IMG_Load(file.string().c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, 120);
    EXPECT_EQ(back->h, 200);
    SDL_FreeSurface(back);
    std::filesystem::remove(file);
    EXPECT_FALSE(canvas.save_png("/nonexistent-dir/x.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST_P(Canvas, SpriteSizesShareAtlasPagesInBuckets) {
    TestCanvas canvas(120, 200, manifest);
    DrawList list = plain_list();
    // A swell from 1 to 1.2 in 21 steps spans three quarter-octave buckets.
    for (int i = 0; i <= 20; ++i)
        list.commands.emplace_back(DrawSprite{"spr_marker", 0, 60, 100, 1 + i * 0.01, 1 + i * 0.01, 0, kWhite, 1.0});
    canvas.render(list);
    const auto stats = canvas.renderer().stats();
    EXPECT_EQ(stats.sprite_images, 3);
    EXPECT_EQ(stats.atlas_pages, 1);
}
