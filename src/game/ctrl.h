#pragma once
// The game scene's controller: starts a game (counts and saves it, places the
// flyers, orders the waves, maps the screen onto the flyers' keys, starts the
// music), raises a wave gate every 3 seconds while a flyer is in flight, and
// draws the ring beneath everything else.

#include <vector>

#include "runtime/entity.h"

namespace gyrelle {

class Ctrl final : public runtime::Entity {
public:
    GYRELLE_KIND("ctrl")
    Ctrl() { depth = 1000; }
    void on_create() override;
    void on_alarm(int n) override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    std::vector<int> wave_list;
};

}  // namespace gyrelle
