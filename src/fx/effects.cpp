#include "fx/effects.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "runtime/host.h"
#include "runtime/math.h"
#include "runtime/world.h"

namespace gyrelle {
namespace {

using runtime::Real;

nlohmann::json colour(const runtime::Color& c) {
    return {c.r, c.g, c.b};
}

Real random_int(runtime::World& w, long a, long b) {
    return static_cast<double>(w.random().irandom_range(a, b));
}

// Slides average 7 pixels a frame; a timer or tween needs whole frames.
constexpr double kSlidePixelsPerFrame = 7;
int whole_frames(Real frames) {
    return static_cast<int>(std::lround(frames.value()));
}

// White text raised two pixels over a half-strength black shadow, as the
// floating effects show it; leaves the colour white and the alpha whole.
void draw_raised_text(runtime::Draw& d, const std::string& font, Real x, Real y, const std::string& txt, Real alpha) {
    d.set_color(runtime::kBlack);
    d.set_alpha(alpha * 0.5);
    d.text(font, x, y, txt);
    d.set_color(runtime::kWhite);
    d.set_alpha(alpha);
    d.text(font, x, y - 2, txt);
    d.set_alpha(1);
}

}  // namespace

// ---------------------------------------------------------------- explosion circle

void PlaneExplosionCirlce::on_create() {
    auto& w = world();
    x += random_int(w, -8, 8);
    y += random_int(w, -8, 8);
    size_target = random_int(w, 6, 24);
    size = 2;
    image_alpha = 0.9;
    color = w.random().choose(std::vector<runtime::Color>{{250, 240, 80}, {255, 111, 0}});
}

void PlaneExplosionCirlce::on_step() {
    runtime::approach(size, size_target, 0.1);
    // Tested before the fade, so the last step still draws at a residue of 0.
    if (image_alpha < 0) {
        instance_destroy();
        return;
    }
    image_alpha -= 0.01;
}

void PlaneExplosionCirlce::on_draw() {
    auto& d = world().draw();
    d.set_color(color);
    d.set_alpha(image_alpha);
    d.circle(x, y, size);
    d.set_alpha(1);
}

void PlaneExplosionCirlce::dump_fields(nlohmann::json& out) const {
    out["size_target"] = size_target.value();
    out["size"] = size.value();
    out["alpha"] = image_alpha.value();
    out["color"] = colour(color);
}

PlaneExplosionCirlce& emit_attention_pulse_from(runtime::Entity& emitter, runtime::Color color) {
    auto& pulse = emitter.world().create<PlaneExplosionCirlce>(emitter.x, emitter.y);
    // Undo the create handler's jitter: the pulse must ring the emitter exactly.
    pulse.x = emitter.x;
    pulse.y = emitter.y;
    pulse.size_target = 38;
    pulse.size = 16;
    pulse.depth = emitter.depth + 10;  // just behind the emitter
    pulse.image_alpha = 1;
    pulse.color = color;
    return pulse;
}

// ---------------------------------------------------------------- screen shake

void ShakeView::on_create() {
    shake_amount = 2;
    alarm[0] = runtime::kFrameRate / 2;
}

void ShakeView::on_step() {
    if (alarm[0] <= 0) return;
    auto& w = world();
    // Never 0 on either axis, so every shaking frame visibly moves.
    const std::vector<Real> offsets{-shake_amount, -shake_amount / 2, shake_amount, shake_amount / 2};
    const Real dx = w.random().choose(offsets);
    const Real dy = w.random().choose(offsets);
    w.view().view.x = dx.to_int();
    w.view().view.y = dy.to_int();
}

void ShakeView::on_alarm(int n) {
    if (n != 0) return;
    world().view().view.x = 0;
    world().view().view.y = 0;
    instance_destroy();
}

void ShakeView::dump_fields(nlohmann::json& out) const {
    out["shake_amount"] = shake_amount.value();
}

// ---------------------------------------------------------------- unlock burst square

void UnlockmodeEffect::on_create() {
    auto& w = world();
    color = runtime::kWhite;
    set_speed(w.random().choose(std::vector<Real>{2, 3, 4}));
    set_direction(w.random().random(360));
    image_alpha = 3;
    grv = 0.1;
    size = 32;
}

void UnlockmodeEffect::on_step() {
    // Not held at 0: the square reverses and leaves past its start.
    set_speed(speed() - grv);
    image_alpha -= grv / 3;
    if (image_alpha < 0) instance_destroy();
}

void UnlockmodeEffect::on_draw() {
    auto& d = world().draw();
    d.set_color(color);
    d.set_alpha(image_alpha);
    d.rectangle(x - size / 2, y - size / 2, x + size / 2, y + size / 2);
    d.set_alpha(1);
    d.set_color(runtime::kWhite);
}

void UnlockmodeEffect::dump_fields(nlohmann::json& out) const {
    out["color"] = colour(color);
    out["speed"] = speed().value();
    out["direction"] = direction().value();
    out["alpha"] = image_alpha.value();
    out["grv"] = grv.value();
    out["size"] = size.value();
}

// ---------------------------------------------------------------- rising text

void FlyingtextEffect::on_create() {
    txt = "no text";
    set_vspeed(-2);
    fade_speed = 0.02;
    image_alpha = 2;
}

void FlyingtextEffect::on_step() {
    image_alpha -= fade_speed;
    set_vspeed(vspeed() + 2 * fade_speed);
    if (image_alpha < 0) instance_destroy();
}

void FlyingtextEffect::on_draw() {
    draw_raised_text(world().draw(), "fnt_stats", x, y, txt, image_alpha);
}

void FlyingtextEffect::dump_fields(nlohmann::json& out) const {
    out["txt"] = txt;
    out["vspeed"] = vspeed().value();
    out["fade_speed"] = fade_speed.value();
    out["alpha"] = image_alpha.value();
}

// ---------------------------------------------------------------- sliding notice

Real IncomingText::slide_to(Real to_x) {
    const Real frames = runtime::point_distance(x, y, to_x, y) / kSlidePixelsPerFrame;
    world().tweens().move(*this, to_x, y, whole_frames(frames), runtime::Ease::in_out_quad);
    return frames;
}

void IncomingText::on_create() {
    const Real w = world().scene_width();
    txt = "";
    x = w * 1.5;
    // Arrives after one slide, then holds at the centre about as long again.
    alarm[0] = whole_frames(slide_to(w / 2) * 2);
}

void IncomingText::on_alarm(int n) {
    if (n != 0) return;
    if (x < 0) {  // gone past the left edge
        instance_destroy();
        return;
    }
    alarm[0] = whole_frames(slide_to(-world().scene_width() / 2));
}

void IncomingText::on_draw() {
    draw_raised_text(world().draw(), "fnt_tutorial", x, y, txt, image_alpha);
}

void IncomingText::dump_fields(nlohmann::json& out) const {
    out["txt"] = txt;
    out["alpha"] = image_alpha.value();
}

IncomingText* show_incoming_text(runtime::World& w, Real x, Real y, const std::string& txt) {
    if (w.exists<IncomingText>()) return nullptr;
    auto& notice = w.create<IncomingText>(x, y);
    notice.txt = txt;
    return &notice;
}

}  // namespace gyrelle
