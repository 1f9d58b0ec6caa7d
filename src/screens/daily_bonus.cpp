#include "screens/daily_bonus.h"

#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/progress.h"
#include "fx/effects.h"
#include "runtime/host.h"
#include "runtime/ini_file.h"
#include "runtime/world.h"

namespace gyrelle {
namespace {

constexpr int kPulseTimer = 4;
constexpr const char* kSection = "daily";
constexpr const char* kKey = "last_date";

}  // namespace

void DailygiftButton::on_create() {
    MenuButtonParent::on_create();
    auto& w = world();
    availabe = false;
    current_date = w.clock().now();
    {
        // Without a file or key the last claim reads as a day ago: ready at once.
        runtime::IniFile file(w.storage(), kDailyFile, "daily");
        last_date = file.read_real(kSection, kKey, (current_date - 1).value());
        file.close();
    }
    image_speed = 0;
    image_index = 0;
    check_availability();
    alarm[kPulseTimer] = runtime::kFrameRate;
    depth = -102;  // over the other buttons
}

void DailygiftButton::check_availability() {
    availabe = current_date - last_date >= 1;
    image_index = availabe ? 1 : 0;
}

void DailygiftButton::on_step() {
    MenuButtonParent::on_step();
    // The clock is read every frame, so a button left on screen turns ready by itself.
    current_date = world().clock().now();
    check_availability();
}

void DailygiftButton::on_alarm(int n) {
    if (n != kPulseTimer) return;
    if (availabe) emit_attention_pulse();
    alarm[kPulseTimer] = 3 * runtime::kFrameRate;
}

void DailygiftButton::on_released() {
    auto& w = world();
    GlobalState& g = global(w);
    if (!availabe) {
        show_incoming_text(w, g.orbitx, y + 58, "Daily bonus is not available yet..");
        return;
    }
    click();
    {
        // The claim is on file before the gems are.
        runtime::IniFile file(w.storage(), kDailyFile, "daily");
        file.write_real(kSection, kKey, current_date.value());
        file.close();
    }
    last_date = current_date;
    g.coins += kDailyBonusGems;
    save_point(g, w.storage(), {"coins"});
    w.create<FlyingtextEffect>(x, y - 16).txt = "+10";
    availabe = false;
}

void DailygiftButton::dump_fields(nlohmann::json& out) const {
    MenuButtonParent::dump_fields(out);
    out["availabe"] = availabe ? 1.0 : 0.0;
    out["current_date"] = current_date.value();
    out["last_date"] = last_date.value();
}

// ---------------------------------------------------------------- gift coin

void DailyeffectCoin::on_create() {
    set_speed(2);
    set_direction(world().random().random(360));
}

void DailyeffectCoin::on_step() {
    if (world().collision_with<DailygiftButton>(*this)) return;  // still leaving the button
    image_alpha -= 0.05;
    if (image_alpha < 0) instance_destroy();
}

}  // namespace gyrelle
