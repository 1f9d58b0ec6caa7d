#include "backends/sdl/quad_raster.h"

#include <algorithm>
#include <cmath>

namespace runtime::sdl {
namespace {

using std::uint32_t;

constexpr uint32_t kRedBlue = 0x00FF00FFu;

// x / 255, rounded, for x up to 255 * 255.
constexpr uint32_t div255(uint32_t x) {
    return ((x + 128) * 257) >> 16;
}

// a * (256 - f) + b * f, over 256, for all four channels: two at a time,
// each in a 16-bit lane of its own.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & kRedBlue) * g + (b & kRedBlue) * f) >> 8) & kRedBlue;
    const uint32_t ag = (((a >> 8) & kRedBlue) * g + ((b >> 8) & kRedBlue) * f) & ~kRedBlue;
    return rb | ag;
}

// A premultiplied pixel over the destination: the renderer's alpha
// blending (colour times alpha plus what shows through). An opaque
// destination stays opaque.
inline void blend_over(uint32_t& d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 255) {
        d = s;
        return;
    }
    const uint32_t keep = 255 - a;
    const auto channel = [&](int shift) {
        return (((s >> shift) & 0xFF) + div255(((d >> shift) & 0xFF) * keep)) << shift;
    };
    d = channel(24) | channel(16) | channel(8) | channel(0);
}

// Applies the blend colour and alpha to premultiplied pixels, remembering
// the last one: most of a sprite is one colour.
class Shade {
public:
    explicit Shade(Tint t)
        : plain_(t.color == kWhite && t.alpha == 255),
          alpha_(t.alpha),
          red_(div255(uint32_t{t.color.r} * t.alpha)),
          green_(div255(uint32_t{t.color.g} * t.alpha)),
          blue_(div255(uint32_t{t.color.b} * t.alpha)) {}
    uint32_t operator()(uint32_t s) {
        if (plain_) return s;
        if (s != last_in_) {
            last_in_ = s;
            last_out_ = div255((s >> 24) * alpha_) << 24 | div255(((s >> 16) & 0xFF) * red_) << 16 |
                        div255(((s >> 8) & 0xFF) * green_) << 8 | div255((s & 0xFF) * blue_);
        }
        return last_out_;
    }

private:
    bool plain_;
    uint32_t alpha_, red_, green_, blue_;
    uint32_t last_in_ = 0, last_out_ = 0;
};

struct Span {
    int x0, x1;  // pixels of the row
    int fu, fv;  // the first one's sampling point in page texels, 16.16 fixed point
    int du, dv;  // its step from pixel to pixel
};

// Bilinear samples along one row. Sampling points stay within one and a
// half texels of the image's rect, so a border of two is never read past
// and needs no clamping.
template <bool kClamp>
void sample_row(uint32_t* out, const ImagePixels& image, Span span, Shade& shade_in) {
    // Everything in locals: stores through `out` could otherwise alias them
    // and force reloads at every pixel.
    const RectI r = image.rect;
    const uint32_t* const data = image.data;
    const std::ptrdiff_t stride = image.stride;
    const int lo_x = r.x - image.border, hi_x = r.x + r.w + image.border - 1;
    const int lo_y = r.y - image.border, hi_y = r.y + r.h + image.border - 1;
    const int du = span.du, dv = span.dv, x1 = span.x1;
    int fu = span.fu, fv = span.fv;
    Shade shade = shade_in;
    for (int x = span.x0; x < x1; ++x, fu += du, fv += dv) {
        int sx0 = fu >> 16, sy0 = fv >> 16, sx1 = sx0 + 1, sy1 = sy0 + 1;
        if constexpr (kClamp) {
            sx0 = std::clamp(sx0, lo_x, hi_x);
            sx1 = std::clamp(sx1, lo_x, hi_x);
            sy0 = std::clamp(sy0, lo_y, hi_y);
            sy1 = std::clamp(sy1, lo_y, hi_y);
        }
        const uint32_t* row0 = data + sy0 * stride;
        const uint32_t* row1 = data + sy1 * stride;
        const uint32_t p00 = row0[sx0], p10 = row0[sx1], p01 = row1[sx0], p11 = row1[sx1];
        uint32_t s = p00;
        if ((p00 ^ p10) | (p00 ^ p01) | (p00 ^ p11)) {  // inside a flat area there is nothing to mix
            const auto fx = static_cast<uint32_t>((fu >> 8) & 0xFF), fy = static_cast<uint32_t>((fv >> 8) & 0xFF);
            s = mix(mix(p00, p10, fx), mix(p01, p11, fx), fy);
        }
        if (s != 0) blend_over(out[x], shade(s));
    }
    shade_in = shade;
}

// Keeps a double inside [lo, hi] before it is turned into an int.
double bounded(double x, double lo, double hi) {
    return std::clamp(x, lo, hi);
}

}  // namespace

