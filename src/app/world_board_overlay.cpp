#include "app/world_board_overlay.h"

#include <algorithm>
#include <cmath>

#include "platform_local/overlay_pen.h"
#include "platform_local/services_overlay.h"

namespace app {
namespace {

using platform::Color;
using platform::HAlign;

using platform::overlay::kColumnHalf;
using platform::overlay::kDim;
using platform::overlay::kFooterHeight;
using platform::overlay::kGold;
using platform::overlay::kHeader;
using platform::overlay::kHeaderHeight;
using platform::overlay::kPanel;
using platform::overlay::kText;
using platform::overlay::Pen;
using platform::overlay::whole;
constexpr Color kMine{120, 210, 255};
constexpr double kRow = 24, kGap = 10;
constexpr int kRecheckFrames = 180;
const char* const kHeading = "fnt_stats";
const char* const kBody = "fnt_tutorial";

}  // namespace

std::string world_status_line(const WorldBoards& w) {
    if (!w.reachable)
        return w.fetched ? "Offline: these are the last tables seen" : "Offline: the world's tables are out of reach";
    if (w.checking > 0)
        return w.checking == 1 ? "Your last session's scores are still being checked"
                               : std::to_string(w.checking) + " sessions' scores are still being checked";
    return "";
}

void WorldBoardOverlay::draw(platform::DisplayLayer& layer, int display_w, int display_h) const {
    const bool showing = local_.screen() == platform::ServicesScreen::leaderboards;
    std::vector<std::string> ids;
    for (const auto& b : local_.leaderboards()) ids.push_back(b.item.id);
    const bool opened = showing && !was_showing_;
    was_showing_ = showing;
    if (!showing) return;
    const WorldBoards world = online_.world_boards();
    shown_frames_ = opened ? 0 : shown_frames_ + 1;
    // Fresh tables when the screen opens, and every few seconds while a verdict is awaited.
    if (opened || (world.checking > 0 && shown_frames_ % kRecheckFrames == 0)) online_.refresh_boards(ids);

    layer.view = platform::ServicesOverlay::layout_for(display_w, display_h);
    const double w = layer.view.w, h = layer.view.h, cx = w / 2;
    const Pen pen{layer};
    pen.rect(0, 0, w, h, kPanel, 1);
    pen.rect(0, 0, w, kHeaderHeight, kHeader);
    pen.text(kHeading, cx, 36, "World leaderboards", kText, HAlign::center);
    const std::string name = world.player_name.empty() ? local_.player_name() : world.player_name;
    pen.text(kBody, cx, 70, "Playing as " + name, kDim, HAlign::center);

    const std::string status = world_status_line(world);
    const double top = kHeaderHeight + 12 + (status.empty() ? 0 : kRow), bottom = h - kFooterHeight;
    if (!status.empty()) pen.text(kBody, cx, kHeaderHeight + 12 + kRow / 2, status, kGold, HAlign::center);
    const double left = cx - kColumnHalf, right = cx + kColumnHalf;
    const double n = static_cast<double>(std::max<std::size_t>(1, local_.leaderboards().size()));
    // Each board: its title, as many of the top entries as fit, the player's own rank.
    const int shown = std::clamp(static_cast<int>(((bottom - top) - n * (2 * kRow + kGap)) / (n * kRow)), 1, 100);
    double y = top + kRow / 2;
    for (const auto& local_board : local_.leaderboards()) {
        pen.text(kBody, left, y, local_board.item.title, kGold);
        const auto it = std::find_if(world.boards.begin(), world.boards.end(),
                                     [&](const WorldBoard& b) { return b.id == local_board.item.id; });
        if (it != world.boards.end())
            pen.text(kBody, right, y,
                     it->player_rank > 0 ? "You: #" + std::to_string(it->player_rank) + "  " + whole(it->player_score)
                                         : "You: no verified score yet",
                     kMine, HAlign::right);
        y += kRow;
        if (it == world.boards.end() || it->entries.empty()) {
            pen.text(kBody, left + 40, y, world.fetched ? "No verified scores yet" : "...", kDim);
            y += kRow;
        } else {
            for (int i = 0; i < shown && i < static_cast<int>(it->entries.size()); ++i) {
                const WorldBoard::Entry& e = it->entries[static_cast<std::size_t>(i)];
                const bool mine = e.rank == it->player_rank;
                pen.text(kBody, left, y, std::to_string(e.rank) + ".", kDim);
                pen.text(kBody, left + 40, y, e.name, mine ? kMine : kText);
                pen.text(kBody, right, y, whole(e.score), mine ? kMine : kText, HAlign::right);
                y += kRow;
            }
        }
        y += kGap;
    }
    pen.text(kBody, cx, h - kFooterHeight / 2, "Tap or press Back to close", kDim, HAlign::center);
}

}  // namespace app
