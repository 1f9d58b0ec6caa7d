#include "backends/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "backends/sdl/fullscreen_switch.h"
#include "backends/sdl/open_url.h"
#include "backends/sdl/renderer_choice.h"
#include "backends/sdl/sdl_audio.h"
#include "backends/sdl/sdl_input.h"
#include "backends/sdl/sdl_renderer.h"
#include "backends/sdl/texture_canvas.h"
#include "backends/sdl/window_fit.h"
#include "backends/sdl/window_identity.h"
#include "runtime/frame_pacer.h"

namespace runtime::sdl {
namespace {

double seconds_now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// The GL_RENDERER string of an OpenGL renderer's context, current once SDL
// has made the renderer; empty for any other kind of renderer.
std::string gl_renderer_name(SDL_Renderer* sdl) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdl, &info) != 0 || std::string_view(info.name).rfind("opengl", 0) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

// The accelerated renderer, unless it is OpenGL emulated on the CPU (then
// SDL's software renderer costs far less for the same picture) or the
// player named a driver through SDL_RENDER_DRIVER.
SDL_Renderer* make_renderer(SDL_Window* window, bool want_vsync, LogFn& log) {
    Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (want_vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
    SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, flags);
    if (sdl && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        const std::string gl = gl_renderer_name(sdl);
        if (is_software_gl(gl)) {
            log_line(log,
                     "window: OpenGL here is " + gl + ", emulated on the CPU: drawing with SDL's software renderer");
            SDL_DestroyRenderer(sdl);
            sdl = nullptr;
        }
    }
    if (!sdl) {
        // Else SDL may hand the software renderer's frames to that same
        // emulated OpenGL to reach the screen, which costs more than the drawing.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    return sdl;
}

// Closing the window, or Ctrl+Q as desktop programs quit: both leave the
// loop the same way, so the game saves on its way out alike.
bool asks_to_quit(const SDL_Event& e) {
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) return true;
    return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_q && (e.key.keysym.mod & KMOD_CTRL) != 0;
}

RectI usable_area(const WindowOptions& o) {
    SDL_Rect usable{0, 0, o.play_w, o.play_h};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, o.play_w, o.play_h};
    return {usable.x, usable.y, usable.w, usable.h};
}

// Once the window manager has framed the window, a window too tall with its
// title bar is made smaller, so that the bar is not pushed off the screen.
void keep_the_frame_on_screen(SDL_Window* window, const WindowOptions& o, const RectI& usable, RectI& place) {
    WindowBorders b;
    if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) return;
    if (place.w + b.left + b.right <= usable.w && place.h + b.top + b.bottom <= usable.h) return;
    place = fit_window(o.play_w, o.play_h, o.scale, usable, b);
    SDL_SetWindowSize(window, place.w, place.h);
    SDL_SetWindowPosition(window, place.x, place.y);
}

struct VideoSubsystem {
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    ~VideoSubsystem() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Detaches the sound device from the game before the device goes away.
struct BackendAttachment {
    Audio& audio;
    BackendAttachment(Audio& a, AudioBackend* backend) : audio(a) { audio.set_backend(backend); }
    ~BackendAttachment() { audio.set_backend(nullptr); }
};

void run_loop(Host& host, SDL_Window* window, SDL_Renderer* sdl, Renderer& renderer, SdlAudio* audio,
              const WindowOptions& options, int windowed_w, int windowed_h, const LogFn& log) {
    FramePacer pacer;
    SleepSchedule schedule(seconds_now());
    InputTranslator input;
    FullscreenSwitch fullscreen(options.fullscreen, windowed_w, windowed_h);
    OutputLayout layout;
    // The letterbox follows the surface SDL draws into, read afresh whenever
    // the window may have changed size, so a pointer event right after a
    // resize maps through the new one.
    const auto refresh_layout = [&] {
        int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
        SDL_GetWindowSize(window, &win_w, &win_h);
        SDL_GetRendererOutputSize(sdl, &out_w, &out_h);
        layout = OutputLayout::fitted(out_w, out_h, options.play_w, options.play_h);
        input.set_space({win_w, win_h, layout, host.draw_list().view, host.draw_list().port});
    };

    // How often the window really showed a picture, told at its end: the
    // figure a player (and the window benchmark) can check the pacing by.
    long pictures = 0;
    const double opened = seconds_now();
    struct PicturesTold {
        const long& pictures;
        const double& opened;
        const LogFn& log;
        ~PicturesTold() {
            const double seconds = seconds_now() - opened;
            if (seconds <= 0) return;
            char line[96];
            std::snprintf(line, sizeof line, "window: %ld pictures in %.1f s, %.1f a second", pictures, seconds,
                          static_cast<double>(pictures) / seconds);
            log_line(log, line);
        }
    } told{pictures, opened, log};

    while (!host.exit_requested()) {
        refresh_layout();
        input.follow_text_field(host.input());
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (asks_to_quit(e)) return;
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                fullscreen.toggle(window);
                refresh_layout();
            }
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) refresh_layout();
            if (e.type == SDL_RENDER_DEVICE_RESET) renderer.drop_textures();
            input.handle(e, host.input());
        }

        const int frames = pacer.frames_for(seconds_now());
        for (int i = 0; i < frames && !host.exit_requested(); ++i) {
            host.tick();
            renderer.submit(host.draw_list(), layout);
            open_web_pages(host.take_opened_urls(), log);
        }
        if (audio) audio->update();
        // One picture per logic frame: nothing moves in between.
        if (frames > 0) {
            renderer.show(layout);
            SDL_RenderPresent(sdl);
            ++pictures;
        }
        // Rest until the next frame is due, whatever presenting did: some
        // drivers claim vsync and return at once, and a hidden or minimised
        // window's present never waits.
        std::this_thread::sleep_for(std::chrono::duration<double>(schedule.sleep_from(seconds_now())));
    }
}

}  // namespace

int run_window(Host& host, const AssetManifest& manifest, const WindowOptions& options, LogFn log) {
    SDL_SetHint(SDL_HINT_APP_NAME, options.title.c_str());
    name_the_program(options.app_id);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");  // the click that focuses the window counts
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");

    VideoSubsystem video;
    if (!video.ok) {
        log_line(log, std::string("window: no video: ") + SDL_GetError());
        return 1;
    }
    std::unique_ptr<SdlAudio> audio;
    if (!options.mute) audio = std::make_unique<SdlAudio>(manifest, log);
    BackendAttachment attach(host.audio(), audio && audio->available() ? audio.get() : nullptr);

    const RectI usable = usable_area(options);
    RectI place = fit_window(options.play_w, options.play_h, options.scale, usable);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.w, place.h, flags);
    if (!window) {
        log_line(log, std::string("window: cannot open: ") + SDL_GetError());
        return 1;
    }
    show_icon(window, options.icon_png, log);
    if (!options.fullscreen) keep_the_frame_on_screen(window, options, usable, place);
    SDL_SetWindowMinimumSize(window, std::max(1, options.play_w / 4), std::max(1, options.play_h / 4));

    SDL_Renderer* sdl = make_renderer(window, options.vsync, log);
    if (!sdl) {
        log_line(log, std::string("window: no renderer: ") + SDL_GetError());
        SDL_DestroyWindow(window);
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl, &info);
    const bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    log_line(log, std::string("window: ") + info.name + " renderer, vsync " + (vsync ? "on" : "off"));

    {
        Renderer renderer(std::make_unique<TextureCanvas>(sdl, manifest, log));
        run_loop(host, window, sdl, renderer, audio.get(), options, place.w, place.h, log);
    }
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    return 0;
}

}  // namespace runtime::sdl
