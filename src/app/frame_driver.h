#pragma once
// One frame of the game as every front end runs it: the frame's scripted or
// autoplayed input is queued, a screen covering the game may hold back some
// of the player's, a recorder notes everything the frame's input phase will
// see (the window's own events included), then the world ticks.

#include <functional>

#include "replay/input_script.h"
#include "runtime/host.h"
#include "runtime/world.h"

namespace app {

class Autoplayer;
class ReplayWriter;

class FrameDriver {
public:
    explicit FrameDriver(runtime::World& world) : world_(world) {}

    void set_script(const InputScript* script) { script_ = script; }
    // Defined in a file of its own, so a build that never plays by itself
    // (the page) links none of the autoplayer.
    void set_autoplayer(Autoplayer* autoplayer);
    void set_recorder(ReplayWriter* recorder) { recorder_ = recorder; }
    // The audio keeps every sound started until someone takes them (a state
    // dump does); without one they are let go each frame, so a long run
    // does not pile them up.
    void set_keeps_started_sounds(bool keep) { keeps_started_sounds_ = keep; }
    // Whether the input comes from a script or the autoplayer, so a window's own is unwanted.
    [[nodiscard]] bool drives_input() const { return script_ || autoplayer_; }

    void tick();
    runtime::World& world() { return world_; }
    // Runs after every tick, its saves on the disk by then.
    std::function<void()> after_tick;

private:
    runtime::World& world_;
    const InputScript* script_ = nullptr;
    Autoplayer* autoplayer_ = nullptr;
    void (*autoplay_)(Autoplayer&) = nullptr;  // plays one frame
    ReplayWriter* recorder_ = nullptr;
    std::size_t own_events_ = 0;  // queued by the world itself during the last tick
    bool keeps_started_sounds_ = false;
};

// The game as a window sees it, with every frame run by a FrameDriver. While
// the driver gives the input, the window's events go to a spare queue that
// nothing reads, so a replay or the autoplayer cannot be disturbed.
class DrivenHost final : public runtime::Host {
public:
    explicit DrivenHost(FrameDriver& driver) : driver_(driver) {}
    void tick() override {
        ignored_.begin_frame();  // drained every frame, so it never grows
        driver_.tick();
    }
    [[nodiscard]] const runtime::DrawList& draw_list() const override { return driver_.world().draw_list(); }
    runtime::Input& input() override { return driver_.drives_input() ? ignored_ : driver_.world().input(); }
    runtime::Audio& audio() override { return driver_.world().audio(); }
    [[nodiscard]] bool exit_requested() const override { return driver_.world().exit_requested(); }
    std::vector<runtime::OpenedUrl> take_opened_urls() override { return driver_.world().take_opened_urls(); }

private:
    FrameDriver& driver_;
    runtime::Input ignored_;
};

}  // namespace app
