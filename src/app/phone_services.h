#pragma once
// The phone's services as this build provides them: game services of our
// own with their screens, and a stand-in banner service that shows where
// the banner stands. Made right after the world and handed to it.

#include <string>

#include "runtime/phone/local_ads.h"
#include "runtime/phone/local_services.h"
#include "runtime/phone/services_overlay.h"
#include "runtime/world.h"

namespace app {

class PhoneServices {
public:
    // Keeps the game services' file in the world's data folder. The player
    // is named `player_name`, or after the system user when it is empty.
    explicit PhoneServices(runtime::World& world, const std::string& player_name = {});
    ~PhoneServices();
    PhoneServices(const PhoneServices&) = delete;
    PhoneServices& operator=(const PhoneServices&) = delete;

    runtime::LocalGameServices& game_services() { return services_; }

private:
    runtime::World& world_;
    runtime::LocalGameServices services_;
    runtime::ServicesOverlay screens_;
    runtime::LocalAds ads_;
    runtime::BannerStrip banner_;
};

}  // namespace app
