#pragma once
// How many 60 Hz logic frames to run at each display refresh. The game's
// speeds are per frame, so logic must run at exactly its own rate whatever
// the display does: 60, 75, 120 or 144 Hz, no vsync at all, or a stall.

#include <optional>

namespace platform {

class FramePacer {
public:
    struct Options {
        double logic_hz = 60;
        int max_catch_up = 5;  // after a stall, run at most this many frames and drop the rest
        // A refresh that lands this close (in logic frames, 1 ms at 60 Hz) to
        // a whole frame counts as exactly on it: vsync timestamps jitter by up
        // to half a millisecond, and without the snap a 60 Hz display would
        // now and then run 0 frames and then 2.
        double snap = 0.06;
    };

    FramePacer() : FramePacer(Options{}) {}
    explicit FramePacer(Options options) : options_(options) {}

    // `now` is the time of this refresh in seconds, from any steady clock.
    // The first refresh runs one frame so there is something to show.
    int frames_for(double now);

    // How long after `now` the next logic frame falls due (0 when it is due
    // already): a loop that sleeps this long between refreshes runs and
    // shows one frame per wake-up, whatever presenting does.
    [[nodiscard]] double seconds_until_next(double now) const;

    // Forget the past, e.g. after the window was hidden for a while.
    void reset() { last_.reset(); }

private:
    Options options_;
    std::optional<double> last_;
    double owed_ = 0;  // logic frames due but not yet run
};

}  // namespace platform
