#pragma once
// Plays an uploaded session again with the game's own engine, headless, from
// the saves its header carries, and tells what the run posted and what it
// left in the data folder. Each re-run's world holds all of its game's
// state, so any number of them may run at once, one to a thread.
//
// A re-run can be kept alive after its last frame (a LiveRerun): a later
// part of the same session then carries on from there instead of playing
// the session again from its start, so verifying a session a part at a
// time costs about what verifying it once does.

#include <memory>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "replay/saves_text.h"
#include "replay/service_posts.h"
#include "runtime/assets.h"

namespace runtime {
class World;
}

namespace server {

struct RerunLimits {
    long max_frames = 60L * 60 * 60 * 2;  // two hours of play
    double max_cpu_seconds = 30;
};

struct RerunResult {
    std::string error;       // why the session could not be played through; empty when it was
    long frames = 0;         // the frame the run stopped at
    long frames_played = 0;  // of them, the ones this call ran (fewer when it carried on a kept run)
    double cpu_seconds = 0;
    std::vector<app::ScorePost> scores;  // every post since the session's start
    std::vector<app::AchievementPost> achievements;
    std::vector<app::SavedFile> end_files;  // the player's files once the run ended
};

// A re-run stopped after the last frame of the part it played: its world,
// its scratch folder and its game's state as that frame left them. One
// thread at a time may carry it on.
class LiveRerun {
public:
    ~LiveRerun();
    LiveRerun(const LiveRerun&) = delete;
    LiveRerun& operator=(const LiveRerun&) = delete;
    [[nodiscard]] long frame() const;
    // The world as the last frame left it, for a look at its state.
    [[nodiscard]] runtime::World& world() const;

private:
    friend RerunResult rerun_session(const app::Replay&, const runtime::AssetManifest&, const RerunLimits&,
                                     std::unique_ptr<LiveRerun>*);
    friend RerunResult continue_rerun(std::unique_ptr<LiveRerun>&, const app::Replay&, const RerunLimits&);
    struct Engine;
    explicit LiveRerun(std::unique_ptr<Engine> engine);
    std::unique_ptr<Engine> engine_;
};

// Plays the session from its start. With `keep`, a run that reached its last
// frame is handed back there, to be carried on by continue_rerun.
RerunResult rerun_session(const app::Replay& replay, const runtime::AssetManifest& assets, const RerunLimits& limits,
                          std::unique_ptr<LiveRerun>* keep = nullptr);

// Carries a kept run on to the end of `replay`, a longer part of the same
// session: the caller has checked that its text up to the kept run's frame
// is exactly what that run played. The CPU cap applies to the new frames,
// the frame cap to the whole session. `live` is handed back on success and
// emptied on failure (its world is then no use to anyone).
RerunResult continue_rerun(std::unique_ptr<LiveRerun>& live, const app::Replay& replay, const RerunLimits& limits);

using app::saves_from_text;
using app::saves_text;

}  // namespace server
