#pragma once
// The phone services' part of the state dump: the game services (signed
// in, available, the local player's achievements and leaderboards, the
// calls made) and the ads (started, each banner and where it stands).

#include <nlohmann/json.hpp>

#include "runtime/world.h"

namespace app {

nlohmann::json dump_services(runtime::World& world);
nlohmann::json dump_ads(runtime::World& world);

}  // namespace app
