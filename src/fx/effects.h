#pragma once
// The short-lived feedback effects: each is created at a position, may have
// some fields set by its creator right after, takes no input and removes
// itself once it has played out.

#include <string>

#include "runtime/draw_list.h"
#include "runtime/entity.h"

namespace runtime {
class World;
}

namespace gyrelle {

// A filled circle that grows toward `size_target` and fades; the plane's
// crash burst, and (re-sized, white, unjittered) the attention pulse.
class PlaneExplosionCirlce final : public runtime::Entity {
public:
    GYRELLE_KIND("plane_explosion_cirlce")
    // Crash circles sit above the ring and the flyer.
    PlaneExplosionCirlce() { depth = -10; }
    void on_create() override;
    void on_step() override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real size_target = 6;
    runtime::Real size = 2;
    runtime::Color color{250, 240, 80};
};

// Jitters the current scene's view for half a second; draws nothing.
class ShakeView final : public runtime::Entity {
public:
    GYRELLE_KIND("shake_view")
    void on_create() override;
    void on_step() override;
    void on_alarm(int n) override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real shake_amount = 2;
};

// A square that flies out, falls back through its start and fades; ten of
// them burst from a freshly bought mode.
class UnlockmodeEffect final : public runtime::Entity {
public:
    GYRELLE_KIND("unlockmode_effect")
    // Above the mode wheel and the buttons.
    UnlockmodeEffect() { depth = -110; }
    void on_create() override;
    void on_step() override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Color color = runtime::kWhite;
    runtime::Real grv = 0.1;
    runtime::Real size = 32;
};

// A short text that rises, falls back and fades ("+10" for the daily bonus).
class FlyingtextEffect final : public runtime::Entity {
public:
    GYRELLE_KIND("flyingtext_effect")
    // Above the daily gift button it rises from.
    FlyingtextEffect() { depth = -110; }
    void on_create() override;
    void on_step() override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    std::string txt = "no text";
    runtime::Real fade_speed = 0.02;
};

// A one-line notice that slides in from the right, holds at the centre and
// slides out to the left.
class IncomingText final : public runtime::Entity {
public:
    GYRELLE_KIND("incoming_text")
    IncomingText() { depth = -110; }
    void on_create() override;
    void on_alarm(int n) override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    std::string txt;

private:
    // Starts a slide from here to (to_x, y) at 7 pixels a frame on average;
    // returns its length in frames, before rounding.
    runtime::Real slide_to(runtime::Real to_x);
};

// Creates an attention pulse just behind `emitter`, exactly at its position;
// the pulse stays where it was made.
PlaneExplosionCirlce& emit_attention_pulse_from(runtime::Entity& emitter, runtime::Color color = runtime::kWhite);

// Shows `txt` as a sliding notice on row `y`, unless one is already showing
// (then returns null): at most one notice is ever on screen.
IncomingText* show_incoming_text(runtime::World& w, runtime::Real x, runtime::Real y, const std::string& txt);

}  // namespace gyrelle
