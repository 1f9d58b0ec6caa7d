#pragma once
// Text lines rendered once in white at the pixel size they are shown and
// tinted when drawn, so a colour fade costs nothing. Glyphs the main font
// lacks come from the font's fallback.

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "backends/sdl/log.h"
#include "runtime/assets.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace runtime::sdl {

struct TextLine {
    SDL_Texture* texture = nullptr;  // null for an empty line
    int w = 0, h = 0;
    long last_used = 0;
};

struct FontFace {
    TTF_Font* main = nullptr;
    TTF_Font* fallback = nullptr;
    int line_skip = 0;  // pixels from one line's top to the next
};

class TextCache {
public:
    TextCache(SDL_Renderer* renderer, const AssetManifest& manifest, LogFn log);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The font asset at `pixels` pixels; null when it cannot be opened (logged once).
    const FontFace* face(const std::string& font, int pixels);
    // One line of text (no '\n') in that face.
    const TextLine* line(const std::string& font, int pixels, const std::string& text);

    // Called once per drawn frame: forgets lines not shown for a while.
    void end_frame();
    // Opens the font and its fallback; false with the reason when one fails.
    bool check(const FontInfo& font, std::string* error);
    void clear();

    [[nodiscard]] int line_count() const { return static_cast<int>(lines_.size()); }

private:
    std::filesystem::path fallback_file(const FontInfo& font) const;
    TTF_Font* open(const std::filesystem::path& file, int pixels, std::string* error);
    SDL_Texture* render_line(const FontFace& face, const std::string& text, int* w, int* h);

    SDL_Renderer* renderer_;
    const AssetManifest& manifest_;
    LogFn log_;
    std::map<std::pair<std::filesystem::path, int>, TTF_Font*> fonts_;
    std::map<std::pair<std::string, int>, FontFace> faces_;
    std::map<std::tuple<std::string, int, std::string>, TextLine> lines_;
    std::set<std::string> failed_;
    long frame_ = 0;
};

}  // namespace runtime::sdl
