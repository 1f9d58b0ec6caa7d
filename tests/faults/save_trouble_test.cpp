// Saves that cannot be made: a full disk, a read-only data folder. Each file
// reports its trouble once, not at every save, and the game plays on with
// what it holds in memory.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "../game/game_fixture.h"
#include "child_process.h"
#include "core/identifiers.h"
#include "core/progress.h"
#include "core/settings.h"
#include "runtime/ini_file.h"

namespace gyrelle::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kGames = 6;

enum class Trouble { full_disk, read_only_folder };
void PrintTo(Trouble t, std::ostream* os) {
    *os << (t == Trouble::full_disk ? "a full disk" : "a read-only folder");
}

class SaveTroubleTest : public GameTest, public ::testing::WithParamInterface<Trouble> {
protected:
    void SetUp() override {
        GameTest::SetUp();
        dir = data_dir();
        fs::create_directories(dir);
        std::ofstream(dir / kProgressFile) << "{\"coins\": 40, \"highscore_plane\": 3}\n";
        std::ofstream(dir / kSettingsFile) << "[settings]\naudio=1\nmusic=1\n";
        std::ofstream(dir / kDailyFile) << "[daily]\nlast_date=46000\n";
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);  // a read-only folder goes too
        GameTest::TearDown();
    }

    fs::path dir;

    // Makes every write into the data folder fail, in this process only.
    // False when this process cannot be made to fail them.
    bool make_saves_fail(Trouble trouble) {
        if (trouble == Trouble::full_disk) {
            // Files cannot grow past a few bytes: writes fail as on a full disk.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit tiny{8, 8};
            return ::setrlimit(RLIMIT_FSIZE, &tiny) == 0;
        } else {
            fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            // The superuser writes into read-only folders; the nobody user does not.
            return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
        }
    }

    // Plays games, flips the sound switch and claims the daily bonus, many
    // times over, with every save failing. Reports the log and what the game holds.
    std::string play_with_failing_saves(Trouble trouble) {
        runtime::WorldConfig c;
        c.assets = &assets();
        c.scenes = game_scenes();
        c.data_dir = dir;
        c.seed = 11;
        c.now = 46378.5;
        std::vector<std::string> log;
        c.log = [&](const std::string& line) { log.push_back(line); };
        if (!make_saves_fail(trouble)) return std::string("skip: saves cannot be made to fail here");

        runtime::World w(std::move(c));
        w.start();
        const double coins_at_start = gyrelle::global(w).coins.value();
        auto pointer = [&](runtime::InputEvent::Type type) { w.input().queue({type, 0, 240, 600, runtime::Key::up}); };
        for (int game = 0; game < kGames; ++game) {
            change_room(w, kRoGame);  // a save point when the game begins
            for (int f = 0; f < 200 && w.scene() != kRoGame; ++f) w.tick();
            // One tap: the flyer sets off, falls onto the hub, and the results save again.
            for (int f = 0; f < 300; ++f) {
                if (f == 40) pointer(runtime::InputEvent::Type::pointer_down);
                if (f == 42) pointer(runtime::InputEvent::Type::pointer_up);
                w.tick();
            }
            write_setting(w.storage(), "audio", game % 2);
            runtime::IniFile daily(w.storage(), kDailyFile, "daily");
            daily.write_real("daily", "last_date", 46378 + game);
        }
        std::ostringstream out;
        out << "coins_at_start " << coins_at_start << "\n";
        out << "games_played " << gyrelle::global(w).games_played[kModePlane].value() << "\n";
        out << "frame " << w.frame() << "\n";
        for (const std::string& line : log) out << "log " << line << "\n";
        return out.str();
    }
};

TEST_P(SaveTroubleTest, IsReportedOncePerFileAndTheGamePlaysOn) {
    const std::string report = faults::in_child([this] { return play_with_failing_saves(GetParam()); });
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report.substr(6);
    std::istringstream in(report);
    std::map<std::string, int> lines_naming;
    int log_lines = 0;
    double games_played = -1, coins_at_start = -1;
    long frame = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "coins_at_start") words >> coins_at_start;
        if (tag == "games_played") words >> games_played;
        if (tag == "frame") words >> frame;
        if (tag != "log") continue;
        ++log_lines;
        for (const char* file : {kProgressFile, kSettingsFile, kDailyFile})
            if (line.find(std::string("/") + file + ":") != std::string::npos) ++lines_naming[file];
    }
    EXPECT_EQ(coins_at_start, 40) << "the files still load\n" << report;
    EXPECT_EQ(games_played, kGames) << "every game was counted in memory\n" << report;
    EXPECT_GT(frame, kGames * 200) << report;
    for (const char* file : {kProgressFile, kSettingsFile, kDailyFile})
        EXPECT_EQ(lines_naming[file], 1) << file << "\n" << report;
    EXPECT_EQ(log_lines, 3) << report;

    // Nothing was changed or left behind.
    std::ifstream progress(dir / kProgressFile);
    std::stringstream text;
    text << progress.rdbuf();
    EXPECT_EQ(text.str(), "{\"coins\": 40, \"highscore_plane\": 3}\n");
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveTroubleTest, ::testing::Values(Trouble::full_disk, Trouble::read_only_folder),
                         [](const auto& info) {
                             return std::string(info.param == Trouble::full_disk ? "FullDisk" : "ReadOnlyFolder");
                         });

}  // namespace
}  // namespace gyrelle::testing
