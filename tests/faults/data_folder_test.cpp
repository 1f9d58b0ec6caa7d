// A data folder the game cannot name, make or read: one clear line and
// exit code 1, never a crash and never a folder somewhere else. Outputs
// pointed into the data folder are refused before they can overwrite a save.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "game_binary.h"

namespace faults {
namespace {

// True when `part` occurs exactly once in the whole output. The second search starts one character
// after the first hit, so a repeat on the same line counts as well as one on another line.
bool lines_once(const std::string& output, const std::string& part) {
    const std::size_t at = output.find(part);
    return at != std::string::npos && output.find(part, at + 1) == std::string::npos;
}

// Runs as the nobody user when this process is the superuser, to whom no
// folder is closed; false when that cannot be done.
bool as_nobody() {
    // The group has to change first: once the user id is no longer 0, the process may not switch
    // its group. An ordinary user passes straight through with nothing changed.
    return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("gyrelle-folders-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "-" + std::to_string(::getpid()));
        // A process id can come round again, so a folder left by an earlier run may bear the same
        // name.
        fs::remove_all(root);
        fs::create_directories(root);
        fs::permissions(root, fs::perms::all);  // the nobody user may look in
    }
    void TearDown() override {
        std::error_code ec;
        // Folders the test closed must be opened before they can be emptied. The iterator enters a
        // folder only when it advances, after the loop body has given the owner access to it.
        // Links that lead nowhere fail into `ec` instead of throwing.
        for (const auto& e : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    // The 20 seconds replace whatever limit the caller's options carry.
    GameRun play(const fs::path& data, GameRunOptions options = {}) {
        options.timeout_seconds = 20;
        return run_game({"--headless", "--frames", "30", "--data-dir", data.string()}, options);
    }
    fs::path root;
};

TEST_F(DataFolderTest, AFolderThatCannotBeMadeOrReadIsOneLineAndExitOne) {
    // The link's target is its own name, so resolving any path through it never ends and the
    // system reports an error.
    fs::create_symlink("loop", root / "loop");
    std::ofstream(root / "a-file") << "in the way";
    // The inner folder must exist before its parent loses all permissions below.
    fs::create_directories(root / "closed" / "gyrelle");
    fs::create_directories(root / "shut");
    fs::permissions(root / "closed", fs::perms::none);
    // Others may pass through this folder but not list it, unlike "closed", which they cannot even
    // enter.
    fs::permissions(root / "shut", fs::perms::owner_all | fs::perms::others_exec);
    // `needs_nobody` marks the cases that rest on permissions, which do not stop the superuser.
    // The 300-character name is over the 255 bytes that common file systems allow for one name.
    struct Case {
        const char* label;
        fs::path data;
        bool needs_nobody;
        const char* says;
    } cases[] = {
        {"a name longer than a file system allows", root / std::string(300, 'n'), false, "cannot use the data folder"},
        {"a loop of links", root / "loop" / "gyrelle", false, "cannot use the data folder"},
        {"a file in its place", root / "a-file", false, "not a folder"},
        {"a parent that cannot be entered", root / "closed" / "gyrelle", true, "cannot use the data folder"},
        {"a folder that cannot be read", root / "shut", true, "cannot be read"},
    };
    for (const Case& c : cases) {
        GameRunOptions options;
        bool nobody = true;
        // The hook runs after the fork, so only the game changes user and the test keeps the
        // rights that TearDown needs.
        if (c.needs_nobody) options.in_child = [&] { nobody = as_nobody(); };
        const GameRun r = play(c.data, options);
        EXPECT_EQ(r.code, 1) << c.label << "\n" << r.output;
        EXPECT_TRUE(lines_once(r.output, c.says)) << c.label << "\n" << r.output;
        // Exactly one newline in stdout and stderr together, so the message may not come with any
        // further log lines.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.label << "\n" << r.output;
    }
}

TEST_F(DataFolderTest, NoHomeFolderIsSaidPlainlyAndNothingIsMadeInTheWorkingFolder) {
    const fs::path gone = root / "gone";
    fs::create_directories(gone);
    GameRunOptions options;
    options.timeout_seconds = 20;
    options.in_child = [&] {
        ::chdir(gone.c_str());
        // The child is still inside the folder when it is removed, so relative paths have nowhere
        // to be created.
        fs::remove(gone);  // the working folder is deleted under the game
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
    };
    const GameRun r = run_game({"--headless", "--frames", "30"}, options);
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("there is no home folder"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(root / "gyrelle-data"));

    // Only the hook is replaced; the 20-second limit carries over to the second run.
    options.in_child = [&] {
        ::chdir(root.c_str());
        ::setenv("XDG_DATA_HOME", "relative/share", 1);  // ignored: such a value is no folder of its own
        ::setenv("HOME", root.c_str(), 1);
    };
    const GameRun home = run_game({"--headless", "--frames", "30"}, options);
    EXPECT_EQ(home.code, 0) << home.output;
    EXPECT_TRUE(fs::is_directory(root / ".local" / "share" / "gyrelle"));
    // The child worked in `root`, so a relative value taken at its word would have made this
    // folder.
    EXPECT_FALSE(fs::exists(root / "relative"));
}

TEST_F(DataFolderTest, OutputsInsideTheDataFolderAreRefusedAndTheSavesStay) {
    const fs::path data = root / "data";
    fs::create_directories(data / "sub");
    std::ofstream(data / "gyrelle.json") << "{\"coins\": 45}";
    // An existing save, the same save spelled through "sub/..", and a file that does not exist
    // yet.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--dump", (data / "gyrelle.json").string()},
             {"--record", (data / "sub" / ".." / "gyrelle.json").string()},
             {"--screenshot", (data / "shot.png").string()},
         }) {
        std::vector<std::string> all{"--headless", "--frames", "5", "--data-dir", data.string()};
        all.insert(all.end(), args.begin(), args.end());
        const GameRun r = run_game(all, {20, {}, {}, {}});
        // Refused arguments exit with 2, apart from the 1 of an unusable folder.
        EXPECT_EQ(r.code, 2) << args[0] << "\n" << r.output;
        EXPECT_NE(r.output.find("lies inside the data folder"), std::string::npos) << r.output;
    }
    std::ifstream in(data / "gyrelle.json");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "{\"coins\": 45}");
    EXPECT_FALSE(fs::exists(data / "shot.png"));
}

}  // namespace
}  // namespace faults
