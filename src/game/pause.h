#pragma once
// Pausing the game scene: from the pause icon, the Back key, or the system
// sending the app to the background. The controller freezes every entity
// behind a still picture of the last frame until the next press; it pauses
// only in a drawn frame, so a request in a skipped frame waits for the next.

#include "ui/button_base.h"

namespace gyrelle {

class PauseButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("pause_button")
    void on_draw() override;
    void on_end_step() override;
    void on_draw_end() override;
    void on_global_pressed() override;
    void dump_fields(nlohmann::json& out) const override;

    bool pause = false;
    int pause_back = 0;  // the snapshot; 0 when there is none
    // A pause asked for in a frame that was not drawn, taken in the next drawn one.
    bool pause_waiting = false;

private:
    [[nodiscard]] bool triggered() const;
    void free_snapshot();
};

class PauseIngame final : public MenuButtonParent {
public:
    GYRELLE_KIND("pause_ingame")
    PauseIngame() { sprite_index = "spr_pause"; }
    void on_step() override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real yy = -32;
    runtime::Real _y = -32;
};

}  // namespace gyrelle
