#pragma once
// The tutorial band shown until shortly after the first touch, and the
// score and gem count drawn over the ring.

#include <string>

#include "runtime/entity.h"

namespace gyrelle {

class DrawTutorial final : public runtime::Entity {
public:
    GYRELLE_KIND("draw_tutorial")
    DrawTutorial() { depth = -50; }
    void on_create() override;
    void on_global_held() override;
    void on_alarm(int n) override;
    void on_step() override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real tutorial = 1;
    std::string tutorial_text;
    bool die = false;
    runtime::Real h = 264;
};

class IngameDraw final : public runtime::Entity {
public:
    GYRELLE_KIND("ingame_draw")
    IngameDraw() { depth = -40; }
    void on_draw() override;
};

// The instruction a tutorial overlay shows for a mode, or for a match (10).
std::string tutorial_text_for(int tutorial);

}  // namespace gyrelle
