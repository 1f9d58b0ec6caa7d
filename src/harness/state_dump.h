#pragma once
// One line of the state dump: the whole visible state of a frame as JSON.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "runtime/world.h"

namespace app {

using GlobalDump = std::function<nlohmann::json()>;

nlohmann::json dump_state(runtime::World& world, const GlobalDump& global);
nlohmann::json dump_entity(const runtime::Entity& e);

// The frame, the scene, the view and port and the live entities of the
// given kinds, each as dump_state writes it: a light read for a driver that
// polls while the game plays, where a whole dump of a busy frame takes
// milliseconds. Unlike dump_state it takes nothing (the started sounds).
nlohmann::json peek_state(runtime::World& world, const std::vector<std::string>& kinds);

}  // namespace app
