#pragma once
// What the local game services offer: the release's achievements and
// leaderboards under the identifiers the game posts to, with their titles.

#include "core/release_config.h"
#include "platform/local_services.h"

namespace gyrelle {

platform::LocalServicesOptions local_services_options(const ReleaseConfig& config);

}  // namespace gyrelle
