// The pause's snapshot, freed by the press that resumes, is let go by the
// desktop renderers: the headless screenshot canvas and a window's.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "../runtime/snapshot_pauser.h"
#include "backends/sdl/sdl_renderer.h"
#include "backends/sdl/texture_canvas.h"
#include "fixtures.h"

using namespace sdl_test;

namespace {

std::string data_dir(const char* name) {
    return ::testing::TempDir() + "/gyrelle-" + name + "-" + std::to_string(::getpid());
}

TEST(PauseSnapshot, IsReleasedByTheScreenshotCanvas) {
    const AssetManifest manifest = fixture_manifest();
    runtime::sdl::SoftwareCanvas canvas(120, 200, manifest);
    ASSERT_TRUE(canvas.ok());
    runtime::World w(snapshot_test::pauser_config(data_dir("canvas-snap")));
    int most = 0;
    snapshot_test::pause_and_resume(w, 5, [&](const DrawList& list) {
        canvas.submit(list);
        most = std::max(most, canvas.renderer().stats().snapshots);
    });
    EXPECT_EQ(most, 1) << "the snapshot was kept while paused";
    EXPECT_EQ(canvas.renderer().stats().snapshots, 0);
}

TEST(PauseSnapshot, IsReleasedByAWindowsRenderer) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, 120, 200, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    {
        const AssetManifest manifest = fixture_manifest();
        runtime::sdl::Renderer renderer(std::make_unique<runtime::sdl::TextureCanvas>(sdl, manifest));
        const auto layout = runtime::OutputLayout::fitted(120, 200, 120, 200);
        runtime::World w(snapshot_test::pauser_config(data_dir("window-snap")));
        int most = 0;
        snapshot_test::pause_and_resume(w, 5, [&](const DrawList& list) {
            renderer.submit(list, layout);
            renderer.show(layout);
            most = std::max(most, renderer.stats().snapshots);
        });
        EXPECT_EQ(most, 1) << "the snapshot was kept while paused";
        EXPECT_EQ(renderer.stats().snapshots, 0);
    }
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
