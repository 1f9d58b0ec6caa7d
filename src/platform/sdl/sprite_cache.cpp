#include "platform/sdl/sprite_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The frame with a clear border of `pad` pixels round it, the border
// bled. A fresh page holds garbage, so the border is written out too.
SDL_Surface* padded_copy(SDL_Surface* surface, int pad) {
    SDL_Surface* padded =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w + 2 * pad, surface->h + 2 * pad, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!padded) return nullptr;
    SDL_FillRect(padded, nullptr, 0);
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    SDL_Rect at{pad, pad, surface->w, surface->h};
    SDL_BlitSurface(surface, nullptr, padded, &at);
    bleed_into_padding(padded, pad);
    return padded;
}

// Area-averages an image down to w x h (neither larger than it is),
// colours weighted by alpha so that clear pixels darken no edge.
SDL_Surface* shrink(SDL_Surface* s, int w, int h) {
    const auto spans = [](int from, int to) {
        // For each output index, the source pixels it covers and how much.
        std::vector<std::vector<std::pair<int, float>>> out(static_cast<std::size_t>(to));
        const double ratio = static_cast<double>(from) / to;
        for (int j = 0; j < to; ++j) {
            const double a = j * ratio, b = (j + 1) * ratio;
            for (int i = static_cast<int>(a); i < std::min(from, static_cast<int>(std::ceil(b))); ++i)
                out[static_cast<std::size_t>(j)].emplace_back(
                    i, static_cast<float>((std::min(b, i + 1.0) - std::max(a, static_cast<double>(i))) / ratio));
        }
        return out;
    };
    const auto across = spans(s->w, w), down = spans(s->h, h);
    // Premultiplied red, green, blue and alpha, shrunk across first.
    std::vector<float> rows(static_cast<std::size_t>(s->h) * w * 4, 0.0f);
    for (int y = 0; y < s->h; ++y) {
        const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            float* lane = &rows[(static_cast<std::size_t>(y) * w + x) * 4];
            for (const auto& [i, weight] : across[static_cast<std::size_t>(x)]) {
                const Uint32 p = in[i];
                const float a = static_cast<float>(p >> 24) * weight;
                lane[0] += static_cast<float>((p >> 16) & 0xFF) * a;
                lane[1] += static_cast<float>((p >> 8) & 0xFF) * a;
                lane[2] += static_cast<float>(p & 0xFF) * a;
                lane[3] += a;
            }
        }
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    const auto byte = [](float v) { return static_cast<Uint32>(std::clamp(std::lround(v), 0L, 255L)); };
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < w; ++x) {
            float sum[4] = {};
            for (const auto& [j, weight] : down[static_cast<std::size_t>(y)]) {
                const float* lane = &rows[(static_cast<std::size_t>(j) * w + x) * 4];
                for (int k = 0; k < 4; ++k) sum[k] += lane[k] * weight;
            }
            const Uint32 a = byte(sum[3]);
            const float inv = sum[3] > 0 ? 1.0f / sum[3] : 0.0f;
            px[x] = a << 24 | byte(sum[0] * inv) << 16 | byte(sum[1] * inv) << 8 | byte(sum[2] * inv);
        }
    }
    return out;
}

// Colours times alpha, which filtering needs to mix pixels of different
// alphas without a dark (or bright) fringe; clear pixels become zero.
void premultiply(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        auto* px = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const Uint32 p = px[x], a = p >> 24;
            const auto times = [&](Uint32 c) { return (c * a + 127) / 255; };
            px[x] = a << 24 | times((p >> 16) & 0xFF) << 16 | times((p >> 8) & 0xFF) << 8 | times(p & 0xFF);
        }
    }
}

}  // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer, const AssetManifest& manifest, LogFn log, bool in_memory)
    : renderer_(renderer), manifest_(manifest), log_(std::move(log)), in_memory_(in_memory) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
        page_size_ = std::min({page_size_, info.max_texture_width, info.max_texture_height});
}

SpriteCache::~SpriteCache() {
    clear();
}

