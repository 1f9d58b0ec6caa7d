/*
 * Tests the storage against real files: round trips, backups, damaged files set aside, refused
 * names, and writes held in memory until a commit works. A typical case puts files in place, calls
 * the storage, then reads the folder directly and checks the log, since what is reported matters
 * as much as what is returned. A storage remembers what it has read and what it failed to write,
 * so tests that must prove what is on the disk read the file themselves or open a second storage.
 * The clock is fixed, which makes the names of set-aside files predictable.
 */
#include "runtime/storage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "runtime/file_seal.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

// Owns a private folder, the collected log and the clock. Each storage from make() reports into
// the same log, so a test with two of them clears it or counts the lines of both.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Names of parameterised tests contain a slash, as in
        // IsKeptAsideLoggedAndNeverSilentlyFresh/truncated, which would split the folder name into
        // two levels.
        for (char& c : test)
            if (c == '/') c = '_';
        root = fs::temp_directory_path() / ("gyrelle-storage-" + test + "-" + std::to_string(::getpid()));
        // A run that was cut short may have left a folder under the same name.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // The callbacks capture the fixture, so the storage must not outlive it. The clock is read
    // through the fixture at each call.
    Storage make(const fs::path& dir) {
        return Storage(
            dir, [this](const std::string& line) { log.push_back(line); }, [this] { return fake_time; });
    }
    // SetUp creates only root. This folder stays absent until put() or a save makes it, which lets
    // a test see whether the storage created it.
    fs::path data() const { return root / "data"; }
    // Writes behind the storage's back, in binary so the bytes land unchanged, and replaces what
    // was there.
    void put(const std::string& name, const std::string& text) {
        fs::create_directories(data());
        std::ofstream(data() / name, std::ios::binary) << text;
    }
    // A missing file gives an empty string, so tests that care about the difference check for
    // existence separately.
    std::string get(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Files of the data folder that start with `prefix`, sorted.
    std::vector<std::string> files_starting(const std::string& prefix) const {
        std::vector<std::string> names;
        // rfind with position 0 can match only at the start of the name, which makes it a prefix
        // test.
        for (const auto& e : fs::directory_iterator(data()))
            if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
        // Directory order is unspecified, and callers index into the result.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
    std::vector<std::string> log;
    // It does not advance by itself, so files set aside in one test get the same stamp.
    std::time_t fake_time = 1'700'000'000;
};

TEST_F(StorageTest, MissingFileIsAnEmptyMapAndNoFault) {
    Storage s = make(data());
    EXPECT_FALSE(s.exists("gyrelle.json"));
    EXPECT_TRUE(s.load_map("gyrelle.json").empty());
    EXPECT_FALSE(s.read_text("gyrelle.json"));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(fs::exists(data())) << "reading must not create the folder";
}

TEST_F(StorageTest, SaveCreatesTheFolderAndRoundTrips) {
    Storage s = make(root / "a" / "b" / "data");
    // Covers values that are easily lost on the way: a zero, which must stay distinct from a
    // missing key, a negative, fractions, and 0.1 and 1e300, which must come back bit for bit.
    const NumberMap map{{"coins", 30},   {"highscore_bird", 0},    {"neg", -3}, {"half", 46123.5}, {"tenth", 0.1},
                        {"huge", 1e300}, {"mode_locked_zigzag", 1}};
    ASSERT_TRUE(s.save_map("gyrelle.json", map));
    EXPECT_TRUE(s.exists("gyrelle.json"));
    EXPECT_EQ(s.load_map("gyrelle.json"), map);
    EXPECT_TRUE(log.empty());
}

TEST_F(StorageTest, SavedFileIsPrettySortedJsonWithWholeNumbersAsIntegers) {
    Storage s = make(data());
    // The keys go in unsorted and come out sorted. NaN has no JSON form, so that entry is dropped
    // from both the file and the checksum.
    ASSERT_TRUE(s.save_map("p.json", {{"b", 2.5}, {"a", 30}, {"nan", std::nan("")}}));
    // The checksum covers the object without it, written compactly.
    const std::string sum = std::to_string(crc32(R"({"a":30,"b":2.5})"));
    EXPECT_EQ(get(data() / "p.json"), "{\n  \"a\": 30,\n  \"b\": 2.5,\n  \"checksum\": " + sum + "\n}\n");
}

TEST_F(StorageTest, FolderThatCannotBeCreatedLogsOneLineAndFails) {
    put("blocker", "a file where a folder should go");
    // A regular file sits in the middle of the path, so no folder can be made beneath it, whatever
    // rights the test runs with.
    Storage s = make(data() / "blocker" / "sub");
    EXPECT_FALSE(s.save_map("gyrelle.json", {{"coins", 1}}));
    EXPECT_FALSE(s.write_text("gyrelle.data", "[settings]\n"));
    ASSERT_EQ(log.size(), 1u) << "one cause, one line";
    EXPECT_NE(log[0].find("could not create the data folder"), std::string::npos) << log[0];
    EXPECT_EQ(s.load_map("gyrelle.json"), (NumberMap{{"coins", 1}})) << "what failed to go out is still held";
    EXPECT_TRUE(s.has_unsaved());
}

TEST_F(StorageTest, EachSaveKeepsThePreviousGoodFileAsBackupAndLeavesNoTemporary) {
    Storage s = make(data());
    // Stands for a save that was interrupted. The next save must neither fail on it nor leave it
    // behind.
    put("gyrelle.json.tmp", "left over by a crash");
    ASSERT_TRUE(s.save_map("gyrelle.json", {{"coins", 1}}));
    EXPECT_FALSE(fs::exists(data() / "gyrelle.json.bak")) << "nothing to back up yet";
    ASSERT_TRUE(s.save_map("gyrelle.json", {{"coins", 2}}));
    ASSERT_TRUE(s.save_map("gyrelle.json", {{"coins", 3}}));
    EXPECT_EQ(s.load_map("gyrelle.json"), (NumberMap{{"coins", 3}}));
    // After 1, 2 and 3 the backup holds 2, one save behind. unseal strips the checksum entry,
    // leaving the plain pretty-printed object.
    EXPECT_EQ(unseal(get(data() / "gyrelle.json.bak")).content, "{\n  \"coins\": 2\n}\n");
    EXPECT_FALSE(fs::exists(data() / "gyrelle.json.tmp"));
    EXPECT_TRUE(log.empty());
}

// Without the waits for the disk a save leaves exactly what a durable one
// does: the same files, backups and set-aside copies, with the same texts.
TEST_F(StorageTest, SavesThatDoNotWaitForTheDiskLeaveTheSameFiles) {
    auto folder_after_saves = [&](bool durable) {
        const fs::path dir = root / (durable ? "durable" : "scratch");
        fs::create_directories(dir);
        // The damaged start makes the first save set a file aside and the second one make a
        // backup, so both side paths are compared as well as the plain write.
        std::ofstream(dir / "gyrelle.json") << "{ damaged";
        Storage s = make(dir);
        s.set_durable(durable);
        EXPECT_EQ(s.durable(), durable);
        EXPECT_TRUE(s.save_map("gyrelle.json", {{"coins", 1}}));
        EXPECT_TRUE(s.save_map("gyrelle.json", {{"coins", 2}}));
        EXPECT_TRUE(s.write_text("settings.ini", "[audio]\nmusic=1\n"));
        std::map<std::string, std::string> files;
        // Keyed by name and holding whole texts, so one comparison covers names and contents. The
        // stamped name agrees between the two runs because the clock is fixed.
        for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = get(e.path());
        return files;
    };
    const auto scratch = folder_after_saves(false);
    EXPECT_EQ(scratch, folder_after_saves(true));
    EXPECT_EQ(scratch.size(), 4u) << "the map, its backup, the damaged file set aside, the settings";
    EXPECT_EQ(unseal(scratch.at("gyrelle.json.bak")).content, "{\n  \"coins\": 1\n}\n");
}

TEST_F(StorageTest, SavingOverADamagedFileKeepsItAsideAndTheGoodBackup) {
    put("gyrelle.json", "{\"coins\": 4");
    put("gyrelle.json.bak", "{\"coins\": 3}");
    Storage s = make(data());
    // Nothing was loaded first, so the save itself has to judge the old file. Had it moved the
    // damaged text into the backup, the last good copy with 3 coins would be gone.
    ASSERT_TRUE(s.save_map("gyrelle.json", {{"coins", 5}}));
    EXPECT_EQ(get(data() / "gyrelle.json.bak"), "{\"coins\": 3}");
    const auto kept = files_starting("gyrelle.json.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(get(data() / kept[0]), "{\"coins\": 4");
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(s.load_map("gyrelle.json"), (NumberMap{{"coins", 5}}));
}

// `prefix` then a local date and time, YYYYMMDD-HHMMSS.
bool is_stamped(const std::string& name, const std::string& prefix) {
    // substr throws when the start lies past the end, so the start is clamped. A name shorter than
    // the prefix then yields an empty stamp and fails below.
    const std::string stamp = name.substr(std::min(prefix.size(), name.size()));
    // 8 digits, a dash and 6 digits make 15 characters. The length is checked before stamp[8] is
    // read.
    if (name.rfind(prefix, 0) != 0 || stamp.size() != 15 || stamp[8] != '-') return false;
    // isdigit is undefined for negative values, which a plain char can hold, hence the cast.
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(stamp[i]))) return false;
    return true;
}

