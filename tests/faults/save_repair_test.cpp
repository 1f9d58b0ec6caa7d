// A save that fails (the disk full for a moment) is repaired by the next
// save that works, which writes the whole state, not only its own keys; a
// data folder removed while the game runs comes back whole at the next save.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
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

class SaveRepairTest : public GameTest {
protected:
    // What a fresh start reads back: the file as it is on the disk.
    runtime::NumberMap on_disk() {
        runtime::Storage fresh(data_dir(), [](const std::string&) {});
        return fresh.load_map(kProgressFile, progress_fault);
    }
};

TEST_F(SaveRepairTest, TheSaveAfterAFailedOneWritesTheWholeState) {
    const std::string report = faults::in_child([this] {
        auto& w = start();
        w.start();
        GlobalState& g = global();
        g.coins = 5;
        save_point(g, w.storage(), {"coins"});
        // The disk is full for one save: the run's end, with its new best.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit tiny{8, limit.rlim_max};
        if (::setrlimit(RLIMIT_FSIZE, &tiny) != 0) return std::string("skip: no file-size limit here");
        g.highscore[kModePlane] = 20;
        g.games_played[kModePlane] = 1;
        save_point(g, w.storage(), {highscore_key(kModePlane), games_played_key(kModePlane), "coins"});
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::ostringstream out;
        out << "during " << on_disk()["highscore_plane"] << "\n";
        // Space again; the next save point owns only the gems.
        g.coins = 15;
        save_point(g, w.storage(), {"coins"});
        const auto after = on_disk();
        out << "after " << after.at("highscore_plane") << " " << after.at("games_played_plane") << " "
            << after.at("coins") << "\n";
        return out.str();
    });
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report.substr(6);
    EXPECT_NE(report.find("during 0\n"), std::string::npos) << "the failed save really failed\n" << report;
    EXPECT_NE(report.find("after 20 1 15\n"), std::string::npos) << report;
}

TEST_F(SaveRepairTest, AFolderRemovedWhileTheGameRunsComesBackWhole) {
    auto& w = start();
    w.start();
    GlobalState& g = global();
    g.coins = 60;
    g.mode_locked[kModeBird] = 0;
    save_point(g, w.storage(), {"mode_locked_bird", "coins"});
    write_setting(w.storage(), "music", 0);
    fs::remove_all(data_dir());

    g.coins = 70;  // the daily gift's save point owns only the gems
    save_point(g, w.storage(), {"coins"});
    const auto progress = on_disk();
    EXPECT_EQ(progress.at("coins"), 70);
    EXPECT_EQ(progress.at("mode_locked_bird"), 0) << "the mode bought before stays bought";
    runtime::Storage fresh(data_dir(), [](const std::string&) {});
    runtime::IniFile settings(fresh, kSettingsFile, "settings");
    EXPECT_EQ(settings.read_real("settings", "music", 1), 0) << "the other files come back too";
}

}  // namespace
}  // namespace gyrelle::testing
