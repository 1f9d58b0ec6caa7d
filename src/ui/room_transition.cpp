#include "ui/room_transition.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "core/scene_numbers.h"
#include "runtime/world.h"

namespace gyrelle {
namespace {

// What the player sees: the scene, or the view where it reaches past the
// scene (a tall phone's view is longer than the 800-high play area).
runtime::Real covered_height(runtime::World& w) {
    return std::max(w.scene_height().value(), static_cast<double>(w.view().view.h));
}

runtime::Real covered_width(runtime::World& w) {
    return std::max(w.scene_width().value(), static_cast<double>(w.view().view.w));
}

}  // namespace

void change_room(runtime::World& w, int target) {
    if (w.exists<RoomTransition>()) return;
    w.create<RoomTransition>(0, 0).room_target = target;
}

void RoomTransition::on_create() {
    ytarget = covered_height(world()) + 128;
    room_target = kRoMenu;
    // Leaving the menu takes the colour of the mode chosen there.
    GlobalState& g = global(world());
    if (world().scene() == kRoMenu) g.color_ground = g.color[static_cast<std::size_t>(g.mode_index())];
}

void RoomTransition::on_step() {
    runtime::approach(y, ytarget, 0.1);
    if (y > covered_height(world()) && alarm[0] < 0) alarm[0] = 2;
    if (y < 0) instance_destroy();
}

void RoomTransition::on_alarm(int n) {
    if (n != 0) return;
    world().goto_scene(room_target.to_int());
    ytarget = -32;
}

void RoomTransition::on_draw() {
    auto& d = world().draw();
    d.set_color(global(world()).color_ground);
    d.set_alpha(1);
    d.rectangle(0, 0, covered_width(world()), y);
}

void RoomTransition::dump_fields(nlohmann::json& out) const {
    out["ytarget"] = ytarget.value();
    out["room_target"] = room_target.value();
}

}  // namespace gyrelle
