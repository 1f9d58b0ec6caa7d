#pragma once
// SDL_ttf has no font fallback: a line is cut into runs of characters that
// the main font has and runs that only the fallback font has, and each run
// is rendered with its own font.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime::sdl {

struct GlyphRun {
    std::string text;  // UTF-8
    bool fallback = false;
};

// `use_fallback` says whether a code point must come from the fallback font.
std::vector<GlyphRun> split_glyph_runs(std::string_view utf8, const std::function<bool(char32_t)>& use_fallback);

// Text lines split at '\n'; an empty text is one empty line.
std::vector<std::string> split_lines(std::string_view text);

// Decodes one UTF-8 sequence at `pos` and moves `pos` past it; a malformed
// byte reads as U+FFFD and is skipped alone.
char32_t next_code_point(std::string_view utf8, std::size_t& pos);

}  // namespace runtime::sdl
