/*
 * Makes textures of sprite frames on demand and remembers where each one lies. get() picks a size
 * bucket and asks the table; on a miss the frame is rasterised and place() puts it on a shared
 * page or in a texture of its own. The table holds plain texture pointers, so clear() empties it
 * together with the textures, and pointers got from get() earlier end there.
 */
#include "backends/sdl/sprite_cache.h"

#include <SDL.h>

#include <algorithm>

namespace runtime::sdl {
namespace {

SDL_Texture* make_texture(SDL_Renderer* r, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

}  // namespace

TextureSpriteCache::TextureSpriteCache(SDL_Renderer* renderer, const AssetManifest& manifest, LogFn log)
    : renderer_(renderer), log_(std::move(log)), raster_(manifest), page_size_(atlas_page_size(renderer)) {}

TextureSpriteCache::~TextureSpriteCache() {
    clear();
}

void TextureSpriteCache::clear() {
    for (Page& p : pages_) SDL_DestroyTexture(p.texture);
    for (SDL_Texture* t : own_textures_) SDL_DestroyTexture(t);
    pages_.clear();
    own_textures_.clear();
    images_.forget_images();
}

bool TextureSpriteCache::place(SDL_Surface* surface, TextureSprite* out) {
    const int w = surface->w, h = surface->h;
    // On a 2048 page with padding 2, a 1020 pixel side still goes on a page (1024 is not above
    // 1024), while 1021 gets its own texture. That one needs no border, having no neighbours.
    if (w + 2 * kSpritePadding > page_size_ / 2 || h + 2 * kSpritePadding > page_size_ / 2) {
        SDL_Texture* t = make_texture(renderer_, w, h);
        if (!t) return false;
        SDL_UpdateTexture(t, nullptr, surface->pixels, surface->pitch);
        own_textures_.push_back(t);
        *out = {t, {0, 0, w, h}};
        return true;
    }
    SDL_Surface* padded = padded_copy(surface, kSpritePadding);
    if (!padded) return false;

    const auto add_page = [&] {
        SDL_Texture* t = make_texture(renderer_, page_size_, page_size_);
        if (t) pages_.push_back({t, ShelfPacker(page_size_, page_size_, kSpritePadding)});
        return t != nullptr;
    };
    // Starting over through clear() cannot lose the frame being placed: the table adds it only
    // after place() has returned.
    const auto [page, spot] = room_on_pages(pages_, w, h, kMaxSpritePages, add_page, [&] { clear(); });
    if (!page) {
        SDL_FreeSurface(padded);
        return false;
    }

    // The spot is the frame without its border, so the upload starts one padding earlier both
    // ways: a spot at 2,2 is written from 0,0.
    const SDL_Rect area{spot.x - kSpritePadding, spot.y - kSpritePadding, padded->w, padded->h};
    SDL_UpdateTexture(page->texture, &area, padded->pixels, padded->pitch);
    SDL_FreeSurface(padded);
    *out = {page->texture, spot};
    return true;
}

const TextureSprite* TextureSpriteCache::get(const SpriteInfo& sprite, int frame, double scale_x, double scale_y) {
    if (frame < 0 || frame >= static_cast<int>(sprite.frames.size())) return nullptr;
    // One size both ways: the larger axis's.
    const double scale = std::max(scale_x, scale_y);
    const SpriteBuckets buckets = SpriteRaster::buckets(sprite, frame, scale, scale);
    // Both axes were given the same scale, so `across` alone identifies the size. Bitmaps get
    // bucket 0 and share one entry at all scales.
    Key key{sprite.name, frame, buckets.across};
    return images_.get(key, log_, [&](TextureSprite* image, std::string* error) {
        SDL_Surface* surface = raster_.rasterise(sprite, frame, buckets, error);
        const bool placed = surface && place(surface, image);
        if (surface && !placed) *error = "no texture for " + sprite.name + ": " + SDL_GetError();
        if (!placed) *error = "sprite " + sprite.name + " frame " + std::to_string(frame) + ": " + *error;
        // The pixels are on a texture by now; a null surface is accepted here.
        SDL_FreeSurface(surface);
        return placed;
    });
}

}  // namespace runtime::sdl
