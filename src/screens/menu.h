#pragma once
// The main menu: its controller builds the screen, draws the ground and the
// wheel's half-disc beneath everything, and quits on a double Back; the
// title logo slides in from above; the stats line shows the selected mode's
// best score, its games played and the gem balance.

#include <array>

#include "runtime/draw_list.h"
#include "runtime/entity.h"

namespace gyrelle {

class MenuCtrl final : public runtime::Entity {
public:
    GYRELLE_KIND("menu_ctrl")
    MenuCtrl() { depth = 1000; }  // beneath every other entity of the menu
    void on_create() override;
    void on_step() override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    std::array<runtime::Color, 2> menu_color{};  // [0] the wheel disc, [1] the ground
    runtime::Real mc_size = 96;
    runtime::Real mc_orbitx = 240, mc_orbity = 800;
    runtime::Real mc_modes = 3;
    std::array<runtime::Real, 3> mc_dir{90, 210, 330};
};

class Logo final : public runtime::Entity {
public:
    GYRELLE_KIND("logo")
    Logo() { sprite_index = "spr_logo"; }
    void on_create() override;
    void on_step() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real xtarget = 240, ytarget = 128;
};

class Stats final : public runtime::Entity {
public:
    GYRELLE_KIND("stats")
    void on_draw() override;
};

// Height of the menu's button row: anchored to the usable area's bottom edge.
runtime::Real menu_button_row_y(runtime::World& w);

}  // namespace gyrelle
