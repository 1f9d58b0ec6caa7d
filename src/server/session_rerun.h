#pragma once
// Plays an uploaded session again with the game's own engine, headless, from
// the saves its header carries, and tells what the run posted and what it
// left in the data folder. The game keeps one global state, so one re-run at
// a time per process (the function takes a lock).

#include <string>
#include <vector>

#include "app/replay.h"
#include "app/saves_text.h"
#include "app/service_posts.h"
#include "platform/assets.h"

namespace server {

struct RerunLimits {
    long max_frames = 60L * 60 * 60 * 2;  // two hours of play
    double max_cpu_seconds = 30;
};

struct RerunResult {
    std::string error;  // why the session could not be played through; empty when it was
    long frames = 0;
    double cpu_seconds = 0;
    std::vector<app::ScorePost> scores;
    std::vector<app::AchievementPost> achievements;
    std::vector<app::SavedFile> end_files;  // the player's files once the run ended
};

RerunResult rerun_session(const app::Replay& replay, const platform::AssetManifest& assets, const RerunLimits& limits);

using app::saves_from_text;
using app::saves_text;

}  // namespace server
