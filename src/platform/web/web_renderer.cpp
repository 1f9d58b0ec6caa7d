#include "platform/web/web_renderer.h"

#include <algorithm>
#include <cmath>

namespace platform::web {
namespace {

bool same_size(const OutputLayout& a, const OutputLayout& b) { return a.out_w == b.out_w && a.out_h == b.out_h; }

}  // namespace

double raster_scale_for(double scale) {
    const int bucket = static_cast<int>(std::ceil(4.0 * std::log2(std::max(scale, 1e-3)) - 1e-6));
    return std::exp2(bucket / 4.0);
}

WebRenderer::WebRenderer(CanvasApi& canvas, const AssetManifest& manifest) : canvas_(canvas), manifest_(manifest) {}

void WebRenderer::release(int id) {
    if (snapshots_.erase(id) > 0) canvas_.release_snapshot(id);
}

void WebRenderer::submit(const DrawList& list, const OutputLayout& out) {
    // Released during the frame's logic, before its drawing.
    for (int id : list.released_snapshots) {
        if (pending_ && draws_snapshot(*pending_, id)) flush();
        release(id);
    }
    layers_ = list.layers;
    if (!list.drawn) return;
    pending_ = list;
    pending_out_ = out;
    if (takes_snapshot(list)) flush();
}

void WebRenderer::flush() {
    if (!pending_) return;
    DrawList list = std::move(*pending_);
    pending_.reset();
    paint(list, pending_out_);
    last_painted_ = std::move(list);
    painted_out_ = pending_out_;
}

void WebRenderer::show(const OutputLayout& out) {
    if (pending_) {
        pending_out_ = out;  // the canvas size of this refresh
        flush();
    } else if (last_painted_ && painted_out_ && !same_size(*painted_out_, out)) {
        paint(*last_painted_, out);
        painted_out_ = out;
    }
    paint_layers(out);
}

void WebRenderer::paint_layers(const OutputLayout& out) {
    if (layers_.empty() && !layers_shown_) return;
    canvas_.layers_begin(out.out_w, out.out_h);
    // Each layer's view is stretched over the whole display.
    const RectI display{0, 0, out.play_w, out.play_h};
    for (const DisplayLayer& layer : layers_) {
        const ScreenMapping map(layer.view, display, out);
        canvas_.layer_clip(map.port());
        for (const DrawCommand& command : layer.commands) draw_shape(map, command);
    }
    canvas_.layers_end();
    layers_shown_ = !layers_.empty();
}

// Layers hold no snapshots: only shapes, sprites and text.
void WebRenderer::draw_shape(const ScreenMapping& m, const DrawCommand& command) {
    if (const auto* c = std::get_if<FillRect>(&command)) fill_rect(m, *c);
    if (const auto* c = std::get_if<FillCircle>(&command)) fill_circle(m, *c);
    if (const auto* c = std::get_if<DrawSprite>(&command)) draw_sprite(m, *c);
    if (const auto* c = std::get_if<DrawText>(&command)) draw_text(m, *c);
}

void WebRenderer::paint(const DrawList& list, const OutputLayout& out) {
    ++frames_painted_;
    const ScreenMapping map(list, out);
    const RectI port = map.port();
    const RectI& display = out.letterbox;
    // A port smaller than the display leaves bars in the backdrop colour. The
    // canvas clips to what begin() is given, so the picture is clipped to the
    // display and the bars are painted again last, over whatever of the scene
    // reached past the port.
    const bool bars = port.x > display.x || port.y > display.y || port.x + port.w < display.x + display.w ||
                      port.y + port.h < display.y + display.h;
    if (bars) {
        canvas_.begin(out.out_w, out.out_h, list.backdrop, display);
        canvas_.fill_rect(port.x, port.y, port.w, port.h, list.clear_color, 1);
    } else {
        canvas_.begin(out.out_w, out.out_h, list.clear_color, port);
    }
    for (const DrawCommand& command : list.commands) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, FillRect>)
                    fill_rect(map, c);
                else if constexpr (std::is_same_v<T, FillCircle>)
                    fill_circle(map, c);
                else if constexpr (std::is_same_v<T, DrawSprite>)
                    draw_sprite(map, c);
                else if constexpr (std::is_same_v<T, DrawText>)
                    draw_text(map, c);
                else if constexpr (std::is_same_v<T, TakeSnapshot>)
                    take_snapshot(list, map, c);
                else
                    draw_snapshot(map, c);
            },
            command);
    }
    if (bars) paint_bars(display, port, list.backdrop);
    canvas_.end();
}

