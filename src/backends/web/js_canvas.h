/*
 * Declares the CanvasApi that paints on a real page; it has no fields, so the picture, the clip
 * and the snapshots live on the JavaScript side.
 */
#pragma once
// The canvas calls, made on the page's 2D canvas (js/canvas.js) through
// Emscripten's JavaScript bridge.

#include "backends/web/canvas_api.h"

namespace runtime::web {

class JsCanvas final : public CanvasApi {
public:
    void begin(int canvas_w, int canvas_h, Color clear, const RectI& port) override;
    void fill_rect(double x, double y, double w, double h, Color color, double alpha) override;
    void fill_circle(double cx, double cy, double rx, double ry, int segments, Color color, double alpha) override;
    void sprite(const SpritePaint& s) override;
    void text(const TextPaint& t) override;
    void take_snapshot(int id, const RectI& area) override;
    // Takes fractions and a size of its own, while take_snapshot copies whole pixels, so a copy
    // can be drawn back scaled.
    void draw_snapshot(int id, double x, double y, double w, double h) override;
    void release_snapshot(int id) override;
    void end() override;
    void layers_begin(int canvas_w, int canvas_h) override;
    void layer_clip(const RectI& area) override;
    void layers_end() override;
};

}  // namespace runtime::web
