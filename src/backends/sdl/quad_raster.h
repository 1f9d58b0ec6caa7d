#pragma once
// Sprite images drawn straight into 32-bit ARGB pixels, for the memory
// canvas. A turned, stretched or mirrored image is one parallelogram
// sampled bilinearly: no seam along a diagonal as with two triangles, and
// its edges fade out over the clear border kept round every image instead
// of stepping from pixel to pixel. A plain image is copied pixel for pixel.

#include <cstdint>

#include "runtime/assets.h"
#include "runtime/draw_list.h"

namespace runtime::sdl {

// ARGB8888 pixels, rows `stride` pixels apart.
struct Pixels {
    std::uint32_t* data = nullptr;
    int stride = 0;
};

// An image on its page, in premultiplied alpha, and how far round it the
// page may be read: a border of clear pixels.
struct ImagePixels {
    const std::uint32_t* data = nullptr;
    int stride = 0;
    RectI rect;
    int border = 0;
};

// Where the image lands, in output pixels: the top-left corner of its
// rect, and how far one texel to the right and one texel down move.
struct Placement {
    Vec2 corner, across, down;
};

// The blend colour multiplies the image's colour; alpha fades it.
struct Tint {
    Color color = kWhite;
    std::uint8_t alpha = 255;
};

// Blends the placed image over the target, inside `clip`.
void draw_image(Pixels target, const RectI& clip, const ImagePixels& image, const Placement& at, Tint tint);

// Blends the image unscaled with its top-left corner on pixel (x, y).
void copy_image(Pixels target, const RectI& clip, const ImagePixels& image, int x, int y, Tint tint);

// Blends one colour over pixels x0 .. x1 - 1 of row y (already clipped).
void fill_row(Pixels target, int y, int x0, int x1, Color color, std::uint8_t alpha);

}  // namespace runtime::sdl
