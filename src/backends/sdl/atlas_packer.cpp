#include "backends/sdl/atlas_packer.h"

namespace runtime::sdl {

std::optional<RectI> ShelfPacker::insert(int w, int h) {
    const int pw = w + 2 * padding_, ph = h + 2 * padding_;
    if (w <= 0 || h <= 0 || pw > width_ || ph > height_) return std::nullopt;

    // The lowest shelf it fits on, not much taller than it, wastes the least.
    Shelf* best = nullptr;
    for (Shelf& s : shelves_)
        if (s.height >= ph && s.used + pw <= width_ && s.height <= ph + ph / 2 + 2 &&
            (!best || s.height < best->height))
            best = &s;
    if (!best) {
        if (next_y_ + ph > height_) return std::nullopt;
        shelves_.push_back({next_y_, ph, 0});
        next_y_ += ph;
        best = &shelves_.back();
    }
    const RectI placed{best->used + padding_, best->y + padding_, w, h};
    best->used += pw;
    return placed;
}

}  // namespace runtime::sdl
