#pragma once
// The daily gift button in the menu's button row: once a full day has passed
// since the last claim (kept in the daily-bonus file) it shows itself ready,
// pulses, and pays 10 gems on a tap; a spent one shows a notice instead.

#include "runtime/entity.h"
#include "ui/button_base.h"

namespace gyrelle {

class DailygiftButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("dailygift_button")
    DailygiftButton() { sprite_index = "spr_dailygift_button"; }
    void on_create() override;
    void on_step() override;
    void on_alarm(int n) override;
    void on_released() override;
    void dump_fields(nlohmann::json& out) const override;

    bool availabe = false;
    runtime::Real current_date = 0;
    runtime::Real last_date = 0;

private:
    // Ready once at least a day lies between the last claim and now.
    void check_availability();
};

// A gift coin that flies off from the gift button and fades once clear of it.
class DailyeffectCoin final : public runtime::Entity {
public:
    GYRELLE_KIND("dailyeffect_coin")
    DailyeffectCoin() {
        sprite_index = "spr_dailyeffect_coin";
        depth = -110;  // over the gift button it leaves
    }
    void on_create() override;
    void on_step() override;
};

inline constexpr double kDailyBonusGems = 10;

}  // namespace gyrelle