void SpriteCache::clear() {
    for (Page& p : pages_) {
        if (p.texture) SDL_DestroyTexture(p.texture);
        SDL_FreeSurface(p.surface);
    }
    for (SDL_Texture* t : own_textures_) SDL_DestroyTexture(t);
    for (SDL_Surface* s : own_surfaces_) SDL_FreeSurface(s);
    pages_.clear();
    own_textures_.clear();
    own_surfaces_.clear();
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

bool SpriteCache::add_page() {
    Page page{nullptr, nullptr, ShelfPacker(page_size_, page_size_, kPadding)};
    if (in_memory_)
        page.surface = SDL_CreateRGBSurfaceWithFormat(0, page_size_, page_size_, 32, SDL_PIXELFORMAT_ARGB8888);
    else
        page.texture = make_texture(renderer_, page_size_, page_size_);
    if (!page.texture && !page.surface) return false;
    pages_.push_back(std::move(page));
    return true;
}

bool SpriteCache::place(SDL_Surface* surface, SpriteImage* out) {
    const int w = surface->w, h = surface->h;
    const bool too_large = w + 2 * kPadding > page_size_ / 2 || h + 2 * kPadding > page_size_ / 2;
    if (too_large && !in_memory_) {
        SDL_Texture* t = make_texture(renderer_, w, h);
        if (!t) return false;
        SDL_UpdateTexture(t, nullptr, surface->pixels, surface->pitch);
        own_textures_.push_back(t);
        *out = {t, {0, 0, w, h}};
        return true;
    }
    SDL_Surface* padded = padded_copy(surface, kPadding);
    if (!padded) return false;
    if (in_memory_) premultiply(padded);
    if (too_large) {
        own_surfaces_.push_back(padded);
        *out = {nullptr, {kPadding, kPadding, w, h}, padded, kPadding};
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
        if (add_page()) {
            page = &pages_.back();
            spot = page->packer.insert(w, h);
        }
        if (!spot) {
            SDL_FreeSurface(padded);
            return false;
        }
    }

    const SDL_Rect area{spot->x - kPadding, spot->y - kPadding, padded->w, padded->h};
    if (page->texture) {
        SDL_UpdateTexture(page->texture, &area, padded->pixels, padded->pitch);
    } else {
        for (int y = 0; y < padded->h; ++y)
            std::memcpy(static_cast<Uint8*>(page->surface->pixels) + (area.y + y) * page->surface->pitch + area.x * 4,
                        static_cast<const Uint8*>(padded->pixels) + y * padded->pitch,
                        static_cast<std::size_t>(padded->w) * 4);
    }
    SDL_FreeSurface(padded);
    *out = {page->texture, *spot, page->surface, page->surface ? kPadding : 0};
    return true;
}

const SpriteImage* SpriteCache::get(const SpriteInfo& sprite, int frame, double scale_x, double scale_y) {
    if (frame < 0 || frame >= static_cast<int>(sprite.frames.size())) return nullptr;
    int across = bucket_for(scale_x), down = bucket_for(scale_y);
    if (!in_memory_) across = down = std::max(across, down);
    // The frame is rasterised at the larger scale, then shrunk along the other axis.
    int bucket = std::max(across, down);
    const int largest = std::max(sprite.width, sprite.height);
    while (bucket > -40 && largest * bucket_scale(bucket) > kMaxRaster) --bucket;
    across = std::min(across, bucket);
    down = std::min(down, bucket);
    if (!is_svg(sprite.frames[frame])) bucket = across = down = 0;  // bitmaps come in one size

    Key key{sprite.name, frame, across, down};
    if (auto it = images_.find(key); it != images_.end()) return &it->second;
    if (failed_.count(key)) return nullptr;

    std::string error;
    SDL_Surface* surface = rasterise(sprite, frame, bucket, &error);
    if (surface && (across < bucket || down < bucket)) {
        const auto size = [&](int n, int b) {
            return std::max(1, static_cast<int>(std::lround(n * bucket_scale(b - bucket))));
        };
        SDL_Surface* shrunk = shrink(surface, size(surface->w, across), size(surface->h, down));
        SDL_FreeSurface(surface);
        surface = shrunk;
        if (!surface) error = SDL_GetError();
    }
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
