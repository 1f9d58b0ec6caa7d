// Every file the game reads, holding what a crash, a bad disk or a curious
// player could leave in it: the game starts with what the storage rules
// give (the values as stored when they are numbers, else the defaults or
// the backup), and then plays a game on them.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "../game/game_fixture.h"
#include "core/identifiers.h"
#include "game/player.h"
#include "runtime/ini_file.h"
#include "screens/daily_bonus.h"

namespace gyrelle::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kNow = 46378.5;  // the fixture's clock

std::string nested(int depth, const std::string& core) {
    return std::string(static_cast<std::size_t>(depth), '[') + core + std::string(static_cast<std::size_t>(depth), ']');
}
std::string padded_past(std::size_t limit, const std::string& text) {
    return text + std::string(limit, ' ');
}
const std::string kBinary(
    "\x7f"
    "ELF\x02\x01\x00\x00\xff\xfe\x00\x17 junk",
    17);

struct OddFile {
    const char* label;
    const char* file;
    std::string text;
    std::string backup;  // none when empty
    // What start-up must have made of it.
    std::function<void(const GlobalState&)> expect;
    std::optional<bool> daily_ready = std::nullopt;  // for the daily-bonus file
};

void defaults(const GlobalState& g) {
    EXPECT_EQ(g.coins, 0);
    EXPECT_EQ(g.highscore[kModePlane], 0);
    EXPECT_EQ(g.mode_locked[kModeBird], 1);
    EXPECT_EQ(g.mode_locked[kModeZigzag], 1);
}
auto coins_are(double v) {
    return [v](const GlobalState& g) { EXPECT_EQ(g.coins.value(), v); };
}
auto sound_is(double audio, double music) {
    return [audio, music](const GlobalState& g) {
        EXPECT_EQ(g.Audio.value(), audio);
        EXPECT_EQ(g.Music.value(), music);
    };
}
void nothing(const GlobalState&) {}

const std::string kGoodBackup = "{\"coins\": 33, \"mode_locked_bird\": 0}";
void backup_values(const GlobalState& g) {
    EXPECT_EQ(g.coins, 33);
    EXPECT_EQ(g.mode_locked[kModeBird], 0);
}

