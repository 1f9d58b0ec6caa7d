#pragma once
// Pointer (mouse button or touches) and key state as the game sees it in one
// frame. Backends and input scripts queue events; the frame's input phase
// applies them, so every handler of a frame sees the same state.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/draw_list.h"

namespace runtime {

enum class Key : std::uint8_t { up, space, enter, back };
inline constexpr int kKeyCount = 4;

struct InputEvent {
    // `display`: the display turned or changed size; x and y are its new
    // width and height in pixels.
    enum class Type : std::uint8_t { pointer_down, pointer_move, pointer_up, key_down, key_up, background, display };
    Type type = Type::pointer_move;
    int device = 0;       // 0 is the mouse or first finger; further fingers count up
    double x = 0, y = 0;  // scene coordinates
    Key key = Key::up;
};

// A change to the text of a field the platform shows over the game.
struct TextEdit {
    enum class Kind : std::uint8_t { insert, erase_last, replace };
    Kind kind = Kind::insert;
    std::string text;  // UTF-8: inserted at the end, or the field's whole new text
};

// A press and a release in the same frame also count as held in that frame.
struct ButtonState {
    bool held = false, pressed = false, released = false;
};

class Input {
public:
    static constexpr int kMaxDevices = 5;

    void queue(const InputEvent& e) { pending_.push_back(e); }
    // The events the next input phase will apply, in order; a recorder reads them just before the tick.
    [[nodiscard]] const std::vector<InputEvent>& queued() const { return pending_; }
    // Takes the queued events from `first` on out of the queue, to be screened and queued again.
    std::vector<InputEvent> take_queued_from(std::size_t first);
    // Releases every key and finger, as after a focus change, so nothing stays stuck down.
    void release_all();
    // Takes the queued events away from the game while another screen
    // covers it: only the system's reports (a pause, the display's size)
    // and the letting go of a finger or key already held still reach it.
    // Returns what was taken.
    std::vector<InputEvent> divert_queued();
    // Applies the queued events; called once per frame in the input phase.
    void begin_frame();

    // The left button or first finger.
    [[nodiscard]] const ButtonState& pointer() const { return devices_[0].button; }
    [[nodiscard]] double pointer_x() const { return devices_[0].x; }
    [[nodiscard]] double pointer_y() const { return devices_[0].y; }

    // A key is held while its key is down or a finger is inside one of its regions.
    [[nodiscard]] const ButtonState& key(Key k) const { return keys_[static_cast<int>(k)]; }

    // On-screen key regions; they belong to the scene and go with it.
    int add_key_region(RectI area, Key k);
    void clear_key_regions() { regions_.clear(); }
    [[nodiscard]] std::size_t key_region_count() const { return regions_.size(); }

    // True in the frame in which the system reported that it paused the app.
    [[nodiscard]] bool system_paused() const { return system_paused_; }
    // The display's size as the system last reported it, once it has
    // (sides of 1 to kMaxDisplaySide pixels; other reports are dropped).
    static constexpr int kMaxDisplaySide = 16384;
    [[nodiscard]] const std::optional<std::pair<int, int>>& reported_display() const { return reported_display_; }

    // Typing and scrolling for the screens the platform puts over the game
    // (a name field, a long list). They are not the game's input: no entity
    // sees them, no replay records them, and nothing the game does may
    // depend on them. Text is kept only while a field wants it.
    void want_text(bool wanted) { text_wanted_ = wanted; }
    [[nodiscard]] bool text_wanted() const { return text_wanted_; }
    void type(TextEdit edit) {
        if (text_wanted_ && typed_.size() < kMaxTypedEdits) typed_.push_back(std::move(edit));
    }
    std::vector<TextEdit> take_typed() { return std::exchange(typed_, {}); }
    // Rows to scroll: positive moves a list on towards its end.
    void scroll_by(double rows) { scrolled_ += rows; }
    double take_scrolled() { return std::exchange(scrolled_, 0.0); }

private:
    struct Device {
        ButtonState button;
        bool down = false;
        double x = 0, y = 0;
    };
    struct Region {
        RectI area;
        Key key;
    };

    std::vector<InputEvent> pending_;
    std::array<Device, kMaxDevices> devices_{};
    std::array<bool, kKeyCount> physical_down_{};
    std::array<bool, kKeyCount> region_down_before_{};
    std::array<ButtonState, kKeyCount> keys_{};
    std::array<bool, kKeyCount> physical_pressed_{}, physical_released_{};
    std::vector<Region> regions_;
    bool system_paused_ = false;
    std::optional<std::pair<int, int>> reported_display_;
    static constexpr std::size_t kMaxTypedEdits = 256;
    bool text_wanted_ = false;
    std::vector<TextEdit> typed_;
    double scrolled_ = 0;
};

}  // namespace runtime
