/*
 * Draws the game services' achievements or leaderboards screen over the game and closes it on a
 * tap or the Back key. The service holds the state: draw() asks it which screen is open, records
 * nothing when none is, and otherwise reads its lists afresh. Positions are in a layout of at
 * least 480 by 800 units, set as the layer's view before anything is recorded. The header and
 * footer heights bound the space that the two list functions divide among their rows.
 */
#include "runtime/phone/services_overlay.h"

#include <algorithm>
#include <cmath>

#include "runtime/phone/overlay_pen.h"

namespace runtime {
namespace {

using overlay::kColumnHalf;
using overlay::kDim;
using overlay::kFooterHeight;
using overlay::kGold;
using overlay::kHeader;
using overlay::kHeaderHeight;
using overlay::kPanel;
using overlay::kText;
using overlay::whole;
constexpr Color kTrack{70, 74, 110};
constexpr Color kFill{96, 196, 110};

// Records into one layer, with the fonts the game names.
struct Pen : overlay::Pen {
    const OverlayFonts& fonts;
};

// Percentages are rounded down, so 99.9 reads "99%" and not a finished 100. The step count is
// capped for display because load() accepts a kept count above the item's steps.
std::string progress_text(const AchievementProgress& a) {
    if (a.unlocked()) return "unlocked";
    if (a.item.steps > 0)
        return std::to_string(std::min(a.steps_done, a.item.steps)) + " / " + std::to_string(a.item.steps);
    return a.percent > 0 ? whole(std::floor(a.percent)) + "%" : "locked";
}

void draw_achievements(const Pen& pen, const LocalGameServices& s, double cx, double top, double bottom) {
    const auto& list = s.achievements();
    if (list.empty()) {
        pen.text(pen.fonts.text, cx, top + 40, "No achievements in this game", kDim, HAlign::center);
        return;
    }
    // Rows shrink so that the whole list fits. In an 800-high layout 636 units are left between
    // top and bottom: 19 items get the full 32 each, 20 get 31.8. The empty list has returned
    // above, so the divisor is not zero.
    const double row = std::min(32.0, (bottom - top) / static_cast<double>(list.size()));
    const double left = cx - kColumnHalf, right = cx + kColumnHalf;
    double y = top + row / 2;
    for (const AchievementProgress& a : list) {
        const Color c = a.unlocked() ? kGold : kText;
        // Raised by 3 units to leave room for the bar, which ends 2 units above the row's lower
        // edge.
        pen.text(pen.fonts.text, left, y - 3, a.item.title, c);
        pen.text(pen.fonts.text, right, y - 3, progress_text(a), a.unlocked() ? kGold : kDim, HAlign::right);
        // A thin bar under the row shows how far along it is.
        const double bar = y + row / 2 - 5;
        pen.rect(left, bar, right, bar + 3, kTrack);
        if (a.progress() > 0) pen.rect(left, bar, left + (right - left) * a.progress() / 100, bar + 3, kFill);
        y += row;
    }
}

void draw_leaderboards(const Pen& pen, const LocalGameServices& s, double cx, double top, double bottom) {
    const auto& boards = s.leaderboards();
    if (boards.empty()) {
        pen.text(pen.fonts.text, cx, top + 40, "No leaderboards in this game", kDim, HAlign::center);
        return;
    }
    constexpr double row = 27, gap = 12;
    const double n = static_cast<double>(boards.size());
    // As many entries per board as the height allows, between 1 and 5.
    const int shown = std::clamp(static_cast<int>(((bottom - top) - n * (row + gap)) / (n * row)), 1, 5);
    const double left = cx - kColumnHalf, right = cx + kColumnHalf;
    double y = top + row / 2;
    for (const LocalLeaderboard& b : boards) {
        pen.text(pen.fonts.text, left, y, b.item.title, kGold);
        y += row;
        // This line takes one row, no more than the least that was reckoned for each board.
        if (b.entries.empty()) {
            pen.text(pen.fonts.text, left + 28, y, "No scores yet", kDim);
            y += row;
        }
        for (int i = 0; i < shown && i < static_cast<int>(b.entries.size()); ++i) {
            const LeaderboardEntry& e = b.entries[static_cast<std::size_t>(i)];
            pen.text(pen.fonts.text, left, y, std::to_string(i + 1) + ".", kDim);
            pen.text(pen.fonts.text, left + 28, y, e.name, kText);
            pen.text(pen.fonts.text, right, y, whole(e.score), kText, HAlign::right);
            y += row;
        }
        y += gap;
    }
}

}  // namespace

// Scales by the tighter side, so one side matches its minimum and the other gets the surplus: 1080
// by 1920 gives 480 by 853, and 1920 by 1080 gives 1422 by 800. Sizes below 1 count as 1, which
// keeps the scale above zero.
RectI ServicesOverlay::layout_for(int display_w, int display_h) {
    const double w = std::max(1, display_w), h = std::max(1, display_h);
    const double scale = std::min(w / 480, h / 800);
    return {0, 0, static_cast<int>(std::lround(w / scale)), static_cast<int>(std::lround(h / scale))};
}

// Acts on the release, and a tap counts wherever it lands. Closing only hides the screen; a
// pending sign-in goes on.
void ServicesOverlay::input(const InputEvent& e) {
    const bool tap = e.type == InputEvent::Type::pointer_up;
    const bool back = e.type == InputEvent::Type::key_up && e.key == Key::back;
    if (tap || back) services_.close_screen();
}

void ServicesOverlay::draw(DisplayLayer& layer, int display_w, int display_h) const {
    const ServicesScreen screen = services_.screen();
    if (screen == ServicesScreen::none) return;
    layer.view = layout_for(display_w, display_h);
    const double w = layer.view.w, h = layer.view.h, cx = w / 2;
    const Pen pen{{layer}, fonts_};

    // The panel goes in first so that the header and texts lie over it; at 0.96 a trace of the
    // game still shows through.
    pen.rect(0, 0, w, h, kPanel, 0.96);
    pen.rect(0, 0, w, kHeaderHeight, kHeader);
    const bool achievements = screen == ServicesScreen::achievements;
    pen.text(fonts_.heading, cx, 36, achievements ? "Achievements" : "Leaderboards", kText, HAlign::center);
    const double top = kHeaderHeight + 12, bottom = h - kFooterHeight;
    if (services_.signing_in()) {
        // Opened while the sign-in is under way: the boards come once it answers.
        pen.text(fonts_.text, cx, 70, "Signing in...", kDim, HAlign::center);
    } else {
        pen.text(fonts_.text, cx, 70, "Signed in as " + services_.player_name(), kDim, HAlign::center);
        if (achievements)
            draw_achievements(pen, services_, cx, top, bottom);
        else
            draw_leaderboards(pen, services_, cx, top, bottom);
    }
    pen.text(fonts_.text, cx, h - kFooterHeight / 2, "Tap or press Back to close", kDim, HAlign::center);
}

}  // namespace runtime
