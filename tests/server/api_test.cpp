// The HTTP API in-process on a loopback port, with SQLite and a verifier.

#include "server/api.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "server/name_rule.h"
#include "server/server_clock.h"
#include "server/server_run.h"
#include "server/verifier.h"
#include "server_test_support.h"

namespace server {
namespace {

using nlohmann::json;

const std::string kSecretA(64, 'a'), kSecretB(64, 'b');
constexpr const char* kOrigin = "https://play.gyrelle.game";
// Each session flies two short runs to their crashes, so it always posts scores
// whatever seed its ticket brings.
constexpr const char* kTwoCrashes = "--autoplay-plan plane,crash,plane,crash";

class ApiTest : public ::testing::Test {
protected:
    void start(ApiConfig config) {
        testing::game_assets();
        config.db_url = "sqlite:" + (scratch_ / "server.db").string();
        config.web_origin = kOrigin;
        config.log_requests = false;
        catalogue(config.leaderboards, config.achievements);
        db_url_ = config.db_url;
        api_ = std::make_unique<Api>(config);
        port_ = api_->bind("127.0.0.1", 0);
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { api_->serve(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    }
    void SetUp() override {
        // The sessions are played at headless speed: the server's clock keeps up.
        set_server_clock_speed(1000);
        start({});
    }
    void TearDown() override {
        worker_.reset();
        if (api_) api_->stop();
        if (thread_.joinable()) thread_.join();
        set_server_clock_speed(1);
    }
    // A ticket for the account's next session.
    std::string ticket(const std::string& secret) {
        const auto r = post("/v1/tickets", "", secret);
        EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "");
        return r ? json::parse(r->body)["tickets"][0].get<std::string>() : "";
    }
    static httplib::Headers auth(const std::string& secret) { return {{"Authorization", "Bearer " + secret}}; }
    httplib::Result post(const std::string& path, const std::string& body, const std::string& secret) {
        return client_->Post(path.c_str(), auth(secret), body, "application/json");
    }
    json get_json(const std::string& path, const std::string& secret = "") {
        auto r = secret.empty() ? client_->Get(path.c_str()) : client_->Get(path.c_str(), auth(secret));
        EXPECT_TRUE(r);
        return r ? json::parse(r->body, nullptr, false) : json();
    }
    // Polls a session until it is judged.
    json verdict(std::int64_t id, const std::string& secret) {
        for (int i = 0; i < 600; ++i) {
            json j = get_json("/v1/sessions/" + std::to_string(id), secret);
            if (j["status"] != "queued") return j;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
    void start_verifier() { worker_ = std::make_unique<VerificationWorker>(db_url_, verifier_); }

    testing::ScratchDir scratch_{"api", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string db_url_;
    std::unique_ptr<Api> api_;
    std::thread thread_;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
    Verifier verifier_{testing::game_assets(), RerunLimits{}};
    std::unique_ptr<VerificationWorker> worker_;
};

TEST_F(ApiTest, SignInMakesAnAnonymousAccountOnceAndKeepsItsName) {
    auto first = post("/v1/sign-in", R"({"name": "Ann"})", kSecretA);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 201);
    auto again = post("/v1/sign-in", "", kSecretA);
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(json::parse(again->body)["name"], "Ann");
    EXPECT_EQ(json::parse(again->body)["player_id"], json::parse(first->body)["player_id"]);
    auto renamed = client_->Put("/v1/me/name", auth(kSecretA), R"({"name": "Annie"})", "application/json");
    EXPECT_EQ(renamed->status, 200);
    EXPECT_EQ(get_json("/v1/me", kSecretA)["name"], "Annie");
}

TEST_F(ApiTest, SignInTakesNoNameARenameWouldRefuseAndMakesNoAccountThen) {
    ASSERT_EQ(post("/v1/sign-in", R"({"name": "Root"})", kSecretA)->status, 201);
    struct Case {
        const char* name;  // as JSON text
        std::string error;
    };
    const Case cases[] = {
        {R"("R\u043e\u043et")", kNameTaken},  // with Cyrillic o
        {R"("ROOT")", kNameTaken},
        {R"("\u3164\u3164")", "the name holds a control, format or invisible character"},
        {R"("\u2800\u2800")", "the name holds a control, format or invisible character"},
        {R"("x\u0301\u0301\u0301")", "the name stacks more than 2 combining marks on one character"},
    };
    for (const Case& c : cases) {
        const auto r = post("/v1/sign-in", std::string(R"({"name": )") + c.name + "}", kSecretB);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, 400) << c.name;
        EXPECT_EQ(json::parse(r->body).value("error", ""), c.error) << c.name;
        EXPECT_EQ(client_->Get("/v1/me", auth(kSecretB))->status, 401) << c.name << ": no account was made";
    }
    const auto plain = post("/v1/sign-in", "", kSecretB);
    EXPECT_EQ(plain->status, 201);
    const std::string name = json::parse(plain->body).value("name", "");
    EXPECT_EQ(name.rfind("Player ", 0), 0u) << name;
}

TEST_F(ApiTest, ARenameToANameThatLooksTakenIsRefusedWithoutNamingTheOther) {
    post("/v1/sign-in", R"({"name": "Root"})", kSecretA);
    post("/v1/sign-in", "", kSecretB);
    auto rename = [&](const std::string& body) {
        return client_->Put("/v1/me/name", auth(kSecretB), body, "application/json");
    };
    const auto taken = rename(R"({"name": "R\u043e\u043et"})");
    EXPECT_EQ(taken->status, 400);
    EXPECT_EQ(json::parse(taken->body).value("error", ""), kNameTaken);
    EXPECT_EQ(taken->body.find("Root"), std::string::npos) << taken->body;
    // A name is kept composed, whichever way it was typed.
    const auto renamed = rename(R"({"name": "Rene\u0301"})");
    EXPECT_EQ(renamed->status, 200);
    EXPECT_EQ(json::parse(renamed->body).value("name", ""), "Ren\xc3\xa9");
    EXPECT_EQ(get_json("/v1/me", kSecretB)["name"], "Ren\xc3\xa9");
    EXPECT_EQ(rename(R"({"name": "REN\u00c9"})")->status, 200) << "its owner may change its capitals";
    EXPECT_EQ(client_->Put("/v1/me/name", auth(kSecretA), R"({"name": "ren\u00e9"})", "application/json")->status, 400);
}

TEST_F(ApiTest, RefusesBadSecretsNamesAndBoards) {
    struct Case {
        const char* what;
        httplib::Result result;
        int status;
    };
    post("/v1/sign-in", "", kSecretA);
    const Case cases[] = {
        {"no secret", client_->Post("/v1/sign-in", "", "application/json"), 401},
        {"a short secret", post("/v1/sign-in", "", "abc"), 401},
        {"an unknown account", client_->Get("/v1/me", auth(kSecretB)), 401},
        {"a control character",
         client_->Put("/v1/me/name", auth(kSecretA), "{\"name\": \"A\\u0007n\"}", "application/json"), 400},
        {"a long name",
         client_->Put("/v1/me/name", auth(kSecretA), R"({"name": "abcdefghijklmnopqrstuvwxyz"})", "application/json"),
         400},
        {"a body that is no JSON", post("/v1/sessions", "{", kSecretA), 400},
        {"an unknown board", client_->Get("/v1/leaderboards/LB_NOPE"), 404},
        {"too long a list", client_->Get("/v1/leaderboards/LB_BIRD?limit=101"), 400},
        {"a session of someone else", client_->Get("/v1/sessions/1", auth(kSecretA)), 404},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.result) << c.what;
        EXPECT_EQ(c.result->status, c.status) << c.what << ": " << c.result->body;
        EXPECT_TRUE(json::parse(c.result->body, nullptr, false).contains("error")) << c.what;
    }
}

TEST_F(ApiTest, AnUploadedSessionReachesThePublicTableOnceVerified) {
    post("/v1/sign-in", R"({"name": "Ann"})", kSecretA);
    const testing::RecordedSession s =
        testing::record_session(scratch_ / "data", 21, 3000, kTwoCrashes, ticket(kSecretA));
    ASSERT_FALSE(s.scores.empty());
    auto up = post("/v1/sessions", testing::upload_json(s.replay, s.scores), kSecretA);
    ASSERT_EQ(up->status, 202) << up->body;
    const auto id = json::parse(up->body)["session"].get<std::int64_t>();
    // Nothing is public before the server has re-run it.
    EXPECT_TRUE(get_json("/v1/leaderboards/" + s.scores[0].board)["entries"].empty());
    // Uploading the same session again names the same one.
    EXPECT_EQ(json::parse(post("/v1/sessions", testing::upload_json(s.replay, s.scores), kSecretA)->body)["session"],
              id);
    start_verifier();
    EXPECT_EQ(verdict(id, kSecretA)["status"], "verified");
    const json board = get_json("/v1/leaderboards/" + s.scores[0].board + "?limit=10");
    ASSERT_EQ(board["entries"].size(), 1u);
    double best = 0;
    for (const app::ScorePost& p : s.scores)
        if (p.board == s.scores[0].board) best = std::max(best, p.score);
    EXPECT_EQ(board["entries"][0], (json{{"rank", 1}, {"name", "Ann"}, {"score", best}}));
    const json mine = get_json("/v1/leaderboards/" + s.scores[0].board, kSecretA);
    EXPECT_EQ(mine["player"]["rank"], 1);
    const json achievements = get_json("/v1/achievements", kSecretA)["achievements"];
    std::vector<runtime::ServiceItem> boards, all_achievements;
    catalogue(boards, all_achievements);
    EXPECT_EQ(achievements.size(), all_achievements.size());
    int done = 0;
    for (const json& a : achievements) done += a["steps_done"].get<int>() > 0 || a["unlocked"].get<bool>();
    EXPECT_GT(done, 0);
    EXPECT_NE(get_json("/v1/me/saves", kSecretA)["saves"].get<std::string>().find("gyrelle.json"), std::string::npos);
}

TEST_F(ApiTest, AForgedScoreStaysOffTheTableWithItsReason) {
    post("/v1/sign-in", "", kSecretA);
    testing::RecordedSession s = testing::record_session(scratch_ / "data", 22, 3000, kTwoCrashes, ticket(kSecretA));
    ASSERT_FALSE(s.scores.empty());
    s.scores[0].score = 9999;
    start_verifier();
    auto up = post("/v1/sessions", testing::upload_json(s.replay, s.scores), kSecretA);
    const json v = verdict(json::parse(up->body)["session"].get<std::int64_t>(), kSecretA);
    EXPECT_EQ(v["status"], "refused");
    EXPECT_EQ(v["reason"], "score_mismatch");
    EXPECT_TRUE(get_json("/v1/leaderboards/" + s.scores[0].board)["entries"].empty());
}

TEST_F(ApiTest, CorsHeadersGoOnlyToTheGamesOrigin) {
    auto ours = client_->Get("/v1/leaderboards/LB_BIRD", {{"Origin", kOrigin}});
    EXPECT_EQ(ours->get_header_value("Access-Control-Allow-Origin"), kOrigin);
    auto theirs = client_->Get("/v1/leaderboards/LB_BIRD", {{"Origin", "https://elsewhere.example"}});
    EXPECT_FALSE(theirs->has_header("Access-Control-Allow-Origin"));
    auto preflight = client_->Options("/v1/sessions", {{"Origin", kOrigin}});
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(client_->Options("/v1/sessions", {{"Origin", "https://elsewhere.example"}})->status, 403);
}

TEST_F(ApiTest, OversizedUploadsAreRefused) {
    post("/v1/sign-in", "", kSecretA);
    const std::string big = json{{"replay", std::string(2 << 20, 'x')}}.dump();
    auto r = post("/v1/sessions", big, kSecretA);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
}

class ApiLimitTest : public ApiTest {
protected:
    void SetUp() override {
        ApiConfig c;
        c.address_per_second = 0.001;
        c.address_burst = 5;
        start(c);
    }
};

TEST_F(ApiLimitTest, AnAddressThatAsksTooOftenIsToldToWait) {
    int ok = 0, limited = 0;
    for (int i = 0; i < 8; ++i) {
        auto r = client_->Get("/v1/leaderboards/LB_BIRD");
        ASSERT_TRUE(r);
        (r->status == 429 ? limited : ok) += 1;
    }
    EXPECT_EQ(ok, 5);
    EXPECT_EQ(limited, 3);
}

class ApiBehindProxyTest : public ApiTest {
protected:
    void SetUp() override {
        ApiConfig c;
        c.address_per_second = 0.001;
        c.address_burst = 2;
        c.trusted_proxies = {"127.0.0.1"};
        start(c);
    }
};

TEST_F(ApiBehindProxyTest, EachForwardedClientHasItsOwnLimit) {
    auto status = [&](const std::string& forwarded) {
        return client_->Get("/v1/leaderboards/LB_BIRD", {{"X-Forwarded-For", forwarded}})->status;
    };
    // The proxy appends the address it saw; what the client wrote before it counts for nothing.
    EXPECT_EQ(status("203.0.113.7"), 200);
    EXPECT_EQ(status("198.51.100.1, 203.0.113.7"), 200);
    EXPECT_EQ(status("203.0.113.7"), 429);
    EXPECT_EQ(status("203.0.113.8"), 200);
}

// A client that reaches the server directly, past the proxy, writing any
// address it likes into X-Forwarded-For: it counts as itself.
class ApiDirectClientTest : public ApiTest {
protected:
    void SetUp() override {
        ApiConfig c;
        c.address_per_second = 0.001;
        c.address_burst = 3;
        c.signups_per_second = 0.001;
        c.signups_burst = 2;
        c.trusted_proxies = {"192.0.2.1"};  // not the test's own address
        start(c);
    }
};

TEST_F(ApiDirectClientTest, AForgedForwardedForIsIgnored) {
    auto sign_in = [&](const std::string& secret, const std::string& forged) {
        return client_
            ->Post("/v1/sign-in", {{"Authorization", "Bearer " + secret}, {"X-Forwarded-For", forged}}, "",
                   "application/json")
            ->status;
    };
    EXPECT_EQ(sign_in(kSecretA, "203.0.113.1"), 201);
    EXPECT_EQ(sign_in(kSecretB, "203.0.113.2"), 201);
    EXPECT_EQ(sign_in(std::string(64, 'c'), "203.0.113.3"), 429) << "new accounts count by the connection";
    EXPECT_EQ(client_->Get("/v1/leaderboards/LB_BIRD", {{"X-Forwarded-For", "203.0.113.4"}})->status, 429)
        << "and so do requests";
}

}  // namespace
}  // namespace server
