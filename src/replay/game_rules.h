#pragma once
// What a recorded session must name for a server to judge it by the same
// rules it was played by: the game's version, and a digest of what the
// game's logic reads besides its code (the assets' manifests, with the
// sprites' shapes, and the release configuration with its boards).

#include <filesystem>
#include <string>

namespace app {

std::string game_version();
// 16 hex digits; the same for the same files on every platform.
std::string rules_digest(const std::filesystem::path& assets_dir);

}  // namespace app
