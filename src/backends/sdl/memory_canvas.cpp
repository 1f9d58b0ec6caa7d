/*
 * Draws a picture into a memory surface, then shows it with or without layers on top. Between
 * `begin_picture` and `end_picture`, or from `begin_layer` to `end_show`, `pass_` holds the
 * mapping and port that the drawing calls read without a check, so they must not be called outside
 * those spans. Our rasteriser and SDL write to the same pixels, so SDL's queue is flushed before
 * we touch them. Two flags track whether the surface still shows the bare picture and whether the
 * texture copy is out of date, which lets a show without layers skip the copying.
 */
#include "backends/sdl/memory_canvas.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace runtime::sdl {
namespace {

// Rounds to the nearest step, so 0.5 becomes 128. Anything under half a step becomes 0, which the
// drawing calls take as nothing to draw.
Uint8 alpha_byte(double alpha) {
    return static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255.0));
}

SDL_Rect sdl_rect(const RectI& r) {
    return {r.x, r.y, r.w, r.h};
}

}  // namespace

MemoryCanvas::MemoryCanvas(SDL_Renderer* renderer, SDL_Surface* surface, const AssetManifest& manifest,
                           const LogFn& log)
    : renderer_(renderer),
      surface_(surface),
      manifest_(manifest),
      warn_(log),
      sprites_(manifest, log, atlas_page_size(renderer)),
      text_(renderer, manifest, log),
      picture_(renderer),
      snapshots_(renderer) {}

Pixels MemoryCanvas::pixels() {
    SDL_RenderFlush(renderer_);  // what SDL was asked to draw lands underneath first
    // The pitch counts bytes and the stride four-byte pixels: a pitch of 2560 is a stride of 640.
    return {static_cast<std::uint32_t*>(surface_->pixels), surface_->pitch / 4};
}

void MemoryCanvas::keep_picture() {
    picture_behind_ = false;
    if (!picture_.texture()) return;
    // The upload reads the surface's memory directly, so text or snapshots still queued in SDL
    // would be missing from the copy.
    SDL_RenderFlush(renderer_);
    SDL_UpdateTexture(picture_.texture(), nullptr, surface_->pixels, surface_->pitch);
}

bool MemoryCanvas::begin_picture(const DrawList& list, const OutputLayout& out) {
    if (!picture_.ensure(out.out_w, out.out_h)) {
        warn_(std::string("renderer: cannot make the frame texture: ") + SDL_GetError());
        return false;
    }
    // The rows below are written straight to memory using the layout's size, so a smaller surface
    // would be overrun.
    if (surface_->w != out.out_w || surface_->h != out.out_h) {
        warn_("renderer: the canvas is not the size of the picture");
        return false;
    }
    // From here until `end_picture` the surface holds a half-drawn picture that must not pass for
    // a finished one.
    surface_is_picture_ = picture_behind_ = false;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);

    const DrawPass& pass = pass_.emplace(list.view, list.port, out);
    // Black outside the display, the backdrop on the display around the
    // port, and the clear colour in the port: one pass of plain stores, as
    // SDL's fills bypass the cache, and the sprites drawn next would then
    // read the whole picture back from memory.
    const RectI display = intersect(out.letterbox, {0, 0, out.out_w, out.out_h});
    const RectI in = intersect(pass.port, display);
    const Pixels target = pixels();
    const int display_right = display.x + display.w;
    for (int y = 0; y < out.out_h; ++y) {
        if (y < display.y || y >= display.y + display.h) {
            fill_row(target, y, 0, out.out_w, kBlack, 255);
            continue;
        }
        fill_row(target, y, 0, display.x, kBlack, 255);
        // With an output 100 wide, the display at 10 to 90 and the port at 20 to 80, a row is
        // black to 10, backdrop to 20, clear colour to 80, backdrop to 90 and black to 100.
        if (y >= in.y && y < in.y + in.h) {
            fill_row(target, y, display.x, in.x, list.backdrop, 255);
            fill_row(target, y, in.x, in.x + in.w, list.clear_color, 255);
            fill_row(target, y, in.x + in.w, display_right, list.backdrop, 255);
        } else {
            fill_row(target, y, display.x, display_right, list.backdrop, 255);
        }
        fill_row(target, y, display_right, out.out_w, kBlack, 255);
    }
    // This clip is for what SDL draws; our own fills and copies bypass it and are cut to
    // `pass_->port` separately.
    const SDL_Rect port = sdl_rect(pass.port);
    SDL_RenderSetClipRect(renderer_, &port);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return true;
}

