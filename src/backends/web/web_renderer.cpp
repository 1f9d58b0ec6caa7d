/*
 * Turns draw commands given in scene units into canvas calls in output pixels. begin_picture or
 * begin_layer sets up the mapping, the commands that follow read it without a check, and
 * end_picture or end_show drops it, so a command outside such a pair has no mapping to use.
 * Sprites and text are looked up in the manifest and left out when it lacks them. Snapshot sizes
 * are remembered between frames, so a snapshot can be drawn back through whatever mapping is
 * current by then.
 */
#include "backends/web/web_renderer.h"

#include <algorithm>
#include <cmath>

#include "runtime/canvas_geometry.h"

namespace runtime::web {

double raster_scale_for(double scale) {
    // Rounds up to the next quarter octave: 1.1 gives log2 0.1375, times 4 is 0.55, bucket 1, so
    // about 1.19. Taking off 1e-6 keeps an exact step, such as 1 or 2, from slipping a bucket
    // higher through rounding error. The floor of 1e-3 keeps the logarithm finite for a scale of
    // zero.
    const int bucket = static_cast<int>(std::ceil(4.0 * std::log2(std::max(scale, 1e-3)) - 1e-6));
    return std::exp2(bucket / 4.0);
}

bool BrowserCanvas::begin_picture(const DrawList& list, const OutputLayout& out) {
    picture_w_ = out.out_w;
    picture_h_ = out.out_h;
    view_ = list.view;
    map_.emplace(list, out);
    port_ = map_->port();
    display_ = out.letterbox;
    backdrop_ = list.backdrop;
    // The canvas clips to what begin() is given, so with bars the picture is
    // clipped to the display and the bars are painted again last, over
    // whatever of the scene reached past the port.
    bars_ = port_.x > display_.x || port_.y > display_.y || port_.x + port_.w < display_.x + display_.w ||
            port_.y + port_.h < display_.y + display_.h;
    if (bars_) {
        canvas_.begin(out.out_w, out.out_h, list.backdrop, display_);
        // With bars, begin() got the backdrop colour, so the port needs its own clear colour
        // before any command draws over it.
        canvas_.fill_rect(port_.x, port_.y, port_.w, port_.h, list.clear_color, 1);
    } else {
        canvas_.begin(out.out_w, out.out_h, list.clear_color, port_);
    }
    return true;
}

void BrowserCanvas::end_picture() {
    // The bars go on after the last command and before the canvas is closed; earlier, the scene
    // could draw over them.
    if (bars_) paint_bars();
    canvas_.end();
    map_.reset();
}

void BrowserCanvas::paint_bars() {
    const int left = display_.x, top = display_.y, right = display_.x + display_.w, bottom = display_.y + display_.h;
    const int port_right = port_.x + port_.w, port_bottom = port_.y + port_.h;
    const auto fill = [&](int x1, int y1, int x2, int y2) {
        // Sides without a bar give an empty strip and are skipped. A display of 800 by 600 with a
        // port 600 wide at x = 100 and of full height fills just 0 to 100 and 700 to 800.
        if (x2 > x1 && y2 > y1) canvas_.fill_rect(x1, y1, x2 - x1, y2 - y1, backdrop_, 1);
    };
    fill(left, top, right, port_.y);                // above
    fill(left, port_bottom, right, bottom);         // below
    fill(left, port_.y, port_.x, port_bottom);      // left
    fill(port_right, port_.y, right, port_bottom);  // right
}

void BrowserCanvas::fill_rect(const FillRect& c) {
    // The corners are sorted before mapping, so a rectangle given from its far side, x1 = 50 and
    // x2 = 20, still starts at 20 and is 30 units wide.
    const Vec2 a = map_->to_output(std::min(c.x1, c.x2), std::min(c.y1, c.y2));
    const Vec2 b = map_->to_output(std::max(c.x1, c.x2), std::max(c.y1, c.y2));
    canvas_.fill_rect(a.x, a.y, b.x - a.x, b.y - a.y, c.color, c.alpha);
}

void BrowserCanvas::fill_circle(const FillCircle& c) {
    if (c.radius <= 0) return;
    const Vec2 centre = map_->to_output(c.x, c.y);
    // The radius is scaled on each axis by itself, so a mapping that stretches the scene unevenly
    // gives an ellipse. Three segments are the fewest that enclose an area.
    canvas_.fill_circle(centre.x, centre.y, c.radius * map_->scale_x(), c.radius * map_->scale_y(),
                        std::max(3, c.segments), c.color, c.alpha);
}

void BrowserCanvas::draw_sprite(const DrawSprite& c) {
    if (c.xscale == 0 || c.yscale == 0) return;
    const SpriteInfo* info = manifest_.sprite(c.sprite);
    // The frame list must not be empty, because the placed frame is used as an index into it
    // below.
    if (!info || info->frames.empty()) return;
    const SpritePlacement at = place_sprite(*info, c, *map_);

    SpritePaint s;
    s.file = info->frames[static_cast<std::size_t>(at.frame)];
    s.width = info->width;
    s.height = info->height;
    s.raster_scale_x = raster_scale_for(at.scale_x);
    s.raster_scale_y = raster_scale_for(at.scale_y);
    s.box_w = at.box_w;
    s.box_h = at.box_h;
    s.left = at.left;
    s.top = at.top;
    s.at_x = at.at.x;
    s.at_y = at.at.y;
    s.angle = c.angle;
    s.flip_x = at.mirror_x;
    s.flip_y = at.mirror_y;
    s.blend = c.blend;
    s.alpha = c.alpha;
    canvas_.sprite(s);
}

void BrowserCanvas::draw_text(const DrawText& c) {
    if (c.text.empty()) return;
    const FontInfo* info = manifest_.font(c.font);
    if (!info) return;
    TextPaint t;
    t.font = c.font;
    t.pixels = font_pixels(*info, *map_);
    t.text = c.text;
    const Vec2 at = map_->to_output(c.x, c.y);
    t.x = at.x;
    t.y = at.y;
    t.halign = c.halign;
    t.valign = c.valign;
    t.angle = c.angle;
    t.color = c.color;
    t.alpha = c.alpha;
    canvas_.text(t);
}

void BrowserCanvas::take_snapshot(const TakeSnapshot& c) {
    // Kept in scene units, not pixels, so that drawing it later follows the mapping of that
    // moment. Taking an id again replaces its size.
    snapshots_[c.id] = {static_cast<double>(c.region.w), static_cast<double>(c.region.h)};
    canvas_.take_snapshot(c.id, snapshot_area(view_, *map_, c.region));
}

void BrowserCanvas::draw_snapshot(const DrawSnapshot& c) {
    auto it = snapshots_.find(c.id);
    if (it == snapshots_.end()) return;
    // Both corners are mapped: a 100 by 50 region drawn at (10, 20) spans the outputs of (10, 20)
    // and (110, 70).
    const Vec2 a = map_->to_output(c.x, c.y), b = map_->to_output(c.x + it->second.x, c.y + it->second.y);
    canvas_.draw_snapshot(c.id, a.x, a.y, b.x - a.x, b.y - a.y);
}

void BrowserCanvas::release_snapshot(int id) {
    // Only an id still on record reaches the canvas, so releasing one twice does nothing the
    // second time.
    if (snapshots_.erase(id) > 0) canvas_.release_snapshot(id);
}

bool BrowserCanvas::keeps_picture_at(const OutputLayout& out) const {
    return out.out_w == picture_w_ && out.out_h == picture_h_;
}

// The platform's layers go on their own surface over the picture; once
// they are gone, it is wiped once, then left alone.
void BrowserCanvas::begin_show(std::size_t layer_count, const OutputLayout& out) {
    // Reads layers_shown_ before the next line overwrites it. Layer counts of 2, 0, 0 open the
    // surface, open it once more to wipe it, then leave it closed.
    layers_open_ = layer_count > 0 || layers_shown_;
    layers_shown_ = layer_count > 0;
    if (layers_open_) canvas_.layers_begin(out.out_w, out.out_h);
}

void BrowserCanvas::begin_layer(const DisplayLayer& layer, const OutputLayout& out) {
    // Each layer's view is stretched over the whole display.
    map_.emplace(layer.view, RectI{0, 0, out.play_w, out.play_h}, out);
    // Has to change along with the mapping, because take_snapshot passes both on together.
    view_ = layer.view;
    canvas_.layer_clip(map_->port());
}

void BrowserCanvas::end_show() {
    map_.reset();
    if (layers_open_) canvas_.layers_end();
    layers_open_ = false;
}

}  // namespace runtime::web
