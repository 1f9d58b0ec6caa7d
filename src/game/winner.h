#pragma once
// The mark left where the winning flyer of a match stood when the other crashed.

#include "runtime/entity.h"

namespace gyrelle {

class PlayerWinner final : public runtime::Entity {
public:
    GYRELLE_KIND("player_winner")
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real player = 1;
};

}  // namespace gyrelle
