#pragma once
// Turns the page's pointer, key and visibility events into the game's input
// events in scene coordinates. The mouse and the first finger are both
// pointer 0; further fingers take the lowest device no finger holds.

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/input.h"
#include "runtime/screen_mapping.h"

namespace runtime::web {

// A DOM KeyboardEvent's `key` (or, failing that, `code`) to the game's key:
// ArrowUp, Space, Enter (and the keypad's), and Back (Escape, Backspace,
// the browser's back key).
std::optional<Key> key_for_dom(std::string_view key, std::string_view code);

enum class PointerKind { mouse, touch };

// What one page event means to the game.
struct Translation {
    std::vector<InputEvent> events;
    bool release_all = false;  // also let go of whatever the game holds down
};

class PointerInput {
public:
    // How canvas pixels reach the scene: the frame last drawn and the canvas layout.
    void set_space(const RectI& view, const RectI& port, const OutputLayout& out);
    [[nodiscard]] Vec2 to_scene(double canvas_x, double canvas_y) const;

    // `button` is the DOM button number; only the main button (0) of a mouse counts.
    Translation pointer_down(long pointer_id, PointerKind kind, int button, double x, double y);
    Translation pointer_move(long pointer_id, PointerKind kind, double x, double y);
    // A cancelled pointer is released like a lifted one.
    Translation pointer_up(long pointer_id, PointerKind kind, double x, double y);
    Translation key(bool down, std::string_view key, std::string_view code, bool repeat);

    // The page was hidden: the system paused the app.
    Translation hidden();
    void shown() { in_background_ = false; }
    // The page lost the keyboard focus: keys and buttons let go elsewhere never reach us.
    Translation blurred();

    // Queues a translation into the game's input.
    static void apply(const Translation& t, Input& input);

private:
    void pointer(Translation& out, InputEvent::Type type, int device, Vec2 at);
    void release_everything(Translation& out);

    std::optional<ScreenMapping> mapping_;
    bool mouse_down_ = false;
    std::map<long, int> touches_;  // pointer id -> device
    std::array<Vec2, Input::kMaxDevices> last_at_{};
    std::array<bool, kKeyCount> keys_down_{};
    bool in_background_ = false;
};

}  // namespace runtime::web
