// The window loop on SDL's dummy video driver: no display needed.

#include "platform/sdl/window.h"

#include <SDL2/SDL.h>  // SDL stays private to the backend library
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures.h"
#include "platform/host.h"

using namespace sdl_test;

namespace {

class ScriptedHost : public Host {
public:
    void tick() override {
        ++ticks;
        input_.begin_frame();
        if (input_.pointer().pressed) pressed_at = {input_.pointer_x(), input_.pointer_y()};
        if (ticks == 1) {
            // The middle of the window, in window units.
            int w = 0, h = 0;
            SDL_GetWindowSize(SDL_GetWindowFromID(1), &w, &h);
            SDL_Event e{};
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = w / 2;
            e.button.y = h / 2;
            SDL_PushEvent(&e);
            urls_.push_back({"ftp://example.org/file", ""});
        }
        list_ = plain_list(480, 800, {0, 40, 0});
        list_.commands.emplace_back(FillCircle{240, 400, 50, 24, kWhite, 1});
        list_.drawn = ticks % 2 == 0;
    }
    const DrawList& draw_list() const override { return list_; }
    Input& input() override { return input_; }
    Audio& audio() override { return audio_; }
    bool exit_requested() const override { return ticks >= 6; }
    std::vector<OpenedUrl> take_opened_urls() override { return std::exchange(urls_, {}); }

    int ticks = 0;
    std::optional<Vec2> pressed_at;

private:
    DrawList list_ = plain_list(480, 800);
    Input input_;
    Audio audio_;
    std::vector<OpenedUrl> urls_;
};

}  // namespace

TEST(Window, RunsTheGameUntilItAsksToExit) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const AssetManifest manifest = fixture_manifest();
    ScriptedHost host;
    std::vector<std::string> log;
    platform::sdl::WindowOptions options;
    options.mute = true;
    const int rc = platform::sdl::run_window(host, manifest, options, [&](const std::string& l) { log.push_back(l); });
    unsetenv("SDL_VIDEODRIVER");

    ASSERT_EQ(rc, 0);
    EXPECT_EQ(host.ticks, 6);
    ASSERT_TRUE(host.pressed_at.has_value());
    EXPECT_NEAR(host.pressed_at->x, 240, 3);
    EXPECT_NEAR(host.pressed_at->y, 400, 3);
    bool refused = false;
    for (const auto& l : log) refused |= l.find("not opening ftp://example.org/file") != std::string::npos;
    EXPECT_TRUE(refused);
}
