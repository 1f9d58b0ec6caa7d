// The game binary keeps what a run holds when it ends without a save point
// of its own: the end of a headless run, SIGTERM or SIGINT, a closed window.
// Each leaves in gyrelle.json exactly the gems the game held at its last
// frame (the dump of that frame tells them), mid-run, before the run's end
// would have saved them; and a replay does what the recorded run did.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "binary_runner.h"

namespace gyrelle::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json read_json(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in, nullptr, false);
}

// The game's last dumped frame and the progress file, side by side.
struct Ending {
    json last;      // the dump of the last frame
    json progress;  // gyrelle.json as it was left
    int code = -1;
    std::string output;
};

// A plane run that flies on past its first gems when the run is ended.
const char* const kFlight = "--autoplay-plan plane,fly:100000000 --seed 5 --dump-at end";

Ending read_ending(const fs::path& dir, int code, std::string output) {
    Ending e;
    const auto lines = read_dump(dir / "out.jsonl");
    if (!lines.empty()) e.last = lines.back();
    e.progress = read_json(dir / "data" / "gyrelle.json");
    e.code = code;
    e.output = std::move(output);
    return e;
}

void expect_the_run_s_gems_kept(const Ending& e) {
    ASSERT_TRUE(e.last.is_object()) << e.output;
    ASSERT_TRUE(e.progress.is_object()) << "no progress file\n" << e.output;
    EXPECT_EQ(e.last["scene"], "ro_game");
    bool flying = false;
    for (const json& entity : e.last["entities"]) flying = flying || entity["kind"] == "player";
    EXPECT_TRUE(flying) << "the run was still on";
    EXPECT_GT(e.last["global"]["ingame_coins"].get<double>(), 0) << "the run had picked up gems";
    EXPECT_EQ(e.progress["coins"].get<double>(), e.last["global"]["coins"].get<double>()) << e.output;
}

TEST(WayOut, TheEndOfAHeadlessRunKeepsTheRunsGems) {
    ScratchDir dir("way-out", "frames");
    const auto r = run_binary(std::string(kFlight) + " --headless --frames 3000 --data-dir " + (dir / "data").string() +
                              " --dump " + (dir / "out.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.output;
    expect_the_run_s_gems_kept(read_ending(dir, r.code, r.output));
}

// Started in its own process so that the test can signal it mid-run.
Ending stopped_by(int sig, const fs::path& dir, const std::string& args, const char* env = "") {
    const std::string cmd = std::string(env) + " exec " + GYRELLE_BINARY + " --autoplay-plan plane,fly:100000000 " +
                            "--seed 5 --data-dir " + (dir / "data").string() + " " + args + " > " +
                            (dir / "log").string() + " 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The progress file is first written as the game starts; the flyer takes
    // its first gem some 350 frames later and flies on for some 16 000.
    for (int i = 0; i < 3000 && !fs::exists(dir / "data" / "gyrelle.json"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream log(dir / "log");
    std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    return read_ending(dir, WIFEXITED(status) ? WEXITSTATUS(status) : -1, output);
}

TEST(WayOut, StopSignalsEndTheRunAtTheNextFrameAndKeepItsGems) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        ScratchDir dir("way-out", "signal-" + std::to_string(sig));
        const Ending e =
            stopped_by(sig, dir, "--headless --frames 100000000 --dump-at end --dump " + (dir / "out.jsonl").string());
        EXPECT_EQ(e.code, 128 + sig) << e.output;
        expect_the_run_s_gems_kept(e);
    }
}

TEST(WayOut, AClosedWindowSavesOnItsWayOut) {
    // SDL's dummy driver needs no display; a stop signal reaches the window
    // loop as closing the window does. A window plays in real time, too
    // slowly to take gems here: its replay says that it saved on its way out.
    ScratchDir dir("way-out", "window");
    const Ending e = stopped_by(SIGTERM, dir, "--windowed --mute --record " + (dir / "run.replay").string(),
                                "SDL_VIDEODRIVER=dummy");
    if (e.output.find("no window") != std::string::npos) GTEST_SKIP() << e.output;
    EXPECT_EQ(e.code, 128 + SIGTERM) << e.output;
    std::ifstream in(dir / "run.replay");
    const std::string replay((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(replay.find("\n# saved-on-exit\n"), std::string::npos) << replay.substr(0, 400);
}

// A recorded run says whether it saved on its way out, and its replay ends alike.
TEST(WayOut, AReplayEndsAsTheRecordedRunEnded) {
    ScratchDir dir("way-out", "replay");
    const auto rec = run_binary(std::string(kFlight) + " --headless --frames 3000 --data-dir " +
                                (dir / "data").string() + " --record " + (dir / "run.replay").string());
    ASSERT_EQ(rec.code, 0) << rec.output;
    std::ifstream in(dir / "run.replay");
    std::string replay((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(replay.find("# frames 3000\n# saved-on-exit\n"), std::string::npos);
    const json recorded = read_json(dir / "data" / "gyrelle.json");

    for (const bool saved : {true, false}) {
        const fs::path played = dir / (saved ? "saved" : "cut");
        std::string text = replay;
        if (!saved) text.erase(text.find("# saved-on-exit\n"));
        std::ofstream(dir / "this.replay") << text;
        const auto r =
            run_binary("--headless --replay " + (dir / "this.replay").string() + " --data-dir " + played.string());
        ASSERT_EQ(r.code, 0) << r.output;
        const json progress = read_json(played / "gyrelle.json");
        if (saved)
            EXPECT_EQ(progress, recorded);
        else
            EXPECT_LT(progress.value("coins", 0.0), recorded["coins"].get<double>()) << "the run's gems were not saved";
    }
}

}  // namespace
}  // namespace gyrelle::testing
