#pragma once
// Drawing without a display: the renderer over the memory canvas, a plain
// surface its sprites are drawn straight into by our own rasteriser.
// Screenshots, the headless runner and the tests see the picture the window
// would show. The tests can also have it draw through the texture canvas of
// either of the player's windows (SDL's software renderer, or a GPU renderer
// read back), to check each against the same pictures.

#include <filesystem>
#include <memory>
#include <string>

#include "backends/sdl/log.h"
#include "runtime/assets.h"
#include "runtime/draw_list.h"
#include "runtime/screen_mapping.h"

struct SDL_Surface;
struct SDL_Renderer;
struct SDL_Window;

namespace runtime::sdl {

class Renderer;

// Who draws the picture.
enum class CanvasDrawing {
    our_rasteriser,  // screenshots and the headless runner
    sdl_software,    // SDL's software renderer on its own, as in a software window
    gpu,             // SDL's accelerated renderer in a hidden window, read back
};

class SoftwareCanvas {
public:
    // An out_w × out_h picture showing the play_w × play_h display (the play
    // area) letterboxed in it, as a window of that size would. A play size
    // of 0 takes the picture's size.
    SoftwareCanvas(int out_w, int out_h, const AssetManifest& manifest, const LogFn& log = {}, int play_w = 0,
                   int play_h = 0, CanvasDrawing drawing = CanvasDrawing::our_rasteriser);
    ~SoftwareCanvas();
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    // False when the surface, window or renderer could not be made (logged).
    [[nodiscard]] bool ok() const { return renderer_ != nullptr; }

    // Draws the frame now.
    void render(const DrawList& list);
    // Feeds one logic frame cheaply: lists are drawn only when a later
    // picture depends on them. Feed every frame of a run, in order.
    void submit(const DrawList& list);

    // The picture as it stands after the last frame fed.
    bool save_png(const std::filesystem::path& file, std::string* error);
    Color pixel(int x, int y);
    [[nodiscard]] int width() const { return layout_.out_w; }
    [[nodiscard]] int height() const { return layout_.out_h; }
    [[nodiscard]] const OutputLayout& layout() const { return layout_; }
    [[nodiscard]] Renderer& renderer() { return *renderer_; }

private:
    void bring_up_to_date();

    OutputLayout layout_;
    SDL_Surface* surface_ = nullptr;
    SDL_Window* window_ = nullptr;  // only for the GPU drawing
    bool video_ = false;            // this canvas started SDL's video
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    bool stale_ = true;
};

}  // namespace runtime::sdl
