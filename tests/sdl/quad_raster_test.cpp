// Our own sprite rasteriser, on plain pixel buffers and through the
// software canvas.

#include "backends/sdl/quad_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "fixtures.h"

using namespace sdl_test;
using namespace runtime::sdl;

namespace {

constexpr int kBorder = 2;

// A premultiplied image with its clear border, as the sprite cache keeps them.
struct Image {
    int w, h;
    std::vector<std::uint32_t> px;
    Image(int w_, int h_, std::uint32_t fill) : w(w_), h(h_), px(static_cast<std::size_t>((w + 4) * (h + 4)), 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = fill;
    }
    std::uint32_t& at(int x, int y) { return px[static_cast<std::size_t>((y + kBorder) * (w + 4) + x + kBorder)]; }
    [[nodiscard]] ImagePixels view() const { return {px.data(), w + 4, {kBorder, kBorder, w, h}, kBorder}; }
};

// A picture with a guard band round the clip that must stay untouched.
struct Picture {
    int w, h;
    std::vector<std::uint32_t> px;
    Picture(int w_, int h_, std::uint32_t fill) : w(w_), h(h_), px(static_cast<std::size_t>(w * h), fill) {}
    Pixels pixels() { return {px.data(), w}; }
    [[nodiscard]] std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
    [[nodiscard]] int channel(int x, int y, int shift) const { return static_cast<int>((at(x, y) >> shift) & 0xFF); }
};

// An image of w x h texels turned counterclockwise by `degrees` about its
// centre, which lands on (cx, cy), each texel `scale` output pixels wide.
Placement turned(int w, int h, double degrees, double cx, double cy, double scale = 1) {
    const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const Vec2 across{scale * c, -scale * s}, down{scale * s, scale * c};
    return {{cx - across.x * w / 2 - down.x * h / 2, cy - across.y * w / 2 - down.y * h / 2}, across, down};
}

constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu, kOpaqueBlack = 0xFF000000u;

}  // namespace

struct TurnCase {
    double degrees, scale;
};

// Coverage, weighted by alpha, adds up to the image's area, centred where
// it was put, and lies along the turned long side, not across it.
TEST(QuadRaster, TurnedImageCoversItsAreaAboutItsCentre) {
    const TurnCase cases[] = {{0, 1}, {30, 1}, {90, 1}, {135, 2}, {200, 0.75}, {-45, 1.5}};
    for (const auto& c : cases) {
        const Image image(40, 10, kOpaqueWhite);
        Picture picture(120, 120, kOpaqueBlack);
        draw_image(picture.pixels(), {0, 0, 120, 120}, image.view(), turned(40, 10, c.degrees, 60.3, 59.6, c.scale),
                   {});
        double mass = 0, mx = 0, my = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                const double v = picture.channel(x, y, 8) / 255.0;
                mass += v;
                mx += v * (x + 0.5);
                my += v * (y + 0.5);
            }
        const std::string label = "angle " + std::to_string(c.degrees) + " scale " + std::to_string(c.scale);
        EXPECT_NEAR(mass, 400 * c.scale * c.scale, 400 * c.scale * c.scale * 0.03) << label;
        EXPECT_NEAR(mx / mass, 60.3, 0.2) << label;
        EXPECT_NEAR(my / mass, 59.6, 0.2) << label;
        const double a = c.degrees * std::numbers::pi / 180;
        const auto lit = [&](double along, double across) {
            const double x = 60.3 + c.scale * (along * std::cos(a) + across * std::sin(a));
            const double y = 59.6 + c.scale * (-along * std::sin(a) + across * std::cos(a));
            return picture.channel(static_cast<int>(x), static_cast<int>(y), 8);
        };
        EXPECT_EQ(lit(15, 0), 255) << label;  // along the long side
        EXPECT_EQ(lit(0, 3), 255) << label;
        EXPECT_EQ(lit(0, 9), 0) << label;  // past the short one
        EXPECT_EQ(lit(23, 0), 0) << label;
    }
}

// A quarter turn counterclockwise sends the image's right to the top: the
// picture is the unturned one rotated, pixel for pixel.
TEST(QuadRaster, QuarterTurnIsTheUnturnedImageRotated) {
    Image image(12, 6, kOpaqueWhite);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) image.at(x, y) = 0xFFFF0000u;  // a red corner at the top left
    Picture flat(40, 40, kOpaqueBlack), quarter(40, 40, kOpaqueBlack);
    draw_image(flat.pixels(), {0, 0, 40, 40}, image.view(), turned(12, 6, 0, 20, 20), {});
    draw_image(quarter.pixels(), {0, 0, 40, 40}, image.view(), turned(12, 6, 90, 20, 20), {});
    EXPECT_EQ(flat.at(14, 17), 0xFFFF0000u);  // the corner, unturned
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            // (x, y) about the centre (20, 20), turned a quarter counterclockwise on screen.
            ASSERT_EQ(quarter.at(y, 39 - x), flat.at(x, y)) << x << "," << y;
}

