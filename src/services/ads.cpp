#include "services/ads.h"

#include "core/global_state.h"
#include "core/release_config.h"
#include "core/scene_numbers.h"
#include "runtime/world.h"

namespace gyrelle {

void AdsCtrl::on_create() {
    GlobalState& g = global(world());
    g.Ads = 1;
    auto& w = world();
    if (w.os() != runtime::Os::android) return;
    auto& ads = w.ads();
    ads.start(release_config().ad_publisher_id);
    g.banner_id = release_config().banner_unit_id;
    ads.add_banner(g.banner_id, 1, 0, 0);
}

void AdsCtrl::on_user_event(int n) {
    if (n != 0) return;
    auto& w = world();
    auto& ads = w.ads();
    // Banner positions are display pixels, whatever the fitting of the play area.
    if (w.scene() == kRoGame && global(w).Ads == 1) {
        const double h = ads.banner_height();
        const double bw = ads.banner_width();
        ads.move_banner(w.display_width() / 2.0 - bw / 2, w.display_height() - h);
    } else {
        ads.move_banner(-1, -1);
    }
}

void place_banner(runtime::World& w) {
    w.each<AdsCtrl>([](AdsCtrl& a) { a.on_user_event(0); });
}

}  // namespace gyrelle
