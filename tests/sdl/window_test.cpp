// The window loop on SDL's dummy video driver: no display needed.

#include "backends/sdl/window.h"

#include <SDL2/SDL.h>  // SDL stays private to the backend library
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "runtime/host.h"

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
    runtime::sdl::WindowOptions options;
    options.mute = true;
    const int rc = runtime::sdl::run_window(host, manifest, options, [&](const std::string& l) { log.push_back(l); });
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

namespace {

// Presses F11 twice and clicks the middle of the window after each press,
// noting the window's size and where the clicks land in the scene.
class FullscreenHost : public Host {
public:
    void tick() override {
        ++ticks;
        input_.begin_frame();
        if (input_.pointer().pressed) presses.push_back({input_.pointer_x(), input_.pointer_y()});
        SDL_Window* window = SDL_GetWindowFromID(1);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        sizes.push_back({w, h});
        if (ticks == 1 || ticks == 8) push_key(SDLK_F11);
        if (ticks == 5 || ticks == 12) push_click(w / 2, h / 2);
        list_ = plain_list(480, 800);
    }
    const DrawList& draw_list() const override { return list_; }
    Input& input() override { return input_; }
    Audio& audio() override { return audio_; }
    bool exit_requested() const override { return ticks >= 16; }
    std::vector<OpenedUrl> take_opened_urls() override { return {}; }

    int ticks = 0;
    std::vector<std::pair<int, int>> sizes;
    std::vector<Vec2> presses;

private:
    static void push_key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    static void push_click(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
    }

    DrawList list_ = plain_list(480, 800);
    Input input_;
    Audio audio_;
};

}  // namespace

// The dummy driver, like X11 with no window manager, has nobody to restore
// the window's size when fullscreen ends.
TEST(Window, F11CoversTheDisplayAndGivesTheWindowedSizeBack) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const AssetManifest manifest = fixture_manifest();
    FullscreenHost host;
    runtime::sdl::WindowOptions options;
    options.mute = true;
    options.vsync = false;
    SDL_Rect display{};
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_GetDisplayBounds(0, &display);
    const int rc = runtime::sdl::run_window(host, manifest, options);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");

    ASSERT_EQ(rc, 0);
    ASSERT_EQ(host.sizes.size(), 16u);
    const std::pair<int, int> windowed = host.sizes.front();
    EXPECT_NE(windowed, std::make_pair(display.w, display.h));
    EXPECT_EQ(host.sizes[5], std::make_pair(display.w, display.h));
    EXPECT_EQ(host.sizes.back(), windowed);
    // The middle of the window is the middle of the play area either way.
    ASSERT_EQ(host.presses.size(), 2u);
    for (const Vec2& p : host.presses) {
        EXPECT_NEAR(p.x, 240, 3);
        EXPECT_NEAR(p.y, 400, 3);
    }
}

namespace {

// Pushes one event at its third frame and would run on to its 30th.
class QuitHost : public Host {
public:
    explicit QuitHost(SDL_Event e) : event_(e) {}
    void tick() override {
        ++ticks;
        input_.begin_frame();
        if (ticks == 3) SDL_PushEvent(&event_);
    }
    const DrawList& draw_list() const override { return list_; }
    Input& input() override { return input_; }
    Audio& audio() override { return audio_; }
    bool exit_requested() const override { return ticks >= 30; }
    std::vector<OpenedUrl> take_opened_urls() override { return {}; }

    int ticks = 0;

private:
    SDL_Event event_;
    DrawList list_ = plain_list(480, 800);
    Input input_;
    Audio audio_;
};

SDL_Event key_down(SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

}  // namespace

// Ctrl+Q leaves the window's loop as closing the window does, at once and
// as a normal end (the game then saves on its way out); Q alone does not.
TEST(Window, CtrlQQuitsAsClosingTheWindowDoes) {
    SDL_Event close{};
    close.type = SDL_QUIT;
    struct Case {
        const char* name;
        SDL_Event event;
        bool quits;
    };
    for (const Case& c :
         {Case{"closed", close, true}, Case{"ctrl+q", key_down(SDLK_q, KMOD_LCTRL), true},
          Case{"right ctrl+q", key_down(SDLK_q, KMOD_RCTRL), true}, Case{"q", key_down(SDLK_q, KMOD_NONE), false}}) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        QuitHost host(c.event);
        runtime::sdl::WindowOptions options;
        options.mute = true;
        options.vsync = false;
        const int rc = runtime::sdl::run_window(host, fixture_manifest(), options);
        unsetenv("SDL_VIDEODRIVER");
        EXPECT_EQ(rc, 0) << c.name;
        if (c.quits)
            EXPECT_LE(host.ticks, 5) << c.name;
        else
            EXPECT_EQ(host.ticks, 30) << c.name;
    }
}
