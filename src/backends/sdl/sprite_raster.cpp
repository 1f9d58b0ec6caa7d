/*
 * Loads sprite files and turns them into ARGB8888 surfaces at bucketed sizes. buckets() picks the
 * sizes, load() decodes the file's bytes at the largest of them, and rasterise() shrinks the
 * result where an axis wants less. File bytes stay in memory, so another size of the same frame
 * needs no second read. padded_copy() then readies a surface for an atlas page.
 */
#include "backends/sdl/sprite_raster.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace runtime::sdl {
namespace {

// The longest side, in pixels, that buckets() aims to keep an SVG raster within.
constexpr int kMaxRaster = 4096;

double bucket_scale(int bucket) {
    // Bucket 0 is the sprite's own size and four buckets double it: 4 gives 2.0, -4 gives 0.5, 2
    // gives about 1.41.
    return std::exp2(bucket / 4.0);
}

int bucket_for(double scale) {
    // Rounds up, so the raster is no smaller than asked: 1.5 gives 2.34, so bucket 3, a scale of
    // about 1.68. The 1e-6 keeps an exact step such as 2.0 from slipping into the next bucket
    // through rounding. The floor of 1e-3 keeps zero and negative scales out of the logarithm and
    // makes -39 the lowest bucket.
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
        // Clamping finds the nearest picture pixel: with pad 2 and height 10, rows 0 and 1 take
        // row 2, and rows 8 and 9 take row 7. The sources lie inside the picture and are not
        // written, so the order of the loops does not matter.
        const int sy = std::clamp(y, pad, h - pad - 1);
        for (int x = 0; x < w; ++x) {
            const int sx = std::clamp(x, pad, w - pad - 1);
            if (sx != x || sy != y) at(x, y) = at(sx, sy) & 0x00FFFFFFu;  // edge colour, fully clear
        }
    }
}

// Area-averages an image down to w x h (neither larger than it is),
// colours weighted by alpha so that clear pixels darken no edge.
SDL_Surface* shrink(SDL_Surface* s, int w, int h) {
    const auto spans = [](int from, int to) {
        // For each output index, the source pixels it covers and how much.
        std::vector<std::vector<std::pair<int, float>>> out(static_cast<std::size_t>(to));
        // Shrinking 5 to 2 gives a ratio of 2.5: output 0 takes pixels 0 and 1 at 0.4 each and
        // pixel 2 at 0.2, output 1 takes the other 0.2 of pixel 2. Each output's weights sum to 1.
        const double ratio = static_cast<double>(from) / to;
        for (int j = 0; j < to; ++j) {
            const double a = j * ratio, b = (j + 1) * ratio;
            // The bound by `from` stops a rounded-up end from reaching past the last pixel.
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
    // Rounding and clamping keep a float error from spilling into the neighbouring channel when
    // the bytes are packed.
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
            // Dividing by the summed alpha undoes the weighting: opaque red averaged with a clear
            // pixel gives alpha 128 and red still 255. A wholly clear result takes 0 instead of
            // dividing by zero.
            const float inv = sum[3] > 0 ? 1.0f / sum[3] : 0.0f;
            px[x] = a << 24 | byte(sum[0] * inv) << 16 | byte(sum[1] * inv) << 8 | byte(sum[2] * inv);
        }
    }
    return out;
}

}  // namespace

int atlas_page_size(SDL_Renderer* renderer) {
    int size = 2048;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
        size = std::min({size, info.max_texture_width, info.max_texture_height});
    return size;
}

SpriteBuckets SpriteRaster::buckets(const SpriteInfo& sprite, int frame, double scale_x, double scale_y) {
    SpriteBuckets b{0, bucket_for(scale_x), bucket_for(scale_y)};
    b.largest = std::max(b.across, b.down);
    // A sprite 1000 pixels long at scale 5 starts at bucket 10 (about 5657 pixels) and steps down
    // to bucket 8, which gives 4000 and fits.
    const int largest = std::max(sprite.width, sprite.height);
    while (b.largest > -40 && largest * bucket_scale(b.largest) > kMaxRaster) --b.largest;
    // Neither axis may exceed the raster, since shrink() only makes images smaller.
    b.across = std::min(b.across, b.largest);
    b.down = std::min(b.down, b.largest);
    if (!is_svg(sprite.frames.at(static_cast<std::size_t>(frame)))) b = {};  // bitmaps come in one size
    return b;
}