void draw_image(Pixels target, const RectI& clip, const ImagePixels& image, const Placement& at, Tint tint) {
    const RectI& r = image.rect;
    if (tint.alpha == 0 || r.w <= 0 || r.h <= 0 || clip.w <= 0 || clip.h <= 0) return;
    const double det = at.across.x * at.down.y - at.across.y * at.down.x;
    if (std::fabs(det) < 1e-12) return;
    // From an output point back to texels measured from the rect's corner.
    const double ux = at.down.y / det, uy = -at.down.x / det;
    const double vx = -at.across.y / det, vy = at.across.x / det;
    // One texel of border lets the edge fade out; beyond it all is clear.
    const double m = std::min(image.border, 1);
    const double u_lo = -m, u_hi = r.w + m, v_lo = -m, v_hi = r.h + m;

    double top = 1e300, bottom = -1e300;
    for (double u : {u_lo, u_hi})
        for (double v : {v_lo, v_hi}) {
            const double y = at.corner.y + u * at.across.y + v * at.down.y;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    // Pixels whose centres lie inside are drawn.
    const double clip_top = clip.y, clip_bottom = clip.y + clip.h;
    const int first_row = std::max(clip.y, static_cast<int>(std::ceil(bounded(top, clip_top - 1, clip_bottom) - 0.5)));
    const int end_row =
        std::min(clip.y + clip.h, static_cast<int>(std::ceil(bounded(bottom, clip_top - 1, clip_bottom + 1) - 0.5)));

    const auto step = [](double d) { return static_cast<int>(std::lround(d * 65536.0)); };
    const int du = step(ux), dv = step(vx);
    Shade shade(tint);
    const bool clamp = image.border < 2;

    for (int row = first_row; row < end_row; ++row) {
        const double dy = row + 0.5 - at.corner.y;
        // The centres x where both texel coordinates lie in their ranges.
        double from = clip.x - 1.0, to = clip.x + clip.w + 1.0;
        const auto narrow = [&](double slope, double base, double lo, double hi) {
            if (std::fabs(slope) < 1e-12) {
                if (base < lo || base >= hi) to = from;
                return;
            }
            double t1 = (lo - base) / slope, t2 = (hi - base) / slope;
            if (t1 > t2) std::swap(t1, t2);
            from = std::max(from, at.corner.x + t1);
            to = std::min(to, at.corner.x + t2);
        };
        narrow(ux, uy * dy, u_lo, u_hi);
        narrow(vx, vy * dy, v_lo, v_hi);
        if (to <= from) continue;
        const int x0 = std::max(clip.x, static_cast<int>(std::ceil(from - 0.5)));
        const int x1 = std::min(clip.x + clip.w, static_cast<int>(std::ceil(to - 0.5)));
        if (x1 <= x0) continue;

        // Texel centres on whole numbers.
        const double dx = x0 + 0.5 - at.corner.x;
        const Span span{x0, x1, step(r.x + ux * dx + uy * dy - 0.5), step(r.y + vx * dx + vy * dy - 0.5), du, dv};
        uint32_t* out = target.data + static_cast<std::ptrdiff_t>(row) * target.stride;
        if (clamp)
            sample_row<true>(out, image, span, shade);
        else
            sample_row<false>(out, image, span, shade);
    }
}

void copy_image(Pixels target, const RectI& clip, const ImagePixels& image, int x, int y, Tint tint) {
    const RectI& r = image.rect;
    if (tint.alpha == 0) return;
    const int x0 = std::max(clip.x, x), x1 = std::min(clip.x + clip.w, x + r.w);
    const int y0 = std::max(clip.y, y), y1 = std::min(clip.y + clip.h, y + r.h);
    Shade shade(tint);
    for (int row = y0; row < y1; ++row) {
        const uint32_t* in = image.data + static_cast<std::ptrdiff_t>(r.y + row - y) * image.stride + (r.x + x0 - x);
        uint32_t* out = target.data + static_cast<std::ptrdiff_t>(row) * target.stride;
        for (int col = x0; col < x1; ++col, ++in)
            if (*in != 0) blend_over(out[col], shade(*in));
    }
}

void fill_row(Pixels target, int y, int x0, int x1, Color color, std::uint8_t alpha) {
    if (alpha == 0 || x1 <= x0) return;
    uint32_t* out = target.data + static_cast<std::ptrdiff_t>(y) * target.stride;
    const uint32_t source = 0xFF000000u | uint32_t{color.r} << 16 | uint32_t{color.g} << 8 | color.b;
    if (alpha == 255) {
        std::fill(out + x0, out + x1, source);
        return;
    }
    // The colour's share is worked out once for the whole row.
    const uint32_t w = alpha + (alpha >> 7u), keep = 256 - w;
    const uint32_t rb = (source & kRedBlue) * w, g = (source & 0xFF00u) * w;
    const uint32_t a_over = 255 - alpha;
    for (int x = x0; x < x1; ++x) {
        const uint32_t d = out[x];
        const uint32_t out_rb = (((d & kRedBlue) * keep + rb) >> 8) & kRedBlue;
        const uint32_t out_g = (((d & 0xFF00u) * keep + g) >> 8) & 0xFF00u;
        out[x] = (alpha + div255((d >> 24) * a_over)) << 24 | out_rb | out_g;
    }
}

}  // namespace runtime::sdl
