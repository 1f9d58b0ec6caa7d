#pragma once
// How the desktop knows the window: the program's name (X11 class, Wayland
// application id), which matches it to its desktop entry, and its icon.

#include <string>
#include <string_view>

#include "backends/sdl/log.h"

struct SDL_Window;

namespace runtime::sdl {

// Before SDL's video starts: SDL reads the name when it makes a window. A
// name the player set in the environment is kept.
void name_the_program(const std::string& app_id);

// The icon from a PNG file's bytes; empty bytes leave SDL's.
void show_icon(SDL_Window* window, std::string_view png, const LogFn& log);

}  // namespace runtime::sdl
