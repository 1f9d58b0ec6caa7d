#include "platform/sdl/software_canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/sdl/sdl_renderer.h"

namespace platform::sdl {

SoftwareCanvas::SoftwareCanvas(int out_w, int out_h, const AssetManifest& manifest, LogFn log, int play_w, int play_h)
    : layout_(OutputLayout::fitted(out_w, out_h, play_w > 0 ? play_w : out_w, play_h > 0 ? play_h : out_h)) {
    // No video subsystem: a software renderer needs none, so this works
    // on a machine without any display.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, out_w, out_h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        log_line(log, std::string("canvas: cannot make a software renderer: ") + SDL_GetError());
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdl_, manifest, std::move(log), surface_);
}

SoftwareCanvas::~SoftwareCanvas() {
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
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
    if (!renderer_ || !stale_) return;
    renderer_->show();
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
    if (!renderer_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return kBlack;
    bring_up_to_date();
    SDL_LockSurface(surface_);
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
    const Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    SDL_UnlockSurface(surface_);
    Color c;
    SDL_GetRGB(value, surface_->format, &c.r, &c.g, &c.b);
    return c;
}

}  // namespace platform::sdl
