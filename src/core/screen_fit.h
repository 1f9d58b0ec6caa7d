#pragma once
// Fitting the 480 x 800 play area to a phone's display, and drawing the game
// scene every other frame on displays too small to keep up.

#include "runtime/entity.h"

namespace runtime {
class World;
}

namespace gyrelle {

struct FitResult {
    int view_w, view_h;
    int port_x, port_y, port_w, port_h;
};

// The view and port for a display of dw x dh pixels.
FitResult fit_display(int dw, int dh);
// Applies the fit to the drawing surface, the GUI and the views of every
// scene, and paints what lies outside the port in the ground colour.
void scale_window(runtime::World& w);
// Fits again, frame skip included, when the display has turned or changed
// size since the last fit. Run as a scene starts, so that the new scene is
// laid out for the display as a fresh start would be, and one under way
// (a run in flight) keeps its fit to the end.
void refit_if_turned(runtime::World& w);

class Frameskip final : public runtime::Entity {
public:
    GYRELLE_KIND("frameskip")
    Frameskip() { persistent = true; }
    void on_step() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real do_draw = 0;
    runtime::Real skip_rate = 1;
};

}  // namespace gyrelle
