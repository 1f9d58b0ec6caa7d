// Every file the game keeps, damaged every way a disk, a copy or a hand can
// damage it: each is read through its backup, the backup stays as it was,
// and the next save never makes the damaged file the backup.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/online/online_account.h"
#include "app/online/session_outbox.h"
#include "binary_runner.h"
#include "core/identifiers.h"
#include "core/progress.h"
#include "runtime/file_seal.h"
#include "runtime/ini_file.h"
#include "runtime/storage.h"

namespace gyrelle::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// It holds no digits, so the kinds of damage that look for digits pass over the secret itself.
const std::string kSecret(64, 'a');

// One kind of file: how the game writes a value into it and reads it back.
struct Kind {
    const char* label;
    const char* name;                                             // in its folder
    std::function<void(const fs::path& dir, int value)> write;    // as the game saves it
    std::function<std::optional<int>(const fs::path& dir)> read;  // as the game loads it
    // Decides which value must come back from the backup: 7, the latest, when both copies are
    // written together, or 3, the one before, when the old file becomes the backup.
    bool backup_is_a_copy = false;  // written once with a second copy, rather than backed up on replace
    std::string value_text(int value) const { return std::to_string(value); }
};

// Messages are dropped. Each call makes a new Storage, so a value read back has come through the
// disk rather than from the object that wrote it.
runtime::Storage quiet(const fs::path& dir) {
    return runtime::Storage(dir, [](const std::string&) {});
}

std::vector<Kind> kinds() {
    return {
        {"progress", kProgressFile,
         [](const fs::path& d, int v) {
             quiet(d).save_map(kProgressFile, {{"coins", v}}, progress_fault);
         },
         [](const fs::path& d) -> std::optional<int> {
             const auto m = quiet(d).load_map(kProgressFile, progress_fault);
             // A missing key gives nullopt rather than 0, so a lost value cannot pass for a stored
             // one.
             return m.count("coins") ? std::optional<int>(static_cast<int>(m.at("coins"))) : std::nullopt;
         }},
        {"settings", kSettingsFile,
         [](const fs::path& d, int v) {
             auto s = quiet(d);
             runtime::IniFile f(s, kSettingsFile, "settings");
             f.write_real("settings", "music", v);
         },
         [](const fs::path& d) -> std::optional<int> {
             auto s = quiet(d);
             // The default of -1 stands for "not there"; the values the tests write are 3, 7 and
             // 9, so it cannot clash with them.
             const double v = runtime::IniFile(s, kSettingsFile, "settings").read_real("settings", "music", -1);
             return v < 0 ? std::nullopt : std::optional<int>(static_cast<int>(v));
         }},
        {"daily bonus", kDailyFile,
         [](const fs::path& d, int v) {
             auto s = quiet(d);
             runtime::IniFile f(s, kDailyFile, "daily");
             // The read below takes the 46000 off again: 3 is written as 46003 and comes back as
             // 3.
             f.write_real("daily", "last_date", 46000 + v);
         },
         [](const fs::path& d) -> std::optional<int> {
             auto s = quiet(d);
             const double v = runtime::IniFile(s, kDailyFile, "daily").read_real("daily", "last_date", -1);
             // The sign is tested before the offset comes off; otherwise a missing date would come
             // back as -46001 instead of nullopt.
             return v < 0 ? std::nullopt : std::optional<int>(static_cast<int>(v) - 46000);
         }},
        {"game services", kServicesFile,
         [](const fs::path& d, int v) {
             quiet(d).write_text(
                 kServicesFile,
                 json{{"signed_in", true}, {"achievements", {{"ACH_GAMES_A", {{"steps_done", v}}}}}}.dump(),
                 runtime::Storage::map_fault);
         },
         [](const fs::path& d) -> std::optional<int> {
             const auto t =
                 quiet(d).load_checked(kServicesFile, runtime::Storage::kMaxMapBytes, runtime::Storage::map_fault);
             // json::parse throws on malformed text, so a file that did not load has to stop here.
             if (!t) return std::nullopt;
             return json::parse(*t)["achievements"]["ACH_GAMES_A"]["steps_done"].get<int>();
         }},
        {"online account", app::online::kAccountFile,
         [](const fs::path& d, int v) {
             // The test value travels as the account's last_session; the secret is the same in
             // every write.
             app::online::save_account(d, {kSecret, v});
         },
         [](const fs::path& d) -> std::optional<int> {
             const auto a = app::online::load_or_make_account(d).account;
             return a ? std::optional<int>(static_cast<int>(a->last_session)) : std::nullopt;
         },
         true},
        {"outbox entry", "00000001.json",
         [](const fs::path& d, int v) {
             app::online::SessionOutbox outbox(d, d, [](const std::string&) {});
             // The test looks for each write under 00000001.json, so entries still waiting are
             // cleared out before a new one is sealed.
             for (const auto& e : outbox.waiting()) outbox.remove(e);
             // The stream is a temporary, closed at the end of this statement, so the whole replay
             // is on disk before seal_current runs.
             std::ofstream(outbox.current_file()) << "# gyrelle-replay 1\n# frames " << v << "\n";
             std::string error;
             outbox.seal_current({}, error);
         },
         [](const fs::path& d) -> std::optional<int> {
             app::online::SessionOutbox outbox(d, d, [](const std::string&) {});
             const auto body = outbox.read(d / "00000001.json");
             if (!body) return std::nullopt;
             const std::string& replay = body->replay;
             // The 9 is the length of "# frames ", and stoi stops at the line's end: "# frames 7"
             // gives 7.
             return std::stoi(replay.substr(replay.find("# frames ") + 9));
         },
         true},
    };
}

