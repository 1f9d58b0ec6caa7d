#pragma once
// Draws a frame's draw list in the browser: the one painter over the
// browser canvas, which turns draw commands into the page canvas's calls
// (canvas_api.h). The page's canvas is itself the kept picture: a frame
// whose draw events were off leaves it alone, and snapshots copy from it.
// Resizing it wipes it, so the latest list is then painted again.

#include <map>
#include <optional>

#include "backends/web/canvas_api.h"
#include "runtime/assets.h"
#include "runtime/draw_list.h"
#include "runtime/painter.h"
#include "runtime/screen_mapping.h"

namespace runtime::web {

// Sprites are rasterised in size buckets of a quarter octave, so a sprite
// swelling by a tween is rasterised a handful of times, not every frame.
double raster_scale_for(double scale);

class BrowserCanvas final : public PaintCanvas {
public:
    BrowserCanvas(CanvasApi& canvas, const AssetManifest& manifest) : canvas_(canvas), manifest_(manifest) {}

    bool begin_picture(const DrawList& list, const OutputLayout& out) override;
    void end_picture() override;
    void fill_rect(const FillRect& c) override;
    void fill_circle(const FillCircle& c) override;
    void draw_sprite(const DrawSprite& c) override;
    void draw_text(const DrawText& c) override;
    void take_snapshot(const TakeSnapshot& c) override;
    void draw_snapshot(const DrawSnapshot& c) override;
    void release_snapshot(int id) override;
    [[nodiscard]] bool keeps_picture_at(const OutputLayout& out) const override;
    void begin_show(std::size_t layer_count, const OutputLayout& out) override;
    void begin_layer(const DisplayLayer& layer, const OutputLayout& out) override;
    void end_show() override;

private:
    void paint_bars();

    CanvasApi& canvas_;
    const AssetManifest& manifest_;
    // What the list or layer being painted maps through.
    RectI view_;
    std::optional<ScreenMapping> map_;
    // A port smaller than the display leaves bars in the backdrop colour.
    bool bars_ = false;
    RectI display_, port_;
    Color backdrop_;
    int picture_w_ = 0, picture_h_ = 0;  // the canvas size the picture was painted at
    std::map<int, Vec2> snapshots_;      // size in scene units
    bool layers_open_ = false;
    bool layers_shown_ = false;  // the layer surface holds something to wipe
};

class WebRenderer {
public:
    WebRenderer(CanvasApi& canvas, const AssetManifest& manifest) : canvas_(canvas, manifest) {}

    // Hands over one logic frame's list; cheap unless it must be painted now.
    void submit(const DrawList& list, const OutputLayout& out) { painter_.submit(list, out); }
    // Paints what is waiting at the canvas's size `out`, or the last picture
    // again when the canvas has changed size; then the platform's layers of
    // the last frame, drawn or not, go over it.
    void show(const OutputLayout& out) { painter_.show(out); }

private:
    BrowserCanvas canvas_;
    Painter painter_{canvas_};
};

}  // namespace runtime::web
