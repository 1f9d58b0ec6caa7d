/*
 * Draws what lies over the ring: a fading instruction band, and the score with the gem count. The
 * band picks its words once, at creation, then waits for a touch. The touch starts an alarm, the
 * alarm sets `die`, and the steps after that fade the band and remove the entity. The score and
 * gem count keep no state and read the globals at each draw.
 */
#include "game/hud.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "core/number_text.h"
#include "runtime/host.h"
#include "runtime/world.h"

namespace gyrelle {

using runtime::HAlign;
using runtime::VAlign;

std::string tutorial_text_for(int tutorial) {
    switch (tutorial) {
        case kModeBird:
            return " TAP ON SCREEN TO FLAP BIRD ";
        case kModePlane:
            return " KEEP TAPPING ON SCREEN TO FLY PLANE ";
        case kModeZigzag:
            return " TAP ON SCREEN TO ZIGZAG ";
        case kMatchEntry:
            return " TAP HERE TO START ";
        // Any other value has no instruction, and the empty text makes the overlay remove itself.
        default:
            return "";
    }
}

void DrawTutorial::on_create() {
    const GlobalState& g = global(world());
    tutorial_text = "";
    if (!g.twoplayers.truthy()) {
        tutorial = g.mode;
    } else {
        tutorial = kMatchEntry;
        tutorial_text = tutorial_text_for(kMatchEntry);
    }
    // In single-player the instruction stops after 1000 games in the mode: at 1001 the text stays
    // empty. A match has its text already and keeps it at any count.
    if (g.games_played[g.mode_index()] <= 1000) tutorial_text = tutorial_text_for(tutorial.to_int());
    image_alpha = 1;
    die = false;
    // With nothing to say it starts transparent and dying, so its first step removes it; while it
    // exists, the pause icon and the Back key are held back.
    if (tutorial_text.empty()) {
        image_alpha = 0;
        die = true;
    }
    h = 264;
}

void DrawTutorial::on_global_held() {
    // Armed only while idle, so a finger kept down does not put the fade off.
    if (alarm[0] < 0) alarm[0] = static_cast<int>(std::lround(0.2 * runtime::kFrameRate));
}

void DrawTutorial::on_alarm(int n) {
    if (n == 0) die = true;
}

void DrawTutorial::on_step() {
    if (!die) return;
    if (image_alpha > 0)
        runtime::approach(image_alpha, 0, 0.2);
    else
        instance_destroy();
}

void DrawTutorial::on_draw() {
    auto& w = world();
    const GlobalState& g = global(w);
    auto& d = w.draw();
    const runtime::Real a = image_alpha;
    const runtime::Real band = g.orbity + h;
    d.set_color(runtime::kBlack);
    d.set_alpha(a * 0.5);
    d.rectangle(0, band - 13, w.scene_width(), band + 13);
    d.set_alpha(a);
    d.text("fnt_tutorial", g.orbitx, band, tutorial_text);
    d.set_color(runtime::kWhite);
    d.text("fnt_tutorial", g.orbitx, band - 1, tutorial_text);
    if (g.twoplayers.truthy()) {
        d.sprite("spr_dashed_line", 0, g.orbitx, g.orbity, 1, 1, 0, g.color_ground, a);
        const runtime::Real top = g.orbity - h;
        d.set_color(runtime::kBlack);
        d.set_alpha(a * 0.5);
        d.rectangle(0, top - 13, w.scene_width(), top + 13);
        d.set_alpha(a);
        d.text("fnt_tutorial", g.orbitx, top, tutorial_text, HAlign::center, VAlign::middle, 180);
        d.set_color(runtime::kWhite);
        // Turned by 180 degrees for a reader on the opposite side, so the shadow offset changes
        // sign as well.
        d.text("fnt_tutorial", g.orbitx, top + 1, tutorial_text, HAlign::center, VAlign::middle, 180);
    }
    d.set_alpha(1);
}

void DrawTutorial::dump_fields(nlohmann::json& out) const {
    out["tutorial"] = tutorial.value();
    out["tutorial_text"] = tutorial_text;
    out["alpha"] = image_alpha.value();
    out["die"] = die ? 1.0 : 0.0;
    out["h"] = h.value();
}

void IngameDraw::on_draw() {
    const GlobalState& g = global(world());
    if (g.twoplayers.truthy()) return;
    auto& d = world().draw();
    d.set_alpha(1);
    d.set_color(g.color_back);
    d.text("fnt_score", g.orbitx, g.orbity, whole_number_text(g.jumps.value()));
    d.sprite("spr_coin_menu", 0, 32, 32);
    d.set_color(runtime::kWhite);
    d.text("fnt_ingame_coins", 56, 32, whole_number_text(g.coins.value()), HAlign::left, VAlign::middle);
}

}  // namespace gyrelle
