#pragma once
// How many 60 Hz logic frames to run at each display refresh. The game's
// speeds are per frame, so logic must run at exactly its own rate whatever
// the display does: 60, 75, 120 or 144 Hz, no vsync at all, or a stall.

#include <optional>

namespace runtime {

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

    // Forget the past, e.g. after the window was hidden for a while.
    void reset() { last_.reset(); }

private:
    Options options_;
    std::optional<double> last_;
    double owed_ = 0;  // logic frames due but not yet run
};

// When a loop that sleeps between refreshes wakes: on a fixed 60 Hz grid
// half a frame after each logic frame falls due (counting from `start`,
// the pacer's first refresh), so a sleep that ends early or late by less
// than half a frame still runs exactly one frame, and lateness never
// drifts the game's speed.
class SleepSchedule {
public:
    explicit SleepSchedule(double start, double hz = 60) : period_(1.0 / hz), next_(start + period_ / 2) {}
    // How long to sleep from `now` until the next wake-up.
    double sleep_from(double now) {
        next_ += period_;
        if (next_ < now - 0.1) next_ = now;  // fell far behind: start over instead of rushing
        return next_ > now ? next_ - now : 0.0;
    }

private:
    double period_;
    double next_;
};

}  // namespace runtime