// Files that exist but cannot be loaded, each with and without a good backup.
struct BadFile {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* label;
    // A std::string and not a C string, because one case contains a zero byte.
    std::string text;
    // Text that the log line must contain as the reason.
    const char* why;
};

// Runs each of the parameterised tests below once for every entry in the Faults list, on top of
// the folder, log and clock of StorageTest.
class UnreadableMapTest : public StorageTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(UnreadableMapTest, IsKeptAsideLoggedAndNeverSilentlyFresh) {
    const BadFile& bad = GetParam();
    put("gyrelle.json", bad.text);
    Storage s = make(data());
    // With no backup the result is empty, just as for a missing file. The kept copy and the log
    // line are what tell the two apart.
    EXPECT_TRUE(s.load_map("gyrelle.json").empty());

    const auto kept = files_starting("gyrelle.json.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(is_stamped(kept[0], "gyrelle.json.unreadable-")) << kept[0];
    EXPECT_EQ(get(data() / kept[0]), bad.text) << "the damaged file is kept as it was";
    // The damaged file was moved and not copied, so its name is free for the next save.
    EXPECT_FALSE(s.exists("gyrelle.json"));
    ASSERT_EQ(log.size(), 1u);
    // The line has to serve someone looking for lost progress: which file, what was wrong with it,
    // where it went, and that no backup helped.
    for (const std::string& part : {(data() / "gyrelle.json").string(), std::string(bad.why),
                                    (data() / kept[0]).string(), std::string("no good backup")})
        EXPECT_NE(log[0].find(part), std::string::npos) << log[0] << "\nlacks: " << part;

    ASSERT_TRUE(s.save_map("gyrelle.json", {{"coins", 7}}));
    EXPECT_EQ(s.load_map("gyrelle.json"), (NumberMap{{"coins", 7}}));
    // The damage was dealt with at the load, so the save has nothing more to report.
    EXPECT_EQ(log.size(), 1u);
}

TEST_P(UnreadableMapTest, FallsBackToAGoodBackupAndRestoresIt) {
    put("gyrelle.json", GetParam().text);
    put("gyrelle.json.bak", "{\"coins\": 12, \"highscore_plane\": 40}");
    Storage s = make(data());
    const NumberMap expected{{"coins", 12}, {"highscore_plane", 40}};
    EXPECT_EQ(s.load_map("gyrelle.json"), expected);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("restored the backup"), std::string::npos) << log[0];
    // The backup is copied back byte for byte and stays in place, so a good copy still exists if
    // the restored file is damaged later.
    EXPECT_EQ(get(data() / "gyrelle.json"), get(data() / "gyrelle.json.bak"));
    EXPECT_EQ(s.load_map("gyrelle.json"), expected);
    EXPECT_EQ(log.size(), 1u) << "the restored file loads without complaint";
}

