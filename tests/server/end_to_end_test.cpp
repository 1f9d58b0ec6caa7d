// The real game and the real server: headless games posting to the public
// table, sessions played offline going up later, a device taking the
// server's saves after a refused session, and a server killed under load
// keeping every upload it acknowledged.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "server_process.h"
#include "server_test_support.h"

namespace server {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class EndToEndTest : public ::testing::Test {
protected:
    // One headless Android game of `frames` autoplayed frames against the server.
    static gyrelle::testing::BinaryResult play(const fs::path& data, std::uint64_t seed, const std::string& url,
                                               long frames = 3000) {
        return gyrelle::testing::run_binary("--headless --os android --autoplay --frames " + std::to_string(frames) +
                                            " --seed " + std::to_string(seed) + " --data-dir " + data.string() +
                                            " --services-url " + url);
    }
    // The best score of each board the game kept locally for this player.
    static std::map<std::string, double> local_bests(const fs::path& data) {
        std::ifstream in(data / "gyrelle_services.json");
        const json j = json::parse(in, nullptr, false);
        std::map<std::string, double> best;
        if (j.is_object() && j.contains("leaderboards"))
            for (const auto& [board, entries] : j["leaderboards"].items())
                for (const json& e : entries) best[board] = std::max(best[board], e["score"].get<double>());
        return best;
    }
    static void wait_until_judged(const testing::ServerProcess& s) {
        httplib::Client c("127.0.0.1", s.port());
        for (int i = 0; i < 1200; ++i) {
            if (auto r = c.Get("/v1/health"); r && json::parse(r->body)["queued"] == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "the server never finished verifying";
    }
    static std::multiset<double> table(const testing::ServerProcess& s, const std::string& board) {
        httplib::Client c("127.0.0.1", s.port());
        auto r = c.Get(("/v1/leaderboards/" + board + "?limit=100").c_str());
        std::multiset<double> scores;
        const json body = r ? json::parse(r->body, nullptr, false) : json();
        if (body.is_object())
            for (const json& e : body["entries"]) scores.insert(e["score"].get<double>());
        return scores;
    }
    // The verdicts on a device's sessions, to say why a test failed.
    static std::string sessions_of(const testing::ServerProcess& s, const fs::path& data) {
        std::ifstream in(data / "gyrelle_account.json");
        const json a = json::parse(in, nullptr, false);
        if (!a.is_object()) return "no account";
        httplib::Client c("127.0.0.1", s.port());
        std::string out;
        for (int id = 1; id <= 8; ++id)
            if (auto r = c.Get(("/v1/sessions/" + std::to_string(id)).c_str(),
                               {{"Authorization", "Bearer " + a.value("secret", "")}});
                r && r->status == 200)
                out += "\n" + r->body;
        return out;
    }
    static std::size_t outbox_size(const fs::path& data) {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(data / "outbox")) n += e.path().extension() == ".json";
        return n;
    }
    testing::ScratchDir scratch_{"e2e", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(EndToEndTest, TwoGamesPostAndThePublicTableHoldsExactlyTheirVerifiedBests) {
    testing::ServerProcess server("sqlite:" + (scratch_ / "s.db").string(), testing::free_port());
    ASSERT_TRUE(server.start());
    const fs::path one = scratch_ / "one", two = scratch_ / "two";
    for (const auto& [data, seed] : std::vector<std::pair<fs::path, int>>{{one, 3}, {two, 4}, {one, 5}, {two, 6}}) {
        const auto run = play(data, seed, server.url());
        ASSERT_EQ(run.code, 0) << run.output;
        EXPECT_EQ(outbox_size(data), 0u) << "a headless run finishes its uploads before it ends";
    }
    wait_until_judged(server);
    std::map<std::string, std::multiset<double>> expected;
    for (const fs::path& data : {one, two})
        for (const auto& [board, best] : local_bests(data)) expected[board].insert(best);
    ASSERT_FALSE(expected.empty());
    for (const char* board : {"LB_BIRD", "LB_PLANE", "LB_ZIGZAG", "LB_EXTRA"})
        EXPECT_EQ(table(server, board), expected[board]) << board << sessions_of(server, one);
}

// A computer signs in at start-up when it plays online, so its scores go up as a phone's do.
TEST_F(EndToEndTest, ADesktopGamesScoreReachesThePublicTable) {
    testing::ServerProcess server("sqlite:" + (scratch_ / "s.db").string(), testing::free_port());
    ASSERT_TRUE(server.start());
    const fs::path data = scratch_ / "desktop";
    const auto run =
        gyrelle::testing::run_binary("--headless --os desktop --autoplay --frames 3000 --seed 7 --data-dir " +
                                     data.string() + " --services-url " + server.url());
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(outbox_size(data), 0u);
    wait_until_judged(server);
    const std::map<std::string, double> bests = local_bests(data);
    ASSERT_FALSE(bests.empty()) << "the desktop game posted no score";
    for (const auto& [board, best] : bests)
        EXPECT_EQ(table(server, board), std::multiset<double>{best}) << board << sessions_of(server, data);
}

// Scaled out on PostgreSQL: one API process that verifies nothing and two
// verifier processes sharing the queue.
TEST_F(EndToEndTest, OnPostgresqlSeparateVerifierProcessesShareTheQueue) {
    std::string why;
    testing::TestPostgres* pg = testing::TestPostgres::shared(why);
    if (!pg) GTEST_SKIP() << why;
    const std::string db = pg->fresh_database_url();
    testing::ServerProcess api(db, testing::free_port(), {"--no-verify"});
    ASSERT_TRUE(api.start());
    testing::ServerProcess verifier_a(db, 0, {"--verify-only"}), verifier_b(db, 0, {"--verify-only"});
    ASSERT_TRUE(verifier_a.start(false));
    ASSERT_TRUE(verifier_b.start(false));
    const fs::path one = scratch_ / "one", two = scratch_ / "two";
    for (const auto& [data, seed] : std::vector<std::pair<fs::path, int>>{{one, 21}, {two, 22}, {one, 23}, {two, 24}})
        ASSERT_EQ(play(data, seed, api.url()).code, 0);
    wait_until_judged(api);
    std::map<std::string, std::multiset<double>> expected;
    for (const fs::path& data : {one, two})
        for (const auto& [board, best] : local_bests(data)) expected[board].insert(best);
    ASSERT_FALSE(expected.empty());
    for (const char* board : {"LB_BIRD", "LB_PLANE", "LB_ZIGZAG", "LB_EXTRA"})
        EXPECT_EQ(table(api, board), expected[board]) << board << sessions_of(api, one) << sessions_of(api, two);
}

// A run's score goes up as the run ends, not when the game does: the table
// holds it while the same game plays on.
TEST_F(EndToEndTest, ARunsScoreReachesThePublicTableWhileItsGameStillRuns) {
    testing::ServerProcess server("sqlite:" + (scratch_ / "s.db").string(), testing::free_port());
    ASSERT_TRUE(server.start());
    const fs::path data = scratch_ / "data";
    std::atomic<bool> running{true};
    gyrelle::testing::BinaryResult game{};
    // One run early on, then a long wait on its end screen.
    std::thread player([&] {
        game = gyrelle::testing::run_binary(
            "--headless --os android --autoplay-plan plane,fly:400,crash --frames 40000"
            " --seed 5 --data-dir " +
            data.string() + " --services-url " + server.url());
        running = false;
    });
    bool seen_while_running = false;
    while (running && !seen_while_running) {
        seen_while_running = !table(server, "LB_PLANE").empty() && running;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    player.join();
    ASSERT_EQ(game.code, 0) << game.output;
    EXPECT_TRUE(seen_while_running) << "the run's score reached the table only after its game ended"
                                    << sessions_of(server, data);
    wait_until_judged(server);
    const auto best = local_bests(data);
    ASSERT_EQ(best.count("LB_PLANE"), 1u);
    EXPECT_EQ(table(server, "LB_PLANE"), std::multiset<double>{best.at("LB_PLANE")}) << sessions_of(server, data);
    // The run's part, then the whole session: both verified, the score counted once.
    EXPECT_NE(sessions_of(server, data).find("\"session\":2,\"status\":\"verified\""), std::string::npos)
        << sessions_of(server, data);
}

// An hour-long session goes up a part at a time, each part only what came
// after the one before: with uploads capped far below the whole session's
// size, every part and the whole are still taken and verified.
TEST_F(EndToEndTest, AnHourLongSessionGoesUpInPartsThatNeverGrowWithIt) {
    testing::ServerProcess server("sqlite:" + (scratch_ / "s.db").string(), testing::free_port(),
                                  {"--max-upload-bytes", "262144"});
    ASSERT_TRUE(server.start());
    const fs::path data = scratch_ / "data";
    const auto game = play(data, 12, server.url(), 60 * 60 * 60);  // an hour of play
    ASSERT_EQ(game.code, 0) << game.output;
    wait_until_judged(server);
    std::ifstream in(data / "gyrelle_account.json");
    const json account = json::parse(in, nullptr, false);
    httplib::Client c("127.0.0.1", server.port());
    long parts = 0, whole_frames = 0;
    for (int id = 1;; ++id) {
        const auto r = c.Get(("/v1/sessions/" + std::to_string(id)).c_str(),
                             {{"Authorization", "Bearer " + account.value("secret", "")}});
        if (!r || r->status != 200) break;
        const json s = json::parse(r->body);
        EXPECT_NE(s["status"], "refused") << s.dump();
        ++parts;
        whole_frames = std::max(whole_frames, s.value("frames", 0L));
    }
    EXPECT_GT(parts, 3) << "the session went up a part at a time";
    EXPECT_EQ(whole_frames, 60 * 60 * 60) << "and whole";
    EXPECT_FALSE(table(server, "LB_PLANE").empty() && table(server, "LB_BIRD").empty() &&
                 table(server, "LB_ZIGZAG").empty());
}

TEST_F(EndToEndTest, SessionsPlayedOfflineGoUpLaterInOrder) {
    const int port = testing::free_port();
    const fs::path data = scratch_ / "data";
    {
        // Online once, so the device holds tickets for sessions played offline.
        testing::ServerProcess server("sqlite:" + (scratch_ / "s.db").string(), port);
        ASSERT_TRUE(server.start());
        ASSERT_EQ(play(data, 6, server.url()).code, 0);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int seed : {7, 8}) ASSERT_EQ(play(data, seed, "http://127.0.0.1:" + std::to_string(port)).code, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "offline runs end in bounded time";
    EXPECT_EQ(outbox_size(data), 2u);
    testing::ServerProcess server("sqlite:" + (scratch_ / "s.db").string(), port);
    ASSERT_TRUE(server.start());
    ASSERT_EQ(play(data, 9, server.url()).code, 0);
    EXPECT_EQ(outbox_size(data), 0u);
    wait_until_judged(server);
    // All four verified, one after the other, so the table holds the best of them.
    const auto best = local_bests(data);
    ASSERT_FALSE(best.empty());
    for (const auto& [board, score] : best)
        EXPECT_EQ(table(server, board), std::multiset<double>{score}) << board << sessions_of(server, data);
}

TEST_F(EndToEndTest, ADeviceWithEditedSavesTakesTheServersVerifiedSavesBeforeItsNextSession) {
    testing::ServerProcess server("sqlite:" + (scratch_ / "s.db").string(), testing::free_port());
    ASSERT_TRUE(server.start());
    const fs::path data = scratch_ / "data";
    const auto first = play(data, 11, server.url());
    ASSERT_EQ(first.code, 0) << first.output;
    wait_until_judged(server);
    // The player hands themselves gems between sessions.
    std::ofstream(data / "gyrelle.json", std::ios::trunc) << "{\"coins\": 5000}\n";
    const auto next = play(data, 12, server.url());
    EXPECT_NE(next.output.find("verified saves"), std::string::npos) << next.output;
    bool kept = false;
    for (const auto& e : fs::directory_iterator(data))
        kept |= e.path().filename().string().rfind("replaced-saves-", 0) == 0;
    EXPECT_TRUE(kept) << "the edited saves are kept aside, not lost";
    wait_until_judged(server);
    std::ifstream account(data / "gyrelle_account.json");
    const json a = json::parse(account);
    httplib::Client c("127.0.0.1", server.port());
    const httplib::Headers auth = {{"Authorization", "Bearer " + a.value("secret", "")}};
    // The session played from the taken saves counts, and the gems did not survive.
    EXPECT_EQ(json::parse(c.Get("/v1/sessions/2", auth)->body).value("status", ""), "verified");
    std::ifstream progress(data / "gyrelle.json");
    const std::string text((std::istreambuf_iterator<char>(progress)), {});
    EXPECT_EQ(text.find("5000"), std::string::npos) << text;
}

TEST_F(EndToEndTest, AServerKilledUnderLoadKeepsEveryUploadItAcknowledged) {
    const std::string db = "sqlite:" + (scratch_ / "s.db").string();
    const int port = testing::free_port();
    auto server = std::make_unique<testing::ServerProcess>(db, port, std::vector<std::string>{"--no-verify"});
    ASSERT_TRUE(server->start());
    constexpr int kPlayers = 6, kEach = 400;  // bounded: the loops end by themselves
    std::mutex m;
    std::vector<std::pair<std::string, long long>> acknowledged;
    std::atomic<bool> killed{false};
    std::vector<std::thread> players;
    for (int p = 0; p < kPlayers; ++p)
        players.emplace_back([&, p] {
            const std::string secret = std::string(63, static_cast<char>('a' + p)) + "1";
            const httplib::Headers auth = {{"Authorization", "Bearer " + secret}};
            httplib::Client c("127.0.0.1", port);
            c.set_connection_timeout(1);
            c.set_read_timeout(2);
            c.Post("/v1/sign-in", auth, "", "application/json");
            for (int i = 0; i < kEach && !killed; ++i) {
                // Each session the server opens with a ticket of its own.
                const auto t = c.Post("/v1/tickets", auth, "", "application/json");
                if (!t || t->status != 200) continue;
                const std::string ticket = json::parse(t->body)["tickets"][0].get<std::string>();
                const std::string body = json{
                    {"replay", "# gyrelle-replay 1\n# ticket " + ticket + "\n# seed " + std::to_string(i) + "\n"},
                    {"scores",
                     json::array()}}.dump();
                auto r = c.Post("/v1/sessions", auth, body, "application/json");
                if (r && r->status == 202) {
                    std::lock_guard lock(m);
                    acknowledged.emplace_back(secret, json::parse(r->body)["session"].get<long long>());
                }
            }
        });
    // Kill it mid-stream, once a fair number of uploads were taken.
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard lock(m);
            if (acknowledged.size() >= 300) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    server->kill(SIGKILL);
    killed = true;
    for (auto& t : players) t.join();
    ASSERT_GE(acknowledged.size(), 300u);

    server = std::make_unique<testing::ServerProcess>(db, port, std::vector<std::string>{"--no-verify"});
    ASSERT_TRUE(server->start());
    httplib::Client c("127.0.0.1", port);
    std::size_t found = 0;
    for (const auto& [secret, id] : acknowledged) {
        auto r = c.Get(("/v1/sessions/" + std::to_string(id)).c_str(), {{"Authorization", "Bearer " + secret}});
        found += r && r->status == 200;
    }
    EXPECT_EQ(found, acknowledged.size());
}

}  // namespace
}  // namespace server
