#pragma once
// Draws a frame's draw list with an SDL renderer, window or software alike:
// the SDL canvas under a painter.
// The picture is kept in a texture of its own: a frame whose draw events
// were off shows the last picture again, and snapshots copy from it.
//
// Given the surface a software renderer draws on, the picture is drawn
// straight into that surface instead, sprites by our own rasteriser (much
// faster and smoother than SDL's software paths for turned and stretched
// images); the texture then keeps a copy only when something needs one.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/draw_list.h"
#include "platform/painter.h"
#include "platform/screen_mapping.h"
#include "platform/sdl/log.h"
#include "platform/sdl/quad_raster.h"
#include "platform/sdl/sprite_cache.h"
#include "platform/sdl/text_cache.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_Surface;

namespace platform::sdl {

struct RenderStats {
    int sprite_images = 0;  // rasterised (sprite, frame, size) entries
    int atlas_pages = 0;
    int text_lines = 0;
    int snapshots = 0;
    long frames_drawn = 0;  // lists actually drawn, after skipping unseen ones
};

class Renderer final : private PaintCanvas {
public:
    // `canvas`: the surface `renderer` (a software one) draws on, out_w x out_h.
    Renderer(SDL_Renderer* renderer, const AssetManifest& manifest, LogFn log = {}, SDL_Surface* canvas = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Hands over one logic frame's list; cheap (see Painter).
    void submit(const DrawList& list, const OutputLayout& out) { painter_.submit(list, out); }
    // Draws the list still waiting, if any, into the kept picture.
    void flush() { painter_.flush(); }
    // Flushes and copies the kept picture to the renderer's own target
    // (the window's back buffer or the canvas surface), black before the
    // first frame, with the latest list's display layers over it.
    void show() { painter_.show(); }
    // submit + show.
    void render(const DrawList& list, const OutputLayout& out);

    // Forgets every texture, e.g. after the graphics device was lost.
    void drop_textures();
    // Opens every sprite frame and font of the manifest; false when one fails,
    // with one line per failure in `failures`.
    bool preload(std::vector<std::string>* failures);

    [[nodiscard]] RenderStats stats() const;

private:
    struct Snapshot {
        SDL_Texture* texture = nullptr;
        double w = 0, h = 0;  // scene units
    };
    // What one list or layer draws through.
    struct Pass {
        const DrawList& list;
        ScreenMapping map;
        RectI port;  // clipped to the picture
    };

    // The canvas contract.
    bool begin_picture(const DrawList& list, const OutputLayout& out) override;
    void end_picture() override;
    void fill_rect(const FillRect& c) override { fill_rect(*picture_pass_, c); }
    void fill_circle(const FillCircle& c) override { fill_circle(*picture_pass_, c); }
    void draw_sprite(const DrawSprite& c) override { draw_sprite(*picture_pass_, c); }
    void draw_text(const DrawText& c) override { draw_text(*picture_pass_, c); }
    void take_snapshot(const TakeSnapshot& c) override { take_snapshot(*picture_pass_, c); }
    void draw_snapshot(const DrawSnapshot& c) override { draw_snapshot(*picture_pass_, c); }
    void release_snapshot(int id) override { release(id); }
    void show(const std::vector<DisplayLayer>& layers, const OutputLayout& out) override;

    void draw_layers(const std::vector<DisplayLayer>& layers, const OutputLayout& out);
    bool ensure_picture(int w, int h);
    void release(int id);
    void fill_rect(const Pass& p, const FillRect& c);
    void fill_circle(const Pass& p, const FillCircle& c);
    void draw_sprite(const Pass& p, const DrawSprite& c);
    void draw_text(const Pass& p, const DrawText& c);
    void draw_quad(const SpriteImage& image, const SDL_Rect& src, Vec2 at, double left, double top, double w, double h,
                   double angle, int flip, Color blend, std::uint8_t alpha);
    void draw_on_canvas(const Pass& p, const SpriteImage& image, Vec2 at, double left, double top, double w, double h,
                        double angle, bool mirror_x, bool mirror_y, Color blend, std::uint8_t alpha);
    // With a canvas: the texture the picture is drawn into (none: the canvas).
    [[nodiscard]] SDL_Texture* drawing_target() const;
    // With a canvas: its pixels, once SDL has drawn what it was asked to.
    Pixels canvas_pixels();
    void keep_picture();
    void take_snapshot(const Pass& p, const TakeSnapshot& c);
    void draw_snapshot(const Pass& p, const DrawSnapshot& c);
    void warn_once(const std::string& what);

    SDL_Renderer* renderer_;
    const AssetManifest& manifest_;
    LogFn log_;
    SpriteCache sprites_;
    TextCache texts_;
    SDL_Texture* picture_ = nullptr;
    int picture_w_ = 0, picture_h_ = 0;
    std::map<int, Snapshot> snapshots_;
    std::optional<Pass> picture_pass_;  // while a list is drawn
    std::vector<std::string> warned_;
    bool software_ = false;  // a software renderer, with its own fast and slow paths
    SDL_Surface* canvas_ = nullptr;
    // With a canvas: whether it shows just the kept picture (no layers over
    // it), and whether that picture is newer than its copy in picture_.
    bool canvas_is_picture_ = false;
    bool picture_behind_ = false;
    // Reused by every circle, so filling one allocates nothing.
    std::vector<Vec2> circle_corners_;
    std::vector<SDL_Rect> circle_runs_;
    std::vector<double> circle_left_, circle_right_;  // each row's crossings
    Painter painter_{*this};
};

}  // namespace platform::sdl
