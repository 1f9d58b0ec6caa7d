#pragma once
// The button family's shared behaviour: slide toward a target, swell while
// pressed, and go once sent off above the scene. Members run the base's
// create and step before their own.

#include "runtime/draw_list.h"
#include "runtime/entity.h"

namespace gyrelle {

class MenuButtonParent : public runtime::Entity {
public:
    GYRELLE_KIND("menu_button_parent")
    void on_create() override;
    void on_step() override;
    void on_outside_scene() override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real xtarget = 0, ytarget = 0;
    runtime::Real scale = 1;
    runtime::Real hover_scale = 1.2;
    runtime::Real hover = 0;

protected:
    // A click, only while sound is on.
    void click() const;
    // A white (or coloured) circle growing behind the button, drawing the eye to it.
    void emit_attention_pulse(runtime::Color color = runtime::kWhite);
};

}  // namespace gyrelle
