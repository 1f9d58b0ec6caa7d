#pragma once
// The table of scenes: each scene's size and the entities that start it.

#include <vector>

#include "runtime/scene.h"

namespace gyrelle {

// In the order of the numbers in core/scene_numbers.h.
std::vector<runtime::SceneDef> game_scenes();

}  // namespace gyrelle
