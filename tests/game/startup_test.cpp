#include <fstream>

#include "core/boot.h"
#include "core/identifiers.h"
#include "core/progress.h"
#include "core/screen_fit.h"
#include "game_fixture.h"
#include "runtime/ini_file.h"

namespace gyrelle::testing {
namespace {

using runtime::Os;

void write_file(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

using StartupTest = GameTest;

TEST_F(StartupTest, FirstLaunchWithoutAnyFile) {
    start().start();
    const GlobalState& g = global();
    EXPECT_EQ(g.coins, 0);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(g.highscore[m], 0);
        EXPECT_EQ(g.games_played[m], 0);
    }
    EXPECT_EQ(g.mode_locked, (std::array<runtime::Real, 3>{1, 0, 1}));
    EXPECT_EQ(g.Audio, 1);
    EXPECT_EQ(g.Music, 1);
    EXPECT_EQ(g.mode, kModePlane);
    EXPECT_EQ(g.color_ground, (runtime::Color{90, 144, 0}));
    EXPECT_EQ(g.color[kModeZigzag], (runtime::Color{210, 113, 210}));
    EXPECT_EQ(g.color[3], runtime::kBlack);
    EXPECT_EQ(g.max_radius, 228);
    EXPECT_EQ(g.orbitx, 240);
    EXPECT_EQ(g.orbity, 400);
    EXPECT_EQ(g.max_w, 480);
    EXPECT_EQ(g.max_h, 800);
    EXPECT_FALSE(g.data_map.has_value());
    EXPECT_EQ(world().count<AsyncCtrl>(), 1);
    EXPECT_TRUE(world().tweens().initialised());
}

TEST_F(StartupTest, StoredProgressAndSettingsAreRead) {
    write_file(data_dir() / kProgressFile, R"({"coins": 42, "highscore_bird": 7, "mode_locked_bird": 0})");
    write_file(data_dir() / kSettingsFile, "[settings]\naudio=0\nmusic=1\n");
    start().start();
    const GlobalState& g = global();
    EXPECT_EQ(g.coins, 42);
    EXPECT_EQ(g.highscore[kModeBird], 7);
    EXPECT_EQ(g.mode_locked[kModeBird], 0);
    EXPECT_EQ(g.mode_locked[kModeZigzag], 1);  // missing key: its default
    EXPECT_EQ(g.Audio, 0);
    EXPECT_EQ(g.Music, 1);
}

TEST_F(StartupTest, SavePointWritesOnlyItsOwnKeys) {
    write_file(data_dir() / kProgressFile, R"({"coins": 5, "mode_locked_bird": 0, "highscore_zigzag": 9})");
    start().start();
    GlobalState& g = global();
    g.coins = 77;
    g.highscore[kModeZigzag] = 100;  // only in memory: not a key of this save point
    g.games_played[kModePlane] = 3;
    save_point(g, world().storage(), {"games_played_plane", "coins"});
    const auto map = world().storage().load_map(kProgressFile);
    EXPECT_EQ(map.at("coins"), 77);
    EXPECT_EQ(map.at("games_played_plane"), 3);
    EXPECT_EQ(map.at("mode_locked_bird"), 0);
    EXPECT_EQ(map.at("highscore_zigzag"), 9);
    EXPECT_EQ(map.count("highscore_bird"), 0u);
    EXPECT_FALSE(g.data_map.has_value());
}

TEST_F(StartupTest, AnUnreadableProgressFileLosesNothing) {
    // Two good saves, then the file is damaged: the backup of the earlier save is used.
    write_file(data_dir() / kProgressFile, R"({"coins": 12})");
    {
        runtime::Storage s(data_dir(), [](const std::string&) {});
        s.save_map(kProgressFile, {{"coins", 30}});
    }
    write_file(data_dir() / kProgressFile, R"({"coins": 3)");
    start().start();
    EXPECT_EQ(global().coins, 12);
    bool kept_aside = false;
    for (const auto& f : std::filesystem::directory_iterator(data_dir()))
        kept_aside |= f.path().filename().string().starts_with("gyrelle.json.unreadable-");
    EXPECT_TRUE(kept_aside);
}

TEST_F(StartupTest, AndroidFitsTheDisplayAndSignsIn) {
    struct Case {
        int dw, dh;
        bool frameskip;
    } cases[] = {{479, 800, true}, {480, 800, false}, {540, 960, false}};
    for (const Case& c : cases) {
        start(Os::android, c.dw, c.dh).start();
        EXPECT_EQ(world().count<Frameskip>(), c.frameskip ? 1 : 0) << c.dw;
        auto& services = dynamic_cast<runtime::RecordingGameServices&>(world().services());
        EXPECT_EQ(services.calls(), std::vector<std::string>{"sign_in"});
    }
    start(Os::desktop, 320, 480).start();
    EXPECT_EQ(world().count<Frameskip>(), 0);
    EXPECT_EQ(global().max_w, 480);
    auto& services = dynamic_cast<runtime::RecordingGameServices&>(world().services());
    EXPECT_TRUE(services.calls().empty());
}

TEST_F(StartupTest, SignedInPlayerResult) {
    for (Os os : {Os::android, Os::desktop}) {
        auto& w = start(os, 480, 800);
        w.start();
        auto& services = dynamic_cast<runtime::RecordingGameServices&>(w.services());
        services.deliver({{{"id", 7.0}, {"name", std::string("x")}}});
        w.tick();
        EXPECT_FALSE(global().OurName.has_value());
        const std::size_t before = services.calls().size();
        services.deliver({{{"id", 1002.0}, {"name", std::string("Ada")}, {"playerid", std::string("p-1")}}});
        w.tick();
        EXPECT_EQ(global().OurName, "Ada");
        EXPECT_EQ(global().OurId, "p-1");
        std::vector<std::string> expected;
        if (os == Os::android)
            expected = {"load_leaderboard LB_EXTRA 1 100 0", "load_leaderboard LB_BIRD 1 100 0",
                        "load_leaderboard LB_ZIGZAG 1 100 0"};
        expected.insert(expected.end(), {"load_challenges", "load_friends", "load_progress"});
        EXPECT_EQ(
            std::vector<std::string>(services.calls().begin() + static_cast<long>(before), services.calls().end()),
            expected);
    }
}

}  // namespace
}  // namespace gyrelle::testing
