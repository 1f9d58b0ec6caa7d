// The browser canvas under the painter: the page canvas's calls a draw list
// becomes, where they land, and when the picture is painted again.

#include "backends/web/web_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "recording_canvas.h"

namespace runtime::web {
namespace {

const OutputLayout kDoubled = OutputLayout::fitted(960, 1600, 480, 800);

struct WebRendererTest : testing::Test {
    AssetManifest manifest;
    RecordingCanvas canvas;
    WebRenderer renderer{canvas, manifest};

    WebRendererTest() {
        SpriteInfo flyer;
        flyer.name = "spr_flyer";
        flyer.width = 48;
        flyer.height = 32;
        flyer.origin = {12, 8};
        flyer.frames = {"sprites/a.svg", "sprites/b.svg"};
        manifest.add_sprite(flyer);
        manifest.add_font({"fnt_score", "fonts/x.ttf", 56, {}});
    }

    static DrawList list_with(std::vector<DrawCommand> commands) {
        DrawList l;
        l.commands = std::move(commands);
        return l;
    }
    static DrawSprite sprite(double xscale, double yscale, int frame = 0) {
        return {"spr_flyer", frame, 100, 200, xscale, yscale, 30, kWhite, 1};
    }
};

TEST_F(WebRendererTest, ANewCanvasSizeRepaintsTheLastPicture) {
    renderer.submit(list_with({FillRect{0, 0, 480, 800, kBlack, 1}}), kDoubled);
    renderer.show(kDoubled);
    renderer.show(kDoubled);
    EXPECT_EQ(canvas.begins, 1);
    const OutputLayout wide = OutputLayout::fitted(1160, 800, 480, 800);
    renderer.show(wide);
    EXPECT_EQ(canvas.begins, 2);
    EXPECT_EQ(canvas.canvas_w, 1160);
    // The play area letterboxed: 480 wide at scale 1, centred.
    EXPECT_EQ(canvas.port, (RectI{340, 0, 480, 800}));
    EXPECT_DOUBLE_EQ(canvas.rects.back().x, 340);
    EXPECT_DOUBLE_EQ(canvas.rects.back().w, 480);
}

TEST_F(WebRendererTest, SnapshotsAreTakenFromTheirOwnFrameAndDrawnToScale) {
    renderer.submit(list_with({FillRect{0, 0, 1, 1, kBlack, 1}, TakeSnapshot{4, {0, 0, 480, 400}}}), kDoubled);
    EXPECT_EQ(canvas.taken, std::vector<int>{4});  // at once: later frames would paint over it
    renderer.submit(list_with({DrawSnapshot{4, 0, 400}}), kDoubled);
    renderer.show(kDoubled);
    ASSERT_EQ(canvas.drawn_snapshots, std::vector<int>{4});
    const auto& drawn = canvas.snapshot_rects.back();
    EXPECT_DOUBLE_EQ(drawn.y, 800);
    EXPECT_DOUBLE_EQ(drawn.w, 960);
    EXPECT_DOUBLE_EQ(drawn.h, 800);
}

TEST_F(WebRendererTest, SpritesLandOnTheirOriginMirroredAcrossTheirBox) {
    const struct {
        double xscale, yscale;
        double left, top;
        bool flip_x, flip_y;
    } cases[] = {
        {1, 1, 24, 16, false, false},  // origin (12, 8) at twice the size
        {-1, 1, 72, 16, true, false},  // 96 - 24
        {1, -2, 24, 96, false, true},  // box 128 high: 128 - 32
        {-0.5, -0.5, 36, 24, true, true},
    };
    for (const auto& c : cases) {
        renderer.submit(list_with({sprite(c.xscale, c.yscale)}), kDoubled);
        renderer.show(kDoubled);
        const SpritePaint& s = canvas.sprites.back();
        EXPECT_DOUBLE_EQ(s.left, c.left) << c.xscale << "," << c.yscale;
        EXPECT_DOUBLE_EQ(s.top, c.top) << c.xscale << "," << c.yscale;
        EXPECT_EQ(s.flip_x, c.flip_x);
        EXPECT_EQ(s.flip_y, c.flip_y);
        EXPECT_DOUBLE_EQ(s.box_w, 96 * std::fabs(c.xscale));
        EXPECT_DOUBLE_EQ(s.at_x, 200);
        EXPECT_DOUBLE_EQ(s.at_y, 400);
        EXPECT_DOUBLE_EQ(s.angle, 30);
    }
}

TEST_F(WebRendererTest, SpriteFramesWrapAndUnknownSpritesAreSkipped) {
    renderer.submit(list_with({sprite(1, 1, 3), sprite(1, 1, -1), DrawSprite{"spr_none", 0, 0, 0, 1, 1, 0, kWhite, 1},
                               sprite(0, 1)}),
                    kDoubled);
    renderer.show(kDoubled);
    ASSERT_EQ(canvas.sprites.size(), 2u);
    EXPECT_EQ(canvas.sprites[0].file, "sprites/b.svg");
    EXPECT_EQ(canvas.sprites[1].file, "sprites/b.svg");
}

TEST_F(WebRendererTest, TextIsSetAtTheFontsSizeOnTheCanvas) {
    renderer.submit(
        list_with({DrawText{"fnt_score", "12\nno", 240, 400, HAlign::center, VAlign::middle, 0, kWhite, 0.5}}),
        OutputLayout::fitted(720, 1200, 480, 800));
    renderer.show(OutputLayout::fitted(720, 1200, 480, 800));
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].pixels, 84);  // 56 at 1.5 times
    EXPECT_DOUBLE_EQ(canvas.texts[0].x, 360);
    EXPECT_DOUBLE_EQ(canvas.texts[0].y, 600);
    EXPECT_EQ(canvas.texts[0].text, "12\nno");
}

