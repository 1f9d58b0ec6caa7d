#pragma once
// Sprite frames rasterised from their files at the size they are shown.
// Sizes go in buckets of a quarter octave, so a sprite swelling by a tween
// is rasterised a handful of times, not every frame, and is never scaled
// down by more than a fifth. Each axis may have a bucket of its own: the
// frame is rasterised at the larger and area-averaged down along the other.
// The sprite caches keep what this makes, each for one kind of canvas.

#include <filesystem>
#include <map>
#include <string>

#include "runtime/assets.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace runtime::sdl {

// Clear pixels kept round every frame on an atlas page: filtering reads
// into them instead of a neighbour's edge.
inline constexpr int kSpritePadding = 2;
// Atlas pages a cache fills before it starts over.
inline constexpr int kMaxSpritePages = 8;

// The side of an atlas page: 2048 pixels, or less where the renderer's
// textures cannot be that large.
int atlas_page_size(SDL_Renderer* renderer);

// The size buckets a frame is rasterised at: `largest` for the raster,
// then shrunk to `across` and `down`.
struct SpriteBuckets {
    int largest = 0, across = 0, down = 0;
    friend bool operator==(const SpriteBuckets&, const SpriteBuckets&) = default;
};

class SpriteRaster {
public:
    explicit SpriteRaster(const AssetManifest& manifest) : manifest_(manifest) {}

    // The buckets for at least `scale_x` and `scale_y` output pixels per
    // sprite pixel, kept within the largest raster made; bitmaps come in one size.
    static SpriteBuckets buckets(const SpriteInfo& sprite, int frame, double scale_x, double scale_y);

    // The frame at those buckets, ARGB8888, for the caller to free; null with
    // the reason in `error`.
    SDL_Surface* rasterise(const SpriteInfo& sprite, int frame, SpriteBuckets buckets, std::string* error);

    // Rasterises the frame at its own size; false with the reason when it fails.
    bool check(const SpriteInfo& sprite, int frame, std::string* error);

private:
    SDL_Surface* load(const SpriteInfo& sprite, int frame, int bucket, std::string* error);
    const std::string* file_bytes(const std::filesystem::path& file, std::string* error);

    const AssetManifest& manifest_;
    std::map<std::filesystem::path, std::string> files_;
};

// The frame with a clear border of `pad` pixels round it, the border given
// the colour of the nearest edge pixel (see the .cpp); for the caller to free.
SDL_Surface* padded_copy(SDL_Surface* surface, int pad);

}  // namespace runtime::sdl
