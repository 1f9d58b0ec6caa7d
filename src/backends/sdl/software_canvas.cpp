/*
 * Draws lists into an SDL surface with no visible window, and hands the picture out as a PNG or as
 * single pixels. The constructor sets up one of three ways of drawing; if a step fails, renderer_
 * stays null and the drawing and reading methods give up early. render() and submit() only mark
 * the surface stale, and save_png() and pixel() bring it up to date before they read it.
 */
#include "backends/sdl/software_canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include "backends/sdl/memory_canvas.h"
#include "backends/sdl/sdl_renderer.h"
#include "backends/sdl/texture_canvas.h"

namespace runtime::sdl {

SoftwareCanvas::SoftwareCanvas(int out_w, int out_h, const AssetManifest& manifest, const LogFn& log, int play_w,
                               int play_h, CanvasDrawing drawing)
    : layout_(OutputLayout::fitted(out_w, out_h, play_w > 0 ? play_w : out_w, play_h > 0 ? play_h : out_h)) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, out_w, out_h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        log_line(log, std::string("canvas: cannot make a surface: ") + SDL_GetError());
        return;
    }
    if (drawing == CanvasDrawing::gpu) {
        // The picture is read back from the window's renderer into the surface.
        video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!video_) {
            log_line(log, std::string("canvas: no video: ") + SDL_GetError());
            return;
        }
        window_ = SDL_CreateWindow("gyrelle canvas", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, out_w, out_h,
                                   SDL_WINDOW_HIDDEN);
        // Without a window sdl_ stays null, so the one check below covers both failures.
        if (window_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!sdl_) {
            log_line(log, std::string("canvas: no accelerated renderer: ") + SDL_GetError());
            return;
        }
        renderer_ = std::make_unique<Renderer>(std::make_unique<TextureCanvas>(sdl_, manifest, log));
        return;
    }
    // No video subsystem: a software renderer needs none, so this works
    // on a machine without any display.
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        log_line(log, std::string("canvas: cannot make a software renderer: ") + SDL_GetError());
        return;
    }
    // SDL's software renderer on its own draws as a software window's does.
    if (drawing == CanvasDrawing::our_rasteriser)
        renderer_ = std::make_unique<Renderer>(std::make_unique<MemoryCanvas>(sdl_, surface_, manifest, log));
    else
        renderer_ = std::make_unique<Renderer>(std::make_unique<TextureCanvas>(sdl_, manifest, log));
}

SoftwareCanvas::~SoftwareCanvas() {
    // The order matters: the canvas inside renderer_ uses sdl_, and sdl_ draws into the window or
    // the surface, so each goes before what it depends on. The null checks serve a constructor
    // that returned early.
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (surface_) SDL_FreeSurface(surface_);
}

void SoftwareCanvas::render(const DrawList& list) {
    if (!renderer_) return;
    renderer_->submit(list, layout_);
    renderer_->flush();
    stale_ = true;
}

void SoftwareCanvas::submit(const DrawList& list) {
    if (!renderer_) return;
    renderer_->submit(list, layout_);
    stale_ = true;
}

void SoftwareCanvas::bring_up_to_date() {
    // stale_ starts out true, so a read before the first frame also goes through show().
    if (!renderer_ || !stale_) return;
    renderer_->show(layout_);
    // A window's back buffer is undefined once presented: read it first.
    if (window_) SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, surface_->pixels, surface_->pitch);
    // Presenting also runs the commands SDL still has queued, so a software renderer's surface is
    // complete before it is read.
    SDL_RenderPresent(sdl_);
    stale_ = false;
}

bool SoftwareCanvas::save_png(const std::filesystem::path& file, std::string* error) {
    if (!renderer_) {
        if (error) *error = "no canvas";
        return false;
    }
    bring_up_to_date();
    if (IMG_SavePNG(surface_, file.string().c_str()) != 0) {
        if (error) *error = file.string() + ": " + IMG_GetError();
        return false;
    }
    return true;
}

Color SoftwareCanvas::pixel(int x, int y) {
    // A non-null renderer_ implies a surface, so the surface may be used after that test.
    // Coordinates outside it give black without drawing anything.
    if (!renderer_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return kBlack;
    bring_up_to_date();
    SDL_LockSurface(surface_);
    // The pitch counts bytes, so the row is found through a byte pointer before x steps in whole
    // 32-bit pixels.
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
    const Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    SDL_UnlockSurface(surface_);
    Color c;
    SDL_GetRGB(value, surface_->format, &c.r, &c.g, &c.b);
    return c;
}

}  // namespace runtime::sdl
