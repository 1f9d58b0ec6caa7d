#pragma once
// Draws a frame's draw list on the desktop: the one painter over an SDL
// canvas, chosen where the renderer is made (a window's texture canvas, or
// the memory canvas of screenshots).

#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/sdl_canvas.h"
#include "runtime/draw_list.h"
#include "runtime/painter.h"
#include "runtime/screen_mapping.h"

namespace runtime::sdl {

struct RenderStats {
    int sprite_images = 0;  // rasterised (sprite, frame, size) entries
    int atlas_pages = 0;
    int text_lines = 0;
    int snapshots = 0;
    long frames_drawn = 0;  // lists actually drawn, after skipping unseen ones
};

class Renderer {
public:
    explicit Renderer(std::unique_ptr<SdlCanvas> canvas) : canvas_(std::move(canvas)) {}

    // Hands over one logic frame's list; cheap (see Painter).
    void submit(const DrawList& list, const OutputLayout& out) { painter_.submit(list, out); }
    // Draws the list still waiting, if any, into the kept picture.
    void flush() { painter_.flush(); }
    // Flushes and copies the kept picture to the renderer's own target
    // (the window's back buffer or the canvas surface), black before the
    // first frame, with the latest list's display layers over it.
    void show(const OutputLayout& out) { painter_.show(out); }
    // submit + show.
    void render(const DrawList& list, const OutputLayout& out) {
        submit(list, out);
        show(out);
    }

    // Forgets every texture, e.g. after the graphics device was lost.
    void drop_textures() { canvas_->drop_textures(); }
    // Opens every sprite frame and font of the manifest; false when one fails,
    // with one line per failure in `failures`.
    bool preload(std::vector<std::string>* failures) { return canvas_->preload(failures); }

    [[nodiscard]] RenderStats stats() const {
        const CanvasStats s = canvas_->stats();
        return {s.sprite_images, s.atlas_pages, s.text_lines, s.snapshots, painter_.frames_drawn()};
    }

private:
    std::unique_ptr<SdlCanvas> canvas_;
    Painter painter_{*canvas_};
};

}  // namespace runtime::sdl
