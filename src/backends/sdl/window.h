#pragma once
// The desktop window: a resizable portrait window showing the play area
// letterboxed at the screen's real pixel density, running the game's 60 Hz
// logic in step with the display.

#include <string>
#include <string_view>

#include "backends/sdl/log.h"
#include "runtime/assets.h"
#include "runtime/host.h"

namespace runtime::sdl {

struct WindowOptions {
    bool fullscreen = false;  // desktop fullscreen; F11 toggles it at any time
    double scale = 0;         // window pixels per play-area pixel; 0 fits 90% of the desktop height
    std::string title = "Gyrelle";
    int play_w = 480, play_h = 800;  // the display the game draws for
    bool mute = false;               // no sound device is opened at all
    bool vsync = true;               // off: pace by sleeping instead
    // The desktop's name for the program (its entry's file name): the
    // window's X11 class and Wayland application id. Empty leaves SDL's.
    std::string app_id;
    std::string_view icon_png;  // the window's icon as a PNG file's bytes; empty for none
};

// Runs until the window is closed or the game asks to exit. Returns 0, or 1
// when no window could be made (the reason is logged).
int run_window(Host& host, const AssetManifest& manifest, const WindowOptions& options, LogFn log = {});

}  // namespace runtime::sdl
