#include "screens/menu.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/global_state.h"
#include "core/number_text.h"
#include "runtime/host.h"
#include "runtime/world.h"
#include "screens/daily_bonus.h"
#include "screens/mode_wheel.h"
#include "screens/play_button.h"
#include "ui/buttons.h"

namespace gyrelle {
namespace {

using runtime::HAlign;
using runtime::Real;
using runtime::VAlign;

constexpr double kButtonSpacing = 64 + 4;  // button size plus the gap between two
constexpr double kWheelDisc = 224;
constexpr int kQuitTimer = 0;

template <class T>
T& slide_in(runtime::World& w, Real x, Real y, Real xtarget, Real ytarget) {
    T& b = w.create<T>(x, y);
    b.xtarget = xtarget;
    b.ytarget = ytarget;
    return b;
}

// The slot after `mode` on the wheel, wrapping past zigzag to bird.
Real next_mode(Real mode) {
    return mode + 1 > 2 ? Real(0) : mode + 1;
}

std::string whole(Real v) {
    return whole_number_text(v.value());
}

nlohmann::json colour(const runtime::Color& c) {
    return {c.r, c.g, c.b};
}

}  // namespace

Real menu_button_row_y(runtime::World& w) {
    return global(w).max_h - 302;
}

// ---------------------------------------------------------------- controller

void MenuCtrl::on_create() {
    auto& w = world();
    const GlobalState& g = global(w);
    const Real W = w.scene_width(), H = w.scene_height();
    const Real row = menu_button_row_y(w);

    // Nothing of the game (its music above all) plays on into the menu.
    w.audio().stop_all();
    menu_color[1] = g.color_ground;
    menu_color[0] = g.color_back;

    slide_in<Logo>(w, W / 2, -64, W / 2, 128);
    // Halfway between the logo and the button row.
    slide_in<OneplayerButton>(w, W / 2, H + 64, W / 2, row - (row - 128) / 2);

    const auto row_x = [&](int slot) { return W / 2 + kButtonSpacing * slot; };
    slide_in<TwoplayerButton>(w, row_x(2), H + 64, row_x(2), row);
    slide_in<DailygiftButton>(w, row_x(1), H + 64, row_x(1), row);
    slide_in<RateButton>(w, row_x(0), H + 64, row_x(0), row);
    slide_in<ShowachievButton>(w, row_x(-1), H + 64, row_x(-1), row);
    slide_in<ShowleaderboardButton>(w, row_x(-2), H + 64, row_x(-2), row);

    w.create<AudioButton>(0, 0);
    w.create<MusicButton>(0, 0);
    w.create<CreditsButton>(0, 0);

    w.create<Stats>(W / 2, row - 64);

    mc_size = 96;
    mc_orbitx = g.max_w / 2;
    mc_orbity = g.max_h;
    mc_modes = 3;
    mc_dir = {90, 210, 330};

    const Real arrow_y = mc_orbity - mc_size;
    slide_in<ModeChanger>(w, mc_orbitx + 124, arrow_y, mc_orbitx + 124, arrow_y);
    slide_in<ModeChanger>(w, mc_orbitx - 124, arrow_y, mc_orbitx - 124, arrow_y);

    // The current mode on top, the next at the lower left, the one after at the lower right.
    Real slot_mode = g.mode;
    for (const Real dir : mc_dir) {
        ModeButton& slot = w.create<ModeButton>(mc_orbitx, mc_orbity);
        slot.dir = dir;
        slot.my_mode = slot_mode;
        slot_mode = next_mode(slot_mode);
    }
}

void MenuCtrl::on_step() {
    auto& w = world();
    menu_color[1] = global(w).color_ground;
    w.draw().set_clear_color(menu_color[1]);
    // A first Back opens a half-second window; a second one inside it quits.
    if (w.input().key(runtime::Key::back).released) {
        if (alarm[kQuitTimer] > 0) {
            w.end_app();
        } else {
            alarm[kQuitTimer] = static_cast<int>(runtime::kFrameRate * 0.5);
        }
    }
}

void MenuCtrl::on_draw() {
    const GlobalState& g = global(world());
    auto& d = world().draw();
    d.set_alpha(1);
    d.set_color(menu_color[1]);
    d.rectangle(0, 0, g.max_w, g.max_h);
    // Only the disc's upper half lies in the usable area: a white half-ring the slots ride on.
    d.set_circle_precision(224);
    d.set_color(menu_color[0]);
    d.circle(mc_orbitx, mc_orbity, kWheelDisc);
    d.set_color(menu_color[1]);
    d.circle(mc_orbitx, mc_orbity, mc_size);
    d.set_color(runtime::kWhite);
}

void MenuCtrl::dump_fields(nlohmann::json& out) const {
    out["menu_color"] = {colour(menu_color[0]), colour(menu_color[1])};
    out["mc_size"] = mc_size.value();
    out["mc_orbitx"] = mc_orbitx.value();
    out["mc_orbity"] = mc_orbity.value();
    out["mc_modes"] = mc_modes.value();
    out["mc_dir"] = {mc_dir[0].value(), mc_dir[1].value(), mc_dir[2].value()};
}

// ---------------------------------------------------------------- logo

void Logo::on_create() {
    xtarget = world().scene_width() / 2;
    ytarget = 128;
}

void Logo::on_step() {
    runtime::approach(x, xtarget, 0.1);
    runtime::approach(y, ytarget, 0.1);
}

void Logo::dump_fields(nlohmann::json& out) const {
    out["xtarget"] = xtarget.value();
    out["ytarget"] = ytarget.value();
}

// ---------------------------------------------------------------- stats

void Stats::on_draw() {
    auto& w = world();
    const GlobalState& g = global(w);
    auto& d = w.draw();
    const int mode = g.mode_index();
    const Real view_w = w.view().view.w;
    const auto line = [&](Real at_y, runtime::Color icons, Real alpha) {
        d.set_alpha(alpha);
        d.sprite("spr_bestscore_icon", 0, 64, at_y, 1, 1, 0, icons, alpha);
        d.text("fnt_stats", 92, at_y, whole(g.highscore[mode]), HAlign::left, VAlign::middle);
        d.sprite("spr_coin_menu", 0, g.orbitx - 32, at_y, 1, 1, 0, icons, alpha);
        d.text("fnt_stats", g.orbitx, at_y, whole(g.coins), HAlign::left, VAlign::middle);
        d.sprite("spr_gamesplayed_icon", 0, view_w - 92, at_y, 1, 1, 0, icons, alpha);
        d.text("fnt_stats", view_w - 64, at_y, whole(g.games_played[mode]), HAlign::left, VAlign::middle);
    };
    d.set_color(runtime::kBlack);
    line(y, runtime::kBlack, 0.5);  // the shadow
    d.set_color(g.color_back);
    line(y - 4, runtime::kWhite, 1);
    d.set_color(runtime::kWhite);
    d.set_alpha(1);
}

}  // namespace gyrelle
