/*
 * Fits the play area into the usable desktop less the window's frame, then splits the space left
 * over evenly on both sides.
 */
#include "backends/sdl/window_fit.h"

#include <algorithm>
#include <cmath>

namespace runtime::sdl {

RectI fit_window(int play_w, int play_h, double scale, const RectI& usable, const WindowBorders& b) {
    const int room_w = std::max(1, usable.w - b.left - b.right);
    const int room_h = std::max(1, usable.h - b.top - b.bottom);
    const double largest = std::min(static_cast<double>(room_w) / play_w, static_cast<double>(room_h) / play_h);
    const double s = scale > 0 ? std::min(scale, largest) : 0.9 * largest;
    RectI r;
    // A very thin play area can round to 0, so each side is held at 1 or more; the room being at
    // least 1 keeps the clamp's bounds in order.
    r.w = std::clamp(static_cast<int>(std::lround(play_w * s)), 1, room_w);
    r.h = std::clamp(static_cast<int>(std::lround(play_h * s)), 1, room_h);
    r.x = usable.x + b.left + (room_w - r.w) / 2;
    r.y = usable.y + b.top + (room_h - r.h) / 2;
    return r;
}

}  // namespace runtime::sdl
