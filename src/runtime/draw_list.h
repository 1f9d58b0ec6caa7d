#pragma once
// One frame of drawing as plain data. Entities record into it during draw
// and draw end; a backend renders it, and tests read it.

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace runtime {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kWhite{255, 255, 255};
inline constexpr Color kBlack{0, 0, 0};

struct RectI {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const RectI&, const RectI&) = default;
};

enum class HAlign { left, center, right };
enum class VAlign { top, middle, bottom };

// Coordinates are scene coordinates; the backend maps them through the view
// and port recorded with the list. Alpha is already clamped to (0, 1]:
// commands that would draw nothing are not recorded.
struct FillRect {
    double x1, y1, x2, y2;
    Color color;
    double alpha;
};

struct FillCircle {
    double x, y, radius;
    int segments;
    Color color;
    double alpha;
};

struct DrawSprite {
    std::string sprite;
    int frame;
    double x, y;
    double xscale, yscale;
    double angle;  // degrees, counterclockwise
    Color blend;
    double alpha;
};

struct DrawText {
    std::string font;
    std::string text;
    double x, y;
    HAlign halign;
    VAlign valign;
    double angle;  // degrees, counterclockwise
    Color color;
    double alpha;
};

// Copies what has been drawn so far this frame (the region, in scene
// coordinates of the view) into snapshot `id`.
struct TakeSnapshot {
    int id;
    RectI region;
};

// Draws a snapshot taken in an earlier frame with its top-left at (x, y).
struct DrawSnapshot {
    int id;
    double x, y;
};

using DrawCommand = std::variant<FillRect, FillCircle, DrawSprite, DrawText, TakeSnapshot, DrawSnapshot>;

// Drawn over the whole picture, outside every view and port: its `view` is
// stretched over the display. Snapshots are neither taken nor drawn here.
struct DisplayLayer {
    RectI view{0, 0, 480, 800};
    std::vector<DrawCommand> commands;
};

struct DrawList {
    Color clear_color = kBlack;
    RectI view{0, 0, 480, 800};  // the part of the scene shown (x, y is the shake offset)
    RectI port{0, 0, 480, 800};  // where on the display surface the view goes
    Color backdrop = kBlack;     // the display around the port
    // The display the port lies in: the one the picture is made for.
    int display_w = 480, display_h = 800;
    int surface_w = 480, surface_h = 800;
    int gui_w = 480, gui_h = 800;
    // False on a frame whose draw events were switched off: the backend
    // keeps showing the last picture.
    bool drawn = true;
    std::vector<DrawCommand> commands;
    std::vector<int> released_snapshots;  // snapshots disposed of this frame
    // The platform's own screens and banners (see overlay.h), recorded in
    // every frame, drawn or not, and shown over the picture as it stands.
    std::vector<DisplayLayer> layers;

    void clear() {
        commands.clear();
        released_snapshots.clear();
        layers.clear();
        drawn = true;
    }
};

// Whether a list takes a snapshot, or draws snapshot `id`: a renderer that
// holds a picture back must paint it before either can be served.
inline bool takes_snapshot(const DrawList& list) {
    return std::any_of(list.commands.begin(), list.commands.end(),
                       [](const DrawCommand& c) { return std::holds_alternative<TakeSnapshot>(c); });
}

inline bool draws_snapshot(const DrawList& list, int id) {
    return std::any_of(list.commands.begin(), list.commands.end(), [&](const DrawCommand& c) {
        const auto* d = std::get_if<DrawSnapshot>(&c);
        return d && d->id == id;
    });
}

}  // namespace runtime
