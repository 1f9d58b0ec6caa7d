#pragma once
// How far the player is with an achievement, by one rule wherever it is
// shown: the local game services' screens and state, and the online
// services' answer to the same question.

#include "runtime/phone/services.h"

namespace runtime {

struct AchievementProgress {
    ServiceItem item;
    int steps_done = 0;
    double percent = 0;                     // the highest percentage posted
    [[nodiscard]] double progress() const;  // 0 to 100, from steps or posts
    [[nodiscard]] bool unlocked() const { return progress() >= 100; }
};

}  // namespace runtime
