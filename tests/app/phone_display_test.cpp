// The game on phone displays, through the real binary (`--os android
// --display WxH`): where the play area goes, the curtain over tall views, and
// taps and pauses under the frame skip.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A headless run on a phone display of `display`, dumped every frame.
std::vector<json> run_phone(const fs::path& dir, const std::string& display, int frames, const std::string& script = "",
                            const std::string& dump_at = "every") {
    std::string input;
    if (!script.empty()) {
        std::ofstream(dir / "in.txt") << script;
        input = " --input " + (dir / "in.txt").string();
    }
    fs::remove_all(dir / "data");
    fs::remove(dir / "out.jsonl");
    const auto r =
        gyrelle::testing::run_binary("--headless --seed 1 --now 2026-03-14T09:30:00 --os android --display " + display +
                                     " --data-dir " + (dir / "data").string() + " --frames " + std::to_string(frames) +
                                     input + " --dump " + (dir / "out.jsonl").string() + " --dump-at " + dump_at);
    EXPECT_EQ(r.code, 0) << r.output;
    return gyrelle::testing::read_dump(dir / "out.jsonl");
}

std::optional<json> entity(const json& frame, const std::string& kind) {
    for (const json& e : frame["entities"])
        if (e["kind"] == kind) return e;
    return std::nullopt;
}