enum class Damage { truncated, flipped_bit, wrong_types, planted_link, huge };

// These words end up in both test names and scratch folder names, so they have no spaces.
std::string damage_label(Damage d) {
    switch (d) {
        case Damage::truncated:
            return "Truncated";
        case Damage::flipped_bit:
            return "FlippedBit";
        case Damage::wrong_types:
            return "WrongTypes";
        case Damage::planted_link:
            return "PlantedLink";
        case Damage::huge:
            return "Huge";
    }
    return "";
}

// Bytes come back exactly as stored, so two reads can be compared. A file that cannot be opened
// reads as an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Expects a file the game has just written; `outside` is used for the planted link alone.
void damage(const fs::path& file, Damage d, const fs::path& outside) {
    std::string bytes = read_file(file);
    switch (d) {
        case Damage::truncated:
            bytes.resize(bytes.size() / 2);
            break;
        case Damage::flipped_bit: {
            // A digit of the value: the text stays well formed, the value changes.
            const std::size_t at = bytes.find_first_of("123456789");
            // Flipping the lowest bit swaps a digit with its neighbour: 7 (0x37) becomes 6 and 8
            // becomes 9. The text must hold a digit from 1 to 9, or `at` is npos.
            bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
            break;
        }
        case Damage::wrong_types:
            // As a hand could leave it, checksum and all: every number a word.
            for (char& c : bytes)
                if (c >= '0' && c <= '9') c = 'x';
            break;
        case Damage::planted_link:
            // The copy is made before the file is removed. Its content is sound, so only the link
            // itself is wrong.
            std::ofstream(outside) << read_file(file);  // what the game itself wrote, elsewhere
            fs::remove(file);
            fs::create_symlink(outside, file);
            // Leaves before the write below, which would follow the link and land in the outside
            // file.
            return;
        case Damage::huge:
            // The padding alone is one byte over the outbox's limit, so the entry is too big
            // whatever it held before.
            bytes += std::string(app::online::SessionOutbox::kMaxEntryBytes + 1, ' ');
            break;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class DamagedFileTest : public ::testing::TestWithParam<std::tuple<std::size_t, Damage>> {
protected:
    // Each pair of kind and damage has its own folder, such as one ending in 3Huge, so the cases
    // don't disturb each other.
    ScratchDir dir_{"damaged", std::to_string(std::get<0>(GetParam())) + damage_label(std::get<1>(GetParam()))};
};

TEST_P(DamagedFileTest, IsReadThroughItsBackupWhichItNeverReplaces) {
    const Kind kind = kinds()[std::get<0>(GetParam())];
    const Damage how = std::get<1>(GetParam());
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // Two saves are needed: for kinds backed up on replace, the second turns the 3 into the backup
    // and leaves 7 in the main file.
    kind.write(data, 3);
    kind.write(data, 7);
    const int expected = kind.backup_is_a_copy ? 7 : 3;
    const fs::path main = data / kind.name, backup = data / (std::string(kind.name) + ".bak");
    // Taken before the damage, to show later that reading changed nothing in the backup.
    const std::string backup_bytes = read_file(backup);
    // Without a sound backup to begin with, the checks below would prove nothing.
    ASSERT_TRUE(runtime::unseal(backup_bytes).problem.empty()) << kind.label;
    damage(main, how, dir_ / "outside");

    EXPECT_EQ(kind.read(data), expected) << kind.label;
    EXPECT_EQ(read_file(backup), backup_bytes) << kind.label << ": the backup stays as it was";
    // Checked before the next save, so it is the read that must have taken the link away. A main
    // file that is gone passes too.
    EXPECT_FALSE(fs::is_symlink(main)) << kind.label;
    // This save is the moment when a damaged main file could be moved over the good backup.
    kind.write(data, 9);
    EXPECT_EQ(kind.read(data), 9) << kind.label;
    EXPECT_TRUE(runtime::unseal(read_file(backup)).problem.empty()) << kind.label << ": never the damaged file";
    if (how == Damage::planted_link) {
        EXPECT_EQ(runtime::unseal(read_file(dir_ / "outside")).problem, "") << "nothing written through the link";
    }
}

// The range stops before 6, giving indexes 0 to 5 into kinds(); a kind added there needs a larger
// end here. Six kinds by five sorts of damage make 30 tests.
INSTANTIATE_TEST_SUITE_P(EveryKind, DamagedFileTest,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 6),
                                            ::testing::Values(Damage::truncated, Damage::flipped_bit,
                                                              Damage::wrong_types, Damage::planted_link, Damage::huge)),
                         [](const auto& info) {
                             std::string kind = kinds()[std::get<0>(info.param)].label;
                             // GoogleTest does not allow spaces in test names: "daily bonus" with
                             // Huge becomes dailybonusHuge.
                             std::erase(kind, ' ');
                             return kind + damage_label(std::get<1>(info.param));
                         });

