#pragma once
// The game's scenes, by number.

#include "platform/scene.h"

#include <vector>

namespace gyrelle {

inline constexpr int kRoInt = 0;
inline constexpr int kRoMenu = 1;
inline constexpr int kRoGame = 2;
inline constexpr int kRoCredits = 3;

std::vector<platform::SceneDef> game_scenes();

}  // namespace gyrelle
