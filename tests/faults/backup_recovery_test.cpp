// The game binary on data folders where the main file is gone or is not what
// the game writes, with a good backup beside it: the backup is used and
// restored with one line in the log, and no later save loses what it held
// (not even one made onto a full disk, nor one interrupted by a kill).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/progress.h"
#include "game_binary.h"
#include "runtime/ini_file.h"
#include "runtime/random.h"
#include "runtime/storage.h"

namespace {

using faults::get;
using faults::put;
using faults::read_dump;
using faults::run_game;
using nlohmann::json;
namespace fs = std::filesystem;

const std::string kGoodProgress = "{\"coins\": 45, \"highscore_plane\": 12, \"mode_locked_bird\": 0}\n";
const std::string kLateDaily = "[daily]\nlast_date=99999\n";  // taken "today" for ages: not ready

std::vector<std::string> headless(const fs::path& dir, long frames, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--headless",
                                  "--seed",
                                  "7",
                                  "--frames",
                                  std::to_string(frames),
                                  "--data-dir",
                                  (dir / "data").string(),
                                  "--dump",
                                  (dir / "out.jsonl").string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const json* entity(const json& dump, const std::string& kind) {
    for (const json& e : dump["entities"])
        if (e["kind"] == kind) return &e;
    return nullptr;
}

struct MissingMain {
    const char* label;
    const char* file;
    std::string backup;
    long frames;  // the daily file is read when the menu shows its gift
    std::function<void(const json& dump)> expect;
};
void PrintTo(const MissingMain& m, std::ostream* os) {
    *os << m.label;
}

std::vector<MissingMain> missing_mains() {
    return {
        {"progress", gyrelle::kProgressFile, kGoodProgress, 2,
         [](const json& d) {
             EXPECT_EQ(d["global"]["coins"], 45);
             EXPECT_EQ(d["global"]["highscore"][1], 12);
             EXPECT_EQ(d["global"]["mode_locked"][0], 0);
         }},
        {"settings", gyrelle::kSettingsFile, "[settings]\naudio=0\nmusic=0\n", 2,
         [](const json& d) {
             EXPECT_EQ(d["global"]["Audio"], 0);
             EXPECT_EQ(d["global"]["Music"], 0);
         }},
        {"daily", gyrelle::kDailyFile, kLateDaily, 200,
         [](const json& d) {
             const json* gift = entity(d, "dailygift_button");
             ASSERT_NE(gift, nullptr) << "the menu shows by frame 200";
             EXPECT_EQ((*gift)["fields"]["availabe"], 0);
         }},
        {"game_services", gyrelle::kServicesFile,
         "{\"signed_in\": true, \"achievements\": {}, \"leaderboards\": {\"LB_PLANE\": [{\"name\": \"ann\", "
         "\"score\": 31}]}}\n",
         2, [](const json& d) { EXPECT_EQ(d["services"]["signed_in"], true); }},
    };
}

class MissingMainTest : public ::testing::TestWithParam<MissingMain> {};

// As left by a kill or a full disk while start-up was repairing a damaged
// file, or by a file deleted by hand.
TEST_P(MissingMainTest, TheBackupIsUsedAndRestoredWithOneLine) {
    const MissingMain& m = GetParam();
    faults::Scratch dir;
    put(dir / "data" / (std::string(m.file) + ".bak"), m.backup);

    const faults::GameRun run = run_game(headless(dir.path(), m.frames));
    ASSERT_EQ(run.code, 0) << run.output;
    const auto dump = read_dump(dir / "out.jsonl");
    ASSERT_FALSE(dump.empty());
    m.expect(dump.back());
    EXPECT_EQ(get(dir / "data" / m.file), m.backup) << "restored as the main file";
    EXPECT_EQ(faults::lines_with(run.output, "is missing; restored its backup"), 1) << run.output;
    EXPECT_EQ(faults::lines_with(run.output, m.file), 1) << run.output;
}

INSTANTIATE_TEST_SUITE_P(EachFile, MissingMainTest, ::testing::ValuesIn(missing_mains()),
                         [](const auto& info) { return std::string(info.param.label); });

// The first save after the backup came back builds on it: before, it
// rotated an empty file into the backup and the progress was gone.
TEST(MissingProgress, TheGamesAfterTheRestoreKeepWhatTheBackupHeld) {
    faults::Scratch dir;
    put(dir / "data" / (std::string(gyrelle::kProgressFile) + ".bak"), kGoodProgress);
    const faults::GameRun run = run_game(headless(dir.path(), 1500, {"--autoplay-plan", "plane,crash,replay,crash"}));
    ASSERT_EQ(run.code, 0) << run.output;
    for (const char* name : {"gyrelle.json", "gyrelle.json.bak"}) {
        const std::string text = get(dir / "data" / name);
        EXPECT_EQ(gyrelle::progress_fault(text), "") << name << ": " << text;
        const json j = json::parse(text);
        EXPECT_EQ(j.value("mode_locked_bird", 1.0), 0) << name << ": " << text;
        EXPECT_GE(j.value("highscore_plane", 0.0), 12) << name << ": " << text;
        EXPECT_GE(j.value("coins", 0.0), 45) << name << ": " << text;
    }
    EXPECT_GE(json::parse(get(dir / "data" / "gyrelle.json")).value("games_played_plane", 0.0), 2);
}

// Readable files that are not what the game writes.
struct NotOurs {
    const char* label;
    std::string text;
    const char* why;
};
void PrintTo(const NotOurs& n, std::ostream* os) {
    *os << n.label;
}

class NotOursTest : public ::testing::TestWithParam<NotOurs> {};

TEST_P(NotOursTest, IsSetAsideAndTheBackupCarriesTheGame) {
    const NotOurs& bad = GetParam();
    faults::Scratch dir;
    const fs::path data = dir / "data";
    put(data / gyrelle::kProgressFile, bad.text);
    put(data / (std::string(gyrelle::kProgressFile) + ".bak"), kGoodProgress);

    const faults::GameRun run = run_game(headless(dir.path(), 900, {"--autoplay-plan", "plane,crash"}));
    ASSERT_EQ(run.code, 0) << run.output;
    const json g = read_dump(dir / "out.jsonl").back()["global"];
    EXPECT_GE(g["coins"], 45);
    EXPECT_GE(g["highscore"][1], 12);
    EXPECT_EQ(g["mode_locked"][0], 0);
    EXPECT_EQ(g["games_played"][1], 1);

    ASSERT_EQ(faults::lines_with(run.output, "could not be loaded"), 1) << run.output;
    EXPECT_EQ(faults::lines_with(run.output, bad.why), 1) << run.output;
    const auto kept = faults::names_starting(data, "gyrelle.json.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(get(data / kept[0]), bad.text) << "kept as it was";
    // Nothing the game could not read ever becomes the backup.
    EXPECT_EQ(gyrelle::progress_fault(get(data / "gyrelle.json.bak")), "");
    EXPECT_EQ(gyrelle::progress_fault(get(data / "gyrelle.json")), "");
}

std::string nested(int depth, const std::string& core) {
    return std::string(static_cast<std::size_t>(depth), '[') + core + std::string(static_cast<std::size_t>(depth), ']');
}

INSTANTIATE_TEST_SUITE_P(Progress, NotOursTest,
                         ::testing::Values(NotOurs{"coins_as_text", "{\"coins\": \"45\"}", "\"coins\" is not a number"},
                                           NotOurs{"a_value_nested_deep",
                                                   "{\"coins\": 7, \"x\": " + nested(100000, "1") + "}",
                                                   "nested too deeply"},
                                           NotOurs{"nested_deep", nested(100000, ""), "nested too deeply"},
                                           NotOurs{"nothing_usable", "{\"colour\": 3}", "none of the progress values"},
                                           NotOurs{"empty_object", "{}", "none of the progress values"},
                                           NotOurs{"emptied", "", "empty"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Emptying a settings or daily file (a crash, an editor) must not empty its backup too.
TEST(EmptiedIniFiles, KeepTheirBackupsAndAreReadThroughThem) {
    faults::Scratch dir;
    const fs::path data = dir / "data";
    put(data / gyrelle::kDailyFile, "");
    put(data / (std::string(gyrelle::kDailyFile) + ".bak"), kLateDaily);
    put(data / gyrelle::kSettingsFile, "\n");
    put(data / (std::string(gyrelle::kSettingsFile) + ".bak"), "[settings]\naudio=0\nmusic=1\n");

    // The autoplayer flips the sound switches (both files are written) and plays.
    const faults::GameRun run = run_game(headless(dir.path(), 900, {"--autoplay-plan", "sound,bonus"}));
    ASSERT_EQ(run.code, 0) << run.output;
    const json last = read_dump(dir / "out.jsonl").back();
    const json* gift = entity(last, "dailygift_button");
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ((*gift)["fields"]["availabe"], 0) << "the backup's date holds";
    EXPECT_EQ(last["global"]["Audio"], 0) << "the backup's switch, flipped off and on again";
    for (const char* file : {gyrelle::kDailyFile, gyrelle::kSettingsFile}) {
        for (const std::string& name : {std::string(file), std::string(file) + ".bak"})
            EXPECT_NE(get(data / name).find("="), std::string::npos) << name << " holds a value";
    }
    EXPECT_EQ(faults::lines_with(run.output, "could not be loaded"), 2) << run.output;
}

// A damaged progress file while the disk is full: it is set aside but its
// backup cannot be restored, and every save fails. Once space is back, the
// first save must build on the backup, not on the keys of one save point.
TEST(DamagedFileAndFullDisk, SpaceBackLocksNothingAgain) {
    faults::Scratch dir;
    const fs::path data = dir / "data";
    const std::string rich =
        "{\"coins\": 80, \"highscore_plane\": 7, \"mode_locked_bird\": 0, \"mode_locked_zigzag\": 0}\n";
    put(data / gyrelle::kProgressFile, "{\"coins\": 4");
    put(data / (std::string(gyrelle::kProgressFile) + ".bak"), rich);

    faults::GameRunOptions full;
    full.in_child = [] {
        ::signal(SIGXFSZ, SIG_IGN);  // ignored signals stay ignored across exec
        const rlimit tiny{8, 8};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    };
    const std::vector<std::string> play{"--headless",
                                        "--seed",
                                        "3",
                                        "--frames",
                                        "1500",
                                        "--data-dir",
                                        data.string(),
                                        "--autoplay-plan",
                                        "plane,crash,replay,crash"};
    const faults::GameRun on_full_disk = run_game(play, full);
    ASSERT_EQ(on_full_disk.code, 0) << on_full_disk.output;
    EXPECT_GE(faults::lines_with(on_full_disk.output, "could not"), 1) << on_full_disk.output;

    const faults::GameRun space_back = run_game(play);
    ASSERT_EQ(space_back.code, 0) << space_back.output;
    for (const char* name : {"gyrelle.json", "gyrelle.json.bak"}) {
        const std::string text = get(data / name);
        ASSERT_EQ(gyrelle::progress_fault(text), "") << name << ": " << text;
        const json j = json::parse(text);
        EXPECT_EQ(j.value("mode_locked_bird", 1.0), 0) << name << ": " << text;
        EXPECT_EQ(j.value("mode_locked_zigzag", 1.0), 0) << name << ": " << text;
        EXPECT_GE(j.value("highscore_plane", 0.0), 7) << name << ": " << text;
        EXPECT_GE(j.value("coins", 0.0), 80) << name << ": " << text;
    }
}

// Killed at random moments of start-up while it repairs a damaged file:
// whichever step the kill lands on, the next start has the backup's values.
TEST(KillDuringStartupRepair, TheBackupsValuesSurviveEveryKill) {
    constexpr int kKills = 40;
    faults::Scratch dir;
    const fs::path data = dir / "data";
    runtime::Random random(977);
    int repaired_before_the_kill = 0;
    // Kills spread over about one start-up, as long as it takes on this
    // build. A start-up on a busy machine may take far longer than the one
    // timed, or far less: the spread widens while no kill has yet come after
    // the repair, and narrows while none has come before it.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_game({"--headless", "--frames", "1", "--data-dir", (dir / "timing").string()}).code, 0);
    const auto startup_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    std::int64_t spread_us = startup_us * 3 / 2;
    for (int kill = 0; kill < kKills; ++kill) {
        if (kill > 0 && kill % 8 == 0) {
            if (repaired_before_the_kill == 0) spread_us *= 2;
            if (repaired_before_the_kill == kill) spread_us = std::max<std::int64_t>(spread_us / 2, 1000);
        }
        fs::remove_all(data);
        put(data / gyrelle::kProgressFile, "{\"coins\": 4");
        put(data / (std::string(gyrelle::kProgressFile) + ".bak"), kGoodProgress);
        put(data / gyrelle::kSettingsFile, std::string("\x01\x02", 2));
        put(data / (std::string(gyrelle::kSettingsFile) + ".bak"), "[settings]\nmusic=0\n");

        faults::BackgroundGame game =
            faults::BackgroundGame::start({"--headless", "--frames", "100000000", "--data-dir", data.string()});
        ::usleep(static_cast<useconds_t>(random.irandom_range(0, spread_us)));
        game.end(SIGKILL);
        if (get(data / gyrelle::kProgressFile) == kGoodProgress) ++repaired_before_the_kill;

        std::vector<std::string> log;
        runtime::Storage storage(data, [&](const std::string& line) { log.push_back(line); });
        gyrelle::GlobalState g;
        gyrelle::load_progress(g, storage);
        runtime::IniFile settings(storage, gyrelle::kSettingsFile, "settings");
        EXPECT_EQ(g.coins, 45) << "kill " << kill;
        EXPECT_EQ(g.mode_locked[0], 0) << "kill " << kill;
        EXPECT_EQ(settings.read_real("settings", "music", 1), 0) << "kill " << kill;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(repaired_before_the_kill, 0) << "some kills should come after the repair";
    EXPECT_LT(repaired_before_the_kill, kKills) << "some kills should come before it";
}

}  // namespace
