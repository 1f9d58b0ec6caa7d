#include "screens/mode_wheel.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/global_state.h"
#include "core/progress.h"
#include "core/release_config.h"
#include "fx/effects.h"
#include "runtime/host.h"
#include "runtime/math.h"
#include "runtime/world.h"
#include "screens/daily_bonus.h"
#include "screens/menu.h"
#include "ui/buttons.h"

namespace gyrelle {
namespace {

using runtime::Real;

constexpr int kPulseTimer = 4;

// Where the wheel turns, as the menu set it up.
struct Wheel {
    Real x, y, modes;
};
Wheel wheel_of(runtime::World& w) {
    const GlobalState& g = global(w);
    if (const MenuCtrl* m = w.first<MenuCtrl>()) return {m->mc_orbitx, m->mc_orbity, m->mc_modes};
    return {g.max_w / 2, g.max_h, 3};
}

runtime::Color mode_colour(const GlobalState& g, int mode) {
    return g.color[static_cast<std::size_t>(mode)];
}

// The row the notices slide along: just below the daily gift button.
Real notice_row(runtime::World& w) {
    const DailygiftButton* gift = w.first<DailygiftButton>();
    return (gift ? gift->y : menu_button_row_y(w)) + 58;
}

}  // namespace

// ---------------------------------------------------------------- slot

void ModeButton::on_create() {
    auto& w = world();
    radius = 128;
    // Each slot starts somewhere below the bottom edge and swings into place.
    dir = static_cast<double>(w.random().irandom_range(180, 360));
    actual_dir = dir;
    my_mode = 0;
    locked = 1;
    image_speed = 0;
    w.tweens().play(*this, example_property, -10, 10, 60, runtime::Ease::in_out_back, runtime::TweenMode::patrol);
}

void ModeButton::on_step() {
    GlobalState& g = global(world());
    const int mine = my_mode.to_int();
    locked = g.mode_locked[static_cast<std::size_t>(mine)];
    sprite_index = locked.truthy() ? "spr_mode_button_locked" : "spr_mode_button";
    runtime::approach(actual_dir, dir, 0.1);
    // Chosen by last frame's position: the unlocked slot in the top zone sets the mode.
    if (y < g.max_h - 100 && !locked.truthy()) {
        g.mode = my_mode;
        g.color_ground = mode_colour(g, g.mode_index());
    }
    image_index = my_mode;
    image_angle = example_property + actual_dir - 90;  // its top faces away from the centre
    const Wheel wheel = wheel_of(world());
    x = wheel.x + radius * runtime::dcos(actual_dir);
    y = wheel.y - radius * runtime::dsin(actual_dir);
}

void ModeButton::on_released() {
    const GlobalState& g = global(world());
    const Real centre = g.orbitx;
    const bool in_window = x > centre - kPurchaseWindow && x < centre + kPurchaseWindow;
    if (!in_window || !g.mode_locked[static_cast<std::size_t>(my_mode.to_int())].truthy()) return;
    if (g.coins >= kModePrice) {
        buy();
    } else {
        show_incoming_text(world(), centre, notice_row(world()), "not enough gems..");
    }
}

void ModeButton::buy() {
    auto& w = world();
    GlobalState& g = global(w);
    const int mine = my_mode.to_int();
    g.mode_locked[static_cast<std::size_t>(mine)] = 0;
    g.coins -= kModePrice;
    std::vector<std::string> keys;
    if (mine == kModeBird || mine == kModeZigzag) {
        keys.push_back(mine == kModeBird ? "mode_locked_bird" : "mode_locked_zigzag");
        w.create<ShakeView>(x, y);
        for (int i = 0; i < 10; ++i) w.create<UnlockmodeEffect>(x, y - 32).color = mode_colour(g, mine);
        if (w.services().available())
            w.services().achievement_post(
                release_config().service_id(mine == kModeBird ? "ACH_UNLOCK_BIRD" : "ACH_UNLOCK_ZIGZAG"), 100);
    }
    keys.emplace_back("coins");
    save_point(g, w.storage(), keys);
}

void ModeButton::dump_fields(nlohmann::json& out) const {
    out["radius"] = radius.value();
    out["dir"] = dir.value();
    out["actual_dir"] = actual_dir.value();
    out["my_mode"] = my_mode.value();
    out["locked"] = locked.value();
    out["example_property"] = example_property.value();
}

// ---------------------------------------------------------------- arrows

void ModeChanger::on_create() {
    MenuButtonParent::on_create();
    image_xscale = x < world().scene_width() / 2 ? -1 : 1;  // mirrored from the first frame on
    if (mode_can_be_bought(world())) alarm[kPulseTimer] = 2 * runtime::kFrameRate;
}

void ModeChanger::on_step() {
    MenuButtonParent::on_step();
    image_xscale = x < world().scene_width() / 2 ? -scale : scale;
}

void ModeChanger::on_alarm(int n) {
    if (n != kPulseTimer) return;
    const GlobalState& g = global(world());
    const bool bird = g.mode_locked[kModeBird].truthy(), zigzag = g.mode_locked[kModeZigzag].truthy();
    runtime::Color c;
    if (zigzag && !bird) {
        c = mode_colour(g, kModeZigzag);
    } else if (bird && !zigzag) {
        c = mode_colour(g, kModeBird);
    } else {
        c = world().random().choose(
            std::vector<runtime::Color>{mode_colour(g, kModeZigzag), mode_colour(g, kModeBird)});
    }
    emit_attention_pulse(c);
    alarm[kPulseTimer] = 3 * runtime::kFrameRate;
}

void ModeChanger::on_released() {
    auto& w = world();
    click();
    const Real turn = 360 / wheel_of(w).modes;
    const Real by = mirrored() ? -turn : turn;
    w.each<ModeButton>([&](ModeButton& slot) { slot.dir += by; });
    // Once the player has found the arrows they stop calling for attention.
    w.each<ModeChanger>([](ModeChanger& arrow) { arrow.alarm[kPulseTimer] = -1; });
}

void ModeChanger::on_draw() {
    world().draw().sprite(sprite_index, static_cast<int>(image_index.value()), x, y, image_xscale, scale, image_angle,
                          image_blend, image_alpha);
}

}  // namespace gyrelle
