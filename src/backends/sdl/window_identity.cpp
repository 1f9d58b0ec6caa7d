#include "backends/sdl/window_identity.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>

namespace runtime::sdl {

void name_the_program(const std::string& app_id) {
    if (app_id.empty()) return;
    // SDL 2 takes the X11 class and the Wayland app id from these; later
    // SDLs from the application id hint.
    ::setenv("SDL_VIDEO_X11_WMCLASS", app_id.c_str(), 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", app_id.c_str(), 0);
#ifdef SDL_HINT_APP_ID
    SDL_SetHint(SDL_HINT_APP_ID, app_id.c_str());
#endif
}

void show_icon(SDL_Window* window, std::string_view png, const LogFn& log) {
    if (png.empty()) return;
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    SDL_Surface* icon = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!icon) {
        log_line(log, std::string("window: no icon: ") + IMG_GetError());
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace runtime::sdl
