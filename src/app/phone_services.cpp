#include "app/phone_services.h"

#include "core/release_config.h"
#include "services/service_catalogue.h"

namespace app {

namespace {

platform::LocalServicesOptions options_for(const std::string& player_name) {
    platform::LocalServicesOptions o = gyrelle::local_services_options(gyrelle::release_config());
    o.player_name = player_name;
    return o;
}

}  // namespace

PhoneServices::PhoneServices(platform::World& world, const std::string& player_name)
    : world_(world),
      services_(world.storage(), options_for(player_name)),
      screens_(services_),
      ads_(world.display_width(), world.display_height()),
      banner_(ads_) {
    world.set_services(&services_);
    world.set_ads(&ads_);
    // The banner first, so a service screen covers it.
    world.add_overlay(banner_);
    world.add_overlay(screens_);
}

PhoneServices::~PhoneServices() {
    world_.set_services(nullptr);
    world_.set_ads(nullptr);
}

}  // namespace app
