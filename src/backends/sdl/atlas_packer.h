#pragma once
// Places rectangles on an atlas page in rows ("shelves"). Rasterised sprites
// arrive one size at a time while the game runs, so the packer must accept
// them in any order; rows keep that simple and waste little for art of
// similar heights.

#include <optional>
#include <utility>
#include <vector>

#include "runtime/draw_list.h"

namespace runtime::sdl {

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

// Room for a w × h rectangle on the first of `pages` (each with its
// ShelfPacker `packer`) that has it, or else on a new page that
// `add_page()` appends (false when it cannot make one). A cache already at
// `max_pages` is emptied by `drop_all()` first. The page and the spot, or
// a null page when there is no room.
template <class Page, class AddPage, class DropAll>
std::pair<Page*, RectI> room_on_pages(std::vector<Page>& pages, int w, int h, int max_pages, AddPage&& add_page,
                                      DropAll&& drop_all) {
    for (Page& p : pages)
        if (const std::optional<RectI> spot = p.packer.insert(w, h)) return {&p, *spot};
    if (static_cast<int>(pages.size()) >= max_pages) drop_all();
    if (!add_page()) return {nullptr, {}};
    Page& page = pages.back();
    if (const std::optional<RectI> spot = page.packer.insert(w, h)) return {&page, *spot};
    return {nullptr, {}};
}

}  // namespace runtime::sdl
