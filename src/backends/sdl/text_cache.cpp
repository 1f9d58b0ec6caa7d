/*
 * Renders lines of text to textures and keeps them by font, pixel size and text. line() returns a
 * kept line or makes one: face() pairs a main font with an optional fallback, open() loads each
 * file and size once, and render_line() joins the pieces. Faces borrow fonts that fonts_ owns, so
 * clear() drops only the textures and the fonts stay open until the destructor. end_frame()
 * advances the clock by which unused lines are dropped.
 */
#include "backends/sdl/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <vector>

#include "backends/sdl/glyph_runs.h"

namespace runtime::sdl {
namespace {

constexpr long kKeepFrames = 300;  // a line unseen for five seconds is dropped
// Frames between two searches for old lines, so the whole table is not walked each frame.
constexpr long kSweepEvery = 60;

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, const AssetManifest& manifest, LogFn log)
    : renderer_(renderer), manifest_(manifest), log_(std::move(log)) {
    // Counted by SDL_ttf: every cache may init and quit on its own.
    if (TTF_Init() != 0) log_line(log_, std::string("text: cannot start SDL_ttf: ") + TTF_GetError());
}

TextCache::~TextCache() {
    clear();
    // Fonts have to be closed while SDL_ttf is still running, so before TTF_Quit().
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    fonts_.clear();
    TTF_Quit();
}

void TextCache::clear() {
    for (auto& [key, line] : lines_)
        if (line.texture) SDL_DestroyTexture(line.texture);
    lines_.clear();
}

std::filesystem::path TextCache::fallback_file(const FontInfo& font) const {
    if (font.fallback.empty()) return {};
    // Either another font asset or a file of the assets folder.
    if (const FontInfo* other = manifest_.font(font.fallback)) return manifest_.dir() / other->file;
    return manifest_.dir() / font.fallback;
}

TTF_Font* TextCache::open(const std::filesystem::path& file, int pixels, std::string* error) {
    // A font is opened at a fixed size, so one file at two sizes makes two entries.
    const auto key = std::make_pair(file, pixels);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(file.string().c_str(), pixels);
    if (!font) {
        if (error) *error = file.string() + ": " + TTF_GetError();
        return nullptr;
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts_.emplace(key, font);
    return font;
}

const FontFace* TextCache::face(const std::string& name, int pixels) {
    const auto key = std::make_pair(name, pixels);
    if (auto it = faces_.find(key); it != faces_.end()) return &it->second;
    // Failure is remembered by name alone: once a font fails at one size, sizes not already made
    // are refused too, and the log gets a single line.
    if (failed_.count(name)) return nullptr;

    const FontInfo* info = manifest_.font(name);
    std::string error;
    FontFace f;
    if (!info)
        error = "no such font in the manifest";
    else
        f.main = open(manifest_.dir() / info->file, pixels, &error);
    if (!f.main) {
        log_line(log_, "font " + name + ": " + error);
        failed_.insert(name);
        return nullptr;
    }
    // A fallback that will not open does not fail the face. It is kept with a null fallback, so
    // the message comes once for this name and size.
    if (const auto file = fallback_file(*info); !file.empty()) {
        f.fallback = open(file, pixels, &error);
        if (!f.fallback) log_line(log_, "font " + name + " fallback: " + error);
    }
    f.line_skip = TTF_FontLineSkip(f.main);
    return &faces_.emplace(key, f).first->second;
}

SDL_Texture* TextCache::render_line(const FontFace& face, const std::string& text, int* w, int* h) {
    const auto runs = split_glyph_runs(text, [&](char32_t cp) {
        // A character moves to the fallback only when the main font lacks it and the fallback has
        // it. One that neither has stays with the main font, which draws its missing-glyph mark.
        return face.fallback && !TTF_GlyphIsProvided32(face.main, cp) && TTF_GlyphIsProvided32(face.fallback, cp);
    });

    // Each run in white, then laid side by side on a shared baseline.
    const SDL_Color white{255, 255, 255, 255};
    std::vector<std::pair<SDL_Surface*, TTF_Font*>> parts;
    int width = 0, ascent = 0, descent = 0;
    for (const GlyphRun& run : runs) {
        TTF_Font* font = run.fallback ? face.fallback : face.main;
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, run.text.c_str(), white);
        // A run that cannot be rendered is left out, and the rest of the line still shows.
        if (!s) continue;
        parts.emplace_back(s, font);
        width += s->w;
        ascent = std::max(ascent, TTF_FontAscent(font));
        // Tracks the deepest part below the baseline. With a main font of ascent 20 and height 26
        // and a fallback of 24 and 30, the line is 24 + 6 = 30 high; the main run sits at y 4 and
        // the fallback at 0, both with their baseline at 24.
        descent = std::max(descent, s->h - TTF_FontAscent(font));
    }
    SDL_Texture* texture = nullptr;
    if (width > 0) {
        SDL_Surface* line = SDL_CreateRGBSurfaceWithFormat(0, width, ascent + descent, 32, SDL_PIXELFORMAT_ARGB8888);
        if (line) {
            SDL_FillRect(line, nullptr, 0x00FFFFFF);  // clear white: no dark fringe when filtered
            int x = 0;
            for (auto& [s, font] : parts) {
                // Copies the glyphs' alpha unchanged, so their soft edges are not blended with the
                // clear white below.
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                SDL_Rect at{x, ascent - TTF_FontAscent(font), s->w, s->h};
                SDL_BlitSurface(s, nullptr, line, &at);
                x += s->w;
            }
            texture = SDL_CreateTextureFromSurface(renderer_, line);
            if (texture) {
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
                *w = line->w;
                *h = line->h;
            }
            SDL_FreeSurface(line);
        }
    }
    for (auto& [s, font] : parts) SDL_FreeSurface(s);
    return texture;
}

const TextLine* TextCache::line(const std::string& font, int pixels, const std::string& text) {
    auto key = std::make_tuple(font, pixels, text);
    if (auto it = lines_.find(key); it != lines_.end()) {
        it->second.last_used = frame_;
        return &it->second;
    }
    const FontFace* f = face(font, pixels);
    if (!f) return nullptr;
    TextLine line;
    line.last_used = frame_;
    // Empty text, or text that failed to render, is stored without a texture, so it is not tried
    // again while the entry lasts. The returned pointer holds until clear() or the sweep in
    // end_frame() removes the line.
    if (!text.empty()) line.texture = render_line(*f, text, &line.w, &line.h);
    return &lines_.emplace(std::move(key), line).first->second;
}

void TextCache::end_frame() {
    if (++frame_ % kSweepEvery != 0) return;
    std::erase_if(lines_, [&](auto& entry) {
        // Age is tested only at a sweep: a line last used in frame 10 is 290 old at frame 300 and
        // stays, then 350 old at frame 360 and goes. Its texture is destroyed here because the
        // entry does not free it by itself.
        if (frame_ - entry.second.last_used <= kKeepFrames) return false;
        if (entry.second.texture) SDL_DestroyTexture(entry.second.texture);
        return true;
    });
}

bool TextCache::check(const FontInfo& font, std::string* error) {
    if (!open(manifest_.dir() / font.file, font.size, error)) return false;
    // A font without a fallback passes on its main file alone. Fonts opened by this check stay in
    // fonts_ for later use.
    if (const auto file = fallback_file(font); !file.empty() && !open(file, font.size, error)) return false;
    return true;
}

}  // namespace runtime::sdl
