#include "backends/sdl/fullscreen_switch.h"

#include <SDL.h>

namespace runtime::sdl {

void FullscreenSwitch::toggle(SDL_Window* window) {
    if (!fullscreen_) {
        SDL_GetWindowSize(window, &windowed_w_, &windowed_h_);
        // Cover the display first: a window manager then takes over, and
        // without one this is the whole of going fullscreen.
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) == 0) {
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowSize(window, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        // Centred rather than put back where it was: with a window manager
        // the position read back lies inside its frame, and restoring it
        // would creep the window down by the title bar at every toggle.
        SDL_SetWindowSize(window, windowed_w_, windowed_h_);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(SDL_GetWindowDisplayIndex(window)),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(SDL_GetWindowDisplayIndex(window)));
    }
    fullscreen_ = !fullscreen_;
}

}  // namespace runtime::sdl
