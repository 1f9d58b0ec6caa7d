/*
 * Forwards each canvas call to the page's GyrelleWeb.canvas object and keeps no state between
 * calls. The EM_JS functions take plain numbers and pointers, so the JsCanvas methods flatten
 * rectangles, colours and paint structs before calling them. Arguments are matched by position, so
 * a changed signature has to be changed in the method, the bridge and the page's function
 * together.
 */
#include "backends/web/js_canvas.h"

#include <emscripten.h>

// Colours travel as 0xRRGGBB; strings as UTF-8 pointers valid for the call.

// clang-format off
EM_JS(void, gy_canvas_begin, (int w, int h, int clear, int px, int py, int pw, int ph), {
    GyrelleWeb.canvas.begin(w, h, clear, px, py, pw, ph);
});
EM_JS(void, gy_canvas_fill_rect, (double x, double y, double w, double h, int color, double alpha), {
    GyrelleWeb.canvas.fillRect(x, y, w, h, color, alpha);
});
EM_JS(void, gy_canvas_fill_circle, (double cx, double cy, double rx, double ry, int segments, int color, double alpha), {
    GyrelleWeb.canvas.fillCircle(cx, cy, rx, ry, segments, color, alpha);
});
// Most of these arguments are neighbouring doubles, so two swapped by mistake still compile and
// show up only as a misplaced sprite. Keep the order the same here and in JsCanvas::sprite.
EM_JS(void, gy_canvas_sprite, (const char* file, int width, int height, double raster_x, double raster_y,
                               double at_x, double at_y, double left, double top, double box_w, double box_h,
                               double angle, int flips, int blend, double alpha), {
    GyrelleWeb.canvas.sprite(UTF8ToString(file), width, height, raster_x, raster_y, at_x, at_y, left, top, box_w,
                             box_h, angle, flips, blend, alpha);
});
EM_JS(void, gy_canvas_text, (const char* font, int pixels, const char* text, double x, double y, int halign,
                             int valign, double angle, int color, double alpha), {
    GyrelleWeb.canvas.text(UTF8ToString(font), pixels, UTF8ToString(text), x, y, halign, valign, angle, color, alpha);
});
EM_JS(void, gy_canvas_take_snapshot, (int id, int x, int y, int w, int h), {
    GyrelleWeb.canvas.takeSnapshot(id, x, y, w, h);
});
EM_JS(void, gy_canvas_draw_snapshot, (int id, double x, double y, double w, double h), {
    GyrelleWeb.canvas.drawSnapshot(id, x, y, w, h);
});
EM_JS(void, gy_canvas_release_snapshot, (int id), {
    GyrelleWeb.canvas.releaseSnapshot(id);
});
EM_JS(void, gy_canvas_end, (), {
    GyrelleWeb.canvas.end();
});
EM_JS(void, gy_canvas_layers_begin, (int w, int h), {
    GyrelleWeb.canvas.layersBegin(w, h);
});
EM_JS(void, gy_canvas_layer_clip, (int x, int y, int w, int h), {
    GyrelleWeb.canvas.layerClip(x, y, w, h);
});
EM_JS(void, gy_canvas_layers_end, (), {
    GyrelleWeb.canvas.layersEnd();
});
// clang-format on

namespace runtime::web {
namespace {

// Red lands in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 255, 128, 0 gives 0xFF8000.
// Each channel has to lie in 0 to 255, or it would spill into its neighbour. Opacity is not packed
// in; it travels as a separate argument.
int rgb(Color c) {
    return (c.r << 16) | (c.g << 8) | c.b;
}

}  // namespace

void JsCanvas::begin(int canvas_w, int canvas_h, Color clear, const RectI& port) {
    gy_canvas_begin(canvas_w, canvas_h, rgb(clear), port.x, port.y, port.w, port.h);
}

void JsCanvas::fill_rect(double x, double y, double w, double h, Color color, double alpha) {
    gy_canvas_fill_rect(x, y, w, h, rgb(color), alpha);
}

void JsCanvas::fill_circle(double cx, double cy, double rx, double ry, int segments, Color color, double alpha) {
    gy_canvas_fill_circle(cx, cy, rx, ry, segments, rgb(color), alpha);
}

void JsCanvas::sprite(const SpritePaint& s) {
    // Both mirrorings share one number: bit 0 is across, bit 1 is down, so a sprite flipped both
    // ways sends 3.
    const int flips = (s.flip_x ? 1 : 0) | (s.flip_y ? 2 : 0);
    gy_canvas_sprite(s.file.c_str(), s.width, s.height, s.raster_scale_x, s.raster_scale_y, s.at_x, s.at_y, s.left,
                     s.top, s.box_w, s.box_h, s.angle, flips, rgb(s.blend), s.alpha);
}

// The alignments cross as the enums' numeric values, so reordering HAlign or VAlign changes what
// the page receives. The strings end at their first zero byte, since the bridge passes no length.
void JsCanvas::text(const TextPaint& t) {
    gy_canvas_text(t.font.c_str(), t.pixels, t.text.c_str(), t.x, t.y, static_cast<int>(t.halign),
                   static_cast<int>(t.valign), t.angle, rgb(t.color), t.alpha);
}

void JsCanvas::take_snapshot(int id, const RectI& area) {
    gy_canvas_take_snapshot(id, area.x, area.y, area.w, area.h);
}

void JsCanvas::draw_snapshot(int id, double x, double y, double w, double h) {
    gy_canvas_draw_snapshot(id, x, y, w, h);
}

void JsCanvas::release_snapshot(int id) {
    gy_canvas_release_snapshot(id);
}

void JsCanvas::end() {
    gy_canvas_end();
}

// Drawing calls made between this and layers_end use the same bridges as the picture's own and
// carry no mark of their surface, so the order of the calls alone tells them apart.
void JsCanvas::layers_begin(int canvas_w, int canvas_h) {
    gy_canvas_layers_begin(canvas_w, canvas_h);
}

void JsCanvas::layer_clip(const RectI& area) {
    gy_canvas_layer_clip(area.x, area.y, area.w, area.h);
}

void JsCanvas::layers_end() {
    gy_canvas_layers_end();
}

}  // namespace runtime::web
