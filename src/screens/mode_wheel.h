#pragma once
// The mode wheel at the bottom of the menu: three mode slots ride a ring
// around a centre on the usable area's bottom edge, so only the top one
// shows; the unlocked slot at the top chooses the mode, a locked one there
// can be bought. Two arrows turn the wheel a third of a turn.

#include "runtime/draw_list.h"
#include "runtime/entity.h"
#include "ui/button_base.h"

namespace gyrelle {

class ModeButton final : public runtime::Entity {
public:
    GYRELLE_KIND("mode_button")
    ModeButton() { sprite_index = "spr_mode_button_locked"; }
    void on_create() override;
    void on_step() override;
    void on_released() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real radius = 128;
    runtime::Real dir = 270;         // where the slot is heading; never wrapped
    runtime::Real actual_dir = 270;  // where it is drawn; follows dir
    runtime::Real my_mode = 0;
    runtime::Real locked = 1;
    runtime::Real example_property = -10;  // the wobble added to its rotation

private:
    void buy();
};

// A mode arrow; the one left of the centre draws mirrored and turns the other way.
class ModeChanger final : public MenuButtonParent {
public:
    GYRELLE_KIND("mode_changer")
    ModeChanger() { sprite_index = "spr_mode_changer"; }
    void on_create() override;
    void on_step() override;
    void on_alarm(int n) override;
    void on_released() override;
    void on_draw() override;

    [[nodiscard]] bool mirrored() const { return image_xscale < 0; }
};

// A slot can be bought while it stands within this many pixels of the centre line.
inline constexpr double kPurchaseWindow = 24;
inline constexpr double kModePrice = 50;

}  // namespace gyrelle
