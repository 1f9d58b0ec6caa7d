// The keys in a run, through the headless harness: they go in as an
// --input script, the same path a replay takes, and the dump shows what
// they did to the flyers and the scene.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace gyrelle::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the game headless on `script` for `frames` frames, dumping `dump_at`
// (every frame when empty); the dumps by frame.
std::map<long, json> play(const fs::path& dir, const std::string& script, long frames,
                          const std::vector<long>& dump_at = {}) {
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "in.txt") << script;
    fs::remove(dir / "out.jsonl");
    std::string which;
    for (const long f : dump_at) which += (which.empty() ? "" : ",") + std::to_string(f);
    const BinaryResult r = run_binary("--headless --seed 1 --data-dir " + (dir / "data").string() + " --frames " +
                                      std::to_string(frames) + " --input " + (dir / "in.txt").string() + " --dump " +
                                      (dir / "out.jsonl").string() + " --dump-at " + (which.empty() ? "every" : which));
    EXPECT_EQ(r.code, 0) << r.output;
    std::map<long, json> by_frame;
    for (json& line : read_dump(dir / "out.jsonl")) {
        const long frame = line["frame"].get<long>();
        by_frame[frame] = std::move(line);
    }
    return by_frame;
}

long first_frame_in(const std::map<long, json>& lines, const std::string& scene) {
    for (const auto& [frame, line] : lines)
        if (line["scene"] == scene) return frame;
    return -1;
}

// The fields of player `n`'s flyer in a frame's dump, or null when it has none.
json flyer(const json& line, int n = 1) {
    for (const json& e : line["entities"])
        if (e["kind"] == "player" && e["fields"]["player"] == n) return e["fields"];
    return nullptr;
}

std::string key(long frame, const char* name, const char* how) {
    return std::to_string(frame) + " key " + name + " " + how + "\n";
}

// The menu's frames and the way into a game from it.
struct Menu {
    long first = -1;  // the first frame of the menu
    // Enter plays a one-player game once the play button has slid in.
    [[nodiscard]] std::string enter() const {
        return key(first + 60, "enter", "down") + key(first + 61, "enter", "up");
    }
    // The two-player button.
    [[nodiscard]] std::string two_players() const {
        return std::to_string(first + 57) + " down 376 499\n" + std::to_string(first + 58) + " up 376 499\n";
    }
};

class KeyboardPlay : public ::testing::Test {
protected:
    void SetUp() override {
        static const long first = first_frame_in(play(dir, "", 300), "ro_menu");
        menu.first = first;
    }
    // The frame a run opened with `way_in` enters the game scene.
    long game_frame(const std::string& way_in) {
        return first_frame_in(play(dir, way_in, menu.first + 200, {}), "ro_game");
    }

    ScratchDir dir{"gyrelle-keys", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    Menu menu;
};

// Alone, the flyer answers the pointer only: the keys neither start nor
// steer it, nor fade the tutorial band, and Back waits for the band to go.
TEST_F(KeyboardPlay, AloneTheKeysLeaveTheFlyerAndTheTutorialBe) {
    ASSERT_GT(menu.first, 0);
    const std::string way_in = menu.enter();
    const long game = game_frame(way_in);
    ASSERT_GT(game, 0);
    const long down = game + 40, up = game + 70, end = up + 60;
    std::string keys;
    for (const char* name : {"up", "space"}) keys += key(down, name, "down") + key(up, name, "up");
    keys += key(up + 5, "back", "down") + key(up + 6, "back", "up");
    auto lines = play(dir, way_in + keys, end, {up - 1, end});
    ASSERT_EQ(lines[end]["global"]["mode"], 1);
    EXPECT_EQ(lines[end]["scene"], "ro_game");
    for (const long frame : {up - 1, end}) {
        const json held = flyer(lines[frame]);
        ASSERT_TRUE(held.is_object()) << frame;
        EXPECT_EQ(held["active"], 0) << frame;
        bool fading = true;
        for (const json& e : lines[frame]["entities"])
            if (e["kind"] == "draw_tutorial") fading = e["fields"]["die"] == 1;
        EXPECT_FALSE(fading) << frame << ": the band still waits for a touch";
    }
}

TEST_F(KeyboardPlay, InAMatchUpFliesPlayerOneAndSpacePlayerTwo) {
    ASSERT_GT(menu.first, 0);
    const std::string way_in = menu.two_players();
    const long game = game_frame(way_in);
    ASSERT_GT(game, 0);
    const long up = game + 40, space = game + 50, end = space + 20;
    auto lines = play(dir, way_in + key(up, "up", "down") + key(space, "up", "up") + key(space, "space", "down"), end,
                      {space - 1, end});
    ASSERT_EQ(lines[end]["global"]["twoplayers"], 1);
    const json one_held = flyer(lines[space - 1], 1), two_idle = flyer(lines[space - 1], 2);
    ASSERT_TRUE(one_held.is_object() && two_idle.is_object());
    EXPECT_LT(one_held["vspd"].get<double>(), 0);  // Up climbs player 1's plane
    EXPECT_GT(two_idle["vspd"].get<double>(), 0);  // while player 2's falls
    const json one_idle = flyer(lines[end], 1), two_held = flyer(lines[end], 2);
    ASSERT_TRUE(one_idle.is_object() && two_held.is_object());
    EXPECT_LT(two_held["vspd"].get<double>(), 0);
    EXPECT_GT(one_idle["vspd"].get<double>(), 0);
}

}  // namespace
}  // namespace gyrelle::testing