void MemoryCanvas::end_picture() {
    pass_.reset();
    text_.end_frame();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderFlush(renderer_);
    // The texture copy is put off until a show with layers needs it, so the picture is marked as
    // newer than its copy.
    surface_is_picture_ = picture_behind_ = true;
}

void MemoryCanvas::fill_rect(const FillRect& c) {
    const Uint8 alpha = alpha_byte(c.alpha);
    if (alpha == 0) return;
    // The corners may come in either order; sorting them keeps the width and height from going
    // negative.
    const Vec2 a = pass_->map.to_output(std::min(c.x1, c.x2), std::min(c.y1, c.y2));
    const Vec2 b = pass_->map.to_output(std::max(c.x1, c.x2), std::max(c.y1, c.y2));
    const auto x = static_cast<float>(a.x), y = static_cast<float>(a.y);
    const auto w = static_cast<float>(b.x - a.x), h = static_cast<float>(b.y - a.y);
    // The whole pixels SDL's software fill takes, at least one each way.
    const RectI box{static_cast<int>(x), static_cast<int>(y), std::max(static_cast<int>(w), 1),
                    std::max(static_cast<int>(h), 1)};
    const RectI area = intersect(box, pass_->port);
    const Pixels target = pixels();
    for (int row = area.y; row < area.y + area.h; ++row) fill_row(target, row, area.x, area.x + area.w, c.color, alpha);
}

void MemoryCanvas::fill_circle(const FillCircle& c) {
    const Uint8 alpha = alpha_byte(c.alpha);
    if (alpha == 0) return;
    const std::vector<RectI>& runs = circle_runs_.fill(pass_->map, pass_->port, c);
    if (runs.empty()) return;
    const Pixels target = pixels();
    for (const RectI& run : runs) fill_row(target, run.y, run.x, run.x + run.w, c.color, alpha);
}

void MemoryCanvas::draw_sprite(const DrawSprite& c) {
    const Uint8 alpha = alpha_byte(c.alpha);
    // A zero scale leaves no area, and nothing is looked up or rasterised for it.
    if (alpha == 0 || c.xscale == 0 || c.yscale == 0) return;
    const SpriteInfo* info = manifest_.sprite(c.sprite);
    if (!info || info->frames.empty()) {
        warn_("sprite " + c.sprite + " is not in the manifest");
        return;
    }
    const SpritePlacement at = place_sprite(*info, c, pass_->map);
    const MemorySprite* image = sprites_.get(*info, at.frame, at.scale_x, at.scale_y);
    if (!image || !image->page) return;

    const Pixels target = pixels();
    const ImagePixels frame{static_cast<const std::uint32_t*>(image->page->pixels), image->page->pitch / 4,
                            image->source, image->border};
    const Tint tint{c.blend, alpha};
    const RectI& src = image->source;
    const double w = at.box_w, h = at.box_h;
    // A box within half a pixel of the rasterised size counts as unstretched: for a 32-pixel
    // image, 32.4 is copied as it is and 32.6 is resampled.
    const bool stretched = std::fabs(w - src.w) > 0.5 || std::fabs(h - src.h) > 0.5;
    if (c.angle == 0 && !at.mirror_x && !at.mirror_y && !stretched) {
        // Pixel for pixel, on the whole pixel SDL's own copy would truncate to.
        copy_image(target, pass_->port, frame, static_cast<int>(static_cast<float>(at.at.x - at.left)),
                   static_cast<int>(static_cast<float>(at.at.y - at.top)), tint);
        return;
    }
    // At 90 degrees `turn` takes (1, 0) to (0, -1), which points up the screen.
    const double rad = c.angle * std::numbers::pi / 180.0, cs = std::cos(rad), sn = std::sin(rad);
    // Counterclockwise on a screen whose y grows down.
    const auto turn = [&](double x, double y) { return Vec2{x * cs + y * sn, -x * sn + y * cs}; };
    // A mirrored side starts from the far edge of the box and runs back.
    const Vec2 corner = turn((at.mirror_x ? w : 0) - at.left, (at.mirror_y ? h : 0) - at.top);
    // Output pixels for one texel: a box 48 wide over 32 texels steps by 1.5, or by -1.5 when
    // mirrored.
    const double across = (at.mirror_x ? -w : w) / src.w, down = (at.mirror_y ? -h : h) / src.h;
    draw_image(target, pass_->port, frame, {{at.at.x + corner.x, at.at.y + corner.y}, turn(across, 0), turn(0, down)},
               tint);
}