TEST_P(UnreadableMapTest, ABadBackupIsNotUsed) {
    put("gyrelle.json", GetParam().text);
    // Cut off in the middle of the object. The backup goes through the same judgement as the main
    // file and must not be restored on trust.
    put("gyrelle.json.bak", "{\"coins\": ");
    Storage s = make(data());
    EXPECT_TRUE(s.load_map("gyrelle.json").empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no good backup"), std::string::npos) << log[0];
}

// The garbage starts with a zero byte, so its length of 9 is given explicitly; without it the
// string would end at once. The too_large text is valid JSON, 8 characters plus a full limit of
// spaces, so size alone can be the reason to refuse it.
INSTANTIATE_TEST_SUITE_P(Faults, UnreadableMapTest,
                         ::testing::Values(BadFile{"truncated", "{\"coins\": 30, \"highsc", "not valid JSON"},
                                           BadFile{"garbage", std::string("\x00\x17\xff\xfe junk", 9),
                                                   "not valid JSON"},
                                           BadFile{"array", "[1, 2, 3]", "not a JSON object"},
                                           BadFile{"string", "\"coins\"", "not a JSON object"},
                                           BadFile{"empty", "", "empty"}, BadFile{"blank", " \n\t\n", "empty"},
                                           BadFile{"nan_literal", "{\"coins\": NaN}", "not valid JSON"},
                                           BadFile{"too_large", "{\"a\": 1}" + std::string(Storage::kMaxMapBytes, ' '),
                                                   "larger than 1 MiB"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(StorageTest, AFileOfExactlyTheSizeLimitStillLoads) {
    std::string text = "{\"coins\": 9}";
    // The object takes 12 characters and spaces fill the rest, so the file has exactly
    // kMaxMapBytes. Together with the too_large case this pins the limit as inclusive.
    text += std::string(Storage::kMaxMapBytes - text.size(), ' ');
    put("gyrelle.json", text);
    Storage s = make(data());
    EXPECT_EQ(s.load_map("gyrelle.json"), (NumberMap{{"coins", 9}}));
    EXPECT_TRUE(log.empty());
}

TEST_F(StorageTest, KeptAsideNamesCountUpWhenTheSecondIsTaken) {
    Storage s = make(data());
    // Each load moves the bad file away, so the next put makes a new one. With the clock standing
    // still all three want the same stamped name, and the later ones get -2 and -3.
    for (int i = 0; i < 3; ++i) {
        put("gyrelle.json", "bad " + std::to_string(i));
        s.load_map("gyrelle.json");
    }
    const auto kept = files_starting("gyrelle.json.unreadable-");
    ASSERT_EQ(kept.size(), 3u);
    // The bare name sorts first because it is a prefix of the others.
    EXPECT_EQ(kept[1], kept[0] + "-2");
    EXPECT_EQ(kept[2], kept[0] + "-3");
    EXPECT_EQ(get(data() / kept[2]), "bad 2");
}

TEST_F(StorageTest, ValuesThatAreNotFiniteNumbersAreSkippedAndTheRestLoads) {
    // The text is valid JSON, so a value of the wrong kind costs only its own entry and the file
    // is not set aside. 1e999 overflows to infinity and is skipped, while 1e-999 underflows to 0,
    // which is finite and stays.
    put("gyrelle.json",
        R"({"a": 1, "b": "x", "c": null, "d": "NaN", "e": 1e999, "f": true, "g": [1],
            "h": {"x": 1}, "i": -1E+999, "j": 2.5, "k": "1e999", "l": 1e-999, "m": 123456789012})");
    Storage s = make(data());
    EXPECT_EQ(s.load_map("gyrelle.json"), (NumberMap{{"a", 1}, {"j", 2.5}, {"l", 0}, {"m", 123456789012.0}}));
    EXPECT_TRUE(log.empty()) << log[0];
    EXPECT_TRUE(files_starting("gyrelle.json.unreadable-").empty());
}

TEST_F(StorageTest, NamesThatAreNotPlainFileNamesAreRefused) {
    Storage s = make(data());
    // The folder exists, so sub/x.json must be refused for its name and not because its parent is
    // missing.
    fs::create_directories(data() / "sub");
    // The rule looks at the text of the name: a..b would stay inside the folder, yet it is refused
    // for containing two dots.
    for (const std::string name : {"", ".", "..", "../escape.json", "sub/x.json", "/tmp/x.json", "a..b"}) {
        log.clear();
        EXPECT_FALSE(s.save_map(name, {{"coins", 1}})) << name;
        EXPECT_FALSE(s.write_text(name, "x")) << name;
        EXPECT_TRUE(s.load_map(name).empty()) << name;
        EXPECT_FALSE(s.read_text(name)) << name;
        EXPECT_FALSE(s.exists(name)) << name;
        // Five calls, five lines. Unlike disk trouble, refusals are not merged into one line.
        EXPECT_EQ(log.size(), 5u) << name;
    }
    EXPECT_FALSE(fs::exists(root / "escape.json"));
    EXPECT_TRUE(fs::is_empty(data() / "sub"));
}

TEST_F(StorageTest, TextFilesAreRawAndBackedUpWhenGood) {
    Storage s = make(data());
    ASSERT_TRUE(s.write_text("notes.txt", "one"));
    ASSERT_TRUE(s.write_text("notes.txt", "two"));
    EXPECT_EQ(s.read_text("notes.txt"), "two");
    // Text written without a checksum can be compared directly, and the backup can be read by its
    // own name.
    EXPECT_EQ(s.read_text("notes.txt.bak"), "one");
    EXPECT_FALSE(s.read_text("notes.txt", 2)) << "longer than the limit the caller gave";

    // A caller's own judgement decides what counts as good enough to back up.
    const FaultFinder no_digits = [](const std::string& t) {
        return t.find_first_of("0123456789") == std::string::npos ? "" : "has digits";
    };
    // The judgement applies to the file being replaced, not to the new text. Here the old text
    // "two" passes and becomes the backup, although the "3" now written would fail.
    ASSERT_TRUE(s.write_text("notes.txt", "3", no_digits));
    // Now "3" is the old text. It fails, so it is set aside and the backup stays at "two".
    ASSERT_TRUE(s.write_text("notes.txt", "four", no_digits));
    EXPECT_EQ(s.read_text("notes.txt.bak"), "two");
    EXPECT_EQ(files_starting("notes.txt.unreadable-").size(), 1u);
}

// A save that fails is held, not lost: reads see it, later saves build on
// it, and the first commit that works writes all of it.
TEST_F(StorageTest, AFailedSaveIsHeldAndTheNextOneThatWorksWritesAllOfIt) {
    // The data folder's own path is taken by a file, so each save fails until the test removes it.
    put("blocker", "a file where the folder should be");
    Storage s = make(data() / "blocker");
    EXPECT_FALSE(s.save_map("gyrelle.json", {{"coins", 20}, {"highscore_plane", 20}}));
    for (int i = 0; i < 5; ++i) {
        // Reads the held map, changes one entry and saves it again, as a game adding coins would.
        // The plane's highscore survives only if each load returns what the last failed save held.
        NumberMap m = s.load_map("gyrelle.json");
        m["coins"] = 21 + i;
        EXPECT_FALSE(s.save_map("gyrelle.json", m));
    }
    EXPECT_EQ(s.load_map("gyrelle.json"), (NumberMap{{"coins", 25}, {"highscore_plane", 20}}));
    ASSERT_EQ(log.size(), 1u) << "one trouble, one line";

    // The trouble ends while the storage is still alive, so the next save can create the folder
    // and write what was held.
    fs::remove(data() / "blocker");
    NumberMap m = s.load_map("gyrelle.json");
    m["coins"] = 30;
    EXPECT_TRUE(s.save_map("gyrelle.json", m));
    EXPECT_FALSE(s.has_unsaved());
    // A second storage has no memory of the held writes, so what it loads must have come from the
    // disk.
    Storage fresh = make(data() / "blocker");
    EXPECT_EQ(fresh.load_map("gyrelle.json"), (NumberMap{{"coins", 30}, {"highscore_plane", 20}}));
    ASSERT_EQ(log.size(), 2u);
    // Six saves failed. The first was logged when it happened, which leaves 5 to be counted in the
    // line about the recovery.
    EXPECT_NE(log[1].find("works again; it had failed 5 more time(s)"), std::string::npos) << log[1];
}

TEST_F(StorageTest, HeldWritesReachTheFolderTogetherAtTheCommitAfterTheHookHasSeenThem) {
    Storage s = make(data());
    ASSERT_TRUE(s.save_map("gyrelle.json", {{"coins", 1}}));
    std::vector<std::vector<std::string>> seen;
    std::string refuse;
    // The hook is a factory: it hands out a function that receives the whole list of writes before
    // the first of them touches the disk. That function returns an empty string to let them
    // through or a reason to stop them.
    s.set_commit_hook([&]() -> runtime::BeforeWrites {
        return [&](const std::vector<FileWrite>& writes) {
            std::vector<std::string> names;
            for (const FileWrite& w : writes) {
                names.push_back(w.name);
                if (w.name == "gyrelle.json") {
                    EXPECT_EQ(w.bytes, seal("{\"coins\": 2}")) << "the bytes the disk gets";
                }
            }
            // Recorded even when the commit is then refused, so the refused attempt and the later
            // successful one are both in the list.
            seen.push_back(names);
            EXPECT_EQ(unseal(get(data() / "gyrelle.json")).content, "{\n  \"coins\": 1\n}\n") << "nothing written yet";
            return refuse;
        };
    });
    // From here on a save returns true once it is held in memory, so success no longer means the
    // file has changed.
    s.hold_writes();
    EXPECT_TRUE(s.save_map("gyrelle.json", {{"coins", 2}}));
    EXPECT_TRUE(s.write_text("gyrelle.data", "[settings]\naudio=0\n"));
    EXPECT_EQ(s.load_map("gyrelle.json").at("coins"), 2) << "reads see held writes";
    EXPECT_EQ(unseal(get(data() / "gyrelle.json")).content, "{\n  \"coins\": 1\n}\n");
    // The lambda holds refuse by reference, so setting it here changes the answer at the next
    // commit.
    refuse = "the disk is full";
    EXPECT_FALSE(s.commit());
    EXPECT_EQ(unseal(get(data() / "gyrelle.json")).content, "{\n  \"coins\": 1\n}\n")
        << "nothing written without the hook";
    refuse.clear();
    // The refused writes were kept and go out now without being saved again.
    EXPECT_TRUE(s.flush());
    ASSERT_EQ(seen.size(), 2u);
    // The backup comes before the file it protects, so the old contents are kept before they are
    // replaced. gyrelle.data is new and has no backup to write.
    EXPECT_EQ(seen[1], (std::vector<std::string>{"gyrelle.data", "gyrelle.json.bak", "gyrelle.json"}));
    EXPECT_EQ(unseal(get(data() / "gyrelle.json")).content, "{\n  \"coins\": 2\n}\n");
    EXPECT_EQ(unseal(get(data() / "gyrelle.json.bak")).content, "{\n  \"coins\": 1\n}\n");
}

TEST_F(StorageTest, AFolderRemovedWhileTheGameRunsIsMadeAgainWithEverythingItHeld) {
    Storage s = make(data());
    ASSERT_TRUE(s.save_map("gyrelle.json", {{"coins", 9}, {"mode_locked_bird", 0}}));
    ASSERT_TRUE(s.write_text("gyrelle.data", "[settings]\nmusic=0\n"));
    // Takes away the files, the backups and the folder while the storage still remembers what it
    // last read and wrote.
    fs::remove_all(data());
    NumberMap m = s.load_map("gyrelle.json");
    EXPECT_EQ(m, (NumberMap{{"coins", 9}, {"mode_locked_bird", 0}})) << "what the game last saw, not nothing";
    m["coins"] = 10;
    // Only the map is saved, yet this must also bring back gyrelle.data, which the fresh storage
    // below checks.
    EXPECT_TRUE(s.save_map("gyrelle.json", m));
    Storage fresh = make(data());
    EXPECT_EQ(fresh.load_map("gyrelle.json"), (NumberMap{{"coins", 10}, {"mode_locked_bird", 0}}));
    EXPECT_EQ(fresh.read_text("gyrelle.data"), "[settings]\nmusic=0\n") << "the other files come back too";
}

TEST_F(StorageTest, AFileWhoseChecksumFailsIsSetAsideAndNeverBecomesTheBackup) {
    Storage writer = make(data());
    // Two saves leave 4 in the file and 3 in the backup, so the value loaded later shows which of
    // them was used.
    ASSERT_TRUE(writer.save_map("gyrelle.json", {{"coins", 3}}));
    ASSERT_TRUE(writer.save_map("gyrelle.json", {{"coins", 4}}));
    std::string text = get(data() / "gyrelle.json");
    // Swaps 10 characters for 10, so the text still parses and keeps its length. Only the checksum
    // can give the change away.
    text.replace(text.find("\"coins\": 4"), 10, "\"coins\": 7");  // valid JSON, changed value
    put("gyrelle.json", text);
    log.clear();
    // A new storage starts without the writer's memory and has to judge the file as it finds it.
    Storage s = make(data());
    EXPECT_EQ(s.load_map("gyrelle.json"), (NumberMap{{"coins", 3}})) << "the backup, not the changed value";
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("its checksum does not match its contents"), std::string::npos) << log[0];
    ASSERT_EQ(files_starting("gyrelle.json.unreadable-").size(), 1u);
    // The load above restored a good file, so the altered one is put back to test the other path,
    // a save over it. The backup must still hold 3 afterwards, and a second copy is set aside.
    put("gyrelle.json", text);
    ASSERT_TRUE(s.save_map("gyrelle.json", {{"coins", 5}}));
    EXPECT_EQ(unseal(get(data() / "gyrelle.json.bak")).content, "{\n  \"coins\": 3\n}\n");
    EXPECT_EQ(files_starting("gyrelle.json.unreadable-").size(), 2u);
}

}  // namespace
}  // namespace runtime
