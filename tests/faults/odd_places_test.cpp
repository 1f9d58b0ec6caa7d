// The game binary where the folder holds what it should not: FIFOs,
// folders and devices where files belong, a second copy of the game on the
// same data folder, links planted where it writes its temporary files, and
// a replay interrupted by a signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "core/identifiers.h"
#include "core/progress.h"
#include "game_binary.h"

namespace {

using faults::get;
using faults::put;
using faults::run_game;
using nlohmann::json;
namespace fs = std::filesystem;

enum class Odd { fifo, folder };

void make_odd(const fs::path& p, Odd odd) {
    fs::create_directories(p.parent_path());
    if (odd == Odd::fifo)
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p;
    else
        fs::create_directories(p);
}
const char* odd_name(Odd odd) {
    return odd == Odd::fifo ? "FIFO" : "folder";
}
void PrintTo(Odd odd, std::ostream* os) {
    *os << odd_name(odd);
}

struct OddPlace {
    std::string file;  // in the data folder
    Odd odd;
};
void PrintTo(const OddPlace& p, std::ostream* os) {
    *os << p.file << " as a " << odd_name(p.odd);
}

class OddSaveTest : public ::testing::TestWithParam<OddPlace> {};

// Nothing waits on a FIFO or trips over a folder: the thing is set aside
// with one line, the game starts on the defaults and saves a good file.
TEST_P(OddSaveTest, IsSetAsideWithoutBlockingAndTheGamePlays) {
    const OddPlace& place = GetParam();
    faults::Scratch dir;
    const fs::path data = dir / "data";
    make_odd(data / place.file, place.odd);

    // As on a phone, where the game signs in to its services and so saves their file too.
    const faults::GameRun run = run_game({"--headless", "--seed", "2", "--frames", "900", "--os", "android",
                                          "--data-dir", data.string(), "--autoplay-plan", "bonus,sound,plane,crash"});
    ASSERT_FALSE(run.timed_out) << "the game blocked: " << run.output;
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(faults::lines_with(run.output, place.file + " could not be loaded (it is a " + odd_name(place.odd)), 1)
        << run.output;
    const auto kept = faults::names_starting(data, place.file + ".unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::lstat((data / kept[0]).c_str(), &st), 0);
    EXPECT_EQ(place.odd == Odd::fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true) << "kept as it was";
    EXPECT_TRUE(fs::is_regular_file(data / place.file)) << "the game saved it afresh";
}

std::vector<OddPlace> odd_saves() {
    std::vector<OddPlace> places;
    for (const char* file :
         {gyrelle::kProgressFile, gyrelle::kSettingsFile, gyrelle::kDailyFile, gyrelle::kServicesFile})
        for (const Odd odd : {Odd::fifo, Odd::folder}) places.push_back({file, odd});
    return places;
}

INSTANTIATE_TEST_SUITE_P(EachSave, OddSaveTest, ::testing::ValuesIn(odd_saves()), [](const auto& info) {
    std::string name = info.param.file + "_" + odd_name(info.param.odd);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

class OddConfigTest : public ::testing::TestWithParam<Odd> {};

// The assets as installed, but for the release configuration.
TEST_P(OddConfigTest, LogsOneLineAndRunsOnTheBuiltInValues) {
    faults::Scratch dir;
    const fs::path assets = dir / "assets";
    fs::create_directories(assets);
    for (const auto& e : fs::directory_iterator(GYRELLE_ASSETS_DIR))
        if (e.path().filename() != "config.json") fs::create_symlink(e.path(), assets / e.path().filename());
    make_odd(assets / "config.json", GetParam());

    const faults::GameRun run =
        run_game({"--headless", "--frames", "200", "--assets", assets.string(), "--data-dir", (dir / "data").string()});
    ASSERT_FALSE(run.timed_out) << "the game blocked: " << run.output;
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(
        faults::lines_with(run.output, std::string("config.json cannot be read (it is a ") + odd_name(GetParam())), 1)
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(ConfigJson, OddConfigTest, ::testing::Values(Odd::fifo, Odd::folder),
                         [](const auto& info) { return std::string(odd_name(info.param)); });

// --input and --replay name something that is not a file: exit 1 at once
// with the reason, never a wait on a FIFO, never a read of an endless device.
TEST(OddScriptFiles, AreRefusedWithExitCodeOne) {
    faults::Scratch dir;
    make_odd(dir / "fifo", Odd::fifo);
    make_odd(dir / "folder", Odd::folder);
    const struct {
        const char* option;
        fs::path file;
        const char* says;
    } cases[] = {
        {"--input", dir / "fifo", "it is a FIFO, not a file"},
        {"--input", dir / "folder", "it is a folder, not a file"},
        {"--input", "/dev/zero", "it is a device, not a file"},
        {"--replay", dir / "fifo", "it is a FIFO, not a file"},
        {"--replay", dir / "folder", "it is a folder, not a file"},
        {"--replay", "/dev/zero", "it is a device, not a file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--headless", "--frames", "5", c.option, c.file.string()};
        if (std::string(c.option) == "--input") args.insert(args.end(), {"--data-dir", (dir / "data").string()});
        const faults::GameRun run = run_game(args);
        const std::string what = std::string(c.option) + " " + c.file.string();
        ASSERT_FALSE(run.timed_out) << what << " blocked";
        EXPECT_EQ(run.code, 1) << what << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << what << ": " << run.output;
        EXPECT_EQ(run.output.find("bad_alloc"), std::string::npos) << what << ": " << run.output;
        EXPECT_EQ(faults::lines_with(run.output, "gyrelle:"), 1) << what << ": " << run.output;
    }
}

// A player starting the game twice: the second copy says so and leaves,
// writing nothing; once the first is gone (even killed) the game starts.
TEST(TwoCopies, TheSecondSaysTheGameIsRunningAndWritesNothing) {
    faults::Scratch dir;
    const fs::path data = dir / "data";
    put(data / gyrelle::kProgressFile, "{\"coins\": 12, \"highscore_plane\": 4}\n");

    // The first copy idles in the menu, where nothing is saved.
    faults::BackgroundGame first =
        faults::BackgroundGame::start({"--headless", "--frames", "100000000", "--data-dir", data.string()});
    ASSERT_TRUE(faults::wait_until([&] { return fs::exists(data / "gyrelle.lock"); }));
    ::usleep(300000);  // well into the menu
    const auto before = faults::folder_contents(data);

    const std::vector<std::string> play{
        "--headless",      "--seed",           "4", "--frames", "900", "--data-dir", data.string(),
        "--autoplay-plan", "plane,crash,sound"};
    const faults::GameRun second = run_game(play);
    EXPECT_EQ(second.code, 1) << second.output;
    EXPECT_EQ(faults::lines_with(second.output, "the game is already running with the data folder"), 1)
        << second.output;
    EXPECT_EQ(faults::folder_contents(data), before) << "the second copy wrote into the folder";

    first.end(SIGKILL);  // the system lets go of its lock
    const faults::GameRun third = run_game(play);
    ASSERT_EQ(third.code, 0) << third.output;
    const json saved = json::parse(get(data / gyrelle::kProgressFile));
    EXPECT_EQ(saved.value("games_played_plane", 0.0), 1);
    EXPECT_EQ(saved.value("coins", 0.0) >= 12, true);
}

// Links planted at every temporary name the game would use first, and at
// the fixed one older versions used: the game writes through none of them.
TEST(PlantedLinks, AtTheTemporaryNamesChangeNothingOutsideTheFolder) {
    faults::Scratch dir;
    const fs::path data = dir / "data";
    const fs::path victim = dir / "victim.txt";
    put(victim, "not the game's\n");
    put(data / gyrelle::kProgressFile, "{\"coins\": 3}\n");
    put(data / gyrelle::kSettingsFile, "[settings]\naudio=1\n");

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    faults::GameRunOptions options;
    options.in_child = [&] {
        ::close(go[1]);
        char c;
        (void)::read(go[0], &c, 1);  // the links are in place
        ::close(go[0]);
    };
    options.once_started = [&](pid_t pid) {
        ::close(go[0]);
        for (const char* file :
             {gyrelle::kProgressFile, gyrelle::kSettingsFile, gyrelle::kDailyFile, gyrelle::kServicesFile}) {
            fs::create_symlink(victim, data / (std::string(file) + ".tmp"));
            for (int n = 1; n <= 40; ++n)
                fs::create_symlink(
                    victim, data / (std::string(file) + ".tmp-" + std::to_string(pid) + "-" + std::to_string(n)));
        }
        (void)::write(go[1], "x", 1);
        ::close(go[1]);
    };
    const faults::GameRun run = run_game({"--headless", "--seed", "5", "--frames", "900", "--data-dir", data.string(),
                                          "--autoplay-plan", "sound,plane,crash"},
                                         options);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(get(victim), "not the game's\n");
    const std::string progress = get(data / gyrelle::kProgressFile);
    EXPECT_EQ(gyrelle::progress_fault(progress), "") << progress;
    EXPECT_EQ(json::parse(progress).value("games_played_plane", 0.0), 1) << progress;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / gyrelle::kProgressFile))) << "not a link";
    EXPECT_NE(get(data / gyrelle::kSettingsFile).find("audio=1"), std::string::npos);
}

// The same online: the account, the outbox's checkpoint and entries (and
// their copies) are written through none of the links planted at their
// temporary names, nor at the replay's own name.
TEST(PlantedLinks, InTheOutboxAndAtTheAccountChangeNothingOutsideTheFolder) {
    if (!GYRELLE_ONLINE_CLIENT) GTEST_SKIP() << "this build has no online client";
    faults::Scratch dir;
    const fs::path data = dir / "data";
    const fs::path victim = dir / "victim.txt";
    put(victim, "not the game's\n");
    fs::create_directories(data / "outbox");
    fs::create_symlink(victim, data / "outbox" / "current.replay");
    // A ticket in hand, as from an earlier visit online, so the session is kept for later.
    const auto now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    put(data / "gyrelle_tickets.json", "{\"skew_ms\": 0, \"tickets\": [\"t1.0123456789abcdef.1." +
                                           std::to_string(now_ms - 1000) + "." + std::to_string(now_ms + 86'400'000) +
                                           ".42." + std::string(64, 'a') + "\"]}");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    faults::GameRunOptions options;
    options.in_child = [&] {
        ::close(go[1]);
        char c;
        (void)::read(go[0], &c, 1);
        ::close(go[0]);
    };
    options.once_started = [&](pid_t pid) {
        ::close(go[0]);
        const std::vector<fs::path> names = {data / "gyrelle_account.json",      data / "gyrelle_account.json.bak",
                                             data / "outbox" / "current.claims", data / "outbox" / "current.claims.bak",
                                             data / "outbox" / "00000001.json",  data / "outbox" / "00000001.json.bak"};
        for (const fs::path& name : names) {
            fs::create_symlink(victim, name.string() + ".tmp");
            for (int n = 1; n <= 40; ++n)
                fs::create_symlink(victim, name.string() + ".tmp-" + std::to_string(pid) + "-" + std::to_string(n));
        }
        (void)::write(go[1], "x", 1);
        ::close(go[1]);
    };
    // Online, with nobody answering: the session is kept in the outbox for later.
    const faults::GameRun run = run_game({"--headless", "--seed", "5", "--frames", "900", "--data-dir", data.string(),
                                          "--autoplay-plan", "plane,crash", "--services-url", "http://127.0.0.1:9"},
                                         options);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(get(victim), "not the game's\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "gyrelle_account.json")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "outbox" / "00000001.json"))) << run.output;
}

class InterruptedReplay : public ::testing::TestWithParam<int> {};

// A replay plays in a temporary data folder of its own; a signal that ends
// it early must not leave that folder behind.
TEST_P(InterruptedReplay, RemovesItsTemporaryDataFolder) {
    faults::Scratch dir;
    const fs::path replay = dir / "run.replay";
    const faults::GameRun recorded = run_game({"--headless", "--frames", "300", "--autoplay-plan", "plane,fly:100",
                                               "--record", replay.string(), "--data-dir", (dir / "recorded").string()});
    ASSERT_EQ(recorded.code, 0) << recorded.output;

    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    faults::BackgroundGame game = faults::BackgroundGame::start(
        {"--headless", "--frames", "100000000", "--replay", replay.string()}, {"TMPDIR=" + tmp.string()});
    ASSERT_TRUE(faults::wait_until([&] {
        return !faults::names_starting(tmp, "gyrelle-replay-").empty() &&
               fs::exists(tmp / faults::names_starting(tmp, "gyrelle-replay-")[0] / "gyrelle.lock");
    })) << "the replay did not start";
    const int status = game.end(GetParam());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + GetParam()) << "status " << status;
    EXPECT_TRUE(faults::names_starting(tmp, "gyrelle-replay-").empty()) << "the temporary data folder is left";
}

INSTANTIATE_TEST_SUITE_P(BySignal, InterruptedReplay, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });

}  // namespace
