#include "screens/play_button.h"

#include "core/global_state.h"
#include "core/scene_numbers.h"
#include "runtime/world.h"
#include "screens/mode_wheel.h"
#include "ui/room_transition.h"

namespace gyrelle {

void OneplayerButton::on_create() {
    MenuButtonParent::on_create();
    auto& t = world().tweens();
    t.play(*this, image_angle, -10, 10, 60, runtime::Ease::in_out_back, runtime::TweenMode::patrol);
}

void OneplayerButton::start_single_game() {
    global(world()).twoplayers = 0;
    change_room(world(), kRoGame);
}

void OneplayerButton::on_key_press(runtime::Key k) {
    if (k == runtime::Key::enter) start_single_game();
}

void OneplayerButton::on_global_released() {
    auto& w = world();
    bool over_control = false;
    // A tap on any control, a mode slot included, is not a tap on the empty band.
    w.each<MenuButtonParent>([&](MenuButtonParent& b) { over_control = over_control || w.pointer_over(b); });
    w.each<ModeButton>([&](ModeButton& s) { over_control = over_control || w.pointer_over(s); });
    const double py = w.input().pointer_y();
    if (!over_control && py > 200 && py < 540) start_single_game();
}

}  // namespace gyrelle
