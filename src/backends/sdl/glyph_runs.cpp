/*
 * Cuts UTF-8 text into runs by font, and into lines. The run splitter calls the decoder, which
 * moves on by at least one byte whatever it meets, so the loop ends on malformed text too.
 */
#include "backends/sdl/glyph_runs.h"

namespace runtime::sdl {

char32_t next_code_point(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // `pos + extra` is the sequence's last byte. E2 82 at the end of the text gives 2 >= 2, so E2
    // is skipped alone and 82 is read next.
    if (pos + extra >= s.size()) {  // cut short
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    pos += extra + 1;
    return cp;
}

std::vector<GlyphRun> split_glyph_runs(std::string_view utf8, const std::function<bool(char32_t)>& use_fallback) {
    std::vector<GlyphRun> runs;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const bool fallback = use_fallback(next_code_point(utf8, pos));
        if (runs.empty() || runs.back().fallback != fallback) runs.push_back({{}, fallback});
        // The original bytes are kept, malformed ones included.
        runs.back().text.append(utf8.substr(start, pos - start));
    }
    return runs;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    return lines;
}

}  // namespace runtime::sdl
