#include "runtime/frame_pacer.h"

#include <cmath>

namespace runtime {

int FramePacer::frames_for(double now) {
    if (!last_) {
        last_ = now;
        owed_ = 0;
        return 1;
    }
    const double delta = now > *last_ ? now - *last_ : 0.0;
    last_ = now;

    owed_ += delta * options_.logic_hz;
    const double whole = std::round(owed_);
    if (std::fabs(owed_ - whole) < options_.snap) owed_ = whole;

    int frames = static_cast<int>(std::floor(owed_));
    if (frames > options_.max_catch_up) {
        // Keep the phase, drop the backlog: catching up on a long stall would
        // only stall the next refreshes too.
        owed_ -= std::floor(owed_);
        return options_.max_catch_up;
    }
    owed_ -= frames;
    return frames;
}

}  // namespace runtime
