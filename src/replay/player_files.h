#pragma once
// The player's files in the data folder: what the game saves and what a
// replay carries and puts back. Named here, below the game, so that the
// replay format and the game's own saves cannot disagree on them.

namespace app {

inline constexpr const char* kProgressFile = "gyrelle.json";
inline constexpr const char* kSettingsFile = "gyrelle.data";
inline constexpr const char* kDailyFile = "gyrelle_daily.dat";
// What the local game services keep: the sign-in, achievements, best scores.
inline constexpr const char* kServicesFile = "gyrelle_services.json";

// The file a running copy of the game holds its lock on: no save, and never carried.
inline constexpr const char* kLockFile = "gyrelle.lock";

}  // namespace app