json rect(int x, int y, int w, int h) {
    return {{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

long first_frame_in(const std::vector<json>& lines, const std::string& scene) {
    for (const json& l : lines)
        if (l["scene"] == scene) return l["frame"].get<long>();
    return -1;
}

const json& at(const std::vector<json>& lines, long frame) {
    return lines.at(static_cast<std::size_t>(frame - 1));
}

}  // namespace

TEST(PhoneDisplay, TheWholePlayAreaIsShownCentredWhereTheDisplaysShapeWouldCutIt) {
    const gyrelle::testing::ScratchDir dir("gyrelle-phone", "fit");
    struct Case {
        const char* display;
        json view, port;
    } cases[] = {
        {"600x900", rect(0, 0, 480, 800), rect(30, 0, 540, 900)},
        {"960x540", rect(0, 0, 480, 800), rect(318, 0, 324, 540)},
        {"320x480", rect(0, 0, 480, 800), rect(16, 0, 288, 480)},
        {"1536x2048", rect(0, 0, 480, 800), rect(154, 0, 1228, 2048)},
        {"540x960", rect(0, 0, 480, 853), rect(0, 0, 540, 960)},
        {"400x800", rect(0, 0, 480, 800), rect(0, 0, 400, 666)},
    };
    for (const Case& c : cases) {
        // The splash already draws through the fitted view and port, and so does the menu.
        const auto lines = run_phone(dir, c.display, 200, "", "1,200");
        ASSERT_EQ(lines.size(), 2u) << c.display;
        EXPECT_EQ(lines.back()["scene"], "ro_menu") << c.display;
        for (const json* l : {&lines.front(), &lines.back()}) {
            EXPECT_EQ((*l)["view"], c.view) << c.display << " frame " << (*l)["frame"];
            EXPECT_EQ((*l)["port"], c.port) << c.display << " frame " << (*l)["frame"];
        }
        EXPECT_EQ(lines.back()["global"]["max_w"], c.view["w"]) << c.display;
        EXPECT_EQ(lines.back()["global"]["max_h"], c.view["h"]) << c.display;
    }
}

TEST(PhoneDisplay, TheCurtainCoversATallViewBeforeTheSceneChanges) {
    const gyrelle::testing::ScratchDir dir("gyrelle-phone", "curtain");
    const auto lines = run_phone(dir, "720x1560", 200);
    ASSERT_EQ(lines.front()["view"], rect(0, 0, 480, 1040));
    const long menu = first_frame_in(lines, "ro_menu");
    ASSERT_GT(menu, 0);
    // From the frame its timer starts until the change, the curtain's edge
    // lies below the view's bottom: nothing of either scene shows.
    int covering = 0;
    for (long f = 1; f < menu; ++f) {
        const auto curtain = entity(at(lines, f), "room_transition");
        if (!curtain) continue;
        EXPECT_EQ((*curtain)["fields"]["room_target"], 1);
        if ((*curtain)["fields"]["ytarget"] != -32) {
            EXPECT_EQ((*curtain)["fields"]["ytarget"], 1040 + 128) << f;  // dropping past the view
        }
        if ((*curtain)["alarm"][0] >= 0) {
            EXPECT_GT((*curtain)["y"].get<double>(), 1040) << f;
            ++covering;
        }
    }
    EXPECT_EQ(covering, 2);  // the two frames of its timer
}

TEST(PhoneDisplay, OnAnExactPlayAreaTheCurtainKeepsItsTiming) {
    const gyrelle::testing::ScratchDir dir("gyrelle-phone", "timing");
    const auto lines = run_phone(dir, "480x800", 200);
    long first = -1, gone = -1;
    for (const json& l : lines) {
        const bool there = entity(l, "room_transition").has_value();
        if (there && first < 0) first = l["frame"].get<long>();
        if (first > 0 && !there && gone < 0) gone = l["frame"].get<long>();
    }
    ASSERT_GT(first, 0);
    // The change is asked for in its 21st frame (the next dump is the menu's),
    // and its 52nd step removes it.
    EXPECT_EQ(first_frame_in(lines, "ro_menu"), first + 21);
    EXPECT_EQ(gone, first + 51);
}

// Into the game on a narrow display (frame-skipped), then `more` as input.
class NarrowGame : public ::testing::Test {
protected:
    gyrelle::testing::ScratchDir dir{"gyrelle-phone", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string play;
    long game = -1;

    void SetUp() override {
        const long menu = first_frame_in(run_phone(dir, "400x800", 300), "ro_menu");
        ASSERT_GT(menu, 0);
        std::ostringstream s;
        s << menu + 60 << " down 240 313\n" << menu + 61 << " up 240 313\n";
        play = s.str();
        game = first_frame_in(run_phone(dir, "400x800", static_cast<int>(menu) + 120, play), "ro_game");
        ASSERT_GT(game, 0);
    }
    std::vector<json> then(const std::string& more, long frames) {
        return run_phone(dir, "400x800", static_cast<int>(frames), play + more);
    }
};

TEST_F(NarrowGame, AQuickTapLiftsThePlaneAndStartsTheTutorialsFade) {
    const long tap = game + 3;
    std::ostringstream s;
    s << tap << " down 240 600\n" << tap << " up 240 600\n";
    const auto lines = then(s.str(), tap + 2);
    const auto flyer = entity(at(lines, tap), "player");
    ASSERT_TRUE(flyer);
    EXPECT_EQ((*flyer)["fields"]["active"], 1);
    EXPECT_NEAR((*flyer)["fields"]["vspd"].get<double>(), -0.4, 1e-9);  // thrust for its one frame
    EXPECT_NEAR((*flyer)["fields"]["radius"].get<double>(), 128.4, 1e-9);
    const auto tutorial = entity(at(lines, tap), "draw_tutorial");
    ASSERT_TRUE(tutorial);
    EXPECT_GE((*tutorial)["alarm"][0].get<int>(), 0);
    EXPECT_NEAR((*entity(at(lines, tap + 1), "player"))["fields"]["vspd"].get<double>(), -0.2, 1e-9);
}

TEST_F(NarrowGame, APauseAskedForInEitherKindOfFrameIsTaken) {
    // The first press starts the plane; then the system's report, in a
    // skipped frame and, in another run, in a drawn one.
    const long start = game + 3;
    std::ostringstream s;
    s << start << " down 240 600\n" << start + 1 << " up 240 600\n";
    const auto probe = then(s.str(), start + 12);
    for (const bool skipped : {true, false}) {
        long ask = start + 4;
        while (at(probe, ask)["draw_enabled"] != !skipped) ++ask;
        std::ostringstream more;
        more << s.str() << ask << " background\n";
        const auto lines = then(more.str(), ask + 2);
        const auto pause_at = [&](long f) { return (*entity(at(lines, f), "pause_button"))["fields"]["pause"]; };
        EXPECT_EQ(at(lines, ask)["draw_enabled"], !skipped) << ask;
        EXPECT_EQ(pause_at(ask), skipped ? 0 : 1) << ask;
        EXPECT_EQ(pause_at(ask + 1), 1) << ask;  // a skipped frame's request is taken in the next, drawn one
        EXPECT_EQ(at(lines, ask + 1)["draw_enabled"], true);
    }
}
