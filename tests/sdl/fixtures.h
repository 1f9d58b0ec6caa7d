#pragma once
// Small hand-made assets and draw lists shared by the backend tests.

#include <filesystem>
#include <string>

#include "backends/sdl/software_canvas.h"
#include "runtime/assets.h"
#include "runtime/draw_list.h"

namespace sdl_test {

using namespace runtime;

// The fixtures live next to this file.
inline std::string data(const std::string& file) {
    return (std::filesystem::path(__FILE__).parent_path() / "data" / file).string();
}

// spr_marker: a 20 × 10 blue bar, origin at its centre, with a red 4 × 4
// marker at its top-left corner (frame 1: the marker is green).
inline AssetManifest fixture_manifest() {
    AssetManifest m;
    m.add_sprite({"spr_marker", 20, 10, {10, 5}, {data("marker.svg"), data("marker_green.svg")}, {}});
    m.add_font({"fnt_plain", data("test_sans.ttf"), 24, ""});
    m.add_font({"fnt_symbols", data("test_symbols.ttf"), 24, ""});
    m.add_font({"fnt_with_fallback", data("test_sans.ttf"), 24, "fnt_symbols"});
    m.add_sound({"snd_tone", data("tone.wav"), 0.25});
    return m;
}

// A list whose view, port and surface are all w × h at the origin.
inline DrawList plain_list(int w = 120, int h = 200, Color clear = kBlack) {
    DrawList l;
    l.clear_color = clear;
    l.view = l.port = {0, 0, w, h};
    l.surface_w = l.gui_w = w;
    l.surface_h = l.gui_h = h;
    return l;
}

inline bool near(Color a, Color b, int tolerance = 8) {
    const auto close = [&](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

// Pixels of the canvas that are not black, and their bounding box.
struct Lit {
    int count = 0;
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
};
inline Lit lit_pixels(sdl::SoftwareCanvas& canvas, int threshold = 60) {
    Lit lit;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Color c = canvas.pixel(x, y);
            if (c.r + c.g + c.b < threshold) continue;
            ++lit.count;
            lit.x1 = std::min(lit.x1, x);
            lit.y1 = std::min(lit.y1, y);
            lit.x2 = std::max(lit.x2, x);
            lit.y2 = std::max(lit.y2, y);
        }
    return lit;
}

}  // namespace sdl_test
