// The real game, the real server and the admin command: a headless game's
// run reaches a board, `admin top --export` writes the entry's replay, and
// the game binary plays it back to the same post.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "admin_process.h"
#include "server_process.h"
#include "server_test_support.h"

namespace server {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class AdminExportTest : public ::testing::TestWithParam<std::string> {
protected:
    void exports_the_top_entries(const std::string& os);
    testing::ScratchDir scratch_{"admin-export", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// The score posts a headless run's last dump line lists among its calls.
std::vector<app::ScorePost> posts_in_dump(const fs::path& dump) {
    const auto lines = gyrelle::testing::read_dump(dump);
    std::vector<app::ScorePost> posts;
    if (lines.empty()) return posts;
    for (const json& call : lines.back()["services"]["calls"]) {
        std::istringstream words(call.get<std::string>());
        std::string verb, board;
        double score = 0;
        if (words >> verb >> board >> score && verb == "post_score") posts.push_back({board, score});
    }
    return posts;
}

// On the phone and on the desktop: a desktop game signs in only to play
// online, and its replay does as the session did.
TEST_P(AdminExportTest, TheTopEntrysExportedReplayPlaysBackToTheScoreItPosted) {
    for (const std::string os : {"android", "desktop"}) {
        SCOPED_TRACE(os);
        exports_the_top_entries(os);
        if (HasFatalFailure()) return;
    }
}

void AdminExportTest::exports_the_top_entries(const std::string& os) {
    const fs::path scratch = scratch_ / os;
    fs::create_directories(scratch);
    const std::string db = testing::database_url_for(GetParam(), scratch);
    if (db.rfind("skip:", 0) == 0) GTEST_SKIP() << db.substr(5);
    testing::ServerProcess server(db, testing::free_port());
    ASSERT_TRUE(server.start());
    // Its run goes up as a part of the session, then the session whole.
    const auto game =
        gyrelle::testing::run_binary("--headless --os " + os + " --autoplay --frames 3000 --seed 3 --data-dir " +
                                     (scratch / "player").string() + " --services-url " + server.url());
    ASSERT_EQ(game.code, 0) << game.output;
    httplib::Client c("127.0.0.1", server.port());
    for (int i = 0; i < 1200; ++i) {
        if (auto r = c.Get("/v1/health"); r && json::parse(r->body)["queued"] == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    int exported = 0;
    for (const char* board : {"LB_BIRD", "LB_PLANE", "LB_ZIGZAG", "LB_EXTRA"}) {
        auto listed = c.Get((std::string("/v1/leaderboards/") + board + "?limit=1").c_str());
        ASSERT_TRUE(listed);
        const json entries = json::parse(listed->body)["entries"];
        if (entries.empty()) continue;
        const double score = entries[0]["score"].get<double>();
        const fs::path dir = scratch / board;
        const testing::AdminResult top =
            testing::run_admin_command(db, {"top", board, "--limit", "1", "--export", dir.string()});
        ASSERT_EQ(top.code, 0) << top.output;
        ASSERT_NE(top.output.find("exported rank 1"), std::string::npos) << top.output;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
        ASSERT_EQ(files.size(), 1u) << top.output;

        const fs::path dump = scratch / (std::string(board) + ".jsonl");
        const auto replayed =
            gyrelle::testing::run_binary("--headless --replay " + files[0].string() + " --dump " + dump.string());
        ASSERT_EQ(replayed.code, 0) << replayed.output;
        bool posted = false;
        for (const app::ScorePost& p : posts_in_dump(dump)) posted |= p.board == board && p.score == score;
        EXPECT_TRUE(posted) << board << " " << score << " is not among the replay's posts";
        ++exported;
    }
    EXPECT_GT(exported, 0) << "the game's run reached no board";
}

INSTANTIATE_TEST_SUITE_P(Engines, AdminExportTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace server
