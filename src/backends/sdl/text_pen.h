#pragma once
// Draws text commands through an SDL renderer, onto whatever it targets:
// each line rendered once (see text_cache.h), tinted and placed by its
// alignment. Both SDL canvases set their text this way.

#include <string>

#include "backends/sdl/log.h"
#include "backends/sdl/sdl_canvas.h"
#include "backends/sdl/text_cache.h"
#include "runtime/assets.h"
#include "runtime/draw_list.h"
#include "runtime/screen_mapping.h"

struct SDL_Renderer;

namespace runtime::sdl {

class TextPen {
public:
    TextPen(SDL_Renderer* renderer, const AssetManifest& manifest, const LogFn& log);

    void draw(const ScreenMapping& map, const DrawText& c);

    // Called once per drawn frame: forgets lines not shown for a while.
    void end_frame() { texts_.end_frame(); }
    bool check(const FontInfo& font, std::string* error) { return texts_.check(font, error); }
    void clear() { texts_.clear(); }
    [[nodiscard]] int line_count() const { return texts_.line_count(); }

private:
    SDL_Renderer* renderer_;
    const AssetManifest& manifest_;
    TextCache texts_;
    WarnOnce warn_;
};

}  // namespace runtime::sdl
