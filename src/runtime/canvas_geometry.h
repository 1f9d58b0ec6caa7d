#pragma once
// Where draw commands land in output pixels, worked out once for every
// canvas: a sprite's frame, box and origin, a snapshot's area, a font's size.

#include <algorithm>
#include <cmath>

#include "runtime/assets.h"
#include "runtime/draw_list.h"
#include "runtime/screen_mapping.h"

namespace runtime {

struct SpritePlacement {
    int frame = 0;                    // wrapped into the sprite's frames
    double scale_x = 1, scale_y = 1;  // output pixels per sprite pixel
    double box_w = 0, box_h = 0;      // the box the frame fills
    double left = 0, top = 0;         // the origin inside the box, mirroring included
    Vec2 at;                          // where the origin lands
    bool mirror_x = false, mirror_y = false;
};

// For a sprite with frames, drawn at a scale other than zero.
inline SpritePlacement place_sprite(const SpriteInfo& info, const DrawSprite& c, const ScreenMapping& map) {
    SpritePlacement p;
    const int count = static_cast<int>(info.frames.size());
    p.frame = ((c.frame % count) + count) % count;
    p.scale_x = std::fabs(c.xscale) * map.scale_x();
    p.scale_y = std::fabs(c.yscale) * map.scale_y();
    // The origin pixel lands on (x, y); mirroring moves it across the box.
    p.box_w = info.width * p.scale_x;
    p.box_h = info.height * p.scale_y;
    p.mirror_x = c.xscale < 0;
    p.mirror_y = c.yscale < 0;
    p.left = p.mirror_x ? p.box_w - info.origin.x * p.scale_x : info.origin.x * p.scale_x;
    p.top = p.mirror_y ? p.box_h - info.origin.y * p.scale_y : info.origin.y * p.scale_y;
    p.at = map.to_output(c.x, c.y);
    return p;
}

// The output pixels a snapshot copies. Its region is measured from the
// view's corner, as on the drawing surface.
inline RectI snapshot_area(const RectI& view, const ScreenMapping& map, const RectI& region) {
    const double x = view.x + region.x, y = view.y + region.y;
    const Vec2 a = map.to_output(x, y), b = map.to_output(x + region.w, y + region.h);
    return {static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
            static_cast<int>(std::lround(b.x - a.x)), static_cast<int>(std::lround(b.y - a.y))};
}

// A font's em size in output pixels.
inline int font_pixels(const FontInfo& font, const ScreenMapping& map) {
    return std::max(1, static_cast<int>(std::lround(font.size * map.scale_y())));
}

inline RectI intersect(const RectI& a, const RectI& b) {
    const int x1 = std::max(a.x, b.x), y1 = std::max(a.y, b.y);
    const int x2 = std::min(a.x + a.w, b.x + b.w), y2 = std::min(a.y + a.h, b.y + b.h);
    return {x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1)};
}

}  // namespace runtime
