#pragma once
// The canvas of screenshots and the headless runner: the picture is drawn
// straight into a surface in memory, shapes and sprites by our own
// rasteriser (much faster and smoother than SDL's software paths for turned
// and stretched images), text and snapshots by SDL's software renderer on
// that surface. A texture keeps a copy of the picture only when something
// needs one: a snapshot copies from it, and layers shown over the picture
// are wiped by copying it back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/circle_runs.h"
#include "backends/sdl/memory_sprite_cache.h"
#include "backends/sdl/quad_raster.h"
#include "backends/sdl/sdl_canvas.h"
#include "backends/sdl/snapshot_textures.h"
#include "backends/sdl/text_pen.h"
#include "runtime/assets.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace runtime::sdl {

class MemoryCanvas final : public SdlCanvas {
public:
    // `renderer`: SDL's software renderer drawing on `surface`.
    MemoryCanvas(SDL_Renderer* renderer, SDL_Surface* surface, const AssetManifest& manifest, const LogFn& log = {});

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
    // The surface's pixels, once SDL has drawn what it was asked to.
    Pixels pixels();
    // Copies the picture on the surface into its texture.
    void keep_picture();

    SDL_Renderer* renderer_;
    SDL_Surface* surface_;
    const AssetManifest& manifest_;
    WarnOnce warn_;
    MemorySpriteCache sprites_;
    TextPen text_;
    PictureTexture picture_;
    SnapshotTextures snapshots_;
    std::optional<DrawPass> pass_;  // while a list or a layer is drawn
    // Whether the surface shows just the kept picture (no layers over it),
    // and whether that picture is newer than its copy in the texture.
    bool surface_is_picture_ = false;
    bool picture_behind_ = false;
    bool layers_ = false;  // layers are being drawn over the picture
    CircleRuns circle_runs_;
};

}  // namespace runtime::sdl
