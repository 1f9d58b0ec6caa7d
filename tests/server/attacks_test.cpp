// The server attacked as a cheat or a vandal would, on both databases, with
// the real game recording the sessions: every attack is refused, saying
// which rule it broke and never what the server expected.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "runtime/clock.h"
#include "server_process.h"
#include "server_test_support.h"

namespace server {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs a real server process per test and talks to it over HTTP as two accounts, told apart by the
// 64-character secrets below. A recorded session is opened by a ticket fetched from the server,
// uploaded, and then polled until a verdict replaces its queued state. Refusals therefore come at
// two points: in the upload's own answer, or later in the verdict of an upload taken with 202. The
// honest session has to be verified before the attacks run, since some of them build on it.
const std::string kThief(64, 'c'), kPlayer(64, 'd');

class AttackTest : public ::testing::TestWithParam<std::string> {
protected:
    // A skip here also keeps the test body from running, so the tests may take the server and
    // client as present. Both accounts are signed in before any ticket is asked for.
    void SetUp() override {
        const std::string url = testing::database_url_for(GetParam(), scratch_);
        if (url.rfind("skip:", 0) == 0) GTEST_SKIP() << url.substr(5);
        // Real time: a session may claim no more than has passed.
        server_ = std::make_unique<testing::ServerProcess>(
            url, testing::free_port(),
            std::vector<std::string>{"--clock-speed", "1", "--account-storage-bytes", "300000"});
        ASSERT_TRUE(server_->start());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        for (const std::string& s : {kThief, kPlayer}) post("/v1/sign-in", "", s);
    }
    httplib::Result post(const std::string& path, const std::string& body, const std::string& secret) {
        return client_->Post(path.c_str(), {{"Authorization", "Bearer " + secret}}, body, "application/json");
    }
    // Returns an empty string when the server gives no ticket, so the failure shows up later, in
    // the session that carries it.
    std::string ticket(const std::string& secret) {
        const auto r = post("/v1/tickets", "", secret);
        return r && r->status == 200 ? json::parse(r->body)["tickets"][0].get<std::string>() : "";
    }
    // A short session the player really played, opened by their own ticket:
    // two quick runs, each posting its score, after the sessions before it.
    testing::RecordedSession played(const std::string& name, const std::string& extra = "") {
        // Clock values are in days, so 20.0 / 86400 is twenty seconds: the first session starts
        // now, the third 40 seconds on. The count goes up even when extra replaces this start
        // time, so such a session still uses up a place.
        const std::string after_the_last =
            " --now " + runtime::Clock::format_iso(runtime::Clock().now() + (sessions_++) * 20.0 / 86400);
        return testing::record_session(
            scratch_ / name, 1, 900,
            "--autoplay-plan plane,crash,plane,crash" + (extra.empty() ? after_the_last : " " + extra),
            ticket(kPlayer));
    }
    // Expects the upload to have been taken with 202, then reads the session as the account given
    // until its status is no longer queued. Returns a null value if the upload was not taken or no
    // verdict came.
    json verdict(const httplib::Result& upload, const std::string& secret) {
        EXPECT_TRUE(upload && upload->status == 202) << (upload ? upload->body : "no answer");
        if (!upload || upload->status != 202) return {};
        const std::string path = "/v1/sessions/" + std::to_string(json::parse(upload->body)["session"].get<long>());
        // 600 polls 50 ms apart allow the verifier about 30 seconds.
        for (int i = 0; i < 600; ++i) {
            const auto r = client_->Get(path.c_str(), {{"Authorization", "Bearer " + secret}});
            // Parsing without exceptions turns a body that is not JSON into a value that is no
            // object, so a bad or absent answer just leads to another poll.
            const json j = r ? json::parse(r->body, nullptr, false) : json();
            if (j.is_object() && j["status"] != "queued") return j;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
    // Named after the running test, which keeps tests and engines apart. Declared before the
    // server and client because members are destroyed in reverse order: the client goes first,
    // then the server, and the folder they work in last.
    testing::ScratchDir scratch_{"attacks", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::unique_ptr<testing::ServerProcess> server_;
    std::unique_ptr<httplib::Client> client_;
    int sessions_ = 0;
};

// What each attack sends, and how the server must answer: at once (an HTTP
// status) or as its verdict (a refusal's reason).
TEST_P(AttackTest, EveryAttackIsRefusedByTheRuleItBreaks) {
    // An attack is a function rather than a ready request, so its ticket is fetched and its
    // session recorded when its turn comes, after the honest session has been judged. The reason
    // is compared only where status is 202; elsewhere it stays empty.
    struct Attack {
        const char* label;
        std::function<httplib::Result()> send;
        int status;          // the upload's answer
        const char* reason;  // the verdict's, when the upload is taken
    };
    const testing::RecordedSession honest = played("honest");
    ASSERT_FALSE(honest.scores.empty());
    // One whole day ahead, as the clock counts in days.
    const std::string tomorrow = runtime::Clock::format_iso(runtime::Clock().now() + 1);
    const Attack attacks[] = {
        {"a session under another's name (its ticket is the player's)",
         [&] { return post("/v1/sessions", testing::upload_json(honest.replay, honest.scores), kThief); }, 400, ""},
        {"a session the server never opened",
         [&] {
             const auto s = testing::record_session(scratch_ / "unopened", 5, 600);
             return post("/v1/sessions", testing::upload_json(s.replay, s.scores), kPlayer);
         },
         400, ""},
        {"a clock set a day ahead, for the daily gift again",
         [&] {
             const auto s = played("tomorrow", "--now " + tomorrow);
             return post("/v1/sessions", testing::upload_json(s.replay, s.scores), kPlayer);
         },
         202, "clock_ahead"},
        {"two hours of play claimed a moment after the ticket came",
         [&] {
             // 432000 frames over two hours, or 7200 seconds, is 60 frames a second. The ticket is
             // fetched while the text is being built, so almost no real time can have passed to
             // cover the claim.
             const std::string replay = "# gyrelle-replay 1\n# ticket " + ticket(kPlayer) + "\n# frames 432000\n";
             return post("/v1/sessions", testing::upload_json(replay, {}), kPlayer);
         },
         400, ""},
        {"the same session again with a comment changed, to count its posts twice",
         [&] {
             std::string replay = honest.replay;
             // The comment goes in after the first newline, so the format line stays first and the
             // ticket is untouched. The bytes differ from the honest upload, so a 409 cannot come
             // from comparing whole texts.
             replay.insert(replay.find('\n') + 1, "# again\n");
             return post("/v1/sessions", testing::upload_json(replay, honest.scores), kPlayer);
         },
         409, ""},
        {"a session of another version",
         [&] {
             const auto s = played("old");
             std::string replay = s.replay;
             // Puts 0. in front of the recorded version, so that 3 would become 0.3: still well
             // formed, but never equal to the version that was played.
             replay.replace(replay.find("# version "), std::string("# version ").size(), "# version 0.");
             return post("/v1/sessions", testing::upload_json(replay, s.scores), kPlayer);
         },
         202, "other_version"},
        {"a forged score",
         [&] {
             auto s = played("honest");  // on from the verified session's saves
             // Only the claimed score changes; the replay still plays out to the true one, which
             // is 1000 less.
             s.scores.at(0).score += 1000;
             return post("/v1/sessions", testing::upload_json(s.replay, s.scores), kPlayer);
         },
         202, "score_mismatch"},
    };
    // Proves that an untouched session passes, so the refusals below are due to what each attack
    // changed. It also puts the session on the server, which the repeated upload needs in order to
    // be a repeat.
    ASSERT_EQ(
        verdict(post("/v1/sessions", testing::upload_json(honest.replay, honest.scores), kPlayer), kPlayer)["status"],
        "verified");
    for (const Attack& a : attacks) {
        const httplib::Result r = a.send();
        ASSERT_TRUE(r) << a.label;
        EXPECT_EQ(r->status, a.status) << a.label << ": " << r->body;
        if (r->status != 202) {
            EXPECT_TRUE(json::parse(r->body, nullptr, false).contains("error")) << a.label;
            continue;
        }
        const json v = verdict(r, kPlayer);
        EXPECT_EQ(v["status"], "refused") << a.label << ": " << v.dump();
        EXPECT_EQ(v["reason"], a.reason) << a.label << ": " << v.dump();
        // A refusal names the rule, never a number the server saw: at most which claim.
        std::string message = v.value("message", "");
        // Drops the word claim and its number before looking for digits: "claim 12 differs" leaves
        // " differs". The 6 is the length of "claim " with its space. If the digits end the
        // message, the search finds nothing and the erase runs to the end of the text.
        if (const auto at = message.find("claim "); at != std::string::npos)
            message.erase(at, message.find_first_not_of("0123456789", at + 6) - at);
        EXPECT_EQ(message.find_first_of("0123456789"), std::string::npos) << a.label << ": " << message;
    }
}

// Each upload has a fresh ticket, so none is a repeat of another. Eight of them carry 480000 bytes
// of padding against the 300000 the server was started with. Only the first and last answers are
// checked, which leaves open at which upload the room runs out.
TEST_P(AttackTest, UploadsBeyondAnAccountsRoomAreRefused) {
    std::vector<int> statuses;
    for (int i = 0; i < 8; ++i) {
        const std::string replay =
            "# gyrelle-replay 1\n# ticket " + ticket(kThief) + "\n" + std::string(60000, '#') + "\n# frames 60\n";
        statuses.push_back(post("/v1/sessions", testing::upload_json(replay, {}), kThief)->status);
    }
    EXPECT_EQ(statuses.front(), 202);
    EXPECT_EQ(statuses.back(), 429) << "the account's room is full";
}

// Runs each test of the fixture once per engine, with the engine's name as the suffix of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Engines, AttackTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace server
