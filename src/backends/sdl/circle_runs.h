#pragma once
// A circle command as the pixel runs it fills: the polygon of its segments,
// one run a row of the pixels whose centres lie inside, clipped to the port.
// Each pixel is filled once, and filling runs is far faster than filling a
// fan's thin triangles, in SDL's software renderer and in ours.

#include <vector>

#include "runtime/assets.h"
#include "runtime/draw_list.h"
#include "runtime/screen_mapping.h"

namespace runtime::sdl {

class CircleRuns {
public:
    // One rectangle a row, each one pixel high; valid until the next call.
    // Reuses its buffers, so a circle allocates nothing.
    const std::vector<RectI>& fill(const ScreenMapping& map, const RectI& port, const FillCircle& c);

private:
    std::vector<Vec2> corners_;
    std::vector<double> left_, right_;  // each row's crossings
    std::vector<RectI> runs_;
};

}  // namespace runtime::sdl
