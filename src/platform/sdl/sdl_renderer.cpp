#include "platform/sdl/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/sdl/glyph_runs.h"
#include "platform/sdl/quad_raster.h"

namespace platform::sdl {
namespace {

Uint8 alpha_byte(double alpha) {
    return static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255.0));
}

SDL_Color sdl_color(Color c, double alpha) {
    return {c.r, c.g, c.b, alpha_byte(alpha)};
}

// Output pixels from which a turned or stretched sprite is drawn as
// textured triangles by a software renderer.
constexpr double kStraightMappedArea = 2048;

SDL_Rect sdl_rect(const RectI& r) {
    return {r.x, r.y, r.w, r.h};
}

RectI intersect(const RectI& a, const RectI& b) {
    const int x1 = std::max(a.x, b.x), y1 = std::max(a.y, b.y);
    const int x2 = std::min(a.x + a.w, b.x + b.w), y2 = std::min(a.y + a.h, b.y + b.h);
    return {x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1)};
}

SDL_Texture* make_target(SDL_Renderer* r, int w, int h) {
    SDL_Texture* t =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, std::max(1, w), std::max(1, h));
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, const AssetManifest& manifest, LogFn log, SDL_Surface* canvas)
    : renderer_(renderer),
      manifest_(manifest),
      log_(std::move(log)),
      sprites_(renderer, manifest, log_, canvas != nullptr),
      texts_(renderer, manifest, log_),
      canvas_(canvas) {
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Renderer::~Renderer() {
    for (auto& [id, s] : snapshots_)
        if (s.texture) SDL_DestroyTexture(s.texture);
    if (picture_) SDL_DestroyTexture(picture_);
}

void Renderer::warn_once(const std::string& what) {
    if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
    warned_.push_back(what);
    log_line(log_, what);
}

void Renderer::release(int id) {
    auto it = snapshots_.find(id);
    if (it == snapshots_.end()) return;
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    snapshots_.erase(it);
}

void Renderer::show(const std::vector<DisplayLayer>& layers, const OutputLayout& out) {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (canvas_) {
        // The canvas holds the picture just drawn until layers cover it.
        if (!canvas_is_picture_) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            if (picture_) {
                SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
                SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
            }
            canvas_is_picture_ = true;
        }
        if (!layers.empty()) {
            if (picture_behind_) keep_picture();
            draw_layers(layers, out);
            canvas_is_picture_ = false;
        }
        return;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (picture_) {
        SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    }
    draw_layers(layers, out);
}

void Renderer::draw_layers(const std::vector<DisplayLayer>& layers, const OutputLayout& out) {
    const RectI display{0, 0, out.play_w, out.play_h};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (const DisplayLayer& layer : layers) {
        DrawList frame;  // a pass needs a list; layers have no snapshots to look up
        Pass pass{frame, ScreenMapping(layer.view, display, out), {}};
        pass.port = intersect(pass.map.port(), {0, 0, out.out_w, out.out_h});
        const SDL_Rect clip = sdl_rect(pass.port);
        SDL_RenderSetClipRect(renderer_, &clip);
        for (const DrawCommand& command : layer.commands) {
            if (const auto* c = std::get_if<FillRect>(&command)) fill_rect(pass, *c);
            if (const auto* c = std::get_if<FillCircle>(&command)) fill_circle(pass, *c);
            if (const auto* c = std::get_if<DrawSprite>(&command)) draw_sprite(pass, *c);
            if (const auto* c = std::get_if<DrawText>(&command)) draw_text(pass, *c);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void Renderer::render(const DrawList& list, const OutputLayout& out) {
    submit(list, out);
    show();
}

Pixels Renderer::canvas_pixels() {
    SDL_RenderFlush(renderer_);  // what SDL was asked to draw lands underneath first
    return {static_cast<std::uint32_t*>(canvas_->pixels), canvas_->pitch / 4};
}

SDL_Texture* Renderer::drawing_target() const {
    return canvas_ ? nullptr : picture_;
}

void Renderer::keep_picture() {
    picture_behind_ = false;
    if (!canvas_ || !picture_) return;
    SDL_RenderFlush(renderer_);
    SDL_UpdateTexture(picture_, nullptr, canvas_->pixels, canvas_->pitch);
}

bool Renderer::ensure_picture(int w, int h) {
    if (picture_ && picture_w_ == w && picture_h_ == h) return true;
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ = make_target(renderer_, w, h);
    picture_w_ = w;
    picture_h_ = h;
    if (!picture_) warn_once(std::string("renderer: cannot make the frame texture: ") + SDL_GetError());
    return picture_ != nullptr;
}

bool Renderer::begin_picture(const DrawList& list, const OutputLayout& out) {
    if (!ensure_picture(out.out_w, out.out_h)) return false;
    if (canvas_ && (canvas_->w != out.out_w || canvas_->h != out.out_h)) {
        warn_once("renderer: the canvas is not the size of the picture");
        return false;
    }
    canvas_is_picture_ = picture_behind_ = false;
    SDL_SetRenderTarget(renderer_, drawing_target());
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);

    Pass& pass = picture_pass_.emplace(Pass{list, ScreenMapping(list, out), {}});
    pass.port = intersect(pass.map.port(), {0, 0, out.out_w, out.out_h});
    const SDL_Rect port = sdl_rect(pass.port);
    // Black outside the display, the backdrop on the display around the
    // port, and the clear colour in the port.
    const RectI display = intersect(out.letterbox, {0, 0, out.out_w, out.out_h});
    const RectI in = intersect(pass.port, display);
    if (canvas_) {
        // One pass of plain stores: SDL's fills bypass the cache, and the
        // sprites drawn next would then read the whole picture back from memory.
        const Pixels target = canvas_pixels();
        const int display_right = display.x + display.w;
        for (int y = 0; y < out.out_h; ++y) {
            if (y < display.y || y >= display.y + display.h) {
                fill_row(target, y, 0, out.out_w, kBlack, 255);
                continue;
            }
            fill_row(target, y, 0, display.x, kBlack, 255);
            if (y >= in.y && y < in.y + in.h) {
                fill_row(target, y, display.x, in.x, list.backdrop, 255);
                fill_row(target, y, in.x, in.x + in.w, list.clear_color, 255);
                fill_row(target, y, in.x + in.w, display_right, list.backdrop, 255);
            } else {
                fill_row(target, y, display.x, display_right, list.backdrop, 255);
            }
            fill_row(target, y, display_right, out.out_w, kBlack, 255);
        }
    } else {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const SDL_Rect around = sdl_rect(display);
        SDL_SetRenderDrawColor(renderer_, list.backdrop.r, list.backdrop.g, list.backdrop.b, 255);
        SDL_RenderFillRect(renderer_, &around);
        SDL_SetRenderDrawColor(renderer_, list.clear_color.r, list.clear_color.g, list.clear_color.b, 255);
        SDL_RenderFillRect(renderer_, &port);
    }
    SDL_RenderSetClipRect(renderer_, &port);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return true;
}

void Renderer::end_picture() {
    picture_pass_.reset();
    texts_.end_frame();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    if (canvas_) {
        SDL_RenderFlush(renderer_);
        canvas_is_picture_ = picture_behind_ = true;
    }
}

void Renderer::fill_rect(const Pass& p, const FillRect& c) {
    const SDL_Color col = sdl_color(c.color, c.alpha);
    if (col.a == 0) return;
    const Vec2 a = p.map.to_output(std::min(c.x1, c.x2), std::min(c.y1, c.y2));
    const Vec2 b = p.map.to_output(std::max(c.x1, c.x2), std::max(c.y1, c.y2));
    const SDL_FRect r{static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x - a.x),
                      static_cast<float>(b.y - a.y)};
    if (canvas_) {
        // The whole pixels SDL's software fill takes, at least one each way.
        const RectI box{static_cast<int>(r.x), static_cast<int>(r.y), std::max(static_cast<int>(r.w), 1),
                        std::max(static_cast<int>(r.h), 1)};
        const RectI area = intersect(box, p.port);
        const Pixels target = canvas_pixels();
        for (int y = area.y; y < area.y + area.h; ++y) fill_row(target, y, area.x, area.x + area.w, c.color, col.a);
        return;
    }
    SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
    // An opaque fill replaces what is under it: the plain fill is the same
    // picture, and in software many times faster than blending.
    if (col.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(renderer_, &r);
    if (col.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer::fill_circle(const Pass& p, const FillCircle& c) {
    const SDL_Color col = sdl_color(c.color, c.alpha);
    if (col.a == 0 || c.radius <= 0) return;
    const int n = std::max(3, c.segments);
    std::vector<Vec2>& corners = circle_corners_;
    corners.resize(static_cast<std::size_t>(n));
    double top = 1e300, bottom = -1e300;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        Vec2& corner = corners[static_cast<std::size_t>(i)];
        corner = p.map.to_output(c.x + c.radius * std::cos(a), c.y - c.radius * std::sin(a));
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    // The polygon as one run of pixels a row (those whose centres lie
    // inside): each pixel is drawn once, and a software renderer fills runs
    // far faster than it fills the fan's thin triangles.
    const int first_row = std::max(p.port.y, static_cast<int>(std::ceil(top - 0.5)));
    const int last_row = std::min(p.port.y + p.port.h, static_cast<int>(std::ceil(bottom - 0.5)));
    if (last_row <= first_row) return;
    // Edge by edge, each touching only the rows it crosses.
    std::vector<double>& left = circle_left_;
    std::vector<double>& right = circle_right_;
    left.assign(static_cast<std::size_t>(last_row - first_row), 1e300);
    right.assign(left.size(), -1e300);
    for (int i = 0; i < n; ++i) {
        const Vec2 a = corners[static_cast<std::size_t>(i)], b = corners[static_cast<std::size_t>((i + 1) % n)];
        const int from = std::max(first_row, static_cast<int>(std::floor(std::min(a.y, b.y))) - 1);
        const int to = std::min(last_row, static_cast<int>(std::ceil(std::max(a.y, b.y))) + 1);
        for (int row = from; row < to; ++row) {
            const double y = row + 0.5;
            if ((y < a.y) == (y < b.y)) continue;  // the edge does not cross this row
            const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            const auto k = static_cast<std::size_t>(row - first_row);
            left[k] = std::min(left[k], x);
            right[k] = std::max(right[k], x);
        }
    }
    std::vector<SDL_Rect>& runs = circle_runs_;
    runs.clear();
    for (int row = first_row; row < last_row; ++row) {
        const auto k = static_cast<std::size_t>(row - first_row);
        if (left[k] > right[k]) continue;
        const int from = std::max(p.port.x, static_cast<int>(std::ceil(left[k] - 0.5)));
        const int to = std::min(p.port.x + p.port.w, static_cast<int>(std::ceil(right[k] - 0.5)));
        if (to > from) runs.push_back({from, row, to - from, 1});
    }
    if (runs.empty()) return;
    if (canvas_) {
        const Pixels target = canvas_pixels();
        for (const SDL_Rect& run : runs) fill_row(target, run.y, run.x, run.x + run.w, c.color, col.a);
        return;
    }
    SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
    if (col.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRects(renderer_, runs.data(), static_cast<int>(runs.size()));
    if (col.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer::draw_sprite(const Pass& p, const DrawSprite& c) {
    const Uint8 alpha = alpha_byte(c.alpha);
    if (alpha == 0 || c.xscale == 0 || c.yscale == 0) return;
    const SpriteInfo* info = manifest_.sprite(c.sprite);
    if (!info || info->frames.empty()) {
        warn_once("sprite " + c.sprite + " is not in the manifest");
        return;
    }
    const int count = static_cast<int>(info->frames.size());
    const int frame = ((c.frame % count) + count) % count;
    const double sx = std::fabs(c.xscale) * p.map.scale_x(), sy = std::fabs(c.yscale) * p.map.scale_y();
    const SpriteImage* image = sprites_.get(*info, frame, sx, sy);
    if (!image) return;

    // The origin pixel lands on (x, y); mirroring moves it across the box.
    const double box_w = info->width * sx, box_h = info->height * sy;
    const double left = c.xscale < 0 ? box_w - info->origin.x * sx : info->origin.x * sx;
    const double top = c.yscale < 0 ? box_h - info->origin.y * sy : info->origin.y * sy;
    const Vec2 at = p.map.to_output(c.x, c.y);
    const SDL_FRect dst{static_cast<float>(at.x - left), static_cast<float>(at.y - top), static_cast<float>(box_w),
                        static_cast<float>(box_h)};
    const SDL_FPoint centre{static_cast<float>(left), static_cast<float>(top)};
    const int flip = (c.xscale < 0 ? SDL_FLIP_HORIZONTAL : 0) | (c.yscale < 0 ? SDL_FLIP_VERTICAL : 0);
    if (canvas_) {
        draw_on_canvas(p, *image, at, left, top, box_w, box_h, c.angle, c.xscale < 0, c.yscale < 0, c.blend, alpha);
        return;
    }
    const SDL_Rect src = sdl_rect(image->source);
    SDL_SetTextureColorMod(image->texture, c.blend.r, c.blend.g, c.blend.b);
    SDL_SetTextureAlphaMod(image->texture, alpha);
    const bool plain = c.angle == 0 && flip == 0;
    const bool stretched = std::fabs(box_w - src.w) > 0.5 || std::fabs(box_h - src.h) > 0.5;
    if (plain && !stretched) {
        SDL_RenderCopyF(renderer_, image->texture, &src, &dst);  // much the cheaper path in software
        return;
    }
    if (software_ && box_w * box_h >= kStraightMappedArea) {
        // A software renderer scales and turns a copy through temporary
        // images at every call, at a cost that grows with the image; two
        // textured triangles map a large one's pixels straight (unsmoothed,
        // which shows little on large shapes such as the spikes).
        draw_quad(*image, src, at, left, top, box_w, box_h, c.angle, flip, c.blend, alpha);
        return;
    }
    if (plain) {
        SDL_RenderCopyF(renderer_, image->texture, &src, &dst);
        return;
    }
    // SDL turns clockwise; the game's angles turn counterclockwise.
    SDL_RenderCopyExF(renderer_, image->texture, &src, &dst, -c.angle, &centre, static_cast<SDL_RendererFlip>(flip));
}

void Renderer::draw_quad(const SpriteImage& image, const SDL_Rect& src, Vec2 at, double left, double top, double w,
                         double h, double angle, int flip, Color blend, Uint8 alpha) {
    int tex_w = 0, tex_h = 0;
    SDL_QueryTexture(image.texture, nullptr, nullptr, &tex_w, &tex_h);
    if (tex_w <= 0 || tex_h <= 0) return;
    const double rad = angle * std::numbers::pi / 180.0, cs = std::cos(rad), sn = std::sin(rad);
    // Texture edges, swapped for a mirrored side.
    double u0 = static_cast<double>(src.x) / tex_w, u1 = static_cast<double>(src.x + src.w) / tex_w;
    double v0 = static_cast<double>(src.y) / tex_h, v1 = static_cast<double>(src.y + src.h) / tex_h;
    if (flip & SDL_FLIP_HORIZONTAL) std::swap(u0, u1);
    if (flip & SDL_FLIP_VERTICAL) std::swap(v0, v1);
    const SDL_Color colour{blend.r, blend.g, blend.b, alpha};
    SDL_Vertex v[4];
    const double corners[4][4] = {{0, 0, u0, v0}, {w, 0, u1, v0}, {w, h, u1, v1}, {0, h, u0, v1}};
    for (int i = 0; i < 4; ++i) {
        // Relative to the origin, turned counterclockwise on a screen whose y grows down.
        const double lx = corners[i][0] - left, ly = corners[i][1] - top;
        v[i] = {{static_cast<float>(at.x + lx * cs + ly * sn), static_cast<float>(at.y - lx * sn + ly * cs)},
                colour,
                {static_cast<float>(corners[i][2]), static_cast<float>(corners[i][3])}};
    }
    const int index[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetTextureColorMod(image.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(image.texture, 255);
    SDL_RenderGeometry(renderer_, image.texture, v, 4, index, 6);
}

void Renderer::draw_on_canvas(const Pass& p, const SpriteImage& image, Vec2 at, double left, double top, double w,
                              double h, double angle, bool mirror_x, bool mirror_y, Color blend, Uint8 alpha) {
    if (!image.page) return;
    const Pixels target = canvas_pixels();
    const ImagePixels pixels{static_cast<const std::uint32_t*>(image.page->pixels), image.page->pitch / 4, image.source,
                             image.border};
    const Tint tint{blend, alpha};
    const RectI& src = image.source;
    const bool stretched = std::fabs(w - src.w) > 0.5 || std::fabs(h - src.h) > 0.5;
    if (angle == 0 && !mirror_x && !mirror_y && !stretched) {
        // Pixel for pixel, on the whole pixel SDL's own copy would truncate to.
        copy_image(target, p.port, pixels, static_cast<int>(static_cast<float>(at.x - left)),
                   static_cast<int>(static_cast<float>(at.y - top)), tint);
        return;
    }
    const double rad = angle * std::numbers::pi / 180.0, cs = std::cos(rad), sn = std::sin(rad);
    // Counterclockwise on a screen whose y grows down.
    const auto turn = [&](double x, double y) { return Vec2{x * cs + y * sn, -x * sn + y * cs}; };
    // A mirrored side starts from the far edge of the box and runs back.
    const Vec2 corner = turn((mirror_x ? w : 0) - left, (mirror_y ? h : 0) - top);
    const double across = (mirror_x ? -w : w) / src.w, down = (mirror_y ? -h : h) / src.h;
    draw_image(target, p.port, pixels, {{at.x + corner.x, at.y + corner.y}, turn(across, 0), turn(0, down)}, tint);
}

void Renderer::draw_text(const Pass& p, const DrawText& c) {
    const Uint8 alpha = alpha_byte(c.alpha);
    if (alpha == 0 || c.text.empty()) return;
    const FontInfo* info = manifest_.font(c.font);
    if (!info) {
        warn_once("font " + c.font + " is not in the manifest");
        return;
    }
    const int pixels = std::max(1, static_cast<int>(std::lround(info->size * p.map.scale_y())));
    const FontFace* face = texts_.face(c.font, pixels);
    if (!face) return;

    const auto lines = split_lines(c.text);
    const double height = static_cast<double>(face->line_skip) * static_cast<double>(lines.size());
    double top = 0;
    if (c.valign == VAlign::middle) top = -height / 2;
    if (c.valign == VAlign::bottom) top = -height;
    const Vec2 at = p.map.to_output(c.x, c.y);

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine* line = texts_.line(c.font, pixels, lines[i]);
        if (!line || !line->texture) continue;
        double left = 0;
        if (c.halign == HAlign::center) left = -line->w / 2.0;
        if (c.halign == HAlign::right) left = -line->w;
        const double dy = top + static_cast<double>(i) * face->line_skip;
        SDL_SetTextureColorMod(line->texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(line->texture, alpha);
        if (c.angle == 0) {
            // Whole pixels keep unrotated glyphs crisp.
            const SDL_Rect dst{static_cast<int>(std::lround(at.x + left)), static_cast<int>(std::lround(at.y + dy)),
                               line->w, line->h};
            SDL_RenderCopy(renderer_, line->texture, nullptr, &dst);
        } else {
            const SDL_FRect dst{static_cast<float>(at.x + left), static_cast<float>(at.y + dy),
                                static_cast<float>(line->w), static_cast<float>(line->h)};
            const SDL_FPoint centre{static_cast<float>(-left), static_cast<float>(-dy)};
            SDL_RenderCopyExF(renderer_, line->texture, nullptr, &dst, -c.angle, &centre, SDL_FLIP_NONE);
        }
    }
}

void Renderer::take_snapshot(const Pass& p, const TakeSnapshot& c) {
    release(c.id);
    if (canvas_) keep_picture();  // the picture so far is on the canvas
    // The region is measured from the view's corner, as on the drawing surface.
    const double x = p.list.view.x + c.region.x, y = p.list.view.y + c.region.y;
    const Vec2 a = p.map.to_output(x, y), b = p.map.to_output(x + c.region.w, y + c.region.h);
    const RectI wanted{static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                       static_cast<int>(std::lround(b.x - a.x)), static_cast<int>(std::lround(b.y - a.y))};
    const RectI area = intersect(wanted, {0, 0, picture_w_, picture_h_});
    Snapshot snap{nullptr, static_cast<double>(c.region.w), static_cast<double>(c.region.h)};
    if (area.w > 0 && area.h > 0 && wanted.w > 0 && wanted.h > 0) {
        snap.texture = make_target(renderer_, wanted.w, wanted.h);
        if (snap.texture) {
            SDL_SetRenderTarget(renderer_, snap.texture);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
            SDL_RenderClear(renderer_);
            const SDL_Rect src = sdl_rect(area);
            const SDL_Rect dst{area.x - wanted.x, area.y - wanted.y, area.w, area.h};
            SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer_, picture_, &src, &dst);
            SDL_SetTextureBlendMode(snap.texture, SDL_BLENDMODE_BLEND);
            SDL_SetRenderTarget(renderer_, drawing_target());
            const SDL_Rect port = sdl_rect(p.port);
            SDL_RenderSetClipRect(renderer_, &port);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        }
    }
    snapshots_[c.id] = snap;
}

void Renderer::draw_snapshot(const Pass& p, const DrawSnapshot& c) {
    auto it = snapshots_.find(c.id);
    if (it == snapshots_.end() || !it->second.texture) return;
    const Vec2 a = p.map.to_output(c.x, c.y), b = p.map.to_output(c.x + it->second.w, c.y + it->second.h);
    const SDL_FRect dst{static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x - a.x),
                        static_cast<float>(b.y - a.y)};
    SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &dst);
}

void Renderer::drop_textures() {
    sprites_.clear();
    texts_.clear();
    // The ids stay known (drawing them shows nothing) until the game releases them.
    for (auto& [id, s] : snapshots_) {
        if (s.texture) SDL_DestroyTexture(s.texture);
        s.texture = nullptr;
    }
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ = nullptr;
    picture_w_ = picture_h_ = 0;
    canvas_is_picture_ = picture_behind_ = false;
}

bool Renderer::preload(std::vector<std::string>* failures) {
    bool ok = true;
    const auto fail = [&](const std::string& line) {
        ok = false;
        if (failures) failures->push_back(line);
    };
    for (const auto& [name, sprite] : manifest_.sprites())
        for (int f = 0; f < static_cast<int>(sprite.frames.size()); ++f) {
            std::string error;
            if (!sprites_.check(sprite, f, &error))
                fail("sprite " + name + " frame " + std::to_string(f) + ": " + error);
        }
    for (const auto& [name, font] : manifest_.fonts()) {
        std::string error;
        if (!texts_.check(font, &error)) fail("font " + name + ": " + error);
    }
    return ok;
}

RenderStats Renderer::stats() const {
    return {sprites_.image_count(), sprites_.page_count(), texts_.line_count(), static_cast<int>(snapshots_.size()),
            painter_.frames_drawn()};
}

}  // namespace platform::sdl
