#include "runtime/phone/achievement_progress.h"

#include <algorithm>

namespace runtime {

// Whichever says more: the steps taken or the percentage posted.
double AchievementProgress::progress() const {
    const double by_steps = item.steps > 0 ? 100.0 * std::min(steps_done, item.steps) / item.steps : 0;
    return std::clamp(std::max(by_steps, percent), 0.0, 100.0);
}

}  // namespace runtime
