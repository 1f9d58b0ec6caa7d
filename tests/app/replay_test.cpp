// Recorded runs, state hashes and the replays kept in tests/replays: a
// recorded run plays back frame for frame, and each kept replay still gives
// the hashes it gave when it was recorded, so a change of behaviour shows
// up as a named run and frame.

#include "replay/replay.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "harness/autoplay.h"
#include "replay/state_hash.h"

namespace fs = std::filesystem;
using nlohmann::json;

using gyrelle::testing::read_dump;
using Result = gyrelle::testing::BinaryResult;

namespace {

Result run(const std::string& args) {
    return gyrelle::testing::run_binary(args);
}

const fs::path kKeptReplays = fs::path(GYRELLE_TEST_DATA).parent_path() / "replays";
constexpr const char* kRerecord = "tests/replays/record.sh";

gyrelle::testing::ScratchDir temp_dir(const std::string& name) {
    return {"gyrelle-replay", name};
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// ---------------------------------------------------------------- hashes

TEST(StateHash, CoversTheWholeStateButItsOwnHashAndTheSoundsStartedSinceTheLastDump) {
    const json base = {{"frame", 12},
                       {"scene", "ro_game"},
                       {"global", {{"coins", 3}}},
                       {"entities", json::array({{{"kind", "player"}, {"x", 240.5}}})},
                       {"audio", {{"playing", json::array()}, {"started", json::array()}}}};
    const std::string h = app::state_hash(base);
    EXPECT_EQ(h.size(), 16u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);

    json with_own_hash = base, with_sounds = base;
    with_own_hash["hash"] = "0000000000000000";
    with_sounds["audio"]["started"].push_back({{"sound", "snd_jump"}, {"frame", 12}, {"loop", false}});
    EXPECT_EQ(app::state_hash(with_own_hash), h);
    EXPECT_EQ(app::state_hash(with_sounds), h);

    const char* changes[] = {"/frame", "/global/coins", "/entities/0/x", "/scene"};
    for (const char* where : changes) {
        json changed = base;
        json& v = changed[json::json_pointer(where)];
        v = v.is_string() ? json("ro_menu") : json(v.get<double>() + 1e-9 * (v.get<double>() + 1));
        EXPECT_NE(app::state_hash(changed), h) << where;
    }
    json playing = base;
    playing["audio"]["playing"].push_back("snd_music_ingame");
    EXPECT_NE(app::state_hash(playing), h);
}

TEST(StateHash, IsFnv1aOfTheCanonicalText) {
    EXPECT_EQ(app::fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(app::fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(app::canonical_state_text(json{{"b", 1}, {"a", {{"started", 1}}}, {"hash", "x"}}),
              R"({"a":{"started":1},"b":1})");
}

TEST(StateHash, LeavesOutThePlatformARunStartedAs) {
    const json desktop{{"frame", 1}, {"os", "desktop"}, {"display", {{"w", 480}, {"h", 800}}}};
    const json phone{{"frame", 1}, {"os", "android"}, {"display", {{"w", 1080}, {"h", 2340}}}};
    EXPECT_EQ(app::canonical_state_text(phone), R"({"frame":1})");
    EXPECT_EQ(app::state_hash(phone), app::state_hash(desktop));
}

// ---------------------------------------------------------------- the replay file

TEST(ReplayFile, TheHeaderReadsBackAsWritten) {
    app::ReplayHeader h;
    h.seed = 18446744073709551615ULL;
    h.now = *runtime::Clock::parse_iso("2026-03-14T09:30:00");
    h.android = true;
    h.display = {540, 960};
    h.player = "ada lovelace";
    h.files = {{"gyrelle.json", "{\n  \"coins\": 80\n}\n"}, {"gyrelle.data.bak", std::string("\0\xff\"\\\t\r#", 7)}};
    const std::string text =
        app::format_header(h) +
        app::format_event(7, {runtime::InputEvent::Type::pointer_down, 1, 240.125, 0.1, runtime::Key::up}) + "\n" +
        app::format_event(8, {runtime::InputEvent::Type::display, 0, 1688, 780, runtime::Key::up}) + "\n# frames 99\n";
    const app::ReplayResult r = app::parse_replay(text);
    ASSERT_EQ(r.error, "");
    const app::ReplayHeader& back = r.replay.header;
    EXPECT_EQ(back.seed, h.seed);
    EXPECT_EQ(back.now, h.now);
    EXPECT_TRUE(back.android);
    EXPECT_EQ(back.display, h.display);
    EXPECT_EQ(back.frames, 99);
    EXPECT_EQ(back.player, h.player);
    ASSERT_EQ(back.files.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.files[i].name, h.files[i].name);
        EXPECT_EQ(back.files[i].bytes, h.files[i].bytes);
    }
    const auto* events = r.replay.script.at(7);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->front().device, 1);
    EXPECT_EQ(events->front().x, 240.125);
    EXPECT_EQ(events->front().y, 0.1) << "numbers are written so they read back exactly";
    const auto* turn = r.replay.script.at(8);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->front().type, runtime::InputEvent::Type::display);
    EXPECT_EQ((std::array{turn->front().x, turn->front().y}), (std::array{1688.0, 780.0}));
    // It is an input script too.
    EXPECT_EQ(app::parse_input_script(text).error, "");
}

TEST(ReplayFile, FaultsAreNamed) {
    const std::string head = "# gyrelle-replay 1\n# seed 1\n# now 2026-03-14T09:30:00\n";
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"1 down 1 1\n", "not a replay"},
        {"# gyrelle-replay 2\n", "version 1"},
        {"# gyrelle-replay 1\n# now 2026-03-14T09:30:00\n", "'# seed'"},
        {"# gyrelle-replay 1\n# seed 1\n", "'# now'"},
        {head + "# seed 2\n", "line 4: 'seed' is given twice"},
        {head + "# os ios\n", "line 4: the os 'ios'"},
        {head + "# display 10\n", "display size"},
        {head + "# frames 0\n", "frame count"},
        {head + "# file ../escape \"x\"\n", "not a save file"},
        {head + "# file gyrelle.json \"\\q\"\n", "well-formed"},
        {head + "# file gyrelle.json \"\\x4\"\n", "well-formed"},
        {head + "# file gyrelle.json unquoted\n", "well-formed"},
        {head + "5 fly\n", "line 4: unknown event"},
    };
    for (const auto& c : cases) {
        const app::ReplayResult r = app::parse_replay(c.text);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.text << "-> " << r.error;
    }
}

