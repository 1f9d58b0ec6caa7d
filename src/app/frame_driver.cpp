#include "app/frame_driver.h"

#include <algorithm>

#include "app/stop_signal.h"
#include "replay/replay.h"
#include "runtime/overlay.h"

namespace app {

void FrameDriver::tick() {
    if (stop_signal() != 0) world_.end_app();  // both loops end once the app asks to
    const long frame = world_.frame() + 1;     // the frame whose input phase comes next
    if (script_)
        if (const auto* events = script_->at(frame))
            for (const auto& e : *events) world_.input().queue(e);
    if (autoplayer_) autoplay_(*autoplayer_);
    // Events the world queued for itself in the last frame come back by
    // themselves in a replay; only the ones from outside are recorded.
    const std::size_t own = std::min(own_events_, world_.input().queued().size());
    // The player's events pass the covering screen first, so what it holds
    // back is left out of the record too; a script's were screened when recorded.
    if (!drives_input())
        if (runtime::Overlay* top = world_.modal_overlay()) {
            std::vector<runtime::InputEvent> outside = world_.input().take_queued_from(own);
            top->hold_back(outside);
            for (const runtime::InputEvent& e : outside) world_.input().queue(e);
        }
    if (recorder_) {
        const auto& queued = world_.input().queued();
        recorder_->record(frame, {queued.begin() + static_cast<std::ptrdiff_t>(own), queued.end()});
    }
    world_.tick();
    own_events_ = world_.input().queued().size();
    if (!keeps_started_sounds_) world_.audio().take_started();
    if (after_tick) after_tick();
}

}  // namespace app
