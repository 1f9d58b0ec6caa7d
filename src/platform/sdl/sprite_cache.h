#pragma once
// Sprite frames rasterised from their SVG files at the size they are shown,
// kept on shared atlas pages. Sizes go in buckets of a quarter octave, so a
// sprite swelling by a tween is rasterised a handful of times, not every
// frame, and is never scaled down by more than a fifth.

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
    SDL_Texture* texture = nullptr;
    RectI source;  // the frame's pixels on the texture
};

class SpriteCache {
public:
    SpriteCache(SDL_Renderer* renderer, const AssetManifest& manifest, LogFn log);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The frame rasterised for at least `scale` output pixels per sprite
    // pixel; null when the file cannot be read (logged once).
    const SpriteImage* get(const SpriteInfo& sprite, int frame, double scale);

    // Rasterises the frame at its own size; false with the reason when it fails.
    bool check(const SpriteInfo& sprite, int frame, std::string* error);

    // Drops every texture, e.g. after the graphics device was reset.
    void clear();

    [[nodiscard]] int page_count() const { return static_cast<int>(pages_.size()); }
    [[nodiscard]] int image_count() const { return static_cast<int>(images_.size()); }

private:
    struct Page {
        SDL_Texture* texture;
        ShelfPacker packer;
    };
    using Key = std::tuple<std::string, int, int>;  // sprite, frame, size bucket

    SDL_Surface* rasterise(const SpriteInfo& sprite, int frame, int bucket, std::string* error);
    bool place(SDL_Surface* surface, SpriteImage* out);
    const std::string* file_bytes(const std::filesystem::path& file, std::string* error);

    SDL_Renderer* renderer_;
    const AssetManifest& manifest_;
    LogFn log_;
    int page_size_ = 2048;
    std::vector<Page> pages_;
    std::vector<SDL_Texture*> own_textures_;  // images too large for a page
    std::map<Key, SpriteImage> images_;
    std::map<std::filesystem::path, std::string> files_;
    std::set<Key> failed_;
};

}  // namespace platform::sdl
