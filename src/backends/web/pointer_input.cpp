/*
 * Tracks which button, fingers and keys are down and turns each page event into a Translation,
 * which apply then feeds to the game's input. Mouse and fingers share one range of device numbers:
 * a finger's press claims a number, and its moves and release look it up by pointer id. The last
 * position of each device is kept, so that release_everything can send ups when the page is hidden
 * or loses focus and no position comes with the event.
 */
#include "backends/web/pointer_input.h"

namespace runtime::web {

// An unknown key gives nullopt, which WebLoop::key reports to the page as not the game's.
std::optional<Key> key_for_dom(std::string_view key, std::string_view code) {
    if (key == "ArrowUp" || key == "Up") return Key::up;
    if (key == " " || key == "Spacebar" || code == "Space") return Key::space;
    if (key == "Enter" || code == "NumpadEnter") return Key::enter;
    if (key == "Escape" || key == "Esc" || key == "Backspace" || key == "GoBack" || key == "BrowserBack")
        return Key::back;
    return std::nullopt;
}

void PointerInput::set_space(const RectI& view, const RectI& port, const OutputLayout& out) {
    mapping_.emplace(view, port, out);
}

Vec2 PointerInput::to_scene(double x, double y) const {
    // Until set_space has run there is no mapping, and canvas coordinates pass through unchanged.
    return mapping_ ? mapping_->to_scene(x, y) : Vec2{x, y};
}

// device indexes last_at_, so it has to be below Input::kMaxDevices. Key::up merely fills the
// event's key field here and does not mean a key press.
void PointerInput::pointer(Translation& out, InputEvent::Type type, int device, Vec2 at) {
    last_at_[static_cast<std::size_t>(device)] = at;
    out.events.push_back({type, device, at.x, at.y, Key::up});
}

Translation PointerInput::pointer_down(long id, PointerKind kind, int button, double x, double y) {
    Translation out;
    // A press clears the flag, so the next hidden() is acted on even if shown() was not called in
    // between.
    in_background_ = false;
    if (kind == PointerKind::mouse) {
        if (button != 0 || mouse_down_) return out;
        mouse_down_ = true;
        pointer(out, InputEvent::Type::pointer_down, 0, to_scene(x, y));
        return out;
    }
    if (touches_.count(id)) return out;
    // The lowest free number is taken: with the mouse down and a finger on 1, the next finger gets
    // 2. A finger keeps its number until lifted, so when 0 is freed while 1 is held, the next one
    // gets 0.
    std::array<bool, Input::kMaxDevices> taken{};
    taken[0] = mouse_down_;
    for (const auto& [touch, device] : touches_) taken[static_cast<std::size_t>(device)] = true;
    int device = 0;
    while (device < Input::kMaxDevices && taken[static_cast<std::size_t>(device)]) ++device;
    if (device >= Input::kMaxDevices) return out;  // a sixth finger is not followed
    touches_[id] = device;
    pointer(out, InputEvent::Type::pointer_down, device, to_scene(x, y));
    return out;
}

Translation PointerInput::pointer_move(long id, PointerKind kind, double x, double y) {
    Translation out;
    if (kind == PointerKind::mouse) {
        // A finger holding device 0 owns it until lifted.
        for (const auto& [touch, device] : touches_)
            if (device == 0) return out;
        pointer(out, InputEvent::Type::pointer_move, 0, to_scene(x, y));
        return out;
    }
    // A finger that found no free device has no entry here, so its moves are dropped, as is its
    // release in pointer_up.
    if (auto it = touches_.find(id); it != touches_.end())
        pointer(out, InputEvent::Type::pointer_move, it->second, to_scene(x, y));
    return out;
}

Translation PointerInput::pointer_up(long id, PointerKind kind, double x, double y) {
    Translation out;
    if (kind == PointerKind::mouse) {
        if (!mouse_down_) return out;
        mouse_down_ = false;
        pointer(out, InputEvent::Type::pointer_up, 0, to_scene(x, y));
        return out;
    }
    auto it = touches_.find(id);
    if (it == touches_.end()) return out;
    // The number is copied out first because erasing the entry invalidates the iterator.
    const int device = it->second;
    touches_.erase(it);
    pointer(out, InputEvent::Type::pointer_up, device, to_scene(x, y));
    return out;
}

Translation PointerInput::key(bool down, std::string_view key, std::string_view code, bool repeat) {
    Translation out;
    const auto k = key_for_dom(key, code);
    if (!k || repeat) return out;
    bool& held = keys_down_[static_cast<std::size_t>(*k)];
    // An up without a recorded down is dropped, for instance when release_everything has already
    // sent that key's up on losing focus.
    if (!down && !held) return out;
    held = down;
    out.events.push_back({down ? InputEvent::Type::key_down : InputEvent::Type::key_up, 0, 0, 0, *k});
    return out;
}

void PointerInput::release_everything(Translation& out) {
    // Ups for what is down here, even if the game has not applied the
    // downs yet; release_all covers what it already holds.
    if (mouse_down_) pointer(out, InputEvent::Type::pointer_up, 0, last_at_[0]);
    mouse_down_ = false;
    for (const auto& [touch, device] : touches_)
        pointer(out, InputEvent::Type::pointer_up, device, last_at_[static_cast<std::size_t>(device)]);
    touches_.clear();
    for (int k = 0; k < kKeyCount; ++k)
        if (keys_down_[static_cast<std::size_t>(k)]) {
            keys_down_[static_cast<std::size_t>(k)] = false;
            out.events.push_back({InputEvent::Type::key_up, 0, 0, 0, static_cast<Key>(k)});
        }
    out.release_all = true;
}

Translation PointerInput::hidden() {
    Translation out;
    // The empty result also tells WebLoop::hidden that there is nothing to run a frame for.
    if (in_background_) return out;  // hiding and freezing often come together
    in_background_ = true;
    out.events.push_back({InputEvent::Type::background, 0, 0, 0, Key::up});
    release_everything(out);
    return out;
}

// Leaves in_background_ alone, so a hidden() that follows still sends its background event. The
// held state is cleared by then, so no up is sent twice.
Translation PointerInput::blurred() {
    Translation out;
    release_everything(out);
    return out;
}

void PointerInput::apply(const Translation& t, Input& input) {
    for (const InputEvent& e : t.events) input.queue(e);
    if (t.release_all) input.release_all();
}

}  // namespace runtime::web