void MemoryCanvas::take_snapshot(const TakeSnapshot& c) {
    keep_picture();  // the picture so far is on the surface
    const RectI wanted = snapshot_area(pass_->view, pass_->map, c.region);
    const Vec2 size{static_cast<double>(c.region.w), static_cast<double>(c.region.h)};
    if (!snapshots_.take(c.id, wanted, size, picture_)) return;
    // The rest of the list needs the surface as target, the port's clip and blending, whatever
    // taking the snapshot left set.
    SDL_SetRenderTarget(renderer_, nullptr);
    const SDL_Rect port = sdl_rect(pass_->port);
    SDL_RenderSetClipRect(renderer_, &port);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// After a new picture, a show without layers leaves the surface alone. One with layers first saves
// the picture to the texture, then lets them cover it. The next show copies the picture back, and
// as the texture is up to date, nothing is uploaded again.
void MemoryCanvas::begin_show(std::size_t layer_count, const OutputLayout&) {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The surface holds the picture just drawn until layers cover it.
    if (!surface_is_picture_) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (picture_.texture()) {
            // Without blending the copy replaces the old layers instead of mixing with them.
            SDL_SetTextureBlendMode(picture_.texture(), SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer_, picture_.texture(), nullptr, nullptr);
        }
        surface_is_picture_ = true;
    }
    layers_ = layer_count > 0;
    if (!layers_) return;
    // Must come before the first layer is drawn, or the layers would be saved as part of the
    // picture.
    if (picture_behind_) keep_picture();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    surface_is_picture_ = false;
}

void MemoryCanvas::begin_layer(const DisplayLayer& layer, const OutputLayout& out) {
    // Replaces the pass of the layer before, so layers need no closing call of their own;
    // `end_show` drops the last one.
    const DrawPass& pass = pass_.emplace(layer, out);
    const SDL_Rect clip = sdl_rect(pass.port);
    SDL_RenderSetClipRect(renderer_, &clip);
}

void MemoryCanvas::end_show() {
    pass_.reset();
    if (layers_) SDL_RenderSetClipRect(renderer_, nullptr);
    layers_ = false;
}

void MemoryCanvas::drop_textures() {
    sprites_.clear();
    text_.clear();
    snapshots_.drop_textures();
    picture_.drop();
    // With both flags down, the next show clears the surface instead of trusting what it holds.
    surface_is_picture_ = picture_behind_ = false;
}

bool MemoryCanvas::preload(std::vector<std::string>* failures) {
    return check_assets(manifest_, sprites_, text_, failures);
}

CanvasStats MemoryCanvas::stats() const {
    return {sprites_.image_count(), sprites_.page_count(), text_.line_count(), snapshots_.count()};
}

}  // namespace runtime::sdl
