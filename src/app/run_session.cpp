#include "app/run_session.h"

#include <unistd.h>

#include <cmath>
#include <random>

#include "app/data_folder.h"
#include "app/stop_signal.h"
#include "runtime/clock.h"
#include "runtime/log_line.h"
#include "runtime/phone/system_user.h"

namespace app {
namespace {

namespace fs = std::filesystem;

int report(int code, const std::string& message) {
    runtime::log_line(message);
    return code;
}

// A fresh folder of our own under the system's temporary folder.
fs::path make_temp_dir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() /
                     ("gyrelle-replay-" + std::to_string(::getpid()) + "-" + std::to_string(rd() % 1000000));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p;
    }
    return {};
}

}  // namespace

RunSession::~RunSession() {
    if (!temp_data_dir_.empty()) {
        std::error_code ec;
        fs::remove_all(temp_data_dir_, ec);
    }
}

void RunSession::set_rules(std::string version, std::string digest) {
    version_ = std::move(version);
    rules_ = std::move(digest);
}

int RunSession::prepare(const Options& given) {
    // Interrupted, a run still ends through its own end: it saves on its
    // way out, and a replay removes its temporary folder.
    catch_stop_signals();
    options_ = given;
    Options& o = options_;
    if (!o.ticket.empty()) {
        const auto fields = online::read_ticket(o.ticket);
        if (!fields) return report(2, "--ticket: '" + o.ticket + "' is not a session ticket");
        online_start_ = online::start_from_ticket(o.ticket, *fields, 0, 0);
    }
    if (o.data_dir.empty() && o.replay.empty()) {
        std::string problem;
        o.data_dir = default_data_dir(problem);
        if (o.data_dir.empty()) return report(1, problem);
    }

    if (o.autoplay) {
        if (const PlanResult plan = parse_plan(o.autoplay_plan); !plan.error.empty()) return report(2, plan.error);
    }
    if (!o.input.empty()) {
        ScriptResult loaded = load_input_script(o.input);
        if (!loaded.error.empty()) return report(loaded.unreadable ? 1 : 2, loaded.error);
        script_ = std::move(loaded.script);
    }

    if (!o.replay.empty()) {
        ReplayResult loaded = load_replay(o.replay);
        if (!loaded.error.empty()) return report(loaded.unreadable ? 1 : 2, loaded.error);
        const ReplayHeader& h = loaded.replay.header;
        o.seed = h.seed;
        o.now = h.now;
        o.android = h.android;
        o.display = h.display;
        if (!o.frames && h.frames) o.frames = h.frames;
        saves_on_exit_ = h.saved_on_exit;
        replays_online_ = !h.ticket.empty();
        player_ = h.player;
        script_ = std::move(loaded.replay.script);
        if (o.data_dir.empty()) {
            temp_data_dir_ = make_temp_dir();
            if (temp_data_dir_.empty()) return report(1, "cannot make a temporary data folder for the replay");
            o.data_dir = temp_data_dir_;
        }
        if (const int code = lock_data_folder(o.data_dir); code != 0) return code;
        std::string error;
        if (!restore_saved_files(o.data_dir, h.files, error)) return report(1, error);
    }

    if (o.replay.empty())
        if (const int code = lock_data_folder(o.data_dir); code != 0) return code;

    if (!o.record.empty()) {
        // A recording needs a run that can be had again: the seed and the
        // clock are fixed, by the command line or here.
        ReplayHeader h;
        h.seed = o.seed ? *o.seed : (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
        if (o.now) {
            h.now = *o.now;
        } else {
            // Whole seconds, as the header writes them.
            h.now = *runtime::Clock::parse_iso(runtime::Clock::format_iso(runtime::Clock().now()));
        }
        h.version = version_;
        h.rules = rules_;
        // An online session starts from its ticket: the server's seed, a clock it can hold to the ticket's time.
        if (online_start_) {
            h.ticket = online_start_->ticket;
            h.seed = online_start_->seed;
            if (!o.now) h.now = online_start_->now;
            h.utc_offset_minutes = online_start_->utc_offset_minutes;
        }
        h.android = o.android;
        h.display = o.display.value_or(std::pair<int, int>{480, 800});
        h.files = read_saved_files(o.data_dir);
        h.player = player_.empty() ? runtime::system_user_name() : player_;
        o.seed = h.seed;
        o.now = h.now;
        o.display = h.display;
        recording_ = std::move(h);
    }
    // The autoplayer plays by the seed asked for; an online session's own comes from its ticket.
    autoplay_seed_ = given.seed ? *given.seed : o.seed.value_or(1);
    return 0;
}

int RunSession::lock_data_folder(const fs::path& dir) {
    if (lock_tried_) return 0;
    lock_tried_ = true;
    std::string problem;
    switch (lock_.acquire(dir, problem)) {
        case DataFolderLock::Result::locked:
            holds_lock_ = true;
            return 0;
        case DataFolderLock::Result::held_elsewhere:
            return report(1, "the game is already running with the data folder " + dir.string() +
                                 " (another copy holds its lock); close that copy first, or give this one another "
                                 "--data-dir");
        case DataFolderLock::Result::unavailable:
            // A folder that cannot hold a lock file cannot take saves either; the game runs on.
            runtime::log_line("cannot lock the data folder (" + problem +
                              "); another copy of the game could write over it");
            return 0;
    }
    return 0;
}

int RunSession::attach(FrameDriver& driver) {
    if (!options_.input.empty() || !options_.replay.empty()) driver.set_script(&script_);
    driver.set_keeps_started_sounds(!options_.dump.empty());
    if (options_.autoplay) {
        autoplayer_ = std::make_unique<Autoplayer>(driver.world(), autoplay_seed_, options_.autoplay_plan);
        driver.set_autoplayer(autoplayer_.get());
    }
    if (recording_) {
        std::string error;
        if (!writer_.open(options_.record, *recording_, error)) return report(1, error);
        driver.set_recorder(&writer_);
    }
    return 0;
}

int RunSession::finish(long last_frame, int code) {
    std::string error;
    if (!writer_.finish(last_frame, saves_on_exit_, error)) return report(1, error);
    if (const int sig = stop_signal(); sig != 0) return 128 + sig;  // as the shell reports a run a signal ended
    return code;
}

}  // namespace app
