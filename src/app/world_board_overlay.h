#pragma once
// With online services, the leaderboard screen shows the world's tables,
// over the local services' screen while it shows the leaderboards: a tab
// for each board with its top 100, scrolled by drag, wheel or keys, the
// player's own rank and name, a plain line when the services are out of
// reach or a score is still being checked, and a field to change the name.
//
// It takes the screen's taps and keys itself, and what it does with them
// (switch a tab, open or close the name field, close the screen) depends
// only on those events and the display, never on the tables or the text
// typed, so a session played again without any tables (the server's
// re-run) opens and closes the screen on the same frames. Dragging moves
// only what is drawn; typing and the wheel come outside the game's input.
// The one judgement of the text, a name the rule refuses, is made before
// the frame's events are recorded: a save of it is held back there, so the
// field stays open for the player and for the re-run alike.

#include <array>
#include <string>
#include <vector>

#include "app/online_name_field.h"
#include "app/online_services.h"
#include "runtime/overlay.h"
#include "runtime/phone/local_services.h"
#include "runtime/phone/overlay_pen.h"
#include "runtime/world.h"

namespace app {

class WorldBoardOverlay final : public runtime::Overlay {
public:
    WorldBoardOverlay(runtime::World& world, runtime::LocalGameServices& local, OnlineServices& online)
        : world_(world), local_(local), online_(online) {}

    [[nodiscard]] bool modal() const override { return local_.screen() == runtime::ServicesScreen::leaderboards; }
    void input(const runtime::InputEvent& e) override;
    void hold_back(std::vector<runtime::InputEvent>& events) override;
    void draw(runtime::DisplayLayer& layer, int display_w, int display_h) const override;

    [[nodiscard]] int board_shown() const { return board_; }
    [[nodiscard]] bool editing_name() const { return editing_; }
    [[nodiscard]] const NameField& name_field() const { return field_; }
    // Where the name field stands, as fractions of the display: left, top, right, bottom.
    [[nodiscard]] std::array<double, 4> name_field_box() const;

private:
    struct Point {
        double x, y;
    };
    // An event's scene position on this screen's layout, through the view and port the player saw.
    [[nodiscard]] Point on_layout(double scene_x, double scene_y) const;
    // Takes what was typed into the open field (before a key that saves it, too).
    void take_typed() const;
    enum class FieldAction { none, save, cancel };
    // What an event does to the open name field.
    [[nodiscard]] FieldAction field_action(const runtime::InputEvent& e) const;
    void tap(Point at);
    void open_editor();
    void close_editor(bool save);
    void draw_editor(const runtime::overlay::Pen& pen) const;

    runtime::World& world_;
    runtime::LocalGameServices& local_;
    OnlineServices& online_;
    mutable int board_ = 0;  // opens on the board of the mode being played
    bool editing_ = false;
    mutable NameField field_;
    std::string note_;      // why the last name typed was not sent
    bool refused_ = false;  // a save of the name in the open field was held back
    // A finger or button down on the screen: a tap, or once it moves far enough, a drag.
    bool pressed_ = false, dragging_ = false;
    Point press_{0, 0};
    double press_scroll_ = 0;
    mutable double scroll_ = 0;         // how far the list is scrolled, in layout units
    mutable double max_scroll_ = 0;     // as far as the shown board's list goes
    mutable bool find_player_ = false;  // scroll to the player's own row once the board shows it
    mutable bool was_showing_ = false;  // to ask for fresh tables each time the screen opens
    mutable int shown_frames_ = 0;      // while open, and scores are being checked, asked for again now and then
};

// The status line of the world's tables, or "" when there is nothing to say.
std::string world_status_line(const WorldBoards& w);
// What the screen says of the last name change, or "".
std::string name_change_line(const NameChange& c);

}  // namespace app
