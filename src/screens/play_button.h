#pragma once
// The menu's play button: a tap on it, on enter, or on the empty band
// between the title and the mode wheel starts a single-player run.

#include "ui/button_base.h"

namespace gyrelle {

class OneplayerButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("oneplayer_button")
    OneplayerButton() { sprite_index = "spr_oneplayer_button"; }
    void on_create() override;
    void on_released() override { start_single_game(); }
    void on_key_press(runtime::Key k) override;
    void on_global_released() override;

private:
    void start_single_game();
};

}  // namespace gyrelle
