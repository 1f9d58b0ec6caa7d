#pragma once
// The banner advertisement: one controller for the app's whole life starts
// the ad service and adds the banner at start-up, and places the banner
// whenever a scene's start asks it to.

#include "runtime/entity.h"

namespace runtime {
class World;
}

namespace gyrelle {

class AdsCtrl final : public runtime::Entity {
public:
    GYRELLE_KIND("ads")
    // It stands in the start-up scene and must never be made again: a second
    // one would start the service again and add a second banner.
    AdsCtrl() { persistent = true; }
    void on_create() override;
    // User event 0 places the banner for the current scene.
    void on_user_event(int n) override;
};

// Runs user event 0 of every live ad controller; nothing when there is none.
void place_banner(runtime::World& w);

}  // namespace gyrelle
