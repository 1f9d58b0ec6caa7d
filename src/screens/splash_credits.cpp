#include "screens/splash_credits.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "core/release_config.h"
#include "core/scene_numbers.h"
#include "runtime/exact_math.h"
#include "runtime/host.h"
#include "runtime/math.h"
#include "runtime/world.h"
#include "services/notification.h"
#include "ui/buttons.h"
#include "ui/room_transition.h"

namespace gyrelle {
namespace {

using runtime::Real;

// Distance from the entity's sprite box, as it stands, to a point (0 inside it).
Real box_distance_to(const runtime::Entity& e, Real px, Real py) {
    const runtime::SpriteInfo* s = e.world().assets().sprite(e.sprite_index);
    if (!s) return runtime::point_distance(e.x, e.y, px, py);
    const double sx = std::fabs(e.image_xscale.value()), sy = std::fabs(e.image_yscale.value());
    const double left = e.x.value() - s->origin.x * sx, right = left + s->width * sx;
    const double top = e.y.value() - s->origin.y * sy, bottom = top + s->height * sy;
    const double dx = std::max({left - px.value(), 0.0, px.value() - right});
    const double dy = std::max({top - py.value(), 0.0, py.value() - bottom});
    return runtime::exact::hypot(dx, dy);
}

// Slides average 7 pixels a frame.
constexpr double kSlidePixelsPerFrame = 7;

}  // namespace

// ---------------------------------------------------------------- splash

void StudioLogo::on_create() {
    alarm[0] = runtime::kFrameRate / 4;
    send_notification(world());
}

void StudioLogo::on_alarm(int n) {
    if (n != 0) return;
    auto& w = world();
    if (x < 0) {
        const Real to_x = w.scene_width() / 2;
        const Real frames = box_distance_to(*this, to_x, y) / kSlidePixelsPerFrame;
        w.tweens().move(*this, to_x, y, static_cast<int>(std::lround(frames.value())), runtime::Ease::in_out_quad);
    } else {
        change_room(w, kRoMenu);
    }
    // Two seconds from the start of the slide: by then it has arrived.
    alarm[0] = 2 * runtime::kFrameRate;
}

// ---------------------------------------------------------------- credits

std::string credits_text() {
    const ReleaseConfig& c = release_config();
    return "Gyrelle made by " + c.maker_name + "\nVersion 1.0.3\n\nMusic from " + c.music_source_name +
           ", Thanks!\nunder a CC-BY 3.0 attribution license";
}

namespace {

template <class T>
void slide_up_into_row(runtime::World& w, Real x) {
    T& b = w.create<T>(x, w.scene_height() + 128);
    b.xtarget = x;
    b.ytarget = w.scene_height() - 128;
}

}  // namespace

void Credits::on_create() {
    auto& w = world();
    const Real c = w.scene_width() / 2;
    slide_up_into_row<FacebookButton>(w, c - 108);
    slide_up_into_row<TwitterButton>(w, c - 36);
    slide_up_into_row<RateButton>(w, c + 36);
    slide_up_into_row<HomeButton>(w, c + 108);
}

void Credits::on_step() {
    world().draw().set_clear_color(global(world()).color_ground);
}

void Credits::on_draw() {
    auto& d = world().draw();
    const Real c = world().view().view.w / 2.0;
    d.sprite("spr_studio_logo", 0, c, 240);
    const std::string text = credits_text();
    d.set_color(runtime::kBlack);
    d.set_alpha(0.5);
    d.text("fnt_credits", c, 400, text, runtime::HAlign::center, runtime::VAlign::top);
    d.set_color(runtime::kWhite);
    d.set_alpha(1);
    d.text("fnt_credits", c, 396, text, runtime::HAlign::center, runtime::VAlign::top);
}

// ---------------------------------------------------------------- back

void Back::on_create() {
    auto& w = world();
    xtarget = w.scene_width() * 3 / 4;
    ytarget = w.scene_height() - 96;
    x = xtarget;
    y = ytarget + 128;
}

void Back::on_step() {
    runtime::approach(y, ytarget, 0.1);
}

void Back::on_released() {
    change_room(world(), kRoMenu);
}

void Back::on_outside_scene() {
    // Sent down by a continue: it goes once wholly below the scene.
    if (ytarget > world().scene_height()) instance_destroy();
}

void Back::dump_fields(nlohmann::json& out) const {
    out["xtarget"] = xtarget.value();
    out["ytarget"] = ytarget.value();
}

}  // namespace gyrelle
