#pragma once
// What the services' full-screen overlays share: their palette, a pen that
// records shapes and texts into one display layer, and how they print a score.

#include <cmath>
#include <string>

#include "platform/draw_list.h"
#include "platform/number_text.h"

namespace platform::overlay {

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

// A whole number without a decimal point; anything else as the stream prints it.
inline std::string whole(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return number_text(v);
}

}  // namespace platform::overlay
