// Saves written on the save writer's thread end exactly as saves written in
// the frame do: the same files, backups and hook calls, in the same order;
// reads see every save at once, and nothing removed comes back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "runtime/storage.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

class BackgroundSavesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() / ("gyrelle-background-saves-" +
                                         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                         "-" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    Storage make(const fs::path& dir, bool background) {
        Storage s(dir, [](const std::string&) {});
        if (background) s.write_in_background();
        return s;
    }
    // Every file of a folder and its bytes.
    static std::map<std::string, std::string> folder(const fs::path& dir) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            files[e.path().filename().string()] = ss.str();
        }
        return files;
    }

    fs::path root_;
};

// Saves in quick succession, so that in the background the next commits
// come while the earlier are still being written: a file saved again,
// saved again unchanged (its backup becomes that same save, as in the
// frame), a file kept with its copy at once, a damaged file saved over, and
// a commit the hook holds back.
std::vector<std::vector<std::string>> play_saves(Storage& s, const fs::path& dir) {
    std::vector<std::vector<std::string>> hook_saw;
    bool refuse = false;
    s.set_commit_hook([&]() -> BeforeWrites {
        return [&hook_saw, refuse](const std::vector<FileWrite>& writes) {
            std::vector<std::string> names;
            for (const FileWrite& w : writes) names.push_back(w.name);
            hook_saw.push_back(names);
            return refuse ? std::string("not now") : std::string();
        };
    });
    fs::create_directories(dir);
    std::ofstream(dir / "damaged.json") << "{ not json";
    for (int coins : {1, 2, 2, 3}) {
        s.save_map("gyrelle.json", {{"coins", coins}});
        s.commit();
    }
    s.write_text("entry.json", "{\"replay\": \"...\"}", {}, /*copy_too=*/true);
    s.save_map("damaged.json", {{"coins", 9}});
    s.commit();
    refuse = true;
    s.save_map("gyrelle.json", {{"coins", 4}});
    s.commit();
    s.wait_for_writes();
    refuse = false;
    s.save_map("gyrelle.data", {{"audio", 0}});
    s.flush();
    return hook_saw;
}

TEST_F(BackgroundSavesTest, TheFolderEndsAsItWouldWithSavesInTheFrame) {
    Storage in_frame = make(root_ / "frame", false);
    Storage background = make(root_ / "background", true);
    const auto frame_hook = play_saves(in_frame, root_ / "frame");
    const auto background_hook = play_saves(background, root_ / "background");
    EXPECT_EQ(background_hook, frame_hook);
    auto frame_files = folder(root_ / "frame"), background_files = folder(root_ / "background");
    // The damaged file is kept aside under a name with the time in it.
    const auto kept_aside = [](std::map<std::string, std::string>& files) {
        int kept = 0;
        for (auto it = files.begin(); it != files.end();)
            if (it->first.rfind("damaged.json.unreadable-", 0) == 0) {
                ++kept;
                it = files.erase(it);
            } else {
                ++it;
            }
        return kept;
    };
    EXPECT_EQ(kept_aside(frame_files), 1);
    EXPECT_EQ(kept_aside(background_files), 1);
    EXPECT_EQ(background_files, frame_files);
    EXPECT_FALSE(background.has_unsaved());
}

TEST_F(BackgroundSavesTest, ReadsSeeEverySaveAtOnceAndAJobAfterTheWritesFindsThemOnTheDisk) {
    Storage s = make(root_, true);
    for (int coins = 1; coins <= 20; ++coins) {
        s.save_map("gyrelle.json", {{"coins", coins}});
        s.commit();
        EXPECT_EQ(s.load_map("gyrelle.json").at("coins"), coins);
    }
    std::string on_disk;
    s.after_writes([&] {
        Storage reader(root_, [](const std::string&) {});
        on_disk = std::to_string(static_cast<int>(reader.load_map("gyrelle.json")["coins"]));
    });
    s.wait_for_writes();
    EXPECT_EQ(on_disk, "20");
    EXPECT_FALSE(s.has_unsaved());
}

TEST_F(BackgroundSavesTest, AFileRemovedWhileItsSaveIsUnderWayStaysGone) {
    Storage s = make(root_, true);
    for (int i = 0; i < 10; ++i) {
        s.write_text("part.json", std::string(100000, 'x'), {}, /*copy_too=*/true);
        s.commit();
        EXPECT_TRUE(s.remove("part.json"));
        s.wait_for_writes();
        EXPECT_FALSE(fs::exists(root_ / "part.json")) << "round " << i;
        EXPECT_FALSE(fs::exists(root_ / "part.json.bak")) << "round " << i;
    }
}

}  // namespace
}  // namespace runtime
