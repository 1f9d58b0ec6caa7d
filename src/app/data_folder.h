#pragma once
// Finding and making the per-user data folder, where everything the game
// writes lives. Nothing here falls back silently: a folder that cannot be
// named, made or read is said plainly, and the game does not start on it.

#include <filesystem>
#include <string>

#include "app/options.h"

namespace app {

// The per-user folder for saves: $XDG_DATA_HOME/gyrelle, else
// ~/.local/share/gyrelle (a relative XDG_DATA_HOME is ignored, as its
// standard says). Empty, with why in `problem`, when neither names a home.
std::filesystem::path default_data_dir(std::string& problem);

// Makes `dir` when it is missing and checks that it can be read; "" when
// it is ready, else the one line to tell. A folder that can be read but
// not written is ready: the game plays on and its saves say why they fail.
std::string make_data_folder(const std::filesystem::path& dir);

// The option whose output would land inside `data_dir` (where it could
// overwrite a save), as a line to tell; "" when none does.
std::string output_in_data_folder(const Options& options, const std::filesystem::path& data_dir);

}  // namespace app
