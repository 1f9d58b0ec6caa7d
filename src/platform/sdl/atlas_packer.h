#pragma once
// Places rectangles on an atlas page in rows ("shelves"). Rasterised sprites
// arrive one size at a time while the game runs, so the packer must accept
// them in any order; rows keep that simple and waste little for art of
// similar heights.

#include <optional>
#include <vector>

#include "platform/draw_list.h"

namespace platform::sdl {

class ShelfPacker {
public:
    // `padding` transparent pixels are kept around every rectangle so that
    // filtering never picks up a neighbour's edge.
    ShelfPacker(int width, int height, int padding) : width_(width), height_(height), padding_(padding) {}

    // Where a w × h rectangle goes (padding excluded), or nothing when the page is full.
    std::optional<RectI> insert(int w, int h);

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }

private:
    struct Shelf {
        int y, height, used;
    };
    int width_, height_, padding_;
    std::vector<Shelf> shelves_;
    int next_y_ = 0;
};

}  // namespace platform::sdl
