/*
 * Places one text command as a block of lines around its anchor point. The font's pixel size comes
 * from the screen mapping, vertical alignment shifts the whole block, and horizontal alignment
 * shifts each line by its own width. The line textures come from the cache and get their colour
 * and alpha just before the copy.
 */
#include "backends/sdl/text_pen.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "backends/sdl/glyph_runs.h"

namespace runtime::sdl {

TextPen::TextPen(SDL_Renderer* renderer, const AssetManifest& manifest, const LogFn& log)
    : renderer_(renderer), manifest_(manifest), texts_(renderer, manifest, log), warn_(log) {}

void TextPen::draw(const ScreenMapping& map, const DrawText& c) {
    const auto alpha = static_cast<Uint8>(std::lround(std::clamp(c.alpha, 0.0, 1.0) * 255.0));
    if (alpha == 0 || c.text.empty()) return;
    const FontInfo* info = manifest_.font(c.font);
    if (!info) {
        warn_("font " + c.font + " is not in the manifest");
        return;
    }
    const int pixels = font_pixels(*info, map);
    const FontFace* face = texts_.face(c.font, pixels);
    if (!face) return;

    const auto lines = split_lines(c.text);
    // Empty lines count too. With a line_skip of 20, three lines make 60 pixels, so the block
    // starts 30 above the anchor for middle and 60 above for bottom.
    const double height = static_cast<double>(face->line_skip) * static_cast<double>(lines.size());
    double top = 0;
    if (c.valign == VAlign::middle) top = -height / 2;
    if (c.valign == VAlign::bottom) top = -height;
    const Vec2 at = map.to_output(c.x, c.y);

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine* line = texts_.line(c.font, pixels, lines[i]);
        // A skipped empty line still leaves its gap, because dy is worked out from the index i.
        if (!line || !line->texture) continue;
        double left = 0;
        if (c.halign == HAlign::center) left = -line->w / 2.0;
        if (c.halign == HAlign::right) left = -line->w;
        const double dy = top + static_cast<double>(i) * face->line_skip;
        SDL_SetTextureColorMod(line->texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(line->texture, alpha);
        if (c.angle == 0) {
            // Whole pixels keep unrotated glyphs crisp.
            const SDL_Rect dst{static_cast<int>(std::lround(at.x + left)), static_cast<int>(std::lround(at.y + dy)),
                               line->w, line->h};
            SDL_RenderCopy(renderer_, line->texture, nullptr, &dst);
        } else {
            const SDL_FRect dst{static_cast<float>(at.x + left), static_cast<float>(at.y + dy),
                                static_cast<float>(line->w), static_cast<float>(line->h)};
            // SDL measures the centre from dst's corner, so undoing left and dy lands on the
            // anchor, and all lines turn about that one point as a block.
            const SDL_FPoint centre{static_cast<float>(-left), static_cast<float>(-dy)};
            SDL_RenderCopyExF(renderer_, line->texture, nullptr, &dst, -c.angle, &centre, SDL_FLIP_NONE);
        }
    }
}

}  // namespace runtime::sdl
