#pragma once
// Scene changes: a curtain in the ground colour drops over the scene (and
// over the rest of the view where the view is larger), requests the change
// once it has covered it, and rises out of the new one.

#include "runtime/entity.h"

namespace runtime {
class World;
}

namespace gyrelle {

class RoomTransition final : public runtime::Entity {
public:
    GYRELLE_KIND("room_transition")
    RoomTransition() {
        persistent = true;  // it performs the change and lives through it
        depth = -10000;
    }
    void on_create() override;
    void on_step() override;
    void on_alarm(int n) override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real ytarget = 0;
    runtime::Real room_target = 1;
};

// Starts a curtain to scene `target`, unless one is already running.
void change_room(runtime::World& w, int target);

}  // namespace gyrelle
