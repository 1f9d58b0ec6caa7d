#pragma once
// The flyer: circles the ring clockwise while its distance from the centre
// follows the mode's physics and the player's input; it scores, passes wave
// gates and ends the run on the hub, the rim or a live spike.

#include "runtime/entity.h"

namespace gyrelle {

class Player final : public runtime::Entity {
public:
    GYRELLE_KIND("player")
    void on_create() override;
    void on_step() override;
    void on_alarm(int n) override;
    void on_end_step() override;
    // The flyer that lost leaves its wreck; any other goes silently.
    void on_destroy() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real radius = 128;
    runtime::Real dir = 90;
    runtime::Real vspd = 0;
    runtime::Real hspd = 1;
    runtime::Real grv = 0;
    runtime::Real max_vspd = 0;  // none for the bird
    runtime::Real jspd = 5;
    runtime::Real active = 0;
    runtime::Real player = 1;
    bool loser = false;
    int mode = 1;  // the mode this flyer was made for

private:
    struct Controls {
        bool held, pressed;
    };
    [[nodiscard]] Controls read_controls() const;
    void activate_all();
};

// The plane's exhaust puff.
class PlaneSmoke final : public runtime::Entity {
public:
    GYRELLE_KIND("plane_smoke")
    void on_create() override;
    void on_step() override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real size = 2;
    runtime::Real size_target = 6;
};

}  // namespace gyrelle