TEST(AutoplayPlan, ReadsEveryStepAndNamesABadOne) {
    const app::PlanResult good = app::parse_plan(
        "bonus,buy:bird,zigzag,match:bird,fly:30,pause:back,crash,continue,"
        "replay,home,credits,sound,pause,pause:background,buy");
    ASSERT_EQ(good.error, "");
    EXPECT_EQ(good.steps.size(), 15u);
    EXPECT_EQ(good.steps[2].kind, app::PlanStep::Kind::run);
    EXPECT_EQ(good.steps[2].mode, 2);
    EXPECT_EQ(good.steps[4].frames, 30);
    for (const char* bad : {"fly", "fly:-3", "buy:plane", "match:car", "dance", "pause:later", "bonus:2"})
        EXPECT_NE(app::parse_plan(bad).error, "") << bad;
}

// ---------------------------------------------------------------- record and play back

TEST(Replay, ARecordedRunPlaysBackFrameForFrame) {
    const auto dir = temp_dir("roundtrip");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "gyrelle.json") << "{\"coins\": 31}";
    const std::string dump = " --dump-at every --dump ";
    const Result recorded =
        run("--headless --frames 440 --autoplay-plan plane,fly:40,crash,continue --data-dir " +
            (dir / "data").string() + " --record " + (dir / "run.replay").string() + dump + (dir / "a.jsonl").string());
    ASSERT_EQ(recorded.code, 0) << recorded.output;
    const std::string replay = read_text(dir / "run.replay");
    EXPECT_EQ(replay.rfind("# gyrelle-replay 1\n# seed ", 0), 0u) << replay.substr(0, 200);
    EXPECT_NE(replay.find("# file gyrelle.json \"{\\\"coins\\\": 31}\""), std::string::npos);
    EXPECT_NE(replay.find("# frames 440\n"), std::string::npos);

    // Played back in a fresh folder it runs to the recorded end by itself.
    const Result played =
        run("--headless --replay " + (dir / "run.replay").string() + dump + (dir / "b.jsonl").string());
    ASSERT_EQ(played.code, 0) << played.output;
    const auto a = read_dump(dir / "a.jsonl"), b = read_dump(dir / "b.jsonl");
    ASSERT_EQ(a.size(), 440u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(b[i]["hash"], a[i]["hash"]) << "frame " << i + 1 << " differs";
    EXPECT_LT(a.back()["global"]["coins"].get<double>(), 31 - 30 + 5) << "the run took the continue";
}

