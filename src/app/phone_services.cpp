#include "app/phone_services.h"

#include <utility>

#include "core/identifiers.h"
#include "core/release_config.h"
#include "core/service_catalogue.h"

namespace app {

namespace {

// The services' screens and the banner's label speak in the game's own fonts.
constexpr const char* kHeadingFont = "fnt_stats";
constexpr const char* kTextFont = "fnt_tutorial";

// The game's catalogue, kept in the game's file, for the player named
// `player_name` (empty: the system user).
runtime::LocalServicesOptions local_services_options(const std::string& player_name) {
    gyrelle::ServiceCatalogue catalogue = gyrelle::service_catalogue(gyrelle::release_config());
    runtime::LocalServicesOptions o;
    o.kept_file = gyrelle::kServicesFile;
    o.player_name = player_name;
    o.achievements = std::move(catalogue.achievements);
    o.leaderboards = std::move(catalogue.leaderboards);
    return o;
}

}  // namespace

PhoneServices::PhoneServices(runtime::World& world, const std::string& player_name)
    : world_(world),
      services_(world.storage(), local_services_options(player_name)),
      screens_(services_, {kHeadingFont, kTextFont}),
      ads_(world.display_width(), world.display_height()),
      banner_(ads_, kTextFont) {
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
