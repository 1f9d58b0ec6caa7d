#pragma once
// One line of the state dump: the whole visible state of a frame as JSON.

#include "platform/world.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace app {

using GlobalDump = std::function<nlohmann::json()>;

nlohmann::json dump_state(platform::World& world, const GlobalDump& global);
nlohmann::json dump_entity(const platform::Entity& e);

}  // namespace app
