#pragma once
// What a crash leaves in the ring: the wreck, which puts up the end-of-run
// buttons and, on a continue, glides back to radius 128 and turns into a
// fresh flyer; and in plane mode the ejected pilot falling toward the hub.

#include "runtime/entity.h"

namespace gyrelle {

class Player;

class PlayerDead final : public runtime::Entity {
public:
    GYRELLE_KIND("player_dead")
    void on_create() override;
    void on_alarm(int n) override;
    void on_step() override;
    void on_global_released() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real radius = 128;
    runtime::Real dir = 0;
    runtime::Real radius_target = 0;  // 128 while a continue is under way

private:
    [[nodiscard]] bool continue_allowed() const;
    void start_continue();
    void respawn();
};

class Stickman final : public runtime::Entity {
public:
    GYRELLE_KIND("stickman")
    Stickman() { sprite_index = "spr_stickman_falling"; }
    void on_create() override;
    void on_alarm(int n) override;
    void on_begin_step() override;
    void on_step() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real radius = 128;
    runtime::Real dir = 0;
    runtime::Real vspd = 0.2;
    runtime::Real grv = 0.2;

private:
    // Whether a flyer stood when the frame began. A continue's flyer is made
    // by the wreck's step, so the pilot starts fading only on the frame
    // after it, and is gone on the eleventh, whichever of the two steps first.
    bool flyer_at_begin_ = false;
};

// The flyer's destroy handler for the flyer that lost: its crash sound and
// burst, and the wreck where it was.
void leave_wreck(Player& flyer);

// Gems a continue costs.
inline constexpr int kContinuePrice = 30;

}  // namespace gyrelle
