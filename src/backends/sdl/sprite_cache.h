#pragma once
// Sprite frames for the texture canvas: rasterised at the size they are
// shown (see sprite_raster.h), the larger axis's size both ways, and kept on
// shared atlas pages that are textures of the renderer.

#include <string>
#include <tuple>
#include <vector>

#include "backends/sdl/atlas_packer.h"
#include "backends/sdl/log.h"
#include "backends/sdl/sprite_raster.h"
#include "backends/sdl/sprite_table.h"
#include "runtime/assets.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace runtime::sdl {

struct TextureSprite {
    SDL_Texture* texture = nullptr;
    RectI source;  // the frame's pixels on the texture
};

class TextureSpriteCache {
public:
    TextureSpriteCache(SDL_Renderer* renderer, const AssetManifest& manifest, LogFn log);
    ~TextureSpriteCache();
    TextureSpriteCache(const TextureSpriteCache&) = delete;
    TextureSpriteCache& operator=(const TextureSpriteCache&) = delete;

    // The frame rasterised for at least the larger of `scale_x` and
    // `scale_y` output pixels per sprite pixel; null when the file cannot be
    // read (logged once).
    const TextureSprite* get(const SpriteInfo& sprite, int frame, double scale_x, double scale_y);

    // Rasterises the frame at its own size; false with the reason when it fails.
    bool check(const SpriteInfo& sprite, int frame, std::string* error) { return raster_.check(sprite, frame, error); }

    // Drops every texture, e.g. after the graphics device was reset.
    void clear();

    [[nodiscard]] int page_count() const { return static_cast<int>(pages_.size()); }
    [[nodiscard]] int image_count() const { return images_.size(); }

private:
    struct Page {
        SDL_Texture* texture;
        ShelfPacker packer;
    };
    using Key = std::tuple<std::string, int, int>;  // sprite, frame, size bucket

    bool place(SDL_Surface* surface, TextureSprite* out);

    SDL_Renderer* renderer_;
    LogFn log_;
    SpriteRaster raster_;
    int page_size_;
    std::vector<Page> pages_;
    std::vector<SDL_Texture*> own_textures_;  // images too large for a page
    SpriteTable<Key, TextureSprite> images_;
};

}  // namespace runtime::sdl
