#pragma once
// The game's scenes, by number: the order of the scene table.

namespace gyrelle {

inline constexpr int kRoInt = 0;
inline constexpr int kRoMenu = 1;
inline constexpr int kRoGame = 2;
inline constexpr int kRoCredits = 3;

}  // namespace gyrelle
