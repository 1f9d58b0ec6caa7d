#pragma once
// Where the window first stands: the play area at the asked scale, or at
// 90% of the desktop when none was asked, never larger than the desktop's
// usable area (less the window's frame, once known), so that its title bar
// and edges stay on the screen; centred in that area.

#include "runtime/draw_list.h"

namespace runtime::sdl {

// The frame a window manager draws round the window, in window units.
struct WindowBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The window's inside, in window units; `scale` 0 fits the desktop.
RectI fit_window(int play_w, int play_h, double scale, const RectI& usable, const WindowBorders& borders = {});

}  // namespace runtime::sdl
