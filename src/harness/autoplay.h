#pragma once
// The autoplayer: plays the game as a keen player would. It flies through
// the gaps and takes the gems, claims the daily bonus, turns the wheel and
// buys modes, continues, pauses and resumes, and plays matches against
// itself. It reads the game's state through the world and acts only by
// queuing input events, so whatever it plays can be recorded and replayed
// like a person's play.

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "harness/autoplay_pilot.h"
#include "runtime/random.h"
#include "runtime/world.h"

namespace app {

// One thing to do; a plan is a list of them, done in order.
struct PlanStep {
    enum class Kind { bonus, buy, run, match, fly, crash, resume_run, pause, replay, home, credits, sound };
    enum class PauseBy { icon, back_key, background };
    Kind kind = Kind::fly;
    int mode = -1;    // run, match, buy: which mode (-1: as it stands, or any locked one)
    long frames = 0;  // fly: for how long (run: 1 once a purchase for it was tried)
    PauseBy pause_by = PauseBy::icon;
    bool thrifty = false;  // continue: not while the gems are wanted for a locked mode
};

// "bonus,buy:bird,bird,fly:300,pause,fly:60,crash,continue,fly:120" and so
// on (see docs/HARNESS.md). Empty: a bit of everything, forever.
struct PlanResult {
    std::vector<PlanStep> steps;
    std::string error;
};
PlanResult parse_plan(const std::string& text);

class Autoplayer {
public:
    // `plan` as parse_plan reads it; a bad plan is reported by parse_plan, and here falls back to the endless one.
    Autoplayer(runtime::World& world, std::uint64_t seed, const std::string& plan = "");

    // Queues this frame's input; call once before every tick.
    void play();

private:
    struct Finger {
        bool down = false;
        double x = 0, y = 0;
        bool lift_next = false;  // a tap: up on the next frame
    };
    void press(int finger, double x, double y);
    void lift(int finger);
    void tap(double x, double y);
    void lift_all();

    void plan_more();
    // Carries out the current step; true once it is done.
    bool carry_out(PlanStep& step);
    void fly();
    bool in_menu_ready() const;
    bool turn_wheel_to(int mode);  // true once that mode's slot stands on top, still
    bool tap_when_settled(const runtime::Entity* button, double dx = 0, double dy = 0);

    runtime::World& world_;
    runtime::Random random_;
    bool endless_;
    std::deque<PlanStep> steps_;
    long step_frames_ = 0;  // how long the current step has run
    int step_phase_ = 0;
    long wait_ = 0;
    std::array<Finger, 2> fingers_{};
    std::array<Pilot, 2> pilots_{};
    int sessions_ = 0;
};

}  // namespace app
