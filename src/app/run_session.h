#pragma once
// What a run starts from once the command line has had its say: a replay's
// recorded platform, seed, clock and saves; a recording's fixed seed and
// clock; the input script or the autoplayer; and the replay being written.

#include <filesystem>
#include <memory>
#include <optional>

#include "app/data_folder_lock.h"
#include "app/frame_driver.h"
#include "app/options.h"
#include "harness/autoplay.h"
#include "replay/input_script.h"
#include "replay/replay.h"
#include "replay/session_clock.h"

namespace app {

class RunSession {
public:
    RunSession() = default;
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;
    ~RunSession();  // removes the replay's temporary data folder

    // Takes the lock of the data folder `dir` before the run touches it (an
    // online run seals and finishes there what an earlier one left); returns
    // 0, or the exit code after reporting why not.
    int lock_data_folder(const std::filesystem::path& dir);
    // What a recording names besides its start: the game and the rules it
    // plays by, and for an online session the ticket it starts from.
    void set_rules(std::string version, std::string digest);
    void set_online_start(std::optional<online::SessionStart> start) { online_start_ = std::move(start); }
    // Fills `options()` in from a replay or for a recording; returns 0, or
    // the exit code after reporting the problem on stderr.
    int prepare(const Options& given);
    // Hooks the script, the autoplayer and the recorder onto the driver.
    int attach(FrameDriver& driver);
    // Whether the run replays a session that was played online (it names a ticket).
    [[nodiscard]] bool replays_online_session() const { return replays_online_; }
    // Whether the run saves on its way out: every run does but the replay
    // of one that did not (it was killed), which must end as that one did.
    [[nodiscard]] bool saves_on_exit() const { return saves_on_exit_; }
    // Whom the local game services sign in: the replayed player, or "" for
    // the system user.
    [[nodiscard]] const std::string& player() const { return player_; }
    // Ends the recording; returns `code`, or 1 when the replay could not be written.
    int finish(long last_frame, int code);

    // Whether this run holds the data folder's lock (no other copy writes there).
    [[nodiscard]] bool holds_lock() const { return holds_lock_; }

    // The replay being written, when the run is recorded.
    [[nodiscard]] ReplayWriter* recording() { return recording_ ? &writer_ : nullptr; }

    // The effective options: seed, clock, platform, display, frames and data folder filled in.
    [[nodiscard]] const Options& options() const { return options_; }

private:
    Options options_;
    InputScript script_;
    std::optional<ReplayHeader> recording_;
    ReplayWriter writer_;
    std::unique_ptr<Autoplayer> autoplayer_;
    std::filesystem::path temp_data_dir_;
    DataFolderLock lock_;  // held until the run ends
    bool holds_lock_ = false;
    bool lock_tried_ = false;
    bool saves_on_exit_ = true;
    bool replays_online_ = false;
    std::string player_;
    std::string version_, rules_;
    std::optional<online::SessionStart> online_start_;
    std::uint64_t autoplay_seed_ = 1;
};

}  // namespace app