TEST_F(WebRendererTest, ThePlatformsLayersGoOverEveryRefreshOnTheirOwnSurface) {
    DrawList list = list_with({FillRect{0, 0, 1, 1, kBlack, 1}});
    // A layer whose 960 x 1600 view is stretched over the 480 x 800 display.
    list.layers.push_back({{0, 0, 960, 1600}, {FillRect{0, 1500, 960, 1600, kWhite, 1}}});
    renderer.submit(list, kDoubled);
    renderer.show(kDoubled);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin", "rect", "end", "layers", "clip", "rect", "layers end"}));
    EXPECT_EQ(canvas.clips.at(0), (RectI{0, 0, 960, 1600}));
    EXPECT_DOUBLE_EQ(canvas.rects.back().y, 1500);
    EXPECT_DOUBLE_EQ(canvas.rects.back().h, 100);

    // A frame without drawing keeps the picture but still shows its layers.
    DrawList off = list;
    off.drawn = false;
    off.commands.clear();
    canvas.calls.clear();
    renderer.submit(off, kDoubled);
    renderer.show(kDoubled);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"layers", "clip", "rect", "layers end"}));

    // Once they are gone, their surface is wiped once, then left alone.
    canvas.calls.clear();
    renderer.submit(list_with({}), kDoubled);
    renderer.show(kDoubled);
    renderer.show(kDoubled);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin", "end", "layers", "layers end"}));
}

// A port centred on a wider display: the bars beside it in the backdrop
// colour, painted again last over whatever of the scene reached past the port.
TEST_F(WebRendererTest, BarsBesideAPortShowTheBackdrop) {
    const OutputLayout landscape = OutputLayout::fitted(960, 540, 960, 540);
    const Color ground{90, 144, 0}, clear{1, 2, 3};
    DrawList list = list_with({FillRect{-100, 0, 600, 800, kWhite, 1}});
    list.port = {318, 0, 324, 540};
    list.backdrop = ground;
    list.clear_color = clear;
    renderer.submit(list, landscape);
    renderer.show(landscape);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin", "rect", "rect", "rect", "rect", "end"}));
    EXPECT_EQ(canvas.port, (RectI{0, 0, 960, 540}));  // the display, in the backdrop colour
    EXPECT_EQ(canvas.clear, ground);
    const auto& port = canvas.rects.at(0);
    EXPECT_EQ((std::array{port.x, port.y, port.w, port.h}), (std::array{318.0, 0.0, 324.0, 540.0}));
    EXPECT_EQ(port.color, clear);
    const auto& left = canvas.rects.at(2);
    const auto& right = canvas.rects.at(3);
    EXPECT_EQ((std::array{left.x, left.y, left.w, left.h}), (std::array{0.0, 0.0, 318.0, 540.0}));
    EXPECT_EQ((std::array{right.x, right.y, right.w, right.h}), (std::array{642.0, 0.0, 318.0, 540.0}));
    EXPECT_EQ(left.color, ground);
    EXPECT_EQ(right.color, ground);

    // A port that fills the display paints as before: the clear colour, clipped to the port.
    canvas.calls.clear();
    list.port = {0, 0, 960, 540};
    renderer.submit(list, landscape);
    renderer.show(landscape);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin", "rect", "end"}));
    EXPECT_EQ(canvas.clear, clear);
}

// A sprite stretched along one axis is rasterised at each axis's own
// scale: a long thin spike must not become a tall square raster.
TEST_F(WebRendererTest, SpritesAreRasterisedAtEachAxissOwnScale) {
    const struct {
        double xscale, yscale, raster_x, raster_y;
    } cases[] = {{1, 1, 2, 2}, {8, 1, 16, 2}, {-8, 0.5, 16, 1}, {1, 16, 2, 32}};
    for (const auto& c : cases) {
        renderer.submit(list_with({sprite(c.xscale, c.yscale)}), kDoubled);
        renderer.show(kDoubled);
        const SpritePaint& s = canvas.sprites.back();
        EXPECT_DOUBLE_EQ(s.raster_scale_x, c.raster_x) << c.xscale << "," << c.yscale;
        EXPECT_DOUBLE_EQ(s.raster_scale_y, c.raster_y) << c.xscale << "," << c.yscale;
    }
}

TEST(RasterScale, GoesInQuarterOctaves) {
    const struct {
        double scale, raster;
    } cases[] = {{1, 1}, {2, 2}, {0.5, 0.5}, {1.1, std::exp2(0.25)}, {1.18, std::exp2(0.25)}, {1.19, std::exp2(0.5)}};
    for (const auto& c : cases) EXPECT_NEAR(raster_scale_for(c.scale), c.raster, 1e-12) << c.scale;
}

}  // namespace
}  // namespace runtime::web
