#include "app/game_scenes.h"

#include "core/boot.h"
#include "core/scene_numbers.h"
#include "game/ctrl.h"
#include "game/hud.h"
#include "runtime/world.h"
#include "screens/menu.h"
#include "screens/splash_credits.h"
#include "services/ads.h"

namespace gyrelle {
namespace {

template <class T>
runtime::SceneStart starting(runtime::Real x = 0, runtime::Real y = 0) {
    return {[](runtime::World& w, runtime::Real sx, runtime::Real sy) { w.create<T>(sx, sy); }, x, y};
}

}  // namespace

std::vector<runtime::SceneDef> game_scenes() {
    using runtime::SceneDef;
    // The splash starts left of the scene, vertically centred, and leads on to the menu.
    // The ad controller stands here once and lives on; both start steps place the banner first.
    SceneDef ro_int{kRoInt,
                    "ro_int",
                    480,
                    800,
                    {starting<Boot>(), starting<TweenInit>(), starting<AdsCtrl>()},
                    [](runtime::World& w) {
                        place_banner(w);
                        w.create<StudioLogo>(-128, w.scene_height() / 2);
                    }};
    SceneDef ro_menu{kRoMenu, "ro_menu", 480, 800, {starting<MenuCtrl>()}, place_banner};
    SceneDef ro_game{kRoGame, "ro_game", 480, 800, {starting<Ctrl>(), starting<IngameDraw>(), starting<DrawTutorial>()},
                     {}};
    SceneDef ro_credits{kRoCredits, "ro_credits", 480, 800, {starting<Credits>()}, {}};
    return {ro_int, ro_menu, ro_game, ro_credits};
}

}  // namespace gyrelle
