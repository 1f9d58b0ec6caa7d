#pragma once
// What the services' full-screen overlays share: their palette, a pen that
// records shapes and texts into one display layer, and how they print a score.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/draw_list.h"
#include "runtime/number_text.h"

namespace runtime::overlay {

constexpr Color kPanel{24, 28, 52};
constexpr Color kHeader{52, 56, 96};
constexpr Color kText{236, 238, 246};
constexpr Color kDim{150, 156, 186};
constexpr Color kGold{255, 200, 64};
constexpr double kHeaderHeight = 96;
constexpr double kFooterHeight = 56;
constexpr double kColumnHalf = 210;  // the rows' half width, so they fit a 480-wide layout

struct Pen {
    DisplayLayer& layer;

    void rect(double x1, double y1, double x2, double y2, Color c, double alpha = 1) const {
        layer.commands.emplace_back(FillRect{x1, y1, x2, y2, c, alpha});
    }
    void text(const std::string& font, double x, double y, const std::string& s, Color c,
              HAlign h = HAlign::left) const {
        layer.commands.emplace_back(DrawText{font, s, x, y, h, VAlign::middle, 0, c, 1});
    }
};

// The lines of a text broken at its spaces, none longer than `most`
// characters unless a single word is: the overlays know no glyph widths,
// so a line is kept short enough to fit their column in any of the fonts.
inline std::vector<std::string> wrapped_lines(const std::string& text, std::size_t most) {
    const auto chars = [](const std::string& s) {
        std::size_t n = 0;
        for (const char c : s) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
        return n;
    };
    std::vector<std::string> lines;
    std::string line;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t space = std::min(text.find(' ', from), text.size());
        const std::string word = text.substr(from, space - from);
        if (!line.empty() && chars(line) + 1 + chars(word) > most) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        from = space + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A whole number without a decimal point; anything else as the stream prints it.
inline std::string whole(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return number_text(v);
}

}  // namespace runtime::overlay