// Nothing is written outside the clip, whether the image crosses its
// edges, lies wholly outside it, or the clip is not the whole picture.
TEST(QuadRaster, DrawsOnlyInsideTheClip) {
    const struct {
        RectI clip;
        double cx, cy, degrees;
        bool drawn;
    } cases[] = {
        {{0, 0, 60, 60}, 2, 30, 30, true},     {{0, 0, 60, 60}, 58, 58, 100, true},
        {{10, 20, 30, 15}, 25, 25, -20, true}, {{10, 20, 30, 15}, 200, 25, 0, false},
        {{0, 0, 60, 60}, -50, -50, 45, false},
    };
    for (const auto& c : cases) {
        const Image image(30, 8, kOpaqueWhite);
        Picture picture(60, 60, kOpaqueBlack);
        draw_image(picture.pixels(), c.clip, image.view(), turned(30, 8, c.degrees, c.cx, c.cy), {});
        copy_image(picture.pixels(), c.clip, image.view(), static_cast<int>(c.cx) - 15, static_cast<int>(c.cy), {});
        int inside = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                const bool in = x >= c.clip.x && x < c.clip.x + c.clip.w && y >= c.clip.y && y < c.clip.y + c.clip.h;
                if (!in) {
                    ASSERT_EQ(picture.at(x, y), kOpaqueBlack) << x << "," << y;
                }
                if (in && picture.at(x, y) != kOpaqueBlack) ++inside;
            }
        EXPECT_EQ(inside > 0, c.drawn) << c.cx << "," << c.cy;
    }
}

// The blend colour multiplies, alpha fades, and an opaque picture stays opaque.
TEST(QuadRaster, BlendColourAndAlphaOverWhatIsThere) {
    const struct {
        Tint tint;
        std::uint32_t under, expected;
    } cases[] = {
        {{kWhite, 255}, kOpaqueBlack, kOpaqueWhite},       {{{255, 128, 0}, 255}, kOpaqueBlack, 0xFFFF8000u},
        {{kWhite, 128}, kOpaqueBlack, 0xFF808080u},        {{{255, 128, 0}, 128}, kOpaqueBlack, 0xFF804000u},
        {{{255, 128, 0}, 128}, kOpaqueWhite, 0xFFFFBF7Fu}, {{kWhite, 0}, 0xFF123456u, 0xFF123456u},
    };
    for (const auto& c : cases) {
        const Image image(10, 10, kOpaqueWhite);
        Picture turned_picture(30, 30, c.under), copied(30, 30, c.under);
        draw_image(turned_picture.pixels(), {0, 0, 30, 30}, image.view(), turned(10, 10, 30, 15, 15), c.tint);
        copy_image(copied.pixels(), {0, 0, 30, 30}, image.view(), 10, 10, c.tint);
        for (const Picture* p : {&turned_picture, &copied}) {
            for (int shift : {24, 16, 8, 0})
                EXPECT_NEAR(p->channel(15, 15, shift), static_cast<int>((c.expected >> shift) & 0xFF), 1)
                    << std::hex << c.expected << " shift " << std::dec << shift;
        }
    }
}

// A turned edge fades over about a pixel instead of stepping, and a shape
// of the ground's colour over the ground leaves no seam or fringe at all.
TEST(QuadRaster, TurnedEdgesAreSmoothAndSeamless) {
    const Image image(40, 12, kOpaqueWhite);
    Picture on_black(80, 80, kOpaqueBlack), on_ground(80, 80, 0xFF5A9000u);
    const Placement at = turned(40, 12, 23, 40, 40, 1.3);
    draw_image(on_black.pixels(), {0, 0, 80, 80}, image.view(), at, {});
    draw_image(on_ground.pixels(), {0, 0, 80, 80}, image.view(), at, {{0x5A, 0x90, 0x00}, 255});
    int partial = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const int v = on_black.channel(x, y, 8);
            if (v > 25 && v < 230) ++partial;
            ASSERT_EQ(on_ground.at(x, y), 0xFF5A9000u) << x << "," << y;
        }
    // The outline is about 2 * (52 + 15.6) pixels long; most of it is partly covered.
    EXPECT_GT(partial, 60);
}

// Through the canvas: a sprite stretched long and thin (as the spikes are)
// and turned lands where its transform says, and drawn over its own colour
// shows no seam or fringe.
TEST(QuadRaster, LongStretchedSpriteLandsWithoutSeams) {
    const AssetManifest manifest = fixture_manifest();
    for (const Color ground : {kBlack, Color{0, 0, 255}}) {
        SoftwareCanvas canvas(240, 240, manifest, {}, 120, 120);
        DrawList list = plain_list(120, 120, ground);
        list.commands.emplace_back(DrawSprite{"spr_marker", 0, 60, 60, 5, 0.8, 33, kWhite, 1.0});
        canvas.render(list);
        const double a = 33 * std::numbers::pi / 180;
        int body = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 240; ++x) {
                // Back to sprite pixels; the red corner and a pixel round it are left out.
                const double dx = (x + 0.5) / 2 - 60, dy = (y + 0.5) / 2 - 60;
                const double lx = (dx * std::cos(a) - dy * std::sin(a)) / 5 + 10;
                const double ly = (dx * std::sin(a) + dy * std::cos(a)) / 0.8 + 5;
                if (lx < 5.5 && ly < 6.5) continue;
                const bool in_body = lx > 0.3 && lx < 19.7 && ly > 0.5 && ly < 9.5;
                const bool outside = lx < -0.5 || lx > 20.5 || ly < -1.5 || ly > 11.5;
                body += in_body;
                const Color expected = in_body || !outside ? Color{0, 0, 255} : ground;
                if (in_body || outside || ground != kBlack) {
                    ASSERT_TRUE(near(canvas.pixel(x, y), expected, 2)) << x << "," << y;
                }
            }
        EXPECT_GT(body, 2000);
    }
}
