#include "server/session_rerun.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "app/session.h"
#include "core/way_out.h"
#include "replay/service_posts.h"
#include "runtime/world.h"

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
        path_ = root / ("gyrelle-rerun-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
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

// Why the replay cannot be re-run within the limits, or "".
std::string replay_problem(const app::Replay& replay, const RerunLimits& limits) {
    const app::ReplayHeader& h = replay.header;
    if (!h.frames) return "the replay does not say how many frames it ran (it lacks its '# frames' line)";
    if (*h.frames > limits.max_frames)
        return "the session runs " + std::to_string(*h.frames) + " frames, more than the " +
               std::to_string(limits.max_frames) + " a session may";
    if (!replay.script.by_frame.empty() && replay.script.by_frame.rbegin()->first > *h.frames)
        return "the replay has input after its last frame";
    return "";
}

}  // namespace

// One re-run's engine: the world as the game runs it headless, with the
// services a played session had, reading its input from `replay`.
struct LiveRerun::Engine {
    TempFolder folder;
    app::Replay replay;  // the part being played: the driver reads its script
    std::unique_ptr<app::Session> session;

    // Builds the session in the folder, which holds the session's saves.
    void start(const runtime::AssetManifest& assets) {
        const app::ReplayHeader& h = replay.header;
        runtime::WorldConfig config;
        config.assets = &assets;
        config.os = h.android ? runtime::Os::android : runtime::Os::desktop;
        config.display_w = h.display.first;
        config.display_h = h.display.second;
        config.data_dir = folder.path();
        config.seed = h.seed;
        config.now = h.now;
        config.log = [](const std::string&) {};
        session = std::make_unique<app::Session>(app::SessionPlan::rerun(std::move(config), h.player));
        session->world().draw().set_recording(false);  // nobody paints a re-run
        session->driver().set_script(&replay.script);
    }

    // Plays on to the replay's last frame; false (with the error) when the CPU cap stops it.
    bool play(const RerunLimits& limits, RerunResult& r) {
        const double cpu_start = thread_cpu_seconds();
        runtime::World& world = session->world();
        const long first = world.frame();
        session->driver().set_script(&replay.script);
        while (world.frame() < *replay.header.frames && !world.exit_requested()) {
            session->driver().tick();
            if ((world.frame() & 1023) == 0 && thread_cpu_seconds() - cpu_start > limits.max_cpu_seconds) {
                r.error = "the re-run took more than " + std::to_string(static_cast<int>(limits.max_cpu_seconds)) +
                          " CPU seconds";
                return false;
            }
        }
        // The game saved what it held as it ended, after its last frame.
        if (replay.header.saved_on_exit) app::save_on_the_way_out(world);
        r.frames = world.frame();
        r.frames_played = r.frames - first;
        r.scores = session->posted().scores();
        r.achievements = session->posted().achievements();
        r.end_files = app::read_saved_files(folder.path());
        r.cpu_seconds = thread_cpu_seconds() - cpu_start;
        return true;
    }
};

LiveRerun::LiveRerun(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}

LiveRerun::~LiveRerun() = default;

long LiveRerun::frame() const {
    return engine_->session->world().frame();
}

runtime::World& LiveRerun::world() const {
    return engine_->session->world();
}

RerunResult rerun_session(const app::Replay& replay, const runtime::AssetManifest& assets, const RerunLimits& limits,
                          std::unique_ptr<LiveRerun>* keep) {
    RerunResult r;
    if (keep) keep->reset();
    r.error = replay_problem(replay, limits);
    if (!r.error.empty()) return r;

    auto engine = std::make_unique<LiveRerun::Engine>();
    if (!app::restore_saved_files(engine->folder.path(), replay.header.files, r.error)) return r;
    const double cpu_start = thread_cpu_seconds();
    engine->replay = replay;
    engine->start(assets);
    if (!engine->play(limits, r)) return r;
    r.cpu_seconds = thread_cpu_seconds() - cpu_start;  // the world's start included
    // A run the game ended itself has nothing left to carry on.
    if (keep && !engine->session->world().exit_requested()) keep->reset(new LiveRerun(std::move(engine)));
    return r;
}

RerunResult continue_rerun(std::unique_ptr<LiveRerun>& live, const app::Replay& replay, const RerunLimits& limits) {
    RerunResult r;
    std::unique_ptr<LiveRerun> taken = std::move(live);  // goes down unless handed back
    if (!taken) {
        r.error = "there is no kept re-run to carry on";
        return r;
    }
    r.error = replay_problem(replay, limits);
    if (r.error.empty() && *replay.header.frames < taken->frame())
        r.error = "the replay ends before the frame the kept re-run stopped at";
    if (!r.error.empty()) return r;
    LiveRerun::Engine& engine = *taken->engine_;
    engine.replay = replay;
    if (!engine.play(limits, r)) return r;
    live = std::move(taken);
    return r;
}

}  // namespace server
