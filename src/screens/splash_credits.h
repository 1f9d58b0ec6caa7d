#pragma once
// The two small screens beside the menu: the splash, whose studio logo slides
// in and leads on to the menu by itself, and the credits screen. Also the
// plain back-to-menu button.

#include <string>

#include "runtime/entity.h"

namespace gyrelle {

// The splash: waits a quarter second left of the scene, slides to the
// centre, and asks for the menu 2 s after the slide began.
class StudioLogo final : public runtime::Entity {
public:
    GYRELLE_KIND("studio_logo")
    StudioLogo() { sprite_index = "spr_studio_logo"; }
    void on_create() override;
    void on_alarm(int n) override;
};

// The credits scene's controller: places the four buttons and draws the
// logo and the credits lines.
class Credits final : public runtime::Entity {
public:
    GYRELLE_KIND("credits")
    void on_create() override;
    void on_step() override;
    void on_draw() override;
};

// Slides up from below to its place and goes back to the menu when tapped;
// no press feedback, no sound.
class Back final : public runtime::Entity {
public:
    GYRELLE_KIND("back")
    Back() {
        sprite_index = "spr_back";
        depth = -100;  // with the buttons
    }
    void on_create() override;
    void on_step() override;
    void on_released() override;
    void on_outside_scene() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real xtarget = 0, ytarget = 0;
};

// The five credits lines, one per line.
std::string credits_text();

}  // namespace gyrelle
