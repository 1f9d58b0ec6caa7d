/*
 * Turns a pause request into a frozen scene and back. `on_draw_end` takes the request from
 * `triggered` or from the waiting flag, stores a snapshot and deactivates the other entities;
 * `on_draw` then shows that snapshot until `on_global_pressed` wakes them. `pause` tells the two
 * states apart. The icon is a separate entity whose slide into view depends on the flyer and the
 * tutorial.
 */
#include "game/pause.h"

#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "game/hud.h"
#include "game/player.h"
#include "runtime/world.h"
#include "ui/room_transition.h"

namespace gyrelle {

bool PauseButton::triggered() const {
    auto& w = world();
    if (pause) return false;
    auto& input = w.input();
    if (input.system_paused() && w.exists<Player>()) return true;
    if (input.pointer().released && w.exists<Player>()) {
        if (const PauseIngame* icon = w.first<PauseIngame>(); icon && w.pointer_over(*icon)) return true;
    }
    // Back has no flyer test here; `on_draw_end` makes that test for every source.
    return input.key(runtime::Key::back).released && !w.exists<RoomTransition>() && !w.exists<DrawTutorial>();
}

void PauseButton::free_snapshot() {
    world().draw().snapshot_free(pause_back);
    // Back to 0, the value that stands for no snapshot and that `dump_fields` reports as null.
    pause_back = 0;
}

void PauseButton::on_end_step() {
    // A frame the frame skip leaves undrawn has no draw end: keep its request
    // for the next drawn frame, so that no pause is lost.
    if (!world().draw_enabled() && triggered()) pause_waiting = true;
}

void PauseButton::on_draw_end() {
    auto& w = world();
    if (!pause && w.draw().snapshot_exists(pause_back)) free_snapshot();
    // Read and cleared before the tests below, so a kept request gets one try and is dropped if
    // the flyer is missing or not yet active.
    const bool waiting = pause_waiting;
    pause_waiting = false;
    if (!waiting && !triggered()) return;
    if (PauseIngame* icon = w.first<PauseIngame>()) icon->y = -64;
    const Player* flyer = w.first<Player>();
    if (!flyer || !flyer->active.truthy()) return;
    w.audio().pause_all();
    const runtime::RectI& view = w.view().view;
    pause_back = w.draw().snapshot_take({0, 0, view.w, view.h});
    pause = true;
    // This entity stays active because it must still draw the picture and receive the press that
    // ends the pause.
    w.deactivate_all_except(*this);
}

void PauseButton::on_draw() {
    if (!pause) return;
    auto& w = world();
    const GlobalState& g = global(w);
    auto& d = w.draw();
    d.snapshot_draw(pause_back, 0, 0);
    const char* text = "The Game is Paused, Tap to continue";
    d.set_color(runtime::kBlack);
    d.set_alpha(0.5);
    d.text("fnt_stats", g.orbitx, g.orbity + 248 + 2, text);
    d.set_color(runtime::kWhite);
    d.set_alpha(1);
    d.text("fnt_stats", g.orbitx, g.orbity + 248, text);
}

void PauseButton::on_global_pressed() {
    if (!pause) return;
    auto& w = world();
    pause = false;
    w.audio().resume_all();
    w.activate_all();
    free_snapshot();
}

void PauseButton::dump_fields(nlohmann::json& out) const {
    MenuButtonParent::dump_fields(out);
    out["pause"] = pause ? 1.0 : 0.0;
    out["pause_back"] = pause_back > 0 ? nlohmann::json(pause_back) : nlohmann::json(nullptr);
    // Shown only while a request waits, which happens only under the frame skip.
    if (pause_waiting) out["pause_waiting"] = true;
}

void PauseIngame::on_step() {
    MenuButtonParent::on_step();
    auto& w = world();
    // The icon waits above the top edge at -32 until a flyer exists and the tutorial has gone,
    // then moves to 32.
    yy = w.exists<Player>() && !w.exists<DrawTutorial>() ? 32 : -32;
    runtime::approach(_y, yy, 0.1);
}

void PauseIngame::on_draw() {
    world().draw().sprite(sprite_index, 0, x, _y, scale, scale, image_angle, image_blend, image_alpha);
}

void PauseIngame::dump_fields(nlohmann::json& out) const {
    MenuButtonParent::dump_fields(out);
    out["yy"] = yy.value();
    out["_y"] = _y.value();
}

}  // namespace gyrelle
