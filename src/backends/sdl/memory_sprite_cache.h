#pragma once
// Sprite frames for the memory canvas, which draws them itself: rasterised
// at the size they are shown (see sprite_raster.h) and kept on atlas pages
// that are plain surfaces, in premultiplied alpha, with a clear border. Each
// axis has a size of its own: a sprite stretched long and thin is
// rasterised at its length's scale along it only, instead of at that scale
// both ways and then shrunk tenfold across when drawn, which aliases.

#include <string>
#include <tuple>
#include <vector>

#include "backends/sdl/atlas_packer.h"
#include "backends/sdl/log.h"
#include "backends/sdl/sprite_raster.h"
#include "backends/sdl/sprite_table.h"
#include "runtime/assets.h"

struct SDL_Surface;

namespace runtime::sdl {

struct MemorySprite {
    SDL_Surface* page = nullptr;  // the surface holding the frame
    RectI source;                 // the frame's pixels on it
    int border = 0;               // clear pixels round `source` that may be read
};

class MemorySpriteCache {
public:
    MemorySpriteCache(const AssetManifest& manifest, LogFn log, int page_size);
    ~MemorySpriteCache();
    MemorySpriteCache(const MemorySpriteCache&) = delete;
    MemorySpriteCache& operator=(const MemorySpriteCache&) = delete;

    // The frame rasterised for at least `scale_x` and `scale_y` output pixels
    // per sprite pixel; null when the file cannot be read (logged once).
    const MemorySprite* get(const SpriteInfo& sprite, int frame, double scale_x, double scale_y);

    // Rasterises the frame at its own size; false with the reason when it fails.
    bool check(const SpriteInfo& sprite, int frame, std::string* error) { return raster_.check(sprite, frame, error); }

    void clear();

    [[nodiscard]] int page_count() const { return static_cast<int>(pages_.size()); }
    [[nodiscard]] int image_count() const { return images_.size(); }

private:
    struct Page {
        SDL_Surface* surface;
        ShelfPacker packer;
    };
    using Key = std::tuple<std::string, int, int, int>;  // sprite, frame, size buckets across and down

    bool place(SDL_Surface* surface, MemorySprite* out);

    LogFn log_;
    SpriteRaster raster_;
    int page_size_;
    std::vector<Page> pages_;
    std::vector<SDL_Surface*> own_surfaces_;  // images too large for a page
    SpriteTable<Key, MemorySprite> images_;
};

}  // namespace runtime::sdl
