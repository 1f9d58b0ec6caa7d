// Drives the real binary through its headless harness, as outside checks do.

#include <gtest/gtest.h>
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

namespace fs = std::filesystem;

using gyrelle::testing::read_dump;
using Result = gyrelle::testing::BinaryResult;

namespace {

Result run(const std::string& args) {
    return gyrelle::testing::run_binary(args);
}

gyrelle::testing::ScratchDir temp_dir(const std::string& name) {
    return {"gyrelle-harness", name};
}

std::string common(const fs::path& dir) {
    return "--headless --seed 1 --data-dir " + (dir / "data").string();
}

}  // namespace

TEST(Harness, DumpsTheRequestedFramesAndWritesAScreenshot) {
    const auto dir = temp_dir("dump");
    const Result r = run(common(dir) + " --frames 30 --dump " + (dir / "out.jsonl").string() +
                         " --dump-at 1,30 --screenshot " + (dir / "s.png").string());
    ASSERT_EQ(r.code, 0) << r.output;
    const auto lines = read_dump(dir / "out.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["frame"], 1);
    EXPECT_EQ(lines[1]["frame"], 30);
    for (const char* key : {"scene", "global", "entities", "view", "port", "surface", "draw_enabled", "audio",
                            "services", "ads", "notifications", "urls", "exit", "os", "display"})
        EXPECT_TRUE(lines[1].contains(key)) << key;
    for (const char* key : {"playing", "paused", "gains", "started"}) EXPECT_TRUE(lines[1]["audio"].contains(key));
    ASSERT_FALSE(lines[1]["entities"].empty());
    for (const char* key : {"kind", "id", "x", "y", "depth", "sprite", "image_index", "image_angle", "image_xscale",
                            "image_yscale", "alpha", "deactivated", "alarm", "fields"})
        EXPECT_TRUE(lines[1]["entities"][0].contains(key)) << key;
    EXPECT_EQ(lines[1]["view"], (nlohmann::json{{"x", 0}, {"y", 0}, {"w", 480}, {"h", 800}}));
    EXPECT_EQ(lines[1]["os"], "desktop");
    EXPECT_EQ(lines[1]["display"], (nlohmann::json{{"w", 480}, {"h", 800}}));

    std::ifstream png(dir / "s.png", std::ios::binary);
    std::array<char, 8> magic{};
    png.read(magic.data(), magic.size());
    EXPECT_EQ(std::string(magic.data() + 1, 3), "PNG");
}

TEST(Harness, TheDumpNamesThePlatformAndTheFittedPhoneScreen) {
    const auto dir = temp_dir("phone");
    const Result r = run(common(dir) + " --os android --display 1080x2340 --frames 300 --dump " +
                         (dir / "out.jsonl").string() + " --dump-at 1,300");
    ASSERT_EQ(r.code, 0) << r.output;
    const auto lines = read_dump(dir / "out.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["os"], "android");
    EXPECT_EQ(lines[1]["display"], (nlohmann::json{{"w", 1080}, {"h", 2340}}));
    // The start-up draws on the whole display; every later scene through the fitted view.
    EXPECT_EQ(lines[0]["scene"], "ro_int");
    EXPECT_EQ(lines[1]["scene"], "ro_menu");
    EXPECT_EQ(lines[1]["view"], (nlohmann::json{{"x", 0}, {"y", 0}, {"w", 480}, {"h", 1040}}));
    EXPECT_EQ(lines[1]["port"], (nlohmann::json{{"x", 0}, {"y", 0}, {"w", 1080}, {"h", 2340}}));
}

// The first frame whose dump shows `scene`, in a run given `script` as input.
long first_frame_in(const fs::path& dir, const std::string& scene, const std::string& script = "") {
    std::string input;
    if (!script.empty()) {
        std::ofstream(dir / "probe_in.txt") << script;
        input = " --input " + (dir / "probe_in.txt").string();
    }
    const Result r =
        run(common(dir) + " --frames 400" + input + " --dump " + (dir / "probe.jsonl").string() + " --dump-at every");
    for (const auto& line : read_dump(dir / "probe.jsonl"))
        if (line["scene"] == scene) return line["frame"].get<long>();
    return -1;
}

TEST(Harness, ScriptedInputReachesTheGameOnItsFrame) {
    const auto dir = temp_dir("input");
    // The splash leads to the menu by itself; a tap on the play button, once
    // it has slid into place and the curtain has lifted, starts the game.
    const long menu = first_frame_in(dir, "ro_menu");
    ASSERT_GT(menu, 0);
    std::ostringstream play;
    play << "# tap the play button\n" << menu + 60 << " down 240 313\n" << menu + 61 << " up 240 313\n";
    const long game = first_frame_in(dir, "ro_game", play.str());
    ASSERT_GT(game, menu + 61);
    const long tap = game + 2;
    std::ofstream(dir / "in.txt") << play.str() << "# a held press in the game\n"
                                  << tap << " down 240 600\n"
                                  << tap + 5 << " up 240 600\n\n";
    const Result r = run(common(dir) + " --frames " + std::to_string(tap + 2) + " --input " +
                         (dir / "in.txt").string() + " --dump " + (dir / "out.jsonl").string() + " --dump-at every");
    ASSERT_EQ(r.code, 0) << r.output;
    const auto lines = read_dump(dir / "out.jsonl");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(tap + 2));
    EXPECT_EQ(lines[static_cast<std::size_t>(game - 2)]["scene"], "ro_menu");
    // The game's music starts as the scene opens, at the end of the frame
    // before; the held press starts the plane's engine, looping, in its frame.
    const auto& opened = lines[static_cast<std::size_t>(game - 1)]["audio"]["started"];
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (nlohmann::json{{"sound", "snd_music_ingame"}, {"frame", game - 1}, {"loop", true}}));
    EXPECT_TRUE(lines[static_cast<std::size_t>(tap - 2)]["audio"]["started"].empty());
    const auto& pressed = lines[static_cast<std::size_t>(tap - 1)]["audio"]["started"];
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], (nlohmann::json{{"sound", "snd_plane"}, {"frame", tap}, {"loop", true}}));
    EXPECT_EQ(lines.back()["global"]["mode"], 1);
}

TEST(Harness, BadCommandLinesAndScriptsAreNamed) {
    const auto dir = temp_dir("bad");
    std::ofstream(dir / "bad.txt") << "1 down 10 10\n2 jump 3 4\n";
    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--headless --frames zero", "--frames"},
        {"--headless --frames", "needs a value"},
        {"--headless --dump-at 1,x --dump out", "--dump-at"},
        {"--headless --now 2026-13-01T00:00:00", "--now"},
        {"--headless --os ios", "--os"},
        {"--headless --display 0x10", "--display"},
        {"--headless --input " + (dir / "bad.txt").string(), "line 2"},
        {"--headless --input " + (dir / "missing.txt").string(), "cannot read"},
        {"--dump x.jsonl", "--headless"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_NE(r.code, 0) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << " said: " << r.output;
    }
}

TEST(Harness, HelpAndVersion) {
    const Result help = run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.output.find("--headless"), std::string::npos);
    const Result version = run("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.output.rfind("gyrelle ", 0), 0u);
}
