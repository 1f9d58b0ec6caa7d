// Every asset the game's manifest names can be opened by the backend.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "backends/sdl/sdl_audio.h"
#include "backends/sdl/sdl_renderer.h"
#include "backends/sdl/software_canvas.h"
#include "runtime/assets.h"

namespace {

std::optional<runtime::AssetManifest> game_manifest() {
    const std::filesystem::path dir = GYRELLE_ASSETS_DIR;
    for (const char* f : {"sprites.json", "sounds.json", "fonts.json"})
        if (!std::filesystem::exists(dir / f)) return std::nullopt;
    return runtime::AssetManifest::load(dir);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

}  // namespace

TEST(GameAssets, EverySpriteFrameAndFontOpens) {
    const auto manifest = game_manifest();
    if (!manifest) GTEST_SKIP() << "the asset manifests are not there yet";
    runtime::sdl::SoftwareCanvas canvas(48, 80, *manifest, [](const std::string&) {});
    ASSERT_TRUE(canvas.ok());
    std::vector<std::string> failures;
    EXPECT_TRUE(canvas.renderer().preload(&failures)) << joined(failures);
}

TEST(GameAssets, EverySoundLoads) {
    const auto manifest = game_manifest();
    if (!manifest) GTEST_SKIP() << "the asset manifests are not there yet";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    runtime::sdl::SdlAudio audio(*manifest, [](const std::string&) {});
    unsetenv("SDL_AUDIODRIVER");
    if (!audio.available()) GTEST_SKIP() << "SDL has no dummy sound driver here";
    std::vector<std::string> failures;
    EXPECT_TRUE(audio.preload(&failures)) << joined(failures);
}
