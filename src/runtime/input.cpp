/*
 * Turns queued events into the button states the game reads during a frame. Events collect in
 * pending_ until begin_frame() applies them in order to the devices and physical keys, then merges
 * those keys with the on-screen regions. The other methods that handle events only add to the
 * queue or take from it, so their effect shows at the next begin_frame(). What is down carries
 * over between frames, while presses and releases are worked out anew in each.
 */
#include "runtime/input.h"

#include <algorithm>

namespace runtime {
namespace {

// The right and bottom edges are outside, so regions that merely touch never both claim a point:
// with x = 0 and w = 10, 9.5 is inside and 10 is not.
bool inside(const RectI& r, double x, double y) {
    return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

}  // namespace

int Input::add_key_region(RectI area, Key k) {
    regions_.push_back({area, k});
    return static_cast<int>(regions_.size()) - 1;
}

// Queues the releases instead of clearing state, so the game sees them as ordinary releases. A
// pointer event also moves its device, hence the last position is sent along.
void Input::release_all() {
    for (int d = 0; d < kMaxDevices; ++d)
        if (devices_[d].down) queue({InputEvent::Type::pointer_up, d, devices_[d].x, devices_[d].y, Key::up});
    for (int k = 0; k < kKeyCount; ++k)
        if (physical_down_[k]) queue({InputEvent::Type::key_up, 0, 0, 0, static_cast<Key>(k)});
}

std::vector<InputEvent> Input::take_queued_from(std::size_t first) {
    // Clamping makes a `first` past the end yield an empty result.
    const auto from = pending_.begin() + static_cast<std::ptrdiff_t>(std::min(first, pending_.size()));
    std::vector<InputEvent> taken(from, pending_.end());
    pending_.erase(from, pending_.end());
    return taken;
}

std::vector<InputEvent> Input::divert_queued() {
    std::vector<InputEvent> kept, taken;
    for (const InputEvent& e : pending_) {
        bool keep = e.type == InputEvent::Type::background || e.type == InputEvent::Type::display;
        // physical_down_ is the state before the queue is applied. An up for a key the game saw go
        // down stays; for a key not yet held, a queued down and up are both taken.
        if (e.type == InputEvent::Type::key_up) keep = physical_down_[static_cast<int>(e.key)];
        if (e.type == InputEvent::Type::pointer_up && e.device >= 0 && e.device < kMaxDevices)
            keep = devices_[e.device].down;
        (keep ? kept : taken).push_back(e);
    }
    pending_.swap(kept);
    return taken;
}

void Input::begin_frame() {
    system_paused_ = false;
    for (auto& d : devices_) d.button.pressed = d.button.released = false;
    physical_pressed_.fill(false);
    physical_released_.fill(false);

    for (const InputEvent& e : pending_) {
        if (e.type == InputEvent::Type::background) {
            system_paused_ = true;
            continue;
        }
        if (e.type == InputEvent::Type::display) {
            // Checked before the conversion to int; a NaN fails both comparisons and is dropped
            // too.
            const auto side = [](double v) { return v >= 1 && v <= kMaxDisplaySide; };
            if (side(e.x) && side(e.y)) reported_display_.emplace(static_cast<int>(e.x), static_cast<int>(e.y));
            continue;
        }
        if (e.type == InputEvent::Type::key_down || e.type == InputEvent::Type::key_up) {
            const int k = static_cast<int>(e.key);
            const bool down = e.type == InputEvent::Type::key_down;
            // Repeated downs of a key already held give no new press, and an up without a down
            // gives no release.
            if (down && !physical_down_[k]) physical_pressed_[k] = true;
            if (!down && physical_down_[k]) physical_released_[k] = true;
            physical_down_[k] = down;
            continue;
        }
        if (e.device < 0 || e.device >= kMaxDevices) continue;
        Device& d = devices_[e.device];
        d.x = e.x;
        d.y = e.y;
        if (e.type == InputEvent::Type::pointer_down && !d.down) {
            d.down = true;
            d.button.pressed = true;
        } else if (e.type == InputEvent::Type::pointer_up && d.down) {
            d.down = false;
            d.button.released = true;
        }
    }
    pending_.clear();
    // A press and a release in one frame (a tap quicker than a frame) count
    // as held for that frame, so that what acts while held acts once.
    const auto tapped = [](const ButtonState& b) { return b.pressed && b.released; };
    for (auto& d : devices_) d.button.held = d.down || tapped(d.button);

    // A finger inside a region holds that region's key; a press or release
    // of the region counts as a press or release of the key. A tap inside
    // it presses, holds and releases the key in its one frame.
    std::array<bool, kKeyCount> region_down{}, region_tapped{};
    for (const Region& r : regions_)
        for (const Device& d : devices_) {
            // Uses each finger's position after all events, so a held finger sliding into a region
            // presses its key and sliding out releases it.
            if (!inside(r.area, d.x, d.y)) continue;
            if (d.down) region_down[static_cast<int>(r.key)] = true;
            if (!d.down && tapped(d.button)) region_tapped[static_cast<int>(r.key)] = true;
        }

    // Merges two sources into one button. A release counts only when the other source is not
    // holding the key: lifting a finger while the physical key is down leaves it held. A finger
    // resting in a region gives pressed in its first frame, held in the following ones, and
    // released once it lifts.
    for (int k = 0; k < kKeyCount; ++k) {
        const bool now = physical_down_[k] || region_down[k];
        const bool region_tap = region_tapped[k] && !now && !region_down_before_[k];
        ButtonState& s = keys_[k];
        s.pressed =
            physical_pressed_[k] || (region_down[k] && !region_down_before_[k] && !physical_down_[k]) || region_tap;
        s.released = (physical_released_[k] && !region_down[k]) ||
                     (region_down_before_[k] && !region_down[k] && !physical_down_[k]) || region_tap;
        s.held = now || tapped(s);
    }
    // Stored after the loop, which still needs the previous frame's values to tell a new touch
    // from a continuing one.
    region_down_before_ = region_down;
}

}  // namespace runtime
