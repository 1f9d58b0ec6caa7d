#include "platform/sdl/sprite_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace platform::sdl {
namespace {

constexpr int kPadding = 2;
constexpr int kMaxRaster = 4096;
constexpr int kMaxPages = 8;  // beyond this the cache starts over

double bucket_scale(int bucket) {
    return std::exp2(bucket / 4.0);
}

int bucket_for(double scale) {
    return static_cast<int>(std::ceil(4.0 * std::log2(std::max(scale, 1e-3)) - 1e-6));
}

bool is_svg(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

// Gives the clear padding the colour of the nearest edge pixel. Filtering
// mixes colours without weighting them by alpha, so a clear black border
// would leave a dark fringe round every scaled or turned sprite.
void bleed_into_padding(SDL_Surface* s, int pad) {
    auto* px = static_cast<Uint32*>(s->pixels);
    const int stride = s->pitch / 4, w = s->w, h = s->h;
    const auto at = [&](int x, int y) -> Uint32& { return px[y * stride + x]; };
    for (int y = 0; y < h; ++y) {
        const int sy = std::clamp(y, pad, h - pad - 1);
        for (int x = 0; x < w; ++x) {
            const int sx = std::clamp(x, pad, w - pad - 1);
            if (sx != x || sy != y) at(x, y) = at(sx, sy) & 0x00FFFFFFu;  // edge colour, fully clear
        }
    }
}

SDL_Texture* make_texture(SDL_Renderer* r, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

}  // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer, const AssetManifest& manifest, LogFn log)
    : renderer_(renderer), manifest_(manifest), log_(std::move(log)) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
        page_size_ = std::min({page_size_, info.max_texture_width, info.max_texture_height});
}

SpriteCache::~SpriteCache() {
    clear();
}

void SpriteCache::clear() {
    for (Page& p : pages_) SDL_DestroyTexture(p.texture);
    for (SDL_Texture* t : own_textures_) SDL_DestroyTexture(t);
    pages_.clear();
    own_textures_.clear();
    images_.clear();
}

const std::string* SpriteCache::file_bytes(const std::filesystem::path& file, std::string* error) {
    if (auto it = files_.find(file); it != files_.end()) return &it->second;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + file.string();
        return nullptr;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return &files_.emplace(file, bytes.str()).first->second;
}

SDL_Surface* SpriteCache::rasterise(const SpriteInfo& sprite, int frame, int bucket, std::string* error) {
    const std::filesystem::path file = manifest_.dir() / sprite.frames.at(frame);
    const std::string* bytes = file_bytes(file, error);
    if (!bytes) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    SDL_Surface* loaded = nullptr;
    if (is_svg(file)) {
        // The SVG canvas is the sprite's box; its width sets the scale.
        const int w = std::max(1, static_cast<int>(std::lround(sprite.width * bucket_scale(bucket))));
        loaded = IMG_LoadSizedSVG_RW(rw, w, 0);
    } else {
        loaded = IMG_Load_RW(rw, 0);
    }
    SDL_RWclose(rw);
    if (!loaded) {
        if (error) *error = file.string() + ": " + IMG_GetError();
        return nullptr;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb && error) *error = file.string() + ": " + SDL_GetError();
    return argb;
}

bool SpriteCache::place(SDL_Surface* surface, SpriteImage* out) {
    const int w = surface->w, h = surface->h;
    if (w + 2 * kPadding > page_size_ / 2 || h + 2 * kPadding > page_size_ / 2) {
        SDL_Texture* t = make_texture(renderer_, w, h);
        if (!t) return false;
        SDL_UpdateTexture(t, nullptr, surface->pixels, surface->pitch);
        own_textures_.push_back(t);
        *out = {t, {0, 0, w, h}};
        return true;
    }

    std::optional<RectI> spot;
    Page* page = nullptr;
    for (Page& p : pages_)
        if ((spot = p.packer.insert(w, h))) {
            page = &p;
            break;
        }
    if (!page) {
        if (static_cast<int>(pages_.size()) >= kMaxPages) clear();
        SDL_Texture* t = make_texture(renderer_, page_size_, page_size_);
        if (!t) return false;
        pages_.push_back({t, ShelfPacker(page_size_, page_size_, kPadding)});
        page = &pages_.back();
        spot = page->packer.insert(w, h);
        if (!spot) return false;
    }

    // A fresh page holds garbage: upload the padding as clear pixels too.
    SDL_Surface* padded =
        SDL_CreateRGBSurfaceWithFormat(0, w + 2 * kPadding, h + 2 * kPadding, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!padded) return false;
    SDL_FillRect(padded, nullptr, 0);
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    SDL_Rect at{kPadding, kPadding, w, h};
    SDL_BlitSurface(surface, nullptr, padded, &at);
    bleed_into_padding(padded, kPadding);
    const SDL_Rect area{spot->x - kPadding, spot->y - kPadding, padded->w, padded->h};
    SDL_UpdateTexture(page->texture, &area, padded->pixels, padded->pitch);
    SDL_FreeSurface(padded);
    *out = {page->texture, *spot};
    return true;
}

const SpriteImage* SpriteCache::get(const SpriteInfo& sprite, int frame, double scale) {
    if (frame < 0 || frame >= static_cast<int>(sprite.frames.size())) return nullptr;
    int bucket = bucket_for(scale);
    const int largest = std::max(sprite.width, sprite.height);
    while (bucket > -40 && largest * bucket_scale(bucket) > kMaxRaster) --bucket;
    if (!is_svg(sprite.frames[frame])) bucket = 0;  // bitmaps come in one size

    Key key{sprite.name, frame, bucket};
    if (auto it = images_.find(key); it != images_.end()) return &it->second;
    if (failed_.count(key)) return nullptr;

    std::string error;
    SDL_Surface* surface = rasterise(sprite, frame, bucket, &error);
    SpriteImage image;
    if (!surface || !place(surface, &image)) {
        if (surface) error = "no texture for " + sprite.name + ": " + SDL_GetError();
        log_line(log_, "sprite " + sprite.name + " frame " + std::to_string(frame) + ": " + error);
        failed_.insert(key);
        SDL_FreeSurface(surface);
        return nullptr;
    }
    SDL_FreeSurface(surface);
    return &images_.emplace(key, image).first->second;
}

bool SpriteCache::check(const SpriteInfo& sprite, int frame, std::string* error) {
    if (frame < 0 || frame >= static_cast<int>(sprite.frames.size())) {
        if (error) *error = "no frame " + std::to_string(frame);
        return false;
    }
    SDL_Surface* surface = rasterise(sprite, frame, 0, error);
    if (!surface) return false;
    SDL_FreeSurface(surface);
    return true;
}

}  // namespace platform::sdl
