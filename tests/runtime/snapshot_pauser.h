#pragma once
// A world that pauses as the game does: a snapshot of the screen taken in
// draw end, drawn while paused, and freed by the next press (in the input
// phase, before that frame's drawing). The backend tests feed every frame's
// list to a renderer and check that its copy of the picture goes too.

#include <functional>

#include "runtime/world.h"

namespace snapshot_test {

struct SnapshotPauser final : runtime::Entity {
    GYRELLE_KIND("snapshot_pauser")
    int snapshot = 0;
    bool take_next = false;
    void on_draw() override {
        if (snapshot) world().draw().snapshot_draw(snapshot, 0, 0);
    }
    void on_draw_end() override {
        if (!take_next) return;
        take_next = false;
        snapshot = world().draw().snapshot_take({0, 0, 120, 200});
    }
    void on_global_pressed() override {
        if (!snapshot) return;
        world().draw().snapshot_free(snapshot);
        snapshot = 0;
    }
};

inline runtime::WorldConfig pauser_config(const std::string& data_dir) {
    runtime::WorldConfig c;
    c.data_dir = data_dir;
    c.seed = 3;
    return c;
}

// Pauses and resumes `times` times, handing every frame's list to `submit`.
inline void pause_and_resume(runtime::World& w, int times,
                             const std::function<void(const runtime::DrawList&)>& submit) {
    auto tick = [&] {
        w.tick();
        submit(w.draw_list());
    };
    tick();
    auto& pauser = w.create<SnapshotPauser>(0, 0);
    for (int i = 0; i < times; ++i) {
        pauser.take_next = true;
        tick();
        tick();  // paused: the snapshot is drawn
        w.input().queue({runtime::InputEvent::Type::pointer_down, 0, 10, 10, runtime::Key::up});
        tick();  // the press resumes and frees it
        w.input().queue({runtime::InputEvent::Type::pointer_up, 0, 10, 10, runtime::Key::up});
        tick();
    }
}

}  // namespace snapshot_test
