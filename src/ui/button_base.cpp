#include "ui/button_base.h"

#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "fx/effects.h"
#include "runtime/host.h"
#include "runtime/world.h"
#include "ui/room_transition.h"

namespace gyrelle {

void MenuButtonParent::on_create() {
    xtarget = world().scene_width() / 2;
    ytarget = world().scene_height() / 2;
    scale = 1;
    hover_scale = 1.2;
    hover = 0;
    depth = -100;
}

void MenuButtonParent::on_step() {
    auto& w = world();
    runtime::approach(x, xtarget, 0.1);
    runtime::approach(y, ytarget, 0.1);
    // The swell lasts at least a quarter second, however short the tap.
    if (w.pointer_over(*this) && alarm[0] < 0 && w.input().pointer().held && !w.exists<RoomTransition>()) {
        hover = 1;
        alarm[0] = runtime::kFrameRate / 4;
    } else if (alarm[0] < 0) {
        hover = 0;
    }
    runtime::approach(scale, hover.truthy() ? hover_scale : runtime::Real(1), 0.4);
    image_xscale = scale;
    image_yscale = scale;
}

void MenuButtonParent::on_outside_scene() {
    if (ytarget < 0) instance_destroy();
}

void MenuButtonParent::on_draw() {
    world().draw().sprite(sprite_index, static_cast<int>(image_index.value()), x, y, scale, scale, image_angle,
                          image_blend, image_alpha);
}

void MenuButtonParent::dump_fields(nlohmann::json& out) const {
    out["xtarget"] = xtarget.value();
    out["ytarget"] = ytarget.value();
    out["scale"] = scale.value();
    out["hover_scale"] = hover_scale.value();
    out["hover"] = hover.value();
}

void MenuButtonParent::click() const {
    if (global(world()).Audio.truthy()) world().audio().play("snd_click");
}

void MenuButtonParent::emit_attention_pulse(runtime::Color color) {
    emit_attention_pulse_from(*this, color);
}

}  // namespace gyrelle
