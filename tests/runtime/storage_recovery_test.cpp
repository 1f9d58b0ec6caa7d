// The storage where files are missing, are not files, or where someone else
// got to the temporary names first.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "runtime/file_seal.h"
#include "runtime/ini_file.h"
#include "runtime/storage.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder and collects the storage's log lines, so a test can
// check both what is on the disk and what was reported.
class StorageRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("gyrelle-recovery-" + test + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    Storage make() {
        return Storage(dir, [this](const std::string& line) { log.push_back(line); });
    }
    // The stream is a temporary, so the file is flushed and closed before put returns.
    void put(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    std::string get(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::vector<std::string> log;
};

TEST_F(StorageRecoveryTest, AMissingFileIsReadThroughItsGoodBackupAndRestored) {
    put("p.json.bak", "{\"coins\": 8}");
    Storage s = make();
    EXPECT_EQ(s.load_map("p.json"), (NumberMap{{"coins", 8}}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("is missing; restored its backup"), std::string::npos) << log[0];
    EXPECT_EQ(get("p.json"), "{\"coins\": 8}");
    // The second load finds the restored file, so the log stays at one line.
    EXPECT_EQ(s.load_map("p.json"), (NumberMap{{"coins", 8}}));
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(StorageRecoveryTest, AMissingFileWithABadBackupIsEmptyAndQuiet) {
    put("p.json.bak", "{\"coins\": ");
    Storage s = make();
    EXPECT_TRUE(s.load_map("p.json").empty());
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(fs::exists(dir / "p.json"));
}

TEST_F(StorageRecoveryTest, AFifoIsSetAsideWithoutBeingOpened) {
    // Opening a FIFO for reading normally waits for a writer, and there is none here. The storage
    // has to look at the file's type first.
    ASSERT_EQ(::mkfifo((dir / "p.json").c_str(), 0644), 0);
    put("p.json.bak", "{\"coins\": 2}");
    Storage s = make();
    EXPECT_EQ(s.load_map("p.json"), (NumberMap{{"coins", 2}}));  // would block forever if it were opened
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("it is a FIFO, not a file"), std::string::npos) << log[0];
    EXPECT_EQ(get("p.json"), "{\"coins\": 2}");
}

TEST_F(StorageRecoveryTest, SavesNeverWriteThroughALinkAtATemporaryName) {
    // The victim lies beside the test folder, out of TearDown's reach, so the test removes it
    // itself.
    const fs::path victim = dir.parent_path() / ("gyrelle-victim-" + std::to_string(::getpid()));
    std::ofstream(victim) << "keep";
    // These take the temporary names numbered 1 to 3 for this process. A plain open for writing
    // would follow the link and overwrite the victim.
    for (int n = 1; n <= 3; ++n)
        fs::create_symlink(victim, dir / ("p.json.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n)));
    fs::create_symlink(victim, dir / "p.json.tmp");
    Storage s = make();
    ASSERT_TRUE(s.save_map("p.json", {{"coins", 4}}));
    EXPECT_EQ(s.load_map("p.json"), (NumberMap{{"coins", 4}}));
    std::ifstream in(victim);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
    // symlink_status looks at the entry itself. Following it would hide a link that had been
    // renamed into place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "p.json")));
    fs::remove(victim);
}

TEST_F(StorageRecoveryTest, LeftoverTemporariesAreRemovedButNotLinksOrOtherFiles) {
    put("p.json.tmp-123-4", "half a save");
    put("p.json.tmp", "an older version's");
    put("p.json", "{\"coins\": 1}");
    fs::create_symlink(dir / "p.json", dir / "q.json.tmp-5-6");
    Storage s = make();
    // Two regular files count: the numbered temporary and the plain .tmp. The link matches the
    // pattern too but stays, and so does its target.
    EXPECT_EQ(s.remove_leftover_temporaries(), 2);
    EXPECT_FALSE(fs::exists(dir / "p.json.tmp-123-4"));
    EXPECT_FALSE(fs::exists(dir / "p.json.tmp"));
    EXPECT_TRUE(fs::is_symlink(dir / "q.json.tmp-5-6"));
    EXPECT_EQ(get("p.json"), "{\"coins\": 1}");
}

TEST_F(StorageRecoveryTest, AnIniFileWithNothingInItsSectionNeverReplacesItsBackup) {
    // A bare section header counts as damaged here, so music is read as 0 from the backup and not
    // as the default 1. The next write builds on the backup's text and leaves the backup as it
    // was.
    put("s.data", "[settings]\n");
    put("s.data.bak", "[settings]\nmusic=0\n");
    Storage s = make();
    {
        IniFile file(s, "s.data", "settings");
        EXPECT_EQ(file.read_real("settings", "music", 1), 0);
        file.write_real("settings", "audio", 1);
    }
    // The saved file carries a seal, which unseal takes off before the comparison. The backup was
    // put there without one and is compared raw.
    EXPECT_EQ(unseal(get("s.data")).content, "[settings]\nmusic=0\naudio=1\n");
    EXPECT_EQ(get("s.data.bak"), "[settings]\nmusic=0\n");
    // fault_for returns a function that judges a text: an empty answer means good, anything else
    // is the reason. The value x is not a number, so it does not count as a value.
    EXPECT_EQ(IniFile::fault_for("daily")("[daily]\nlast_date=x\n"), "it holds no value in [daily]");
    EXPECT_EQ(IniFile::fault_for("daily")("[daily]\nlast_date=46000\n"), "");
    EXPECT_EQ(IniFile::fault_for("")(""), "") << "without a section, empty is fine";
}

}  // namespace
}  // namespace runtime
