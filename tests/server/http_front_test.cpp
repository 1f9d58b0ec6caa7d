// The server's connections under abuse, in-process on loopback: clients
// that send their requests slowly or hold connections open take no worker
// from honest ones, a request must arrive whole within its deadline,
// connections are capped per address, kept-alive answers are not held back,
// and requests the front cannot take are refused by rule.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "raw_socket.h"
#include "server/api.h"
#include "server/server_run.h"
#include "server_test_support.h"

namespace server {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class FrontTest : public ::testing::Test {
protected:
    void start(FrontLimits limits) {
        testing::game_assets();
        ApiConfig config;
        config.db_url = "sqlite:" + (scratch_ / "server.db").string();
        config.log_requests = false;
        config.address_per_second = 1e6;
        config.address_burst = 1e6;
        config.front = limits;
        catalogue(config.leaderboards, config.achievements);
        api_ = std::make_unique<Api>(config);
        port_ = api_->bind("127.0.0.1", 0);
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { api_->serve(); });
    }
    void TearDown() override {
        if (api_) api_->stop();
        if (thread_.joinable()) thread_.join();
    }
    // One honest request from `source`, timed; its status or 0 when it had none.
    int honest(const char* source, Clock::duration& took) const {
        const auto t0 = Clock::now();
        testing::RawSocket s(port_, source);
        s.send("GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const int status = s.status(5000ms);
        took = Clock::now() - t0;
        return status;
    }

    testing::ScratchDir scratch_{"front", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::unique_ptr<Api> api_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(FrontTest, SlowClientsTakeNoWorkerFromHonestOnesAndAreCutAtTheirDeadline) {
    FrontLimits limits;
    limits.workers = 2;
    limits.request_seconds = 3;
    start(limits);
    // Far more slow clients than workers, each sending a header line every 0.4 s:
    // every read comes in good time, the request never ends.
    std::vector<std::unique_ptr<testing::RawSocket>> slow;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<testing::RawSocket>(port_));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->send("GET /v1/health HTTP/1.1\r\n");
    }
    const auto t0 = Clock::now();
    for (int round = 0; Clock::now() - t0 < 2s; ++round) {
        for (auto& s : slow) s->send("X-Slow-" + std::to_string(round) + ": 1\r\n");
        Clock::duration took{};
        EXPECT_EQ(honest("127.0.0.1", took), 200) << "round " << round;
        EXPECT_LT(took, 1s) << "an honest request waited behind the slow ones";
        std::this_thread::sleep_for(400ms);
    }
    // Past the whole-request deadline each slow client is told and let go,
    // though no single read ever waited long.
    for (auto& s : slow) {
        EXPECT_EQ(s->status(4000ms), 408);
        EXPECT_TRUE(s->closed());
    }
    EXPECT_LT(Clock::now() - t0, 3s + 4s);
}

TEST_F(FrontTest, OneAddressHoldsNoMoreThanItsShareOfConnections) {
    FrontLimits limits;
    limits.max_connections_per_address = 6;
    start(limits);
    std::vector<std::unique_ptr<testing::RawSocket>> held;
    for (int i = 0; i < 10; ++i) {
        held.push_back(std::make_unique<testing::RawSocket>(port_, "127.0.0.2"));
        held.back()->send("GET /v1/health HTTP/1.1\r\n");
    }
    int refused = 0;
    for (auto& s : held) {
        const std::string got = s->receive(300ms);
        if (got.rfind("HTTP/1.1 503", 0) == 0) {
            ++refused;
            EXPECT_NE(got.find("too many connections from this address"), std::string::npos) << got;
        }
    }
    EXPECT_EQ(refused, 4);
    Clock::duration took{};
    EXPECT_EQ(honest("127.0.0.3", took), 200) << "another address is served";
    EXPECT_EQ(honest("127.0.0.2", took), 503) << "the full address is not";
    held.clear();  // closing its connections gives the address its share back
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(honest("127.0.0.2", took), 200);
}

TEST_F(FrontTest, KeptAliveAnswersAreNotHeldBack) {
    start({});
    httplib::Client client("127.0.0.1", port_);
    client.set_keep_alive(true);
    const std::string secret(64, 'c');
    const httplib::Headers auth = {{"Authorization", "Bearer " + secret}};
    ASSERT_TRUE(client.Post("/v1/sign-in", auth, "", "application/json"));
    // Held back for more to send, each answer on a kept connection waits
    // for the client's delayed acknowledgement: 40 ms or more.
    std::vector<double> ms;
    for (int i = 0; i < 21; ++i) {
        const auto t0 = Clock::now();
        const auto r = i % 2 ? client.Get("/v1/me", auth) : client.Get("/v1/leaderboards/LB_BIRD");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::nth_element(ms.begin(), ms.begin() + 10, ms.end());
    EXPECT_LT(ms[10], 20.0) << "median of a kept-alive request, ms";
}

TEST_F(FrontTest, RequestsTheFrontCannotTakeAreRefusedByRule) {
    FrontLimits limits;
    start(limits);
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"a head over the cap", "GET /v1/health HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431,
         "line and headers are over"},
        {"a body over the cap", "POST /v1/sessions HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", 413, "body is over"},
        {"a chunked body", "POST /v1/sessions HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411,
         "Content-Length"},
        {"two lengths", "POST /v1/sessions HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400,
         "not one number"},
        {"a request line that is not one", "HELLO\r\n\r\n", 400, ""},
    };
    for (const Case& c : cases) {
        testing::RawSocket s(port_);
        s.send(c.bytes);
        const std::string got = s.receive(2000ms);
        EXPECT_EQ(got.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u) << c.what << ": " << got;
        EXPECT_NE(got.find(c.says), std::string::npos) << c.what << ": " << got;
    }
}

TEST_F(FrontTest, PipelinedAndContinuedRequestsAreEachAnsweredInTurn) {
    start({});
    {
        testing::RawSocket s(port_);
        s.send(
            "GET /v1/health HTTP/1.1\r\n\r\nGET /v1/nowhere HTTP/1.1\r\n\r\nGET /v1/health HTTP/1.1\r\n"
            "Connection: close\r\n\r\n");
        const std::string got = s.receive(3000ms);
        const std::size_t a = got.find("HTTP/1.1 200"), b = got.find("HTTP/1.1 404"), c = got.rfind("HTTP/1.1 200");
        EXPECT_TRUE(a < b && b < c && c != std::string::npos) << got;
        EXPECT_TRUE(s.closed());
    }
    {
        // A client that waits for "100 Continue" before its body gets it.
        testing::RawSocket s(port_);
        const std::string body = R"({"name": "Ann"})";
        s.send("POST /v1/sign-in HTTP/1.1\r\nAuthorization: Bearer " + std::string(64, 'd') +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nExpect: 100-continue\r\n\r\n");
        EXPECT_EQ(s.receive(500ms).rfind("HTTP/1.1 100 Continue", 0), 0u);
        s.send(body);
        const std::string got = s.receive(1000ms);
        EXPECT_NE(got.find("HTTP/1.1 201"), std::string::npos) << got;
        EXPECT_NE(got.find("\"name\":\"Ann\""), std::string::npos) << got;
    }
}

}  // namespace
}  // namespace server
