/*
 * Draws a frame in two stages: the draw list goes into an off-screen picture texture between
 * begin_picture and end_picture, then begin_show copies that picture to the renderer's own target,
 * and layers may be drawn over it until end_show. Both stages share the same draw methods, which
 * map coordinates through pass_, so they may run only while a pass is set. Blending is the resting
 * state between draws; opaque fills switch it off briefly and put it back.
 */
#include "backends/sdl/texture_canvas.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace runtime::sdl {
namespace {

// Rounds to the nearest step, so 0.5 gives 128 and anything under about 0.002 gives 0. Callers
// skip drawing at 0 and treat 255 as fully opaque.
Uint8 alpha_byte(double alpha) {
    return static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255.0));
}

SDL_Rect sdl_rect(const RectI& r) {
    return {r.x, r.y, r.w, r.h};
}

// Output pixels from which a turned or stretched sprite is drawn as
// textured triangles by a software renderer.
constexpr double kStraightMappedArea = 2048;

}  // namespace

TextureCanvas::TextureCanvas(SDL_Renderer* renderer, const AssetManifest& manifest, const LogFn& log)
    : renderer_(renderer),
      manifest_(manifest),
      warn_(log),
      sprites_(renderer, manifest, log),
      text_(renderer, manifest, log),
      picture_(renderer),
      snapshots_(renderer) {
    SDL_RendererInfo info;
    // The flags are read only if the query succeeded; otherwise info is unset and software_ stays
    // false.
    software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// On false neither the render target nor pass_ has been touched, so no draw call may follow and
// there is nothing for end_picture to undo.
bool TextureCanvas::begin_picture(const DrawList& list, const OutputLayout& out) {
    if (!picture_.ensure(out.out_w, out.out_h)) {
        warn_(std::string("renderer: cannot make the frame texture: ") + SDL_GetError());
        return false;
    }
    SDL_SetRenderTarget(renderer_, picture_.texture());
    // A clip left on the target would cut the backdrop fill short, so it is lifted here and set to
    // the port only once the fills are done.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);

    const DrawPass& pass = pass_.emplace(list.view, list.port, out);
    const SDL_Rect port = sdl_rect(pass.port);
    // Black outside the display, the backdrop on the display around the
    // port, and the clear colour in the port.
    // Each fill only where the next leaves something of it showing: in
    // software every fill is a pass over the whole frame.
    const SDL_Rect display = sdl_rect(intersect(out.letterbox, {0, 0, out.out_w, out.out_h}));
    const SDL_Rect whole{0, 0, out.out_w, out.out_h};
    // For a 1000 by 800 output with a 480 by 800 display, black shows at both sides and the clear
    // is needed; when the display covers the output it is skipped.
    if (!SDL_RectEquals(&display, &whole)) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    if (!SDL_RectEquals(&port, &display)) {
        SDL_SetRenderDrawColor(renderer_, list.backdrop.r, list.backdrop.g, list.backdrop.b, 255);
        SDL_RenderFillRect(renderer_, &display);
    }
    SDL_SetRenderDrawColor(renderer_, list.clear_color.r, list.clear_color.g, list.clear_color.b, 255);
    SDL_RenderFillRect(renderer_, &port);
    SDL_RenderSetClipRect(renderer_, &port);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return true;
}

void TextureCanvas::end_picture() {
    pass_.reset();
    text_.end_frame();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
}

void TextureCanvas::fill_rect(const FillRect& c) {
    const Uint8 alpha = alpha_byte(c.alpha);
    if (alpha == 0) return;
    // The corners may come in either order; sorting them first keeps a swapped pair from giving a
    // negative size.
    const Vec2 a = pass_->map.to_output(std::min(c.x1, c.x2), std::min(c.y1, c.y2));
    const Vec2 b = pass_->map.to_output(std::max(c.x1, c.x2), std::max(c.y1, c.y2));
    const SDL_FRect r{static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x - a.x),
                      static_cast<float>(b.y - a.y)};
    SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, alpha);
    // An opaque fill replaces what is under it: the plain fill is the same
    // picture, and in software many times faster than blending.
    if (alpha == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(renderer_, &r);
    if (alpha == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void TextureCanvas::fill_circle(const FillCircle& c) {
    const Uint8 alpha = alpha_byte(c.alpha);
    if (alpha == 0) return;
    // The circle arrives as rectangles already in output pixels, drawn in one batch. circle_rects_
    // is a member so that its storage is reused from one circle to the next.
    const std::vector<RectI>& runs = circle_runs_.fill(pass_->map, pass_->port, c);
    if (runs.empty()) return;
    circle_rects_.clear();
    for (const RectI& run : runs) circle_rects_.push_back(sdl_rect(run));
    SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, alpha);
    if (alpha == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRects(renderer_, circle_rects_.data(), static_cast<int>(circle_rects_.size()));
    if (alpha == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void TextureCanvas::draw_sprite(const DrawSprite& c) {
    const Uint8 alpha = alpha_byte(c.alpha);
    if (alpha == 0 || c.xscale == 0 || c.yscale == 0) return;
    const SpriteInfo* info = manifest_.sprite(c.sprite);
    if (!info || info->frames.empty()) {
        warn_("sprite " + c.sprite + " is not in the manifest");
        return;
    }
    const SpritePlacement at = place_sprite(*info, c, pass_->map);
    const TextureSprite* image = sprites_.get(*info, at.frame, at.scale_x, at.scale_y);
    if (!image) return;

    const SDL_FRect dst{static_cast<float>(at.at.x - at.left), static_cast<float>(at.at.y - at.top),
                        static_cast<float>(at.box_w), static_cast<float>(at.box_h)};
    const SDL_Rect src = sdl_rect(image->source);
    SDL_SetTextureColorMod(image->texture, c.blend.r, c.blend.g, c.blend.b);
    SDL_SetTextureAlphaMod(image->texture, alpha);
    const bool plain = c.angle == 0 && !at.mirror_x && !at.mirror_y;
    // Half a pixel of difference is let pass: a 64 pixel image in a box 64.3 wide counts as
    // unstretched, in one 64.6 wide as stretched.
    const bool stretched = std::fabs(at.box_w - src.w) > 0.5 || std::fabs(at.box_h - src.h) > 0.5;
    if (plain && !stretched) {
        SDL_RenderCopyF(renderer_, image->texture, &src, &dst);  // much the cheaper path in software
        return;
    }
    // The area is that of the box on screen: 64 by 32 just reaches the limit and becomes
    // triangles, while 40 by 40 goes on to SDL's own copy.
    if (software_ && at.box_w * at.box_h >= kStraightMappedArea) {
        // A software renderer scales and turns a copy through temporary
        // images at every call, at a cost that grows with the image; two
        // textured triangles map a large one's pixels straight (unsmoothed,
        // which shows little on large shapes such as the spikes).
        draw_quad(*image, at, c.angle, c.blend, alpha);
        return;
    }
    if (plain) {
        SDL_RenderCopyF(renderer_, image->texture, &src, &dst);
        return;
    }
    // SDL turns clockwise; the game's angles turn counterclockwise.
    const SDL_FPoint centre{static_cast<float>(at.left), static_cast<float>(at.top)};
    // SDL flips the image inside dst without moving dst, so the placement's left and top serve as
    // the turning centre whether or not a side is mirrored.
    const int flip = (at.mirror_x ? SDL_FLIP_HORIZONTAL : 0) | (at.mirror_y ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(renderer_, image->texture, &src, &dst, -c.angle, &centre, static_cast<SDL_RendererFlip>(flip));
}

void TextureCanvas::draw_quad(const TextureSprite& image, const SpritePlacement& at, double angle, Color blend,
                              Uint8 alpha) {
    int tex_w = 0, tex_h = 0;
    // Vertices take texture coordinates as fractions of the whole texture, while the source is a
    // pixel rectangle within it. In a texture 256 wide, a source at x 64 and 32 wide runs from
    // 0.25 to 0.375; mirroring swaps the two.
    SDL_QueryTexture(image.texture, nullptr, nullptr, &tex_w, &tex_h);
    if (tex_w <= 0 || tex_h <= 0) return;
    const RectI& src = image.source;
    const double rad = angle * std::numbers::pi / 180.0, cs = std::cos(rad), sn = std::sin(rad);
    // Texture edges, swapped for a mirrored side.
    double u0 = static_cast<double>(src.x) / tex_w, u1 = static_cast<double>(src.x + src.w) / tex_w;
    double v0 = static_cast<double>(src.y) / tex_h, v1 = static_cast<double>(src.y + src.h) / tex_h;
    if (at.mirror_x) std::swap(u0, u1);
    if (at.mirror_y) std::swap(v0, v1);
    const SDL_Color colour{blend.r, blend.g, blend.b, alpha};
    const double w = at.box_w, h = at.box_h;
    SDL_Vertex v[4];
    const double corners[4][4] = {{0, 0, u0, v0}, {w, 0, u1, v0}, {w, h, u1, v1}, {0, h, u0, v1}};
    for (int i = 0; i < 4; ++i) {
        // Relative to the origin, turned counterclockwise on a screen whose y grows down.
        const double lx = corners[i][0] - at.left, ly = corners[i][1] - at.top;
        // At 90 degrees cs is 0 and sn is 1, so a corner 10 pixels right of the origin lands 10
        // pixels above it, which is a counterclockwise turn on screen.
        v[i] = {{static_cast<float>(at.at.x + lx * cs + ly * sn), static_cast<float>(at.at.y - lx * sn + ly * cs)},
                colour,
                {static_cast<float>(corners[i][2]), static_cast<float>(corners[i][3])}};
    }
    // The corners run round the box, so both triangles share the diagonal from corner 0 to corner
    // 2 and cover it without overlap.
    const int index[6] = {0, 1, 2, 0, 2, 3};
    // Tint and alpha travel in the vertex colours here, so the modulation draw_sprite put on the
    // texture goes back to neutral.
    SDL_SetTextureColorMod(image.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(image.texture, 255);
    SDL_RenderGeometry(renderer_, image.texture, v, 4, index, 6);
}

void TextureCanvas::take_snapshot(const TakeSnapshot& c) {
    const RectI wanted = snapshot_area(pass_->view, pass_->map, c.region);
    const Vec2 size{static_cast<double>(c.region.w), static_cast<double>(c.region.h)};
    // After a successful take, the target, clip and blend mode are set again as begin_picture left
    // them, so the rest of the list goes on drawing into the picture's port. The clip follows the
    // target because SDL keeps a separate one for the window.
    if (!snapshots_.take(c.id, wanted, size, picture_)) return;
    SDL_SetRenderTarget(renderer_, picture_.texture());
    const SDL_Rect port = sdl_rect(pass_->port);
    SDL_RenderSetClipRect(renderer_, &port);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void TextureCanvas::begin_show(std::size_t, const OutputLayout&) {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (picture_.texture()) {
        // Opaque and the window's size: it covers whatever was there.
        SDL_SetTextureBlendMode(picture_.texture(), SDL_BLENDMODE_NONE);
        // Null rectangles stretch the whole picture over the whole target, so a picture made for
        // an earlier window size still fills the window.
        SDL_RenderCopy(renderer_, picture_.texture(), nullptr, nullptr);
    } else {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void TextureCanvas::begin_layer(const DisplayLayer& layer, const OutputLayout& out) {
    // Replaces the previous layer's pass, so the draw methods now map through this layer and are
    // clipped to its port. The target and blend mode stay as begin_show set them.
    const DrawPass& pass = pass_.emplace(layer, out);
    const SDL_Rect clip = sdl_rect(pass.port);
    SDL_RenderSetClipRect(renderer_, &clip);
}

void TextureCanvas::end_show() {
    pass_.reset();
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// Empties the caches but keeps the canvas usable: sprites and text are fetched through them at
// each draw, and begin_picture calls ensure on the picture before drawing into it.
void TextureCanvas::drop_textures() {
    sprites_.clear();
    text_.clear();
    snapshots_.drop_textures();
    picture_.drop();
}

bool TextureCanvas::preload(std::vector<std::string>* failures) {
    // Checks with the same sprite and text caches that drawing uses.
    return check_assets(manifest_, sprites_, text_, failures);
}

CanvasStats TextureCanvas::stats() const {
    return {sprites_.image_count(), sprites_.page_count(), text_.line_count(), snapshots_.count()};
}

}  // namespace runtime::sdl
