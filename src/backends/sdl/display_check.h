#pragma once
// Whether a window opened now would be seen. With no display SDL still
// "opens" one on its offscreen driver, and the game would run unseen until
// killed; the player should hear why instead.

#include <string>

namespace runtime::sdl {

// What is known of the video before a window is opened.
struct VideoFacts {
    bool display_named = false;  // DISPLAY or WAYLAND_DISPLAY is set
    std::string asked;           // the drivers the player named (SDL_VIDEODRIVER), if any
    bool started = false;        // SDL's video started
    std::string driver;          // the driver it started on
    std::string error;           // why it did not start
};

// Empty when a window can be seen; else one line saying why not.
std::string why_no_window(const VideoFacts& facts);

// Starts SDL's video to find out, and stops it again.
std::string why_no_window_here();

}  // namespace runtime::sdl
