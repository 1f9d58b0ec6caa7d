#pragma once
// One line of the state dump: the whole visible state of a frame as JSON.

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/world.h"

namespace app {

using GlobalDump = std::function<nlohmann::json()>;

nlohmann::json dump_state(platform::World& world, const GlobalDump& global);
nlohmann::json dump_entity(const platform::Entity& e);

}  // namespace app