void WebRenderer::paint_bars(const RectI& display, const RectI& port, Color colour) {
    const int left = display.x, top = display.y, right = display.x + display.w, bottom = display.y + display.h;
    const int port_right = port.x + port.w, port_bottom = port.y + port.h;
    const auto fill = [&](int x1, int y1, int x2, int y2) {
        if (x2 > x1 && y2 > y1) canvas_.fill_rect(x1, y1, x2 - x1, y2 - y1, colour, 1);
    };
    fill(left, top, right, port.y);                // above
    fill(left, port_bottom, right, bottom);        // below
    fill(left, port.y, port.x, port_bottom);       // left
    fill(port_right, port.y, right, port_bottom);  // right
}

void WebRenderer::fill_rect(const ScreenMapping& m, const FillRect& c) {
    const Vec2 a = m.to_output(std::min(c.x1, c.x2), std::min(c.y1, c.y2));
    const Vec2 b = m.to_output(std::max(c.x1, c.x2), std::max(c.y1, c.y2));
    canvas_.fill_rect(a.x, a.y, b.x - a.x, b.y - a.y, c.color, c.alpha);
}

void WebRenderer::fill_circle(const ScreenMapping& m, const FillCircle& c) {
    if (c.radius <= 0) return;
    const Vec2 centre = m.to_output(c.x, c.y);
    canvas_.fill_circle(centre.x, centre.y, c.radius * m.scale_x(), c.radius * m.scale_y(), std::max(3, c.segments),
                        c.color, c.alpha);
}

void WebRenderer::draw_sprite(const ScreenMapping& m, const DrawSprite& c) {
    if (c.xscale == 0 || c.yscale == 0) return;
    const SpriteInfo* info = manifest_.sprite(c.sprite);
    if (!info || info->frames.empty()) return;
    const int count = static_cast<int>(info->frames.size());
    const int frame = ((c.frame % count) + count) % count;
    const double sx = std::fabs(c.xscale) * m.scale_x(), sy = std::fabs(c.yscale) * m.scale_y();

    SpritePaint s;
    s.file = info->frames[static_cast<std::size_t>(frame)];
    s.width = info->width;
    s.height = info->height;
    s.raster_scale_x = raster_scale_for(sx);
    s.raster_scale_y = raster_scale_for(sy);
    // The origin pixel lands on (x, y); mirroring moves it across the box.
    s.box_w = info->width * sx;
    s.box_h = info->height * sy;
    s.left = c.xscale < 0 ? s.box_w - info->origin.x * sx : info->origin.x * sx;
    s.top = c.yscale < 0 ? s.box_h - info->origin.y * sy : info->origin.y * sy;
    const Vec2 at = m.to_output(c.x, c.y);
    s.at_x = at.x;
    s.at_y = at.y;
    s.angle = c.angle;
    s.flip_x = c.xscale < 0;
    s.flip_y = c.yscale < 0;
    s.blend = c.blend;
    s.alpha = c.alpha;
    canvas_.sprite(s);
}

void WebRenderer::draw_text(const ScreenMapping& m, const DrawText& c) {
    if (c.text.empty()) return;
    const FontInfo* info = manifest_.font(c.font);
    if (!info) return;
    TextPaint t;
    t.font = c.font;
    t.pixels = std::max(1, static_cast<int>(std::lround(info->size * m.scale_y())));
    t.text = c.text;
    const Vec2 at = m.to_output(c.x, c.y);
    t.x = at.x;
    t.y = at.y;
    t.halign = c.halign;
    t.valign = c.valign;
    t.angle = c.angle;
    t.color = c.color;
    t.alpha = c.alpha;
    canvas_.text(t);
}

void WebRenderer::take_snapshot(const DrawList& list, const ScreenMapping& m, const TakeSnapshot& c) {
    // The region is measured from the view's corner, as on the drawing surface.
    const double x = list.view.x + c.region.x, y = list.view.y + c.region.y;
    const Vec2 a = m.to_output(x, y), b = m.to_output(x + c.region.w, y + c.region.h);
    const RectI area{static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                     static_cast<int>(std::lround(b.x - a.x)), static_cast<int>(std::lround(b.y - a.y))};
    snapshots_[c.id] = {static_cast<double>(c.region.w), static_cast<double>(c.region.h)};
    canvas_.take_snapshot(c.id, area);
}

void WebRenderer::draw_snapshot(const ScreenMapping& m, const DrawSnapshot& c) {
    auto it = snapshots_.find(c.id);
    if (it == snapshots_.end()) return;
    const Vec2 a = m.to_output(c.x, c.y), b = m.to_output(c.x + it->second.x, c.y + it->second.y);
    canvas_.draw_snapshot(c.id, a.x, a.y, b.x - a.x, b.y - a.y);
}

}  // namespace platform::web