// An account that can no longer be read is never replaced by a new one:
// the new one's empty saves would be taken in place of the device's.
TEST(UnreadableAccount, IsToldOnceAndNoNewAccountIsMade) {
    ScratchDir dir("damaged", "account");
    app::online::save_account(dir, {kSecret, 4});
    // Both copies are cut off inside a JSON string, so the backup cannot help either.
    for (const char* name : {"gyrelle_account.json", "gyrelle_account.json.bak"})
        std::ofstream(fs::path(dir) / name, std::ios::trunc) << "{\"secret\": \"";
    // The second start must refuse as well. The main file is gone by the end, so its absence alone
    // must not make the device look new.
    for (int start = 0; start < 2; ++start) {
        const app::online::AccountLoad loaded = app::online::load_or_make_account(dir);
        EXPECT_FALSE(loaded.account) << "start " << start;
        EXPECT_NE(loaded.problem.find("cannot be read"), std::string::npos) << loaded.problem;
    }
    EXPECT_FALSE(fs::exists(fs::path(dir) / "gyrelle_account.json")) << "no new secret took its place";

    // The opposite case: an empty folder, with no trace of an earlier account, does get one.
    ScratchDir fresh("damaged", "no-account");
    const app::online::AccountLoad made = app::online::load_or_make_account(fresh);
    ASSERT_TRUE(made.account) << "a device that never had one gets one";
    // The secrets match only if the first call saved its account and the second loaded it instead
    // of making another.
    EXPECT_EQ(app::online::load_or_make_account(fresh).account->secret, made.account->secret);
}

}  // namespace
}  // namespace gyrelle::testing
