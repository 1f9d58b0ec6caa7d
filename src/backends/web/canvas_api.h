#pragma once
// What the renderer asks of the page's 2D canvas. Every coordinate here is
// already in canvas pixels: the renderer does the scene -> view -> port ->
// letterbox arithmetic, so the page code only paints.

#include <string>

#include "runtime/draw_list.h"

namespace runtime::web {

struct SpritePaint {
    std::string file;           // the frame's file, relative to the assets folder
    int width = 0, height = 0;  // the sprite's size in sprite pixels
    // Rasterise at this many pixels per sprite pixel across and down (size
    // buckets, each axis its own: a spike stretched long stays thin).
    double raster_scale_x = 1, raster_scale_y = 1;
    double at_x = 0, at_y = 0;  // where the origin lands
    double left = 0, top = 0;   // the origin's offset inside the drawn box, mirroring included
    double box_w = 0, box_h = 0;
    double angle = 0;  // degrees, counterclockwise on screen
    bool flip_x = false, flip_y = false;
    Color blend = kWhite;
    double alpha = 1;
};

struct TextPaint {
    std::string font;  // the font asset
    int pixels = 16;   // em size in canvas pixels
    std::string text;  // may hold several lines
    double x = 0, y = 0;
    HAlign halign = HAlign::left;
    VAlign valign = VAlign::top;
    double angle = 0;  // degrees, counterclockwise on screen, about (x, y)
    Color color = kWhite;
    double alpha = 1;
};

class CanvasApi {
public:
    virtual ~CanvasApi() = default;
    // Starts a picture: the whole canvas black, the port in the clear
    // colour, and drawing clipped to the port.
    virtual void begin(int canvas_w, int canvas_h, Color clear, const RectI& port) = 0;
    virtual void fill_rect(double x, double y, double w, double h, Color color, double alpha) = 0;
    // A polygon of `segments` corners on the ellipse, the first at angle 0.
    virtual void fill_circle(double cx, double cy, double rx, double ry, int segments, Color color, double alpha) = 0;
    virtual void sprite(const SpritePaint& s) = 0;
    virtual void text(const TextPaint& t) = 0;
    // Copies the picture's `area` into snapshot `id`, sized as `area`; the
    // parts outside the canvas stay clear.
    virtual void take_snapshot(int id, const RectI& area) = 0;
    virtual void draw_snapshot(int id, double x, double y, double w, double h) = 0;
    virtual void release_snapshot(int id) = 0;
    virtual void end() = 0;

    // The platform's own layers (service screens, a banner) go on a surface
    // of their own over the picture, so the kept picture and its snapshots
    // never hold them. Between these calls the drawing calls above paint
    // there, each layer clipped to its part of the canvas.
    virtual void layers_begin(int canvas_w, int canvas_h) = 0;
    virtual void layer_clip(const RectI& area) = 0;
    virtual void layers_end() = 0;
};

}  // namespace runtime::web