// A phone turned in the splash is fitted again as the menu starts, and the
// recording carries the turn: played back, it turns at the same frame.
TEST(Replay, ARunRecordedWithATurnPlaysBackFrameForFrame) {
    const auto dir = temp_dir("turn");
    std::ofstream(dir / "turn.txt") << "30 display 780x1688\n";
    const std::string dump = " --dump-at every --dump ";
    const Result recorded =
        run("--headless --frames 200 --seed 5 --now 2026-03-14T09:30:00 --os android --display 1688x780 --input " +
            (dir / "turn.txt").string() + " --data-dir " + (dir / "data").string() + " --record " +
            (dir / "run.replay").string() + dump + (dir / "a.jsonl").string());
    ASSERT_EQ(recorded.code, 0) << recorded.output;
    EXPECT_NE(read_text(dir / "run.replay").find("\n30 display 780x1688\n"), std::string::npos);
    const Result played =
        run("--headless --replay " + (dir / "run.replay").string() + dump + (dir / "b.jsonl").string());
    ASSERT_EQ(played.code, 0) << played.output;
    const auto a = read_dump(dir / "a.jsonl"), b = read_dump(dir / "b.jsonl");
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(b[i]["hash"], a[i]["hash"]) << "frame " << i + 1 << " differs";

    const json sideways = {{"x", 0}, {"y", 0}, {"w", 480}, {"h", 800}};
    const json upright = {{"x", 0}, {"y", 0}, {"w", 480}, {"h", 1038}};
    const json& splash = b.at(100);
    ASSERT_EQ(splash["scene"], "ro_int");
    EXPECT_EQ(splash["view"], sideways) << "the splash keeps its fit";
    EXPECT_EQ(splash["display"], (json{{"w", 1688}, {"h", 780}}));
    const json& menu = b.back();
    ASSERT_EQ(menu["scene"], "ro_menu");
    EXPECT_EQ(menu["view"], upright);
    EXPECT_EQ(menu["port"], (json{{"x", 0}, {"y", 0}, {"w", 780}, {"h", 1688}}));
    EXPECT_EQ(menu["display"], (json{{"w", 780}, {"h", 1688}}));
    EXPECT_EQ(menu["global"]["max_h"], 1038);
}

TEST(Replay, RefusesWhatWouldChangeTheRun) {
    const auto dir = temp_dir("refuse");
    app::ReplayHeader h;
    h.now = 46000;
    std::ofstream(dir / "r.replay") << app::format_header(h);
    fs::create_directories(dir / "used");
    std::ofstream(dir / "used" / "gyrelle.json") << "{}";
    const std::string replay = " --replay " + (dir / "r.replay").string();
    const struct {
        std::string args;
        const char* says;
        int code;
    } cases[] = {
        {"--headless --seed 3" + replay, "--replay cannot be combined with --seed", 2},
        {"--headless --autoplay" + replay, "with --autoplay", 2},
        {"--headless --display 10x10" + replay, "with --display", 2},
        {"--headless" + replay + " --data-dir " + (dir / "used").string(), "is not empty", 1},
        {"--headless --replay " + (dir / "missing.replay").string(), "cannot read the replay", 1},
        {"--headless --autoplay-plan fly", "autoplay plan, step 'fly'", 2},
        {"--headless --autoplay --input " + (dir / "r.replay").string(), "choose one", 2},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << " said: " << r.output;
    }
}

// ---------------------------------------------------------------- the kept replays

namespace {

std::vector<std::string> kept_replays() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kKeptReplays))
        if (e.path().extension() == ".replay") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Expected {
    long frame;
    std::string hash, scene;
};

std::vector<Expected> expected_hashes(const std::string& name) {
    std::ifstream in(kKeptReplays / (name + ".hashes"));
    std::vector<Expected> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Expected e;
        words >> e.frame >> e.hash >> e.scene;
        out.push_back(e);
    }
    return out;
}

class KeptReplay : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(KeptReplay, StillGivesTheRecordedStateHashes) {
    const std::string& name = GetParam();
    const auto expected = expected_hashes(name);
    ASSERT_FALSE(expected.empty()) << name << ".hashes is missing or empty; run " << kRerecord;
    std::string at;
    for (const Expected& e : expected) at += (at.empty() ? "" : ",") + std::to_string(e.frame);
    const auto dir = temp_dir("kept-" + name);
    const Result r = run("--headless --replay " + (kKeptReplays / (name + ".replay")).string() + " --dump " +
                         (dir / "out.jsonl").string() + " --dump-at " + at);
    ASSERT_EQ(r.code, 0) << r.output;
    const auto lines = read_dump(dir / "out.jsonl");
    ASSERT_EQ(lines.size(), expected.size()) << "the replay no longer reaches its last frame";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        if (lines[i]["hash"] == e.hash) continue;
        const std::string since = i == 0 ? "" : ", agreeing still at frame " + std::to_string(expected[i - 1].frame);
        FAIL() << "the replay '" << name << "' first differs at frame " << e.frame << since << " (recorded in scene "
               << e.scene << ", now in " << lines[i]["scene"].get<std::string>() << "): hash "
               << lines[i]["hash"].get<std::string>() << ", recorded " << e.hash
               << ".\nIf the game's behaviour changed on purpose, run " << kRerecord
               << " and commit the new files in tests/replays.";
    }
}

INSTANTIATE_TEST_SUITE_P(Recorded, KeptReplay, ::testing::ValuesIn(kept_replays()),
                         [](const auto& info) { return info.param; });
