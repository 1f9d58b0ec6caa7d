#pragma once
// Game-services identifiers and the names of the player's files.

#include <array>

#include "replay/player_files.h"

namespace gyrelle {

// The player's files, as a replay carries them.
using app::kDailyFile;
using app::kProgressFile;
using app::kServicesFile;
using app::kSettingsFile;

// Leaderboards and achievements by their symbolic names; the identifier the
// service knows them by comes from the release configuration (service_id).
namespace ids {
inline constexpr const char* LB_BIRD = "LB_BIRD";
inline constexpr const char* LB_PLANE = "LB_PLANE";
inline constexpr const char* LB_ZIGZAG = "LB_ZIGZAG";
inline constexpr const char* LB_EXTRA = "LB_EXTRA";
inline constexpr const char* ACH_TWO_PLAYER_GAMES = "ACH_TWO_PLAYER_GAMES";
inline constexpr const char* ACH_CONTINUES = "ACH_CONTINUES";
inline constexpr const char* ACH_NEW_HIGHSCORES = "ACH_NEW_HIGHSCORES";
// Each mode's leaderboard, by the mode's index: bird, plane, zigzag.
inline constexpr std::array<const char*, 3> kModeLeaderboards{LB_BIRD, LB_PLANE, LB_ZIGZAG};
}  // namespace ids

// The result id of the game service's report of the signed-in player.
inline constexpr int kSignedInPlayerResult = 1002;

}  // namespace gyrelle
