#pragma once
// The canvas of a window's SDL renderer, accelerated or SDL's own software
// one: the picture is drawn into a texture of its own, which is copied to
// the renderer's target (the window's back buffer) when shown, so a frame
// whose draw events were off shows the last picture again, and snapshots
// copy from it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/circle_runs.h"
#include "backends/sdl/sdl_canvas.h"
#include "backends/sdl/snapshot_textures.h"
#include "backends/sdl/sprite_cache.h"
#include "backends/sdl/text_pen.h"
#include "runtime/assets.h"

struct SDL_Renderer;
struct SDL_Rect;

namespace runtime::sdl {

class TextureCanvas final : public SdlCanvas {
public:
    TextureCanvas(SDL_Renderer* renderer, const AssetManifest& manifest, const LogFn& log = {});

    bool begin_picture(const DrawList& list, const OutputLayout& out) override;
    void end_picture() override;
    void fill_rect(const FillRect& c) override;
    void fill_circle(const FillCircle& c) override;
    void draw_sprite(const DrawSprite& c) override;
    void draw_text(const DrawText& c) override { text_.draw(pass_->map, c); }
    void take_snapshot(const TakeSnapshot& c) override;
    void draw_snapshot(const DrawSnapshot& c) override { snapshots_.draw(pass_->map, c); }
    void release_snapshot(int id) override { snapshots_.release(id); }
    void begin_show(std::size_t layer_count, const OutputLayout& out) override;
    void begin_layer(const DisplayLayer& layer, const OutputLayout& out) override;
    void end_show() override;

    void drop_textures() override;
    bool preload(std::vector<std::string>* failures) override;
    [[nodiscard]] CanvasStats stats() const override;

private:
    void draw_quad(const TextureSprite& image, const SpritePlacement& at, double angle, Color blend,
                   std::uint8_t alpha);

    SDL_Renderer* renderer_;
    const AssetManifest& manifest_;
    WarnOnce warn_;
    TextureSpriteCache sprites_;
    TextPen text_;
    PictureTexture picture_;
    SnapshotTextures snapshots_;
    std::optional<DrawPass> pass_;  // while a list or a layer is drawn
    bool software_ = false;         // SDL's software renderer, with its own fast and slow paths
    CircleRuns circle_runs_;
    std::vector<SDL_Rect> circle_rects_;
};

}  // namespace runtime::sdl
