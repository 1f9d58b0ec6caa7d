// PostgreSQL restarted under a bounded load of uploads and reads: the
// server comes back by itself within seconds of its database, answers 503
// (never anything else) while it is away, keeps every upload it
// acknowledged, and its verifier judges again.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "server_process.h"
#include "server_test_support.h"

namespace server {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Four client threads keep signing in, uploading and reading while the main thread stops
// PostgreSQL, starts it again and times the server's return. The threads share two lists under one
// mutex: uploads answered with 202, and answers that should not have come. Once the threads are
// joined, the main thread reads those lists, asks for each acknowledged session with the secret
// that uploaded it, and waits for the queue to empty.
struct Acknowledged {
    std::string secret;
    std::int64_t session;
};

TEST(DatabaseRestart, TheServiceComesBackByItselfAndKeepsEveryUploadItAcknowledged) {
    std::string why;
    testing::TestPostgres* pg = testing::TestPostgres::shared(why);
    if (!pg) GTEST_SKIP() << why;
    testing::ServerProcess server(pg->fresh_database_url(), testing::free_port());
    ASSERT_TRUE(server.start());

    // Set only after PostgreSQL has started again, so successes from before or during the outage
    // do not count as recovery.
    std::atomic<bool> stop{false}, restarted{false};
    std::mutex m;
    std::vector<Acknowledged> acknowledged;
    std::vector<std::string> unexpected;
    std::atomic<int> ok_after_restart{0};
    // Bounds the load at 4 times 1500, or 6000 rounds, even if stop were never set.
    constexpr int kClients = 4, kMostRequests = 1500;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            const std::string secret(64, static_cast<char>('a' + c));
            const httplib::Headers auth = {{"Authorization", "Bearer " + secret}};
            httplib::Client client("127.0.0.1", server.port());
            client.set_keep_alive(true);
            client.set_read_timeout(10);
            // Stays false until a request succeeds, so a client whose sign-in meets a failure
            // tries it again on its next round.
            bool signed_in = false;
            for (int i = 0; i < kMostRequests && !stop; ++i) {
                // Each upload is a session of its own, opened by its own ticket.
                std::string ticket;
                // A ticket that cannot be had leaves the string empty, and the round then falls
                // through to the leaderboard instead of uploading without one.
                if (signed_in && i % 3 == 0)
                    if (const auto t = client.Post("/v1/tickets", auth, "", "application/json"); t && t->status == 200)
                        ticket = json::parse(t->body)["tickets"][0].get<std::string>();
                // The text is no playable session, which is enough here: what counts is that the
                // upload is stored and judged, not the verdict. Client and round numbers make each
                // one different.
                const std::string body = json{
                    {"replay", "# gyrelle-replay 1\n# ticket " + ticket + "\nupload " + std::to_string(i) +
                                   " of client " + std::to_string(c)},
                    {"scores",
                     json::array()}}.dump();
                // After sign-in the rounds go in threes: round 0 uploads, round 1 reads the
                // account, round 2 reads the leaderboard.
                const httplib::Result r = !signed_in ? client.Post("/v1/sign-in", auth, "", "application/json")
                                          : i % 3 == 0 && !ticket.empty()
                                              ? client.Post("/v1/sessions", auth, body, "application/json")
                                          : i % 3 == 1 ? client.Get("/v1/me", auth)
                                                       : client.Get("/v1/leaderboards/LB_BIRD");
                std::lock_guard lock(m);
                if (!r) {
                    // Silence counts as a failure even during the outage: the server itself keeps
                    // running and has to answer.
                    unexpected.push_back("no answer: " + httplib::to_string(r.error()));
                } else if (r->status == 503) {
                    // The database is away: said so, and the request can be made again.
                } else if (r->status >= 400) {
                    unexpected.push_back(std::to_string(r->status) + " " + r->body);
                } else {
                    signed_in = true;
                    if (restarted) ++ok_after_restart;
                    // The secret is kept with the session because the session is read back later
                    // under the account that uploaded it.
                    if (r->status == 202) acknowledged.push_back({secret, json::parse(r->body)["session"]});
                }
                // Without a pause, quick refusals could use up a client's 1500 rounds before the
                // database returns. At 20 ms each, 1.5 seconds of outage costs it about 75.
                if (r && r->status == 503) std::this_thread::sleep_for(20ms);
            }
        });

    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(pg->stop());
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(pg->start());
    // Timed from the moment PostgreSQL is up again, so its own starting time is not charged to the
    // server.
    const auto back = Clock::now();
    restarted = true;
    httplib::Client probe("127.0.0.1", server.port());
    bool up = false;
    // Polls for up to 10 seconds although 5 is the limit checked below, so a slow return is
    // reported with its real time rather than as no return at all.
    while (!up && Clock::now() - back < 10s) {
        const auto r = probe.Get("/v1/health");
        up = r && r->status == 200;
        if (!up) std::this_thread::sleep_for(50ms);
    }
    const double seconds_to_come_back = std::chrono::duration<double>(Clock::now() - back).count();
    // Lets the clients run on against the recovered server, to gather the successes counted below.
    std::this_thread::sleep_for(1500ms);
    stop = true;
    // After the joins no other thread touches the lists, so they are read below without the mutex.
    for (auto& t : clients) t.join();

    EXPECT_TRUE(up) << "the service never came back";
    EXPECT_LT(seconds_to_come_back, 5.0);
    EXPECT_GT(ok_after_restart, 50) << "requests after the restart";
    for (const std::string& u : unexpected) ADD_FAILURE() << "neither an answer nor 503: " << u;
    // Guards the loop below against passing with little or nothing to check.
    ASSERT_GT(acknowledged.size(), 20u);

    // Every acknowledged upload is kept; the verifier, back too, judges them all.
    for (const Acknowledged& a : acknowledged) {
        const auto r =
            probe.Get(("/v1/sessions/" + std::to_string(a.session)).c_str(), {{"Authorization", "Bearer " + a.secret}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << "session " << a.session << " was acknowledged and is gone";
    }
    bool judged = false;
    // Up to 400 polls 50 ms apart, about 20 seconds. A queue of zero means nothing is left
    // waiting, including uploads taken before the outage.
    for (int i = 0; i < 400 && !judged; ++i) {
        const auto r = probe.Get("/v1/health");
        judged = r && r->status == 200 && json::parse(r->body)["queued"] == 0;
        if (!judged) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(judged) << "the verifier did not come back";
}

}  // namespace
}  // namespace server
