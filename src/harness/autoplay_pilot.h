#pragma once
// The autoplayer's hands on one flyer: from the flyer's state and the spikes
// ahead it works out the band of radii that is safe at each moment, aims for
// the middle of the next gap (or for a gem it can take safely), and steers
// there with the mode's own control: holding for the plane, flaps for the
// bird, reversals for the zigzag.

#include "runtime/world.h"

namespace gyrelle {
class Player;
}

namespace app {

class Pilot {
public:
    enum class Act { release, hold, tap };

    // What the flyer's control should do this frame.
    Act decide(runtime::World& world, const gyrelle::Player& flyer);
    // The radius it aimed for in its last decision.
    [[nodiscard]] double target() const { return target_; }

private:
    struct Band {
        double lo, hi;
    };
    double aim(runtime::World& world, const gyrelle::Player& flyer, Band& now) const;

    double target_ = 0;
    long since_tap_ = 1000;
};

}  // namespace app
