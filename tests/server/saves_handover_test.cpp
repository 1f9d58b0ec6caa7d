// The device taking the server's verified saves: its own go aside whole
// first, a full disk stops it before anything of the device's changes, and
// saves that hold the same (one written before checksums) are not replaced.

#include "app/online/saves_handover.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include "../faults/child_process.h"
#include "replay/replay.h"
#include "replay/saves_text.h"
#include "runtime/file_seal.h"
#include "server_test_support.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;

// The refusal handed to take_server_saves() in each test, beside the body that holds the server's
// saves.
const std::string kRefused = R"({"status": "refused", "message": "stale"})";

std::string saves_body(const std::vector<SavedFile>& files) {
    return nlohmann::json{{"saves", saves_text(files)}}.dump();
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SavesHandoverTest : public ::testing::Test {
protected:
    // Each stream is a temporary that closes at the end of its statement, so both sealed files are
    // complete on disk before a test reads them.
    void SetUp() override {
        std::ofstream(data() / "gyrelle.json") << runtime::seal("{\"coins\": 45}");
        std::ofstream(data() / "gyrelle.data") << runtime::seal("[settings]\naudio=0\n");
    }
    fs::path data() const { return dir_; }
    // Finds the kept copy by its name's prefix, as the rest of the name isn't fixed here; an empty
    // path means that nothing was put aside.
    fs::path aside() const {
        for (const auto& e : fs::directory_iterator(data()))
            if (e.path().filename().string().rfind("replaced-saves-", 0) == 0) return e.path();
        return {};
    }
    // Differs from the device's in coins (15 against 45) and has no gyrelle.data, so a handover
    // must both replace one file and remove another.
    const std::vector<SavedFile> server_{{"gyrelle.json", runtime::seal("{\"coins\": 15}")}};
    gyrelle::testing::ScratchDir dir_{"handover", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(SavesHandoverTest, TheDevicesSavesGoAsideWholeAndTheServersTakeTheirPlace) {
    // Read before the handover, which changes this folder; the copy put aside is compared with it
    // afterwards.
    const std::vector<SavedFile> ours = read_saved_files(data());
    const std::string done = take_server_saves(data(), kRefused, saves_body(server_));
    EXPECT_NE(done.find("took the services' verified saves"), std::string::npos) << done;
    EXPECT_EQ(read_file(data() / "gyrelle.json"), server_[0].bytes);
    EXPECT_FALSE(fs::exists(data() / "gyrelle.data")) << "the server's saves hold no settings";
    ASSERT_FALSE(aside().empty());
    EXPECT_EQ(read_saved_files(aside()).size(), ours.size());
    EXPECT_TRUE(same_saves(read_saved_files(aside()), ours));
}

TEST_F(SavesHandoverTest, OnAFullDiskNothingOfTheDevicesChanges) {
    const std::vector<SavedFile> ours = read_saved_files(data());
    // The limit and the ignored signal hold for a whole process, so they are set in a child and
    // the test's own process keeps writing normally.
    const std::string report = faults::in_child([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // No file may grow past 8 bytes, and even the unsealed {"coins": 45} takes 13. With
        // SIGXFSZ ignored, such a write fails with an error instead of ending the process, which
        // stands in for a full disk.
        const rlimit tiny{8, 8};
        if (::setrlimit(RLIMIT_FSIZE, &tiny) != 0) return std::string("skip: no file-size limit here");
        return take_server_saves(data(), kRefused, saves_body(server_));
    });
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report.substr(6);
    EXPECT_NE(report.find("were not taken"), std::string::npos) << report;
    EXPECT_TRUE(same_saves(read_saved_files(data()), ours)) << "the only copy is never deleted";
    EXPECT_TRUE(aside().empty()) << "no empty copy is left to look like a kept one";
}

TEST_F(SavesHandoverTest, SavesHoldingTheSameAreNotReplaced) {
    // The server's copy written before checksums, the device's since: the same saves.
    std::vector<SavedFile> server = read_saved_files(data());
    // Only the seal is taken off, so the bytes differ while the saves don't: the comparison has to
    // look at the content. An empty answer means nothing was taken.
    for (SavedFile& f : server) f.bytes = runtime::unseal(f.bytes).content;
    EXPECT_EQ(take_server_saves(data(), kRefused, saves_body(server)), "");
    EXPECT_TRUE(aside().empty());
}

}  // namespace
}  // namespace app::online
