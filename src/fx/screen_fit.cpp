#include "fx/screen_fit.h"

#include "core/global_state.h"
#include "platform/world.h"
#include "screens/scenes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace gyrelle {

FitResult fit_display(int dw, int dh) {
    const double a = static_cast<double>(dw) / dh;
    double vw, vh;
    if (dw < dh) {
        vw = std::min(480.0, static_cast<double>(dw));
        vh = vw / a;
    } else {
        vh = std::min(800.0, static_cast<double>(dh));
        vw = vh * a;
    }
    FitResult r{static_cast<int>(std::floor(vw)), static_cast<int>(std::floor(vh)), dw, dh};
    if (dw < 480) {
        // Too narrow: the whole play area, shrunk into a port of its own shape.
        constexpr double reference_aspect = 480.0 / 800.0;
        double pw, ph;
        if (dw < dh) {
            pw = std::min(480.0, static_cast<double>(dw));
            ph = pw / reference_aspect;
        } else {
            ph = std::min(800.0, static_cast<double>(dh));
            pw = ph * reference_aspect;
        }
        r = {480, 800, static_cast<int>(std::floor(pw)), static_cast<int>(std::floor(ph))};
    }
    return r;
}

void scale_window(platform::World& w) {
    const FitResult fit = fit_display(w.display_width(), w.display_height());
    w.set_surface_size(fit.view_w, fit.view_h);
    const platform::RectI view{0, 0, fit.view_w, fit.view_h};
    const platform::RectI port{0, 0, fit.port_w, fit.port_h};
    for (int s = 0; s < static_cast<int>(w.scenes().size()); ++s) {
        platform::SceneView& v = w.view_of(s);
        v.view = view;
        v.port = port;
        // The current scene takes the sizes but keeps drawing without its view.
        v.enabled = s > w.scene();
    }
    GlobalState& g = global();
    g.max_h = fit.view_h;
    g.max_w = fit.view_w;
    w.set_gui_size(fit.view_w, fit.view_h);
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
