#pragma once
// Turns a frame's draw list into canvas calls. The canvas itself is the kept
// picture: a frame whose draw events were off leaves it alone, and
// snapshots copy from it. Lists are drawn lazily, as on the desktop: when a
// refresh catches up several logic frames only the last one is painted,
// unless an earlier one takes a snapshot or draws one released since.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/draw_list.h"
#include "platform/screen_mapping.h"
#include "platform/web/canvas_api.h"

namespace platform::web {

// Sprites are rasterised in size buckets of a quarter octave, so a sprite
// swelling by a tween is rasterised a handful of times, not every frame.
double raster_scale_for(double scale);

class WebRenderer {
public:
    WebRenderer(CanvasApi& canvas, const AssetManifest& manifest);

    // Hands over one logic frame's list; cheap unless it must be painted now.
    void submit(const DrawList& list, const OutputLayout& out);
    // Paints what is waiting. When nothing is but the canvas has changed
    // size (which wipes it), the last picture is painted again at the new size.
    // Then the platform's layers of the last frame, drawn or not, go over it.
    void show(const OutputLayout& out);

    [[nodiscard]] long frames_painted() const { return frames_painted_; }

private:
    void flush();
    void paint(const DrawList& list, const OutputLayout& out);
    void paint_layers(const OutputLayout& out);
    void paint_bars(const RectI& display, const RectI& port, Color colour);
    void draw_shape(const ScreenMapping& m, const DrawCommand& command);
    void fill_rect(const ScreenMapping& m, const FillRect& c);
    void fill_circle(const ScreenMapping& m, const FillCircle& c);
    void draw_sprite(const ScreenMapping& m, const DrawSprite& c);
    void draw_text(const ScreenMapping& m, const DrawText& c);
    void take_snapshot(const DrawList& list, const ScreenMapping& m, const TakeSnapshot& c);
    void draw_snapshot(const ScreenMapping& m, const DrawSnapshot& c);
    void release(int id);

    CanvasApi& canvas_;
    const AssetManifest& manifest_;
    std::optional<DrawList> pending_;
    OutputLayout pending_out_;
    std::optional<DrawList> last_painted_;
    std::optional<OutputLayout> painted_out_;
    std::map<int, Vec2> snapshots_;  // size in scene units
    std::vector<DisplayLayer> layers_;
    bool layers_shown_ = false;  // the layer surface holds something to wipe
    long frames_painted_ = 0;
};

}  // namespace platform::web
