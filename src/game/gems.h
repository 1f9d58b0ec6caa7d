#pragma once
// Gems: the currency kept across runs. A wave may bring one into the lower
// half of the ring; the flyer picks it up, or it shrinks away once the flyer
// has gone past. Either way it bursts into five fading pieces.

#include "runtime/entity.h"

namespace gyrelle {

class Coin final : public runtime::Entity {
public:
    GYRELLE_KIND("coin")
    Coin() {
        sprite_index = "spr_coin";
        // Created at the controller's place; shown once its first step has put it on the ring.
        visible = false;
    }
    void on_create() override;
    void on_step() override;
    void on_destroy() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real radius = 0;
    runtime::Real radius_target = 0;
    runtime::Real dir = 270;
    bool die = false;

private:
    void settle_by_spikes();
    void pick_up();
};

// One of the five pieces a gem bursts into; fades for one second.
class CoinPiece final : public runtime::Entity {
public:
    GYRELLE_KIND("coin_piece")
    CoinPiece() { sprite_index = "spr_coin_piece"; }
    void on_create() override;
    void on_alarm(int n) override;
    void on_step() override;
    void dump_fields(nlohmann::json& out) const override;
};

// Whether a gem at `gem_dir` counts as passed by a flyer at `flyer_dir`.
bool gem_missed(runtime::Real gem_dir, runtime::Real flyer_dir);

}  // namespace gyrelle
