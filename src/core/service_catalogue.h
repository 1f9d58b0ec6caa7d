#pragma once
// What the game offers its game services: the release's achievements and
// leaderboards under the identifiers the game posts to, with their titles.

#include <vector>

#include "core/release_config.h"
#include "runtime/phone/services.h"

namespace gyrelle {

struct ServiceCatalogue {
    std::vector<runtime::ServiceItem> achievements, leaderboards;
};

ServiceCatalogue service_catalogue(const ReleaseConfig& config);

}  // namespace gyrelle
