/*
 * Rasterises sprite frames on demand and keeps them, premultiplied and padded, on shared pages or
 * on surfaces of their own. A lookup goes by name, frame and size buckets; a miss rasterises the
 * frame and `place` stores it. The images point into surfaces this cache owns, so both are dropped
 * together.
 */
#include "backends/sdl/memory_sprite_cache.h"

#include <SDL.h>

#include <cstring>

namespace runtime::sdl {
namespace {

// Colours times alpha, which filtering needs to mix pixels of different
// alphas without a dark (or bright) fringe; clear pixels become zero.
void premultiply(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        auto* px = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const Uint32 p = px[x], a = p >> 24;
            // Rounds to nearest: 200 at alpha 128 gives 25727 / 255, which is 100.
            const auto times = [&](Uint32 c) { return (c * a + 127) / 255; };
            px[x] = a << 24 | times((p >> 16) & 0xFF) << 16 | times((p >> 8) & 0xFF) << 8 | times(p & 0xFF);
        }
    }
}

}  // namespace

MemorySpriteCache::MemorySpriteCache(const AssetManifest& manifest, LogFn log, int page_size)
    : log_(std::move(log)), raster_(manifest), page_size_(page_size) {}

MemorySpriteCache::~MemorySpriteCache() {
    clear();
}

// Pointers handed out by `get` are dead after this, as are the surfaces they name.
void MemorySpriteCache::clear() {
    for (Page& p : pages_) SDL_FreeSurface(p.surface);
    for (SDL_Surface* s : own_surfaces_) SDL_FreeSurface(s);
    pages_.clear();
    own_surfaces_.clear();
    images_.forget_images();
}

// Works on a padded copy and leaves `surface` to the caller. The copy is kept, or freed once its
// pixels are on a page.
bool MemorySpriteCache::place(SDL_Surface* surface, MemorySprite* out) {
    const int w = surface->w, h = surface->h;
    SDL_Surface* padded = padded_copy(surface, kSpritePadding);
    if (!padded) return false;
    premultiply(padded);
    // With pages of 1024, a padded side of 512 may share a page and one of 513 gets its own
    // surface.
    if (w + 2 * kSpritePadding > page_size_ / 2 || h + 2 * kSpritePadding > page_size_ / 2) {
        own_surfaces_.push_back(padded);
        *out = {padded, {kSpritePadding, kSpritePadding, w, h}, kSpritePadding};
        return true;
    }

    const auto add_page = [&] {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, page_size_, page_size_, 32, SDL_PIXELFORMAT_ARGB8888);
        if (s) pages_.push_back({s, ShelfPacker(page_size_, page_size_, kSpritePadding)});
        return s != nullptr;
    };
    // May call `clear` to make room, so an image from an earlier `get` must not be held across the
    // next one.
    const auto [page, spot] = room_on_pages(pages_, w, h, kMaxSpritePages, add_page, [&] { clear(); });
    if (!page) {
        SDL_FreeSurface(padded);
        return false;
    }

    // `spot` is the frame without its border, so the copy starts one padding further up and left.
    const SDL_Rect area{spot.x - kSpritePadding, spot.y - kSpritePadding, padded->w, padded->h};
    for (int y = 0; y < padded->h; ++y)
        std::memcpy(static_cast<Uint8*>(page->surface->pixels) + (area.y + y) * page->surface->pitch + area.x * 4,
                    static_cast<const Uint8*>(padded->pixels) + y * padded->pitch,
                    static_cast<std::size_t>(padded->w) * 4);
    SDL_FreeSurface(padded);
    *out = {page->surface, spot, kSpritePadding};
    return true;
}

const MemorySprite* MemorySpriteCache::get(const SpriteInfo& sprite, int frame, double scale_x, double scale_y) {
    if (frame < 0 || frame >= static_cast<int>(sprite.frames.size())) return nullptr;
    const SpriteBuckets buckets = SpriteRaster::buckets(sprite, frame, scale_x, scale_y);
    // Scales that fall in the same buckets share one image.
    Key key{sprite.name, frame, buckets.across, buckets.down};
    return images_.get(key, log_, [&](MemorySprite* image, std::string* error) {
        SDL_Surface* surface = raster_.rasterise(sprite, frame, buckets, error);
        const bool placed = surface && place(surface, image);
        if (surface && !placed) *error = "no page for " + sprite.name + ": " + SDL_GetError();
        if (!placed) *error = "sprite " + sprite.name + " frame " + std::to_string(frame) + ": " + *error;
        // `place` took a copy, so the rasterised surface is freed whether or not that worked; SDL
        // ignores a null one.
        SDL_FreeSurface(surface);
        return placed;
    });
}

}  // namespace runtime::sdl
