#pragma once
// Where scene coordinates land in the output pixels and back. A frame goes
// scene -> view -> drawing surface -> port of the display -> letterbox of the
// window. The surface drops out of the arithmetic: we draw straight at the
// output resolution so that art stays sharp on dense screens.

#include "runtime/assets.h"
#include "runtime/draw_list.h"

namespace runtime {

// The largest rectangle of the play area's shape centred in the output,
// leaving black bars on the other sides.
RectI fit_letterbox(int out_w, int out_h, int play_w, int play_h);

// The pixels a frame is drawn into, and where the display (the play area)
// sits in them.
struct OutputLayout {
    int out_w = 480, out_h = 800;
    RectI letterbox{0, 0, 480, 800};
    int play_w = 480, play_h = 800;

    static OutputLayout fitted(int out_w, int out_h, int play_w, int play_h) {
        return {out_w, out_h, fit_letterbox(out_w, out_h, play_w, play_h), play_w, play_h};
    }
    friend bool operator==(const OutputLayout&, const OutputLayout&) = default;
};

class ScreenMapping {
public:
    ScreenMapping(const RectI& view, const RectI& port, const OutputLayout& out);
    ScreenMapping(const DrawList& list, const OutputLayout& out) : ScreenMapping(list.view, list.port, out) {}

    // Output pixels per scene unit.
    [[nodiscard]] double scale_x() const { return sx_; }
    [[nodiscard]] double scale_y() const { return sy_; }

    [[nodiscard]] Vec2 to_output(double x, double y) const { return {ox_ + x * sx_, oy_ + y * sy_}; }
    [[nodiscard]] Vec2 to_scene(double x, double y) const { return {(x - ox_) / sx_, (y - oy_) / sy_}; }

    // The port in output pixels, rounded to whole pixels.
    [[nodiscard]] RectI port() const { return port_; }

private:
    double sx_ = 1, sy_ = 1, ox_ = 0, oy_ = 0;
    RectI port_;
};

}  // namespace runtime
