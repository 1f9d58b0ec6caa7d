// A busy frame through the software canvas at 480 × 800: 300 sprites, 50
// circles and 20 texts, like a crowded game scene with its effects and HUD.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "backends/sdl/quad_raster.h"
#include "backends/sdl/software_canvas.h"
#include "runtime/assets.h"
#include "runtime/draw_list.h"

namespace {

using namespace runtime;

// The game's own art when it is there, else the backend's test fixtures.
AssetManifest bench_manifest() {
    const std::filesystem::path dir = GYRELLE_ASSETS_DIR;
    if (std::filesystem::exists(dir / "sprites.json")) return AssetManifest::load(dir);
    const std::string data = (dir.parent_path() / "tests/sdl/data/").string();
    AssetManifest m;
    m.add_sprite({"spr_marker", 20, 10, {10, 5}, {data + "marker.svg"}, {}});
    m.add_font({"fnt_plain", data + "test_sans.ttf", 24, ""});
    return m;
}

DrawList busy_frame(const AssetManifest& m, int frame) {
    std::vector<std::string> sprites, fonts;
    for (const auto& [name, info] : m.sprites())
        if (info.width <= 128) sprites.push_back(name);
    for (const auto& [name, info] : m.fonts()) fonts.push_back(name);

    DrawList l;
    l.clear_color = {60, 95, 200};
    for (int i = 0; i < 300; ++i) {
        const double a = i * 0.37 + frame * 0.01;
        const double scale = 0.6 + 0.4 * std::sin(i * 1.3 + frame * 0.05);
        l.commands.emplace_back(DrawSprite{sprites[i % sprites.size()], i, 240 + 200 * std::cos(a),
                                           400 + 350 * std::sin(a * 1.7), scale, (i % 7 == 0) ? -scale : scale,
                                           std::fmod(i * 23.0 + frame, 360.0), kWhite, 0.4 + 0.6 * ((i % 5) / 4.0)});
    }
    for (int i = 0; i < 50; ++i)
        l.commands.emplace_back(
            FillCircle{240 + 180 * std::cos(i * 0.9), 400 + 300 * std::sin(i * 1.1), 8.0 + i % 30, 24, kWhite, 0.3});
    for (int i = 0; i < 20; ++i)
        l.commands.emplace_back(DrawText{fonts[i % fonts.size()],
                                         "Score " + std::to_string(i * 7 + frame / 30) + " \u2665", 240, 40.0 + i * 38,
                                         HAlign::center, VAlign::middle, i % 4 == 0 ? 15.0 : 0.0, kWhite, 1.0});
    return l;
}

void BM_RenderBusyFrame(benchmark::State& state) {
    const AssetManifest manifest = bench_manifest();
    sdl::SoftwareCanvas canvas(480, 800, manifest, [](const std::string&) {});
    canvas.render(busy_frame(manifest, 0));  // rasterise the art once, as the game's first frames would
    int frame = 0;
    for (auto _ : state) {
        canvas.render(busy_frame(manifest, ++frame % 4));
        benchmark::DoNotOptimize(canvas.pixel(0, 0));
    }
}
BENCHMARK(BM_RenderBusyFrame)->Unit(benchmark::kMillisecond);

// The rasteriser alone: 24 long bars (272 x 32 texels, on an atlas page)
// turned all round the middle of a 480 x 800 picture and tinted, as the
// game's spikes are.
void BM_TurnedBarsRaster(benchmark::State& state) {
    constexpr int kPage = 2048, kBorder = 2, kW = 272, kH = 32;
    std::vector<std::uint32_t> page(static_cast<std::size_t>(kPage) * (kH + 2 * kBorder), 0x00FFFFFFu);
    for (int y = kBorder; y < kBorder + kH; ++y)
        for (int x = kBorder; x < kBorder + kW; ++x) page[static_cast<std::size_t>(y) * kPage + x] = 0xFFFFFFFFu;
    std::vector<std::uint32_t> picture(480 * 800, 0xFFFFFFFFu);
    const sdl::ImagePixels image{page.data(), kPage, {kBorder, kBorder, kW, kH}, kBorder};
    for (auto _ : state) {
        for (int i = 0; i < 24; ++i) {
            const double a = i * 15.0 * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
            const sdl::Placement at{{240 - 16 * s, 400 - 16 * c}, {0.88 * c, -0.88 * s}, {s, c}};
            sdl::draw_image({picture.data(), 480}, {0, 0, 480, 800}, image, at, {{90, 140, 0}, 255});
        }
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_TurnedBarsRaster)->Unit(benchmark::kMicrosecond);

}  // namespace
