#pragma once
// Draws a frame's draw list with an SDL renderer, window or software alike.
// The picture is kept in a texture of its own: a frame whose draw events
// were off shows the last picture again, and snapshots copy from it.
//
// Given the surface a software renderer draws on, the picture is drawn
// straight into that surface instead, sprites by our own rasteriser (much
// faster and smoother than SDL's software paths for turned and stretched
// images); the texture then keeps a copy only when something needs one.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/draw_list.h"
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

class Renderer {
public:
    // `canvas`: the surface `renderer` (a software one) draws on, out_w x out_h.
    Renderer(SDL_Renderer* renderer, const AssetManifest& manifest, LogFn log = {}, SDL_Surface* canvas = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Hands over one logic frame's list. Cheap: a list is drawn only once
    // something needs its picture (it takes a snapshot, a later list draws
    // a snapshot it released, or show() is called), so catching up several
    // frames in one refresh draws only the last of them.
    void submit(const DrawList& list, const OutputLayout& out);
    // Draws the list still waiting, if any, into the kept picture.
    void flush();
    // Flushes and copies the kept picture to the renderer's own target
    // (the window's back buffer or the canvas surface), black before the
    // first frame, with the latest list's display layers over it.
    void show();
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
    struct Pass;

    void draw_now(const DrawList& list, const OutputLayout& out);
    void draw_layers();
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
    DrawList pending_;
    OutputLayout pending_out_;
    bool has_pending_ = false;
    // Layers come with every list, drawn or skipped, and never enter the kept picture.
    std::vector<DisplayLayer> layers_;
    OutputLayout layers_out_;
    long frames_drawn_ = 0;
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
};

}  // namespace platform::sdl
