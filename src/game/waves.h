#pragma once
// Spike waves: the spikes themselves, the wave gate at twelve o'clock, and
// the routine that retracts the old wave and builds the next one.

#include "runtime/entity.h"

namespace gyrelle {

class Ctrl;

// A spike: an inner one grows out of the hub, an outer one in from the rim.
class Block final : public runtime::Entity {
public:
    GYRELLE_KIND("block")
    Block() { sprite_index = "spr_block"; }
    void on_create() override;
    void on_alarm(int n) override;
    void on_step() override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    // Sinks its tip into the hub or out past the rim, then goes.
    void retract();
    // A retracting spike is harmless.
    [[nodiscard]] bool retracting() const;
    // Length in segments of `block_size` pixels.
    [[nodiscard]] int segments() const;

    runtime::Real radius = 0;
    runtime::Real radius_target = 128;
    runtime::Real dir = 90;
    bool original = true;
    runtime::Real hspd = 0;
};

// The wave gate: a bar from the top of the rim down to the hub.
class WaveChanger final : public runtime::Entity {
public:
    GYRELLE_KIND("wave_changer")
    WaveChanger() { sprite_index = "spr_wave_changer"; }
    void on_create() override { place(); }
    void on_step() override { place(); }
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real radius = 0;
    runtime::Real dir = 90;

private:
    void place();
};

// Retracts every spike and builds the next wave (`first`: the opening wave).
void create_new_wave(Ctrl& ctrl, bool first);

// The pattern number a wave takes, and the spikes it builds.
struct SpikePlan {
    double radius_target;
    double dir;
    bool outer_too;
};
std::vector<SpikePlan> wave_pattern(int pattern, runtime::Real min_radius, runtime::Real max_radius,
                                    const std::function<long(long, long)>& random_int);

}  // namespace gyrelle
