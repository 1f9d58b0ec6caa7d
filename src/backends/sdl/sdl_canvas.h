#pragma once
// What the desktop renderer asks of its canvas besides painting, and the
// pieces both SDL canvases draw with: the texture canvas (a window's
// renderer, GPU or SDL's software one) and the memory canvas (our own
// rasteriser, for screenshots and the headless runner).

#include <algorithm>
#include <string>
#include <vector>

#include "backends/sdl/log.h"
#include "runtime/assets.h"
#include "runtime/canvas_geometry.h"
#include "runtime/painter.h"
#include "runtime/screen_mapping.h"

namespace runtime::sdl {

struct CanvasStats {
    int sprite_images = 0;  // rasterised (sprite, frame, size) entries
    int atlas_pages = 0;
    int text_lines = 0;
    int snapshots = 0;
};

class SdlCanvas : public PaintCanvas {
public:
    // Forgets every texture, e.g. after the graphics device was lost.
    virtual void drop_textures() = 0;
    // Opens every sprite frame and font of the manifest; false when one fails,
    // with one line per failure in `failures`.
    virtual bool preload(std::vector<std::string>* failures) = 0;
    [[nodiscard]] virtual CanvasStats stats() const = 0;

    // The picture is kept at its own size and stretched over the target.
    [[nodiscard]] bool keeps_picture_at(const OutputLayout&) const final { return true; }
};

// What one list or layer draws through: its view, its mapping, and its
// port clipped to the picture.
struct DrawPass {
    RectI view;
    ScreenMapping map;
    RectI port;

    DrawPass(const RectI& view_rect, const RectI& port_rect, const OutputLayout& out)
        : view(view_rect), map(view_rect, port_rect, out), port(intersect(map.port(), {0, 0, out.out_w, out.out_h})) {}
    // A display layer: its view stretched over the whole display.
    DrawPass(const DisplayLayer& layer, const OutputLayout& out)
        : DrawPass(layer.view, {0, 0, out.play_w, out.play_h}, out) {}
};

// Says each thing once.
class WarnOnce {
public:
    explicit WarnOnce(LogFn log) : log_(std::move(log)) {}
    void operator()(const std::string& what) {
        if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
        warned_.push_back(what);
        log_line(log_, what);
    }

private:
    LogFn log_;
    std::vector<std::string> warned_;
};

// Opens every sprite frame and font of the manifest through a canvas's caches.
template <class Sprites, class Text>
bool check_assets(const AssetManifest& manifest, Sprites& sprites, Text& text, std::vector<std::string>* failures) {
    bool ok = true;
    const auto fail = [&](const std::string& line) {
        ok = false;
        if (failures) failures->push_back(line);
    };
    for (const auto& [name, sprite] : manifest.sprites())
        for (int f = 0; f < static_cast<int>(sprite.frames.size()); ++f) {
            std::string error;
            if (!sprites.check(sprite, f, &error))
                fail("sprite " + name + " frame " + std::to_string(f) + ": " + error);
        }
    for (const auto& [name, font] : manifest.fonts()) {
        std::string error;
        if (!text.check(font, &error)) fail("font " + name + ": " + error);
    }
    return ok;
}

}  // namespace runtime::sdl
