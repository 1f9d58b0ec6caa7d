#include "server/session_rerun.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "app/frame_driver.h"
#include "app/game_scenes.h"
#include "app/online_replayed.h"
#include "app/online_sign_in.h"
#include "app/phone_services.h"
#include "app/world_board_overlay.h"
#include "platform/world.h"

namespace server {
namespace {

namespace fs = std::filesystem;

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Where re-runs keep their files: the folder TMPDIR names, else the
// system's memory-backed one when it has one (a session saves often, and
// files on a disk cost the kernel far more to create, replace and remove),
// else the usual temporary folder.
fs::path scratch_root() {
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) return fs::temp_directory_path();
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

// A fresh empty folder for one re-run's files, removed when done.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<unsigned> counter{0};
        static const fs::path root = scratch_root();
        path_ = root /
                ("gyrelle-rerun-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::mutex& engine_lock() {
    static std::mutex m;
    return m;
}

}  // namespace

RerunResult rerun_session(const app::Replay& replay, const platform::AssetManifest& assets, const RerunLimits& limits) {
    RerunResult r;
    const app::ReplayHeader& h = replay.header;
    if (!h.frames) {
        r.error = "the replay does not say how many frames it ran (it lacks its '# frames' line)";
        return r;
    }
    if (*h.frames > limits.max_frames) {
        r.error = "the session runs " + std::to_string(*h.frames) + " frames, more than the " +
                  std::to_string(limits.max_frames) + " a session may";
        return r;
    }
    if (!replay.script.by_frame.empty() && replay.script.by_frame.rbegin()->first > *h.frames) {
        r.error = "the replay has input after its last frame";
        return r;
    }

    std::lock_guard lock(engine_lock());
    TempFolder folder;
    if (!app::restore_saved_files(folder.path(), h.files, r.error)) return r;
    const double cpu_start = thread_cpu_seconds();
    {
        platform::WorldConfig config;
        config.assets = &assets;
        config.scenes = gyrelle::game_scenes();
        config.os = h.android ? platform::Os::android : platform::Os::desktop;
        config.display_w = h.display.first;
        config.display_h = h.display.second;
        config.data_dir = folder.path();
        config.durable_saves = false;  // the folder goes when the run ends
        config.seed = h.seed;
        config.now = h.now;
        config.log = [](const std::string&) {};
        platform::World world(std::move(config));
        world.draw().set_recording(false);  // nobody paints a re-run
        app::PhoneServices phone(world, h.player);
        app::PostedServices posted(phone.game_services());
        world.set_services(&posted);
        app::sign_in_for_online_play(world, posted);
        // The world's leaderboard screen took the player's taps on it; here it takes the same ones.
        app::ReplayedOnlineServices no_tables;
        app::WorldBoardOverlay world_boards(world, phone.game_services(), no_tables);
        world.add_overlay(world_boards);
        app::FrameDriver driver(world);
        driver.set_script(&replay.script);
        while (world.frame() < *h.frames && !world.exit_requested()) {
            driver.tick();
            if ((world.frame() & 1023) == 0 && thread_cpu_seconds() - cpu_start > limits.max_cpu_seconds) {
                r.error = "the re-run took more than " + std::to_string(static_cast<int>(limits.max_cpu_seconds)) +
                          " CPU seconds";
                world.set_services(nullptr);
                return r;
            }
        }
        r.frames = world.frame();
        r.scores = posted.scores();
        r.achievements = posted.achievements();
        world.set_services(nullptr);
    }
    r.cpu_seconds = thread_cpu_seconds() - cpu_start;
    r.end_files = app::read_saved_files(folder.path());
    return r;
}

}  // namespace server