const std::string* SpriteRaster::file_bytes(const std::filesystem::path& file, std::string* error) {
    // Map entries stay where they are when others are added, so the returned pointer remains good.
    // A file that would not open is not remembered and is tried again.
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

SDL_Surface* SpriteRaster::load(const SpriteInfo& sprite, int frame, int bucket, std::string* error) {
    const std::filesystem::path file = manifest_.dir() / sprite.frames.at(frame);
    const std::string* bytes = file_bytes(file, error);
    if (!bytes) return nullptr;
    // The stream reads the stored bytes in place, which files_ keeps alive. The loaders are told
    // not to close it (the 0 argument), so it is closed once below.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    SDL_Surface* loaded = nullptr;
    if (is_svg(file)) {
        // The SVG canvas is the sprite's box; its width sets the scale.
        const int w = std::max(1, static_cast<int>(std::lround(sprite.width * bucket_scale(bucket))));
        // Height 0 lets SDL_image work it out from the SVG's proportions.
        loaded = IMG_LoadSizedSVG_RW(rw, w, 0);
    } else {
        loaded = IMG_Load_RW(rw, 0);
    }
    SDL_RWclose(rw);
    if (!loaded) {
        if (error) *error = file.string() + ": " + IMG_GetError();
        return nullptr;
    }
    // shrink() and the padding code read pixels as 32-bit values with alpha on top, so whatever
    // format was decoded is converted first.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb && error) *error = file.string() + ": " + SDL_GetError();
    return argb;
}

SDL_Surface* SpriteRaster::rasterise(const SpriteInfo& sprite, int frame, SpriteBuckets b, std::string* error) {
    SDL_Surface* surface = load(sprite, frame, b.largest, error);
    if (!surface || (b.across >= b.largest && b.down >= b.largest)) return surface;
    const auto size = [&](int n, int bucket) {
        // Scales by the distance between buckets: `across` 4 under `largest` 8 is a factor of 0.5,
        // so 400 pixels become 200. At least one pixel remains.
        return std::max(1, static_cast<int>(std::lround(n * bucket_scale(bucket - b.largest))));
    };
    SDL_Surface* shrunk = shrink(surface, size(surface->w, b.across), size(surface->h, b.down));
    SDL_FreeSurface(surface);
    if (!shrunk && error) *error = SDL_GetError();
    return shrunk;
}

bool SpriteRaster::check(const SpriteInfo& sprite, int frame, std::string* error) {
    // load() looks the frame up with at(), which throws on a bad index, so the range is tested
    // first.
    if (frame < 0 || frame >= static_cast<int>(sprite.frames.size())) {
        if (error) *error = "no frame " + std::to_string(frame);
        return false;
    }
    SDL_Surface* surface = load(sprite, frame, 0, error);
    if (!surface) return false;
    SDL_FreeSurface(surface);
    return true;
}

SDL_Surface* padded_copy(SDL_Surface* surface, int pad) {
    // A fresh page holds garbage, so the border is written out too.
    SDL_Surface* padded =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w + 2 * pad, surface->h + 2 * pad, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!padded) return nullptr;
    SDL_FillRect(padded, nullptr, 0);
    // Without this, blending onto the clear surface would darken half-transparent pixels.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    SDL_Rect at{pad, pad, surface->w, surface->h};
    SDL_BlitSurface(surface, nullptr, padded, &at);
    // Must follow the blit, since the border takes its colours from the picture's edge.
    bleed_into_padding(padded, pad);
    return padded;
}

}  // namespace runtime::sdl
