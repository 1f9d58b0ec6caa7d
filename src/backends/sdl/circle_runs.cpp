/*
 * Turns a circle into horizontal runs of pixels, one per row at most, clipped to the port. The
 * circle is treated as a polygon whose corners are mapped to output pixels; each edge then widens
 * the left and right limits of the rows it crosses, and the limits become runs. One span per row
 * is enough because the polygon is convex. The buffers are reused, so the returned list holds only
 * until the next fill.
 */
#include "backends/sdl/circle_runs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace runtime::sdl {

const std::vector<RectI>& CircleRuns::fill(const ScreenMapping& map, const RectI& port, const FillCircle& c) {
    runs_.clear();
    if (c.radius <= 0) return runs_;
    const int n = std::max(3, c.segments);
    corners_.resize(static_cast<std::size_t>(n));
    double top = 1e300, bottom = -1e300;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        Vec2& corner = corners_[static_cast<std::size_t>(i)];
        corner = map.to_output(c.x + c.radius * std::cos(a), c.y - c.radius * std::sin(a));
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    // A row belongs when its centre is inside: top 10.2 and bottom 13.5 give rows 10 to 12.
    const int first_row = std::max(port.y, static_cast<int>(std::ceil(top - 0.5)));
    const int last_row = std::min(port.y + port.h, static_cast<int>(std::ceil(bottom - 0.5)));
    if (last_row <= first_row) return runs_;
    // Edge by edge, each touching only the rows it crosses.
    left_.assign(static_cast<std::size_t>(last_row - first_row), 1e300);
    right_.assign(left_.size(), -1e300);
    for (int i = 0; i < n; ++i) {
        const Vec2 a = corners_[static_cast<std::size_t>(i)], b = corners_[static_cast<std::size_t>((i + 1) % n)];
        // A row of margin each way; the test below decides exactly.
        const int from = std::max(first_row, static_cast<int>(std::floor(std::min(a.y, b.y))) - 1);
        const int to = std::min(last_row, static_cast<int>(std::ceil(std::max(a.y, b.y))) + 1);
        for (int row = from; row < to; ++row) {
            const double y = row + 0.5;
            // Counts a corner shared by two edges consistently, and skips level edges, which would
            // divide by zero.
            if ((y < a.y) == (y < b.y)) continue;  // the edge does not cross this row
            const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            const auto k = static_cast<std::size_t>(row - first_row);
            left_[k] = std::min(left_[k], x);
            right_[k] = std::max(right_[k], x);
        }
    }
    for (int row = first_row; row < last_row; ++row) {
        const auto k = static_cast<std::size_t>(row - first_row);
        // No edge crossed this row, so its limits are still the starting ones.
        if (left_[k] > right_[k]) continue;
        // The same centre rule across: 2.3 to 5.6 fills pixels 2 to 5.
        const int from = std::max(port.x, static_cast<int>(std::ceil(left_[k] - 0.5)));
        const int to = std::min(port.x + port.w, static_cast<int>(std::ceil(right_[k] - 0.5)));
        if (to > from) runs_.push_back({from, row, to - from, 1});
    }
    return runs_;
}

}  // namespace runtime::sdl
