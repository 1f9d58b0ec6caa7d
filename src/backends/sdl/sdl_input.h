#pragma once
// Turns SDL's mouse, touch, key and window events into the game's input
// events in scene coordinates. The left button and the first finger are
// both pointer 0; further fingers count up in the order they came down.

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "runtime/input.h"
#include "runtime/screen_mapping.h"

union SDL_Event;

namespace runtime::sdl {

// SDL key code to game key: Up, Space, Enter (and keypad Enter), and Back
// (Escape, Backspace, the phone's back key).
std::optional<Key> key_for(int sdl_keycode);

// How window coordinates reach the scene this frame.
struct PointerSpace {
    int window_w = 480, window_h = 800;  // the window in SDL's window units
    OutputLayout out;                    // the window in output pixels
    RectI view{0, 0, 480, 800};          // of the frame last drawn
    RectI port{0, 0, 480, 800};
};

// What one SDL event means to the game.
struct Translation {
    std::vector<InputEvent> events;
    bool release_all = false;    // also let go of whatever the game holds down
    std::vector<TextEdit> text;  // typed into a field the platform shows, while one wants text
    double scroll = 0;           // rows, from the wheel and the arrow and page keys
};

class InputTranslator {
public:
    void set_space(const PointerSpace& space);
    // Unrelated events translate to nothing.
    Translation translate(const SDL_Event& event);
    // Queues the translation into the game's input.
    void handle(const SDL_Event& event, Input& input);
    // Starts or stops SDL's text input as a field over the game wants it;
    // while one does, typing goes to it and Backspace erases rather than
    // meaning Back. Called before each frame's events (and by handle()).
    void follow_text_field(const Input& input);
    // What follow_text_field() notes, without asking SDL.
    void set_text_wanted(bool wanted) { text_wanted_ = wanted; }

    [[nodiscard]] Vec2 to_scene_from_window(double x, double y) const;
    [[nodiscard]] Vec2 to_scene_from_touch(double nx, double ny) const;  // 0..1 across the window

private:
    void pointer(Translation& out, InputEvent::Type type, int device, Vec2 at);
    void key(Translation& out, InputEvent::Type type, Key k);
    void release_everything(Translation& out);
    void go_to_background(Translation& out);

    PointerSpace space_;
    std::optional<ScreenMapping> mapping_;
    bool mouse_down_ = false;
    std::map<long long, int> fingers_;  // SDL finger id -> device
    std::array<Vec2, Input::kMaxDevices> last_at_{};
    std::array<bool, kKeyCount> keys_down_{};
    bool in_background_ = false;
    bool text_wanted_ = false;
};

}  // namespace runtime::sdl
