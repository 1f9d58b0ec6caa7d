#pragma once
// Sprite frames rasterised from their SVG files at the size they are shown,
// kept on shared atlas pages. Sizes go in buckets of a quarter octave, so a
// sprite swelling by a tween is rasterised a handful of times, not every
// frame, and is never scaled down by more than a fifth.
//
// Pages are textures of the renderer, or, for a renderer that draws the
// sprites itself, plain surfaces in memory with premultiplied alpha. In
// memory each axis has a size of its own: a sprite stretched long and thin
// is rasterised at its length's scale along it only, instead of at that
// scale both ways and then shrunk tenfold across when drawn, which aliases.

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/assets.h"
#include "platform/sdl/atlas_packer.h"
#include "platform/sdl/log.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace platform::sdl {

struct SpriteImage {
    SDL_Texture* texture = nullptr;  // null in memory
    RectI source;                    // the frame's pixels on the texture or page
    SDL_Surface* page = nullptr;     // in memory: the surface holding the frame
    int border = 0;                  // clear pixels round `source` that may be read
};

class SpriteCache {
public:
    SpriteCache(SDL_Renderer* renderer, const AssetManifest& manifest, LogFn log, bool in_memory = false);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The frame rasterised for at least `scale_x` and `scale_y` output pixels
    // per sprite pixel (on textures, the larger of the two in both
    // directions); null when the file cannot be read (logged once).
    const SpriteImage* get(const SpriteInfo& sprite, int frame, double scale_x, double scale_y);

    // Rasterises the frame at its own size; false with the reason when it fails.
    bool check(const SpriteInfo& sprite, int frame, std::string* error);

    // Drops every texture, e.g. after the graphics device was reset.
    void clear();

    [[nodiscard]] int page_count() const { return static_cast<int>(pages_.size()); }
    [[nodiscard]] int image_count() const { return static_cast<int>(images_.size()); }

private:
    struct Page {
        SDL_Texture* texture;  // or, in memory,
        SDL_Surface* surface;
        ShelfPacker packer;
    };
    using Key = std::tuple<std::string, int, int, int>;  // sprite, frame, size buckets across and down

    SDL_Surface* rasterise(const SpriteInfo& sprite, int frame, int bucket, std::string* error);
    bool place(SDL_Surface* surface, SpriteImage* out);
    bool add_page();
    const std::string* file_bytes(const std::filesystem::path& file, std::string* error);

    SDL_Renderer* renderer_;
    const AssetManifest& manifest_;
    LogFn log_;
    bool in_memory_;
    int page_size_ = 2048;
    std::vector<Page> pages_;
    std::vector<SDL_Texture*> own_textures_;  // images too large for a page
    std::vector<SDL_Surface*> own_surfaces_;  // the same, in memory
    std::map<Key, SpriteImage> images_;
    std::map<std::filesystem::path, std::string> files_;
    std::set<Key> failed_;
};

}  // namespace platform::sdl
