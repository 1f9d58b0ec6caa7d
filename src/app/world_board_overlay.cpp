/*
 * Draws the world leaderboard screen over the local services' screen and steers it by taps, drags
 * and keys. A frame's events pass through hold_back first, which drops saves of a name with a
 * problem, and input then acts on those that remain. Tables arrive through a snapshot taken in
 * draw, which also picks the opening board, clamps the scroll and asks for fresh tables. Layout
 * gives drawing and hit-testing the same boxes, so a change there moves both together. Since draw
 * is const, the state it settles is mutable.
 */
#include "app/world_board_overlay.h"

#include <algorithm>
#include <cmath>

#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/release_config.h"
#include "runtime/phone/overlay_pen.h"
#include "runtime/phone/services_overlay.h"

namespace app {
namespace {

using runtime::Color;
using runtime::HAlign;
using runtime::InputEvent;

using runtime::overlay::kColumnHalf;
using runtime::overlay::kDim;
using runtime::overlay::kFooterHeight;
using runtime::overlay::kGold;
using runtime::overlay::kHeader;
using runtime::overlay::kHeaderHeight;
using runtime::overlay::kPanel;
using runtime::overlay::kText;
using runtime::overlay::Pen;
using runtime::overlay::whole;
constexpr Color kMine{120, 210, 255};
constexpr Color kTab{36, 40, 70};
constexpr Color kField{14, 16, 32};
constexpr Color kSave{70, 150, 90};
constexpr double kRow = 28;
constexpr double kDragStart = 12;  // how far a press moves before it is a drag, not a tap
// At 60 frames a second this asks again every three seconds.
constexpr int kRecheckFrames = 180;
constexpr std::size_t kLineChars = 34;  // a line of the body font this long fits the column
const char* const kHeading = "fnt_stats";
const char* const kBody = "fnt_tutorial";

// Edges count as inside, and the corners must come in order: x1 <= x2 and y1 <= y2.
struct Box {
    double x1, y1, x2, y2;
    [[nodiscard]] bool holds(double x, double y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Where things stand on the layout, the same for drawing and for taps.
struct Layout {
    double w, h, cx, left, right;
    explicit Layout(runtime::RectI view)
        : w(view.w), h(view.h), cx(w / 2), left(cx - kColumnHalf), right(cx + kColumnHalf) {}
    [[nodiscard]] Box rename() const { return {right - 104, 56, right, 86}; }
    // Each tab gives up 2 units on either side, so neighbours stand 4 apart: with three tabs over
    // 300 units, tab 1 runs from left + 102 to left + 198. The floor of 1 on n avoids a division
    // by zero when there are no boards.
    [[nodiscard]] Box tab(int i, int n) const {
        const double each = (right - left) / std::max(1, n);
        return {left + each * i + 2, 106, left + each * (i + 1) - 2, 140};
    }
    // In the upper part of the screen, clear of a phone's keyboard.
    [[nodiscard]] double card_top() const { return std::max(kHeaderHeight + 20, std::round(h * 0.22)); }
    // The field and both buttons are placed from the same card_top(), so the card moves as one
    // piece. Its height of 262 leaves 22 units below the buttons, which end at 240.
    [[nodiscard]] Box card() const { return {cx - 200, card_top(), cx + 200, card_top() + 262}; }
    [[nodiscard]] Box field() const { return {cx - 176, card_top() + 64, cx + 176, card_top() + 112}; }
    [[nodiscard]] Box cancel() const { return {cx - 176, card_top() + 196, cx - 8, card_top() + 240}; }
    [[nodiscard]] Box save() const { return {cx + 8, card_top() + 196, cx + 176, card_top() + 240}; }
};

// A bar with a round cap at each end, the radius being half the height: the rename box, 104 by 30,
// gets caps of radius 15 and a bar 74 long. The box must be at least as wide as it is high.
void pill(const Pen& pen, const Box& b, Color c, double alpha = 1) {
    const double r = (b.y2 - b.y1) / 2;
    pen.rect(b.x1 + r, b.y1, b.x2 - r, b.y2, c, alpha);
    pen.layer.commands.emplace_back(runtime::FillCircle{b.x1 + r, b.y1 + r, r, 24, c, alpha});
    pen.layer.commands.emplace_back(runtime::FillCircle{b.x2 - r, b.y1 + r, r, 24, c, alpha});
}

void label(const Pen& pen, const Box& b, const std::string& text, Color c) {
    pen.text(kBody, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, text, c, HAlign::center);
}

// The board of mode `mode`, among the screen's boards; 0 when it has none there.
int board_of_mode(const std::vector<runtime::LocalLeaderboard>& boards, int mode) {
    const auto& by_mode = gyrelle::ids::kModeLeaderboards;
    if (mode < 0 || mode >= static_cast<int>(by_mode.size())) return 0;
    // The boards carry service ids, so the mode's own id goes through the release config before
    // the two are compared.
    const std::string id = gyrelle::release_config().service_id(by_mode[static_cast<std::size_t>(mode)]);
    for (std::size_t i = 0; i < boards.size(); ++i)
        if (boards[i].item.id == id) return static_cast<int>(i);
    return 0;
}

// A null board gives an empty line, and a rank of 0 or less counts as having no verified score.
std::string player_line(const WorldBoard* b) {
    if (!b) return "";
    if (b->player_rank <= 0) return "You: no verified score yet";
    return "You: #" + std::to_string(b->player_rank) + " in the world with " + whole(b->player_score);
}

}  // namespace

std::string world_status_line(const WorldBoards& w) {
    if (!w.tried) return "";  // the first answer is still to come
    if (!w.reachable)
        return w.fetched ? "Offline: these are the last tables seen" : "Offline: the world's tables are out of reach";
    // Asked only once the services are known to be reachable, so being offline hides the count of
    // scores still being checked.
    if (w.checking > 0)
        return w.checking == 1 ? "Your latest score is still being checked"
                               : std::to_string(w.checking) + " of your uploads are still being checked";
    return "";
}

std::string name_change_line(const NameChange& c) {
    switch (c.state) {
        case NameChange::State::none:
            return "";
        case NameChange::State::sending:
            return "Saving your name...";
        case NameChange::State::done:
            return "You are now " + c.name;
        case NameChange::State::refused:
            return "Name not changed: " + c.message;
        case NameChange::State::offline:
            return "Offline: your name was not changed; try again later";
    }
    // Reached only by a value outside the enum. With no default case above, a compiler can warn
    // when a new state is left out.
    return "";
}

// Goes from scene to display pixels, then to layout units. With a 1000 by 1000 display, a port at
// x 250 that is 500 by 1000 and a 320 by 640 view from 0, the scene point (160, 320) lands on
// pixel (500, 500), the middle of the layout. The floors of 1 keep an empty display or view from
// dividing by zero.
WorldBoardOverlay::Point WorldBoardOverlay::on_layout(double scene_x, double scene_y) const {
    // As the frame is drawn: through the scene's view into its port, or over the whole display.
    const int dw = std::max(1, world_.display_width()), dh = std::max(1, world_.display_height());
    const runtime::SceneView& v = world_.view();
    const runtime::RectI view = v.view;
    const runtime::RectI port = v.enabled ? v.port : runtime::RectI{0, 0, dw, dh};
    const double dx = port.x + (scene_x - view.x) * port.w / std::max(1, view.w);
    const double dy = port.y + (scene_y - view.y) * port.h / std::max(1, view.h);
    const runtime::RectI layout = runtime::ServicesOverlay::layout_for(dw, dh);
    return {dx * layout.w / dw, dy * layout.h / dh};
}

void WorldBoardOverlay::take_typed() const {
    for (const runtime::TextEdit& edit : world_.input().take_typed()) field_.apply(edit);
}

// Only judges the event and changes nothing, so hold_back can ask about an event before input acts
// on it. Back counts on release and Enter on press; taps count on release, from the first pointer
// alone.
WorldBoardOverlay::FieldAction WorldBoardOverlay::field_action(const InputEvent& e) const {
    using T = InputEvent::Type;
    if (e.type == T::key_up && e.key == runtime::Key::back) return FieldAction::cancel;
    if (e.type == T::key_down && e.key == runtime::Key::enter) return FieldAction::save;
    if (e.type != T::pointer_up || e.device != 0 || dragging_) return FieldAction::none;
    const Point at = on_layout(e.x, e.y);
    const Layout l(runtime::ServicesOverlay::layout_for(world_.display_width(), world_.display_height()));
    if (l.save().holds(at.x, at.y)) return FieldAction::save;
    if (l.cancel().holds(at.x, at.y)) return FieldAction::cancel;
    return FieldAction::none;  // a tap elsewhere leaves the field open
}

void WorldBoardOverlay::hold_back(std::vector<InputEvent>& events) {
    // Typing comes between frames, so the text the frame's saves would send is known now.
    if (!editing_) return;
    take_typed();
    if (field_.problem().empty()) return;
    for (auto it = events.begin(); it != events.end();) {
        const FieldAction a = field_action(*it);
        // Cancel closes the field, so what follows is no longer meant for it. Of Enter, Back,
        // Enter with a refused name, only the first Enter is removed.
        if (a == FieldAction::cancel) break;
        if (a == FieldAction::save) {
            // Makes draw_editor put "Name not changed" before the reason, until the field is
            // opened again.
            refused_ = true;
            it = events.erase(it);
        } else {
            ++it;
        }
    }
}

void WorldBoardOverlay::input(const InputEvent& e) {
    using T = InputEvent::Type;
    if (editing_) {
        take_typed();
        // An event that closes the field stops here. Without the return, the same Back would go on
        // to close the whole screen, and the same release would count as a tap on what lies
        // beneath. Clearing the press leaves no half-finished drag behind.
        if (const FieldAction a = field_action(e); a != FieldAction::none) {
            pressed_ = dragging_ = false;
            return close_editor(a == FieldAction::save);
        }
    }
    if (e.type == T::key_up && e.key == runtime::Key::back) return local_.close_screen();
    if (e.device != 0) return;  // one finger steers the screen
    const Point at = on_layout(e.x, e.y);
    switch (e.type) {
        case T::pointer_down:
            pressed_ = true;
            dragging_ = false;
            press_ = at;
            press_scroll_ = scroll_;
            break;
        case T::pointer_move:
            // The list stays still behind the open name field.
            if (!pressed_ || editing_) break;
            // Only vertical travel counts, and once a drag has begun it stays one, even if the
            // finger returns to where it started.
            if (std::fabs(at.y - press_.y) > kDragStart) dragging_ = true;
            // Measured from the press, not from the last move, so steps don't add up errors:
            // pressed at y 400 with scroll 100, a move to 340 gives 160. It may pass either end of
            // the list here; draw clamps it.
            if (dragging_) scroll_ = press_scroll_ - (at.y - press_.y);
            break;
        case T::pointer_up:
            // A release with no press seen here (the finger came down before the screen) is a tap too.
            if (!dragging_) tap(at);
            pressed_ = dragging_ = false;
            break;
        default:
            break;
    }
}

// Rename is tried first, then the tabs; a tap that hits neither closes the screen.
void WorldBoardOverlay::tap(Point at) {
    if (editing_) return;  // the field's own taps are taken before
    const Layout l(runtime::ServicesOverlay::layout_for(world_.display_width(), world_.display_height()));
    if (l.rename().holds(at.x, at.y)) return open_editor();
    const int n = static_cast<int>(local_.leaderboards().size());
    for (int i = 0; i < n; ++i)
        if (l.tab(i, n).holds(at.x, at.y)) {
            // Tapping the tab already shown keeps its scroll position. Another board starts afresh
            // and looks for the player's row.
            if (board_ != i) {
                scroll_ = 0;
                find_player_ = true;
            }
            board_ = i;
            return;
        }
    local_.close_screen();
}

std::array<double, 4> WorldBoardOverlay::name_field_box() const {
    const runtime::RectI view = runtime::ServicesOverlay::layout_for(world_.display_width(), world_.display_height());
    const Box f = Layout(view).field();
    // Fractions hold at any display size. On a layout 480 wide the field spans 64 to 416, which is
    // about 0.13 to 0.87.
    return {f.x1 / view.w, f.y1 / view.h, f.x2 / view.w, f.y2 / view.h};
}

void WorldBoardOverlay::open_editor() {
    editing_ = true;
    refused_ = false;
    note_.clear();
    const std::string name = online_.world_boards().player_name;
    // Starts from the name the world's tables know, or the local one when they have none, the same
    // choice draw makes for "Playing as".
    field_.set(name.empty() ? local_.player_name() : name);
    world_.input().take_typed();  // nothing typed before the field opened
    world_.input().want_text(true);
}

void WorldBoardOverlay::close_editor(bool save) {
    editing_ = false;
    // Text input ends on cancel as well as on save, matching the request made in open_editor.
    world_.input().want_text(false);
    if (!save) return;
    // A save that reaches here closes the field, sent or not: one the rule
    // refuses is held back before, where the player's events are screened.
    if (const std::string problem = field_.problem(); !problem.empty()) {
        // While this note is set, draw shows it in place of the state of the last name change.
        note_ = "Name not changed: " + problem;
        return;
    }
    note_.clear();
    online_.change_name(field_.name());
}

void WorldBoardOverlay::draw(runtime::DisplayLayer& layer, int display_w, int display_h) const {
    const bool showing = modal();
    std::vector<std::string> ids;
    for (const auto& b : local_.leaderboards()) ids.push_back(b.item.id);
    const bool opened = showing && !was_showing_;
    // Updated before the early return, so that closing is noticed and the next showing counts as
    // an opening.
    was_showing_ = showing;
    // Taken even while the screen is hidden, so that wheel turns made during play don't move the
    // list when it opens. While the name is being edited they are dropped too.
    const double scrolled = world_.input().take_scrolled();
    if (!showing) return;
    if (editing_)
        take_typed();
    else
        scroll_ += scrolled * kRow;
    if (opened) {
        find_player_ = true;
        // Chosen here and not in input because the screen is opened elsewhere; this is the first
        // point that sees it showing.
        board_ = board_of_mode(local_.leaderboards(), gyrelle::global(world_).mode_index());
        scroll_ = 0;
    }
    // One snapshot serves the whole frame. `shown` points into it, so it must outlive the drawing
    // of the rows.
    const WorldBoards world = online_.world_boards();
    // Counts from 0 at each opening, so the repeat requests are spaced from the first one.
    shown_frames_ = opened ? 0 : shown_frames_ + 1;
    // Fresh tables when the screen opens, and every few seconds while a verdict is awaited.
    if (opened || (world.checking > 0 && shown_frames_ % kRecheckFrames == 0)) online_.refresh_boards(ids);

    // From here on coordinates are layout units, the same ones on_layout turns taps into.
    layer.view = runtime::ServicesOverlay::layout_for(display_w, display_h);
    const Layout l(layer.view);
    const Pen pen{layer};
    pen.rect(0, 0, l.w, l.h, kPanel, 1);
    pen.rect(0, 0, l.w, kHeaderHeight, kHeader);
    pen.text(kHeading, l.cx, 32, "World leaderboards", kText, HAlign::center);
    const std::string name = world.player_name.empty() ? local_.player_name() : world.player_name;
    pen.text(kBody, l.left, 71, "Playing as " + name, kDim);
    pill(pen, l.rename(), kTab);
    label(pen, l.rename(), "Rename", kGold);

    const int n = static_cast<int>(local_.leaderboards().size());
    // Stays null while the snapshot has no table with the chosen tab's id; player_line and the
    // list below both allow for that.
    const WorldBoard* shown = nullptr;
    for (int i = 0; i < n; ++i) {
        const auto& item = local_.leaderboards()[static_cast<std::size_t>(i)].item;
        const Box b = l.tab(i, n);
        const bool on = i == board_;
        pen.rect(b.x1, b.y1, b.x2, b.y2, on ? kHeader : kTab);
        if (on) pen.rect(b.x1, b.y2 - 3, b.x2, b.y2, kGold);
        // A tab has room for the board's first word.
        const std::string title = item.title.substr(0, item.title.find(' '));
        label(pen, b, title, on ? kGold : kDim);
        if (on)
            for (const WorldBoard& wb : world.boards)
                if (wb.id == item.id) shown = &wb;
    }

    double y = 160;
    pen.text(kBody, l.cx, y, world.fetched ? player_line(shown) : "", kMine, HAlign::center);
    for (const std::string& said :
         {world_status_line(world), note_.empty() ? name_change_line(world.name_change) : note_})
        for (const std::string& line : runtime::overlay::wrapped_lines(said, kLineChars)) {
            // Each line pushes the list down: two lines bring y from 160 to 208, and the list's
            // top to 226.
            y += 24;
            pen.text(kBody, l.cx, y, line, kGold, HAlign::center);
        }
    const double top = y + 18, bottom = l.h - kFooterHeight - 4;
    pen.rect(l.left - 6, top - 4, l.right + 6, top - 3, kTab);

    if (!shown || shown->entries.empty()) {
        // find_player_ is left set, so the search for the player's row waits until a table with
        // entries arrives.
        max_scroll_ = scroll_ = 0;
        const char* const empty = world.fetched ? "No verified scores yet"
                                  : world.tried ? "Nothing to show while offline"
                                                : "Asking the world's tables...";
        pen.text(kBody, l.cx, top + 40, empty, kDim, HAlign::center);
    } else {
        const double rows = static_cast<double>(shown->entries.size());
        max_scroll_ = std::max(0.0, rows * kRow - (bottom - top));
        // Puts the player's row in the middle: for rank 50 in a list area 500 high, 49 * 28 - 250
        // + 14 = 1136. Rank 1 gives -236, which the clamp below turns into 0.
        if (find_player_ && shown->player_rank > 0 && shown->player_rank <= static_cast<int>(rows))
            scroll_ = (shown->player_rank - 1) * kRow - (bottom - top) / 2 + kRow / 2;
        // Cleared even when the player has no row here, or the search would fight the player's own
        // scrolling in later frames.
        find_player_ = false;
        scroll_ = std::clamp(scroll_, 0.0, max_scroll_);
        // Whole rows only, between the top line and the footer.
        const auto first = static_cast<std::size_t>(std::floor(scroll_ / kRow));
        for (std::size_t i = first; i < shown->entries.size(); ++i) {
            const double ry = top + static_cast<double>(i) * kRow - scroll_ + kRow / 2;
            if (ry - kRow / 2 < top - 0.5) continue;
            if (ry + kRow / 2 > bottom + 0.5) break;
            const WorldBoard::Entry& e = shown->entries[i];
            const bool mine = e.rank == shown->player_rank;
            if (mine) pen.rect(l.left - 6, ry - kRow / 2 + 1, l.right + 6, ry + kRow / 2 - 1, kTab);
            pen.text(kBody, l.left, ry, std::to_string(e.rank) + ".", kDim);
            // The player's own row under the name they have now, renamed since the table came or not.
            const std::string& who = mine && !world.player_name.empty() ? world.player_name : e.name;
            pen.text(kBody, l.left + 52, ry, who, mine ? kMine : kText);
            pen.text(kBody, l.right, ry, whole(e.score), mine ? kMine : kText, HAlign::right);
        }
        // Also keeps the thumb's position from dividing by zero when the list fits.
        if (max_scroll_ > 0) {
            // How far down the list the rows shown stand.
            const double track = bottom - top, thumb = std::max(24.0, track * (bottom - top) / (rows * kRow));
            // The thumb travels the track less its own length, so it touches the bottom exactly at
            // max_scroll_.
            const double at = top + (track - thumb) * scroll_ / max_scroll_;
            pen.rect(l.right + 12, top, l.right + 15, bottom, kTab);
            pen.rect(l.right + 11, at, l.right + 16, at + thumb, kDim);
        }
    }
    pen.text(kBody, l.cx, l.h - kFooterHeight / 2,
             max_scroll_ > 0 ? "Drag to scroll \u00b7 tap to close" : "Tap or press Back to close", kDim,
             HAlign::center);
    // Last, so that the dimming and the card lie over the list.
    if (editing_) draw_editor(pen);
}

void WorldBoardOverlay::draw_editor(const Pen& pen) const {
    const Layout l(pen.layer.view);
    pen.rect(0, 0, l.w, l.h, {0, 0, 0}, 0.6);
    const Box c = l.card();
    pen.rect(c.x1, c.y1, c.x2, c.y2, kHeader);
    pen.text(kHeading, l.cx, c.y1 + 34, "Your name in the world", kText, HAlign::center);
    const Box f = l.field();
    pen.rect(f.x1, f.y1, f.x2, f.y2, kField);
    pen.rect(f.x1, f.y2 - 2, f.x2, f.y2, kGold);
    // A caret that blinks twice a second.
    const bool caret = (world_.frame() / 15) % 2 == 0;
    pen.text(kBody, f.x1 + 12, (f.y1 + f.y2) / 2, field_.text() + (caret ? "|" : ""), kText);
    const long chars = field_.length();
    const std::string problem = field_.problem();
    pen.text(kBody, f.x2, f.y2 + 20, std::to_string(chars) + " / " + std::to_string(online::kMaxNameChars),
             chars >= static_cast<long>(online::kMaxNameChars) ? kGold : kDim, HAlign::right);
    pen.text(kBody, f.x1, f.y2 + 20, "2 to 24 characters", kDim);
    // The plain reason shows while typing; the longer form appears once a save has been held back.
    const std::string said = problem.empty() ? "Enter or Save keeps it, Back cancels"
                             : refused_      ? "Name not changed: " + problem
                                             : problem;
    // The message is centred on one spot: a single line stands 53 below the field, two stand at 42
    // and 64.
    const std::vector<std::string> lines = runtime::overlay::wrapped_lines(said, kLineChars);
    // Between the counter and the buttons, a line or two.
    double ly = f.y2 + 53 - 11 * static_cast<double>(lines.size() - 1);
    for (const std::string& line : lines) {
        pen.text(kBody, l.cx, ly, line, problem.empty() ? kDim : kGold, HAlign::center);
        ly += 22;
    }
    pill(pen, l.cancel(), kTab);
    label(pen, l.cancel(), "Cancel", kText);
    // Greyed while the name has a problem. The button still takes taps, and hold_back drops them.
    pill(pen, l.save(), problem.empty() ? kSave : kTab);
    label(pen, l.save(), "Save", problem.empty() ? kText : kDim);
}

}  // namespace app
