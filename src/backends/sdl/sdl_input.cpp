/*
 * Translates each SDL event into a Translation, which handle() then feeds to the game's input.
 * Along the way the translator remembers the mouse button, the device of each finger, the keys
 * held and the last position of each pointer. That state lets it drop ups whose down it never
 * reported, and make up the missing ups when the window goes to the background. Positions pass
 * through the mapping from the latest set_space(), so that has to be kept current as the window or
 * the view changes.
 */
#include "backends/sdl/sdl_input.h"

#include <SDL.h>

namespace runtime::sdl {

std::optional<Key> key_for(int code) {
    switch (code) {
        case SDLK_UP:
            return Key::up;
        case SDLK_SPACE:
            return Key::space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::enter;
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            return Key::back;
        default:
            return std::nullopt;
    }
}

// The mapping is rebuilt whole from the new space. Before the first call there is none, and
// positions come out in output pixels.
void InputTranslator::set_space(const PointerSpace& space) {
    space_ = space;
    mapping_.emplace(space_.view, space_.port, space_.out);
}

Vec2 InputTranslator::to_scene_from_window(double x, double y) const {
    // Window units can differ from output pixels on high-density displays: in a window 480 units
    // wide with 960 output pixels, x = 100 becomes 200. The max keeps a window of size 0 from
    // dividing by zero.
    const double ox = x * space_.out.out_w / std::max(1, space_.window_w);
    const double oy = y * space_.out.out_h / std::max(1, space_.window_h);
    return mapping_ ? mapping_->to_scene(ox, oy) : Vec2{ox, oy};
}

Vec2 InputTranslator::to_scene_from_touch(double nx, double ny) const {
    const double ox = nx * space_.out.out_w, oy = ny * space_.out.out_h;
    return mapping_ ? mapping_->to_scene(ox, oy) : Vec2{ox, oy};
}

// Remembers the position so that release_everything() can send an up where the pointer was last
// seen. `device` indexes last_at_ and must stay below kMaxDevices.
void InputTranslator::pointer(Translation& out, InputEvent::Type type, int device, Vec2 at) {
    last_at_[device] = at;
    out.events.push_back({type, device, at.x, at.y, Key::up});
}

void InputTranslator::key(Translation& out, InputEvent::Type type, Key k) {
    keys_down_[static_cast<int>(k)] = type == InputEvent::Type::key_down;
    out.events.push_back({type, 0, 0, 0, k});
}

void InputTranslator::release_everything(Translation& out) {
    // Ups for what is down here, even if the game has not applied the
    // downs yet; release_all covers what it already holds.
    if (mouse_down_) pointer(out, InputEvent::Type::pointer_up, 0, last_at_[0]);
    mouse_down_ = false;
    for (const auto& [finger, device] : fingers_) pointer(out, InputEvent::Type::pointer_up, device, last_at_[device]);
    // With the fingers forgotten, their later motion and up events are ignored, so no second up
    // follows. The keys need no such clearing, because key() resets each flag as it sends the up.
    fingers_.clear();
    for (int k = 0; k < kKeyCount; ++k)
        if (keys_down_[k]) key(out, InputEvent::Type::key_up, static_cast<Key>(k));
    out.release_all = true;
}

void InputTranslator::go_to_background(Translation& out) {
    if (in_background_) return;  // focus loss and minimising often come together
    // The flag only holds back a repeated background event; input is still translated while it is
    // set.
    in_background_ = true;
    out.events.push_back({InputEvent::Type::background, 0, 0, 0, Key::up});
    release_everything(out);
}

void InputTranslator::follow_text_field(const Input& input) {
    // Typing reaches a field only while one wants it, whatever SDL's text input was at start.
    if (input.text_wanted() == text_wanted_) return;
    text_wanted_ = input.text_wanted();
    if (text_wanted_)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void InputTranslator::handle(const SDL_Event& event, Input& input) {
    // Must come before translate(), which reads text_wanted_ to decide whether Backspace erases or
    // means Back.
    follow_text_field(input);
    Translation t = translate(event);
    for (const InputEvent& e : t.events) input.queue(e);
    if (t.release_all) input.release_all();
    for (TextEdit& edit : t.text) input.type(std::move(edit));
    if (t.scroll != 0) input.scroll_by(t.scroll);
}

namespace {

// Rows a navigation key scrolls a list by; 0 for other keys.
double scroll_rows_for(int code) {
    switch (code) {
        case SDLK_UP:
            return -1;
        case SDLK_DOWN:
            return 1;
        case SDLK_PAGEUP:
            return -10;
        case SDLK_PAGEDOWN:
            return 10;
        case SDLK_HOME:
            return -1000;
        case SDLK_END:
            return 1000;
        default:
            return 0;
    }
}

}  // namespace

// Changes the translator's state as well as returning the result, so pass each event through once
// and in the order it arrived.
Translation InputTranslator::translate(const SDL_Event& e) {
    using T = InputEvent::Type;
    Translation out;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive as finger events; SDL's mouse copies of them are dropped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // An up without a known down is dropped, as when release_everything() has already sent
            // it.
            if (!down && !mouse_down_) break;
            mouse_down_ = down;
            pointer(out, down ? T::pointer_down : T::pointer_up, 0, to_scene_from_window(e.button.x, e.button.y));
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            pointer(out, T::pointer_move, 0, to_scene_from_window(e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN: {
            // The lowest device no finger holds.
            std::array<bool, Input::kMaxDevices> taken{};
            for (const auto& [finger, device] : fingers_) taken[device] = true;
            // Numbers are reused: with devices 0 and 2 held, the next finger gets 1. When all are
            // taken the finger is never recorded, so its motion and up are ignored too.
            int device = 0;
            while (device < Input::kMaxDevices && taken[device]) ++device;
            if (device >= Input::kMaxDevices) break;
            fingers_[static_cast<long long>(e.tfinger.fingerId)] = device;
            pointer(out, T::pointer_down, device, to_scene_from_touch(e.tfinger.x, e.tfinger.y));
            break;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = fingers_.find(static_cast<long long>(e.tfinger.fingerId));
            if (it == fingers_.end()) break;
            // Copied out first, since erasing the finger invalidates the iterator.
            const int device = it->second;
            const bool up = e.type == SDL_FINGERUP;
            if (up) fingers_.erase(it);
            pointer(out, up ? T::pointer_up : T::pointer_move, device, to_scene_from_touch(e.tfinger.x, e.tfinger.y));
            break;
        }
        case SDL_TEXTINPUT:
            if (text_wanted_) out.text.push_back({TextEdit::Kind::insert, e.text.text});
            break;
        case SDL_MOUSEWHEEL:
            // Positive rows go down the list while SDL's positive y is a turn up, hence the minus:
            // y = 1 gives -3 rows, or +3 when the direction is flipped.
            out.scroll -= 3.0 * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Comes before the repeat check so that a held arrow or page key keeps scrolling. Up
            // does both: it scrolls a row and, on the first press, is also sent as a game key.
            if (e.type == SDL_KEYDOWN) out.scroll += scroll_rows_for(e.key.keysym.sym);
            // Also ahead of the repeat check, so holding Backspace keeps erasing.
            if (text_wanted_ && e.key.keysym.sym == SDLK_BACKSPACE) {
                if (e.type == SDL_KEYDOWN) out.text.push_back({TextEdit::Kind::erase_last, ""});
                break;  // erasing, not Back
            }
            if (e.key.repeat) break;
            const auto k = key_for(e.key.keysym.sym);
            if (!k) break;
            const bool down = e.type == SDL_KEYDOWN;
            // Keys released by going to the background are no longer marked down, so their real up
            // is dropped here.
            if (!down && !keys_down_[static_cast<int>(*k)]) break;
            key(out, down ? T::key_down : T::key_up, *k);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    go_to_background(out);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    // Coming back sends the game nothing; it only lets the next loss of focus be
                    // reported again.
                    in_background_ = false;
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            go_to_background(out);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            in_background_ = false;
            break;
        default:
            break;
    }
    return out;
}

}  // namespace runtime::sdl
