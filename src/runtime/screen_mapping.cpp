/*
 * Reduces the chain from scene to window to one scale and one offset per axis. The constructor
 * folds view, port and letterbox together, raising divisors below 1 to 1.
 */
#include "runtime/screen_mapping.h"

#include <algorithm>
#include <cmath>

namespace runtime {

RectI fit_letterbox(int out_w, int out_h, int play_w, int play_h) {
    if (out_w <= 0 || out_h <= 0 || play_w <= 0 || play_h <= 0) return {0, 0, std::max(out_w, 0), std::max(out_h, 0)};
    // The tighter axis wins: 480 x 800 in 1080 x 1920 gives min(2.25, 2.4), so 1080 x 1800 at y
    // 60.
    const double scale = std::min(static_cast<double>(out_w) / play_w, static_cast<double>(out_h) / play_h);
    const int w = std::min(out_w, static_cast<int>(std::lround(play_w * scale)));
    const int h = std::min(out_h, static_cast<int>(std::lround(play_h * scale)));
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

ScreenMapping::ScreenMapping(const RectI& view, const RectI& port, const OutputLayout& out) {
    const double view_w = std::max(1, view.w), view_h = std::max(1, view.h);
    const double display_x = static_cast<double>(out.letterbox.w) / std::max(1, out.play_w);
    const double display_y = static_cast<double>(out.letterbox.h) / std::max(1, out.play_h);
    sx_ = port.w / view_w * display_x;
    sy_ = port.h / view_h * display_y;
    // Puts view.x on the port's left edge: at display scale 1, a view at 100, 240 wide, in a port
    // 0 to 480 gives -200.
    ox_ = out.letterbox.x + (port.x - view.x * port.w / view_w) * display_x;
    oy_ = out.letterbox.y + (port.y - view.y * port.h / view_h) * display_y;

    const double x1 = out.letterbox.x + port.x * display_x;
    const double y1 = out.letterbox.y + port.y * display_y;
    const double x2 = x1 + port.w * display_x;
    const double y2 = y1 + port.h * display_y;
    const int px = static_cast<int>(std::lround(x1)), py = static_cast<int>(std::lround(y1));
    // Edges are rounded, not the size: 10.4 to 20.6 becomes 10 to 21, width 11.
    port_ = {px, py, static_cast<int>(std::lround(x2)) - px, static_cast<int>(std::lround(y2)) - py};
}

}  // namespace runtime