std::vector<OddFile> odd_files() {
    const std::size_t map_limit = runtime::Storage::kMaxMapBytes, ini_limit = runtime::IniFile::kMaxBytes;
    return {
        // The progress file: damaged ones give way to the backup, or to the defaults.
        {"progress_truncated", kProgressFile, "{\"coins\": 40, \"highsc", "", defaults},
        {"progress_truncated_with_backup", kProgressFile, "{\"coins\": 40, \"highsc", kGoodBackup, backup_values},
        {"progress_binary", kProgressFile, kBinary, kGoodBackup, backup_values},
        {"progress_huge", kProgressFile, padded_past(map_limit, "{\"coins\": 40}"), "", defaults},
        {"progress_nested_deep", kProgressFile, nested(200000, ""), kGoodBackup, backup_values},
        // Absurd nesting anywhere, a value of the wrong type, or nothing usable: not
        // a file the game wrote, so damaged like any other.
        {"progress_nested_inside", kProgressFile, "{\"coins\": 7, \"x\": " + nested(200000, "1") + "}", "", defaults},
        {"progress_nested_inside_with_backup", kProgressFile, "{\"coins\": 7, \"x\": " + nested(40, "1") + "}",
         kGoodBackup, backup_values},
        {"progress_coins_only", kProgressFile, "{\"coins\": 12}", "", coins_are(12)},
        {"progress_coins_as_text", kProgressFile, "{\"coins\": \"45\"}", "", defaults},
        {"progress_coins_as_text_with_backup", kProgressFile, "{\"coins\": \"45\", \"highscore_plane\": 5}",
         kGoodBackup, backup_values},
        {"progress_nothing_usable_with_backup", kProgressFile, "{\"colour\": 3}", kGoodBackup, backup_values},
        {"progress_empty_object_with_backup", kProgressFile, "{}", kGoodBackup, backup_values},
        {"progress_nan_literal", kProgressFile, "{\"coins\": NaN}", "", defaults},
        {"progress_nan_text", kProgressFile, "{\"coins\": \"NaN\", \"highscore_plane\": 5}", "", defaults},
        {"progress_nan_text_with_backup", kProgressFile, "{\"coins\": \"NaN\", \"highscore_plane\": 5}", kGoodBackup,
         backup_values},
        // Numbers are numbers: they load as stored, however odd.
        {"progress_negative", kProgressFile, "{\"coins\": -5, \"highscore_plane\": -3, \"games_played_plane\": -1}", "",
         [](const GlobalState& g) {
             EXPECT_EQ(g.coins, -5);
             EXPECT_EQ(g.highscore[kModePlane], -3);
             EXPECT_EQ(g.games_played[kModePlane], -1);
         }},
        {"progress_fractional", kProgressFile, "{\"coins\": 2.5, \"mode_locked_bird\": 0.5, \"highscore_plane\": 0.25}",
         "",
         [](const GlobalState& g) {
             EXPECT_EQ(g.coins, 2.5);
             EXPECT_EQ(g.mode_locked[kModeBird], 0.5);
             EXPECT_EQ(g.highscore[kModePlane], 0.25);
         }},
        {"progress_absurd", kProgressFile,
         "{\"coins\": 1e308, \"highscore_plane\": 1.7976931348623157e308, \"games_played_plane\": -1e308, "
         "\"highscore_bird\": 1e999}",
         "",
         [](const GlobalState& g) {
             EXPECT_EQ(g.coins.value(), 1e308);
             EXPECT_EQ(g.highscore[kModePlane].value(), 1.7976931348623157e308);
             EXPECT_EQ(g.games_played[kModePlane].value(), -1e308);
             EXPECT_EQ(g.highscore[kModeBird], 0) << "too large for a number: skipped";
         }},

        // The settings file: damaged ones give way to the backup, or to sound and music on.
        {"settings_truncated", kSettingsFile, "[settings]\naudio=0\nmus", "", sound_is(0, 1)},
        {"settings_binary", kSettingsFile, kBinary, "", sound_is(1, 1)},
        {"settings_emptied_with_backup", kSettingsFile, "", "[settings]\nmusic=0\n", sound_is(1, 0)},
        {"settings_binary_with_backup", kSettingsFile, kBinary, "[settings]\nmusic=0\n", sound_is(1, 0)},
        {"settings_huge", kSettingsFile, padded_past(ini_limit, "[settings]\naudio=0\n"), "", sound_is(1, 1)},
        {"settings_nested", kSettingsFile, nested(10000, "settings") + "\naudio=0\n", "", sound_is(1, 1)},
        {"settings_nan", kSettingsFile, "[settings]\naudio=nan\nmusic=NaN\n", "", sound_is(1, 1)},
        {"settings_negative", kSettingsFile, "[settings]\naudio=-1\nmusic=-0\n", "", sound_is(-1, 0)},
        {"settings_fractional", kSettingsFile, "[settings]\naudio=0.5\nmusic=0.75\n", "", sound_is(0.5, 0.75)},
        {"settings_stray_carriage_returns", kSettingsFile, "[settings]\r\r\naudio=0\r\r\n", "", sound_is(0, 1)},
        {"settings_absurd", kSettingsFile, "[settings]\naudio=1e308\nmusic=1e999\n", "", sound_is(1e308, 1)},

        // The daily-bonus file: what it says decides whether the bonus is ready.
        {"daily_truncated", kDailyFile, "[daily]\nlast_da", "", nothing, true},
        {"daily_emptied_with_backup", kDailyFile, "", "[daily]\nlast_date=" + std::to_string(kNow - 0.25) + "\n",
         nothing, false},
        {"daily_truncated_with_backup", kDailyFile, "[daily]\nlast_da",
         "[daily]\nlast_date=" + std::to_string(kNow - 0.25) + "\n", nothing, false},
        {"daily_binary", kDailyFile, kBinary, "", nothing, true},
        {"daily_binary_with_backup", kDailyFile, kBinary, "[daily]\nlast_date=" + std::to_string(kNow - 0.25) + "\n",
         nothing, false},
        {"daily_huge", kDailyFile, padded_past(ini_limit, "[daily]\nlast_date=46378\n"), "", nothing, true},
        {"daily_nested", kDailyFile, nested(10000, "daily") + "\nlast_date=46378\n", "", nothing, true},
        {"daily_nan", kDailyFile, "[daily]\nlast_date=nan\n", "", nothing, true},
        {"daily_negative", kDailyFile, "[daily]\nlast_date=-1e6\n", "", nothing, true},
        {"daily_fractional", kDailyFile, "[daily]\nlast_date=46378.25\n", "", nothing, false},
        {"daily_absurd", kDailyFile, "[daily]\nlast_date=1e308\n", "", nothing, false},
        {"daily_absurd_negative", kDailyFile, "[daily]\nlast_date=-1e308\n", "", nothing, true},
    };
}

// Test names and failure messages show the case by its label.
void PrintTo(const OddFile& odd, std::ostream* os) {
    *os << odd.label;
}

class OddFileTest : public GameTest, public ::testing::WithParamInterface<OddFile> {
protected:
    void put(const std::string& name, const std::string& text) {
        fs::create_directories(data_dir());
        std::ofstream(data_dir() / name, std::ios::binary) << text;
    }
};

TEST_P(OddFileTest, StartsAsTheStorageRulesSayAndPlaysOn) {
    const OddFile& odd = GetParam();
    put(odd.file, odd.text);
    if (!odd.backup.empty()) put(std::string(odd.file) + ".bak", odd.backup);

    auto& w = in_scene(kRoMenu);
    odd.expect(global());
    run(120);  // the menu shows the stats line and the daily gift
    if (odd.daily_ready) {
        const DailygiftButton* gift = w.first<DailygiftButton>();
        ASSERT_NE(gift, nullptr);
        EXPECT_EQ(gift->availabe, *odd.daily_ready);
    }

    // A game on those values: it is counted and saved, the flyer crashes,
    // the results rate the score and save again.
    change_room(w, kRoGame);
    while (w.scene() != kRoGame && w.frame() < 400) run(1);
    ASSERT_EQ(w.scene(), kRoGame);
    run(30);
    press();
    run(2);
    release();
    run(300);
    EXPECT_FALSE(w.exists<Player>()) << "the flyer fell onto the hub";
    const runtime::NumberMap saved = w.storage().load_map(kProgressFile);
    for (const auto& [key, value] : saved) EXPECT_TRUE(std::isfinite(value)) << key;
    EXPECT_EQ(saved.count("coins"), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, OddFileTest, ::testing::ValuesIn(odd_files()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gyrelle::testing
