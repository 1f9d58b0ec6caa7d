#include "core/screen_fit.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "core/scene_numbers.h"
#include "runtime/world.h"

namespace gyrelle {

namespace {

constexpr int kPlayW = 480, kPlayH = 800;

// The fit of the view to the display's own shape: as wide as the play area
// in portrait, as tall in landscape, shown over the whole display; a display
// too narrow for that gets the whole play area shrunk into a top-left port.
FitResult shaped_fit(int dw, int dh) {
    const double a = static_cast<double>(dw) / dh;
    double vw, vh;
    if (dw < dh) {
        vw = std::min(480.0, static_cast<double>(dw));
        vh = vw / a;
    } else {
        vh = std::min(800.0, static_cast<double>(dh));
        vw = vh * a;
    }
    FitResult r{static_cast<int>(std::floor(vw)), static_cast<int>(std::floor(vh)), 0, 0, dw, dh};
    if (dw < 480) {
        constexpr double reference_aspect = 480.0 / 800.0;
        double pw, ph;
        if (dw < dh) {
            pw = std::min(480.0, static_cast<double>(dw));
            ph = pw / reference_aspect;
        } else {
            ph = std::min(800.0, static_cast<double>(dh));
            pw = ph * reference_aspect;
        }
        r = {kPlayW, kPlayH, 0, 0, static_cast<int>(std::floor(pw)), static_cast<int>(std::floor(ph))};
    }
    return r;
}

// The whole play area in the largest port of its shape, centred on the display.
FitResult whole_area_fit(int dw, int dh) {
    int pw = dh * 3 / 5, ph = dh;
    if (pw > dw) {
        pw = dw;
        ph = dw * 5 / 3;
    }
    return {kPlayW, kPlayH, (dw - pw) / 2, (dh - ph) / 2, pw, ph};
}

}  // namespace

FitResult fit_display(int dw, int dh) {
    const FitResult shaped = shaped_fit(dw, dh);
    // A view shorter than the play area would cut off its lower part, and a
    // port past the display's edge would hide it: show all of it instead.
    const bool cut_short = shaped.view_h < kPlayH;
    const bool past_edge = shaped.port_w > dw || shaped.port_h > dh;
    // A view wider than the play area would leave the menu's left-anchored
    // rows at its left and the ring off centre in an empty field: every
    // display wider in shape than 480 : 800 shows the whole area instead.
    const bool wider_than_play_area = dw * kPlayH > dh * kPlayW;
    return cut_short || past_edge || wider_than_play_area ? whole_area_fit(dw, dh) : shaped;
}

void scale_window(runtime::World& w) {
    const FitResult fit = fit_display(w.display_width(), w.display_height());
    w.set_surface_size(fit.view_w, fit.view_h);
    const runtime::RectI view{0, 0, fit.view_w, fit.view_h};
    const runtime::RectI port{fit.port_x, fit.port_y, fit.port_w, fit.port_h};
    for (int s = 0; s < static_cast<int>(w.scenes().size()); ++s) {
        runtime::SceneView& v = w.view_of(s);
        v.view = view;
        v.port = port;
        // The current (start-up) scene draws through its view as well, so the
        // splash keeps its shape on any display; a later fit keeps them all on.
        v.enabled = v.enabled || s >= w.scene();
    }
    // The display around the port shows the ground, as the play area's edges do.
    w.set_backdrop([&w] { return global(w).color_ground; });
    GlobalState& g = global(w);
    g.max_h = fit.view_h;
    g.max_w = fit.view_w;
    w.set_gui_size(fit.view_w, fit.view_h);
}

void refit_if_turned(runtime::World& w) {
    if (!w.adopt_reported_display()) return;
    scale_window(w);
    // As at start-up, only a display narrower than the play area skips frames.
    const bool narrow = w.display_width() < kPlayW;
    Frameskip* skip = w.first<Frameskip>();
    if (narrow && !skip) w.create<Frameskip>(0, 0);
    if (!narrow && skip) {
        w.destroy(*skip);
        w.set_draw_enabled(true);  // its last step may have left the game's drawing off
    }
}

void Frameskip::on_step() {
    const long counter = static_cast<long>(do_draw.value()) + 1;
    do_draw = static_cast<double>(counter & static_cast<long>(std::floor(skip_rate.value())));
    const bool skip = do_draw != 0 && world().scene() == kRoGame;
    world().set_draw_enabled(!skip);
}

void Frameskip::dump_fields(nlohmann::json& out) const {
    out["do_draw"] = do_draw.value();
    out["skip_rate"] = skip_rate.value();
}

}  // namespace gyrelle
