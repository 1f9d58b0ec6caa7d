/*
 * Collects what the environment and SDL say about the video, then turns those facts into one
 * message, empty when a window would be seen. The judging function works from the facts alone, and
 * the probing one hands over early when neither a display nor a driver is named, before SDL is
 * started.
 */
#include "backends/sdl/display_check.h"

#include <SDL.h>

#include <cstdlib>

namespace runtime::sdl {
namespace {

constexpr const char* kHeadlessHint = " (--headless runs the game without a window)";

// Compares whole entries of a comma-separated list: in "x11,dummy" the first pass tests "x11",
// `start` moves to 4, and the second tests "dummy" up to the end.
bool names(const std::string& list, const std::string& driver) {
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = list.find(',', start);
        const std::size_t end = comma == std::string::npos ? list.size() : comma;
        if (list.compare(start, end - start, driver) == 0) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

}  // namespace

std::string why_no_window(const VideoFacts& f) {
    // A player who names a driver (a console's kmsdrm, or the dummy one on
    // purpose) knows where the window goes.
    if (f.asked.empty() && !f.display_named)
        return std::string("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set") +
               kHeadlessHint;
    if (!f.started) return "no display to open a window on: " + f.error + kHeadlessHint;
    const bool unseen = f.driver == "offscreen" || f.driver == "dummy";
    if (unseen && !names(f.asked, f.driver))
        return "no display to open a window on: none could be reached, only SDL's " + f.driver + " driver started" +
               kHeadlessHint;
    return {};
}

std::string why_no_window_here() {
    VideoFacts f;
    f.display_named = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER)) f.asked = asked;
    if (f.asked.empty() && !f.display_named) return why_no_window(f);
    f.started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (f.started) {
        // Copied into the facts while the driver is still running.
        if (const char* driver = SDL_GetCurrentVideoDriver()) f.driver = driver;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else {
        f.error = SDL_GetError();
    }
    return why_no_window(f);
}

}  // namespace runtime::sdl
