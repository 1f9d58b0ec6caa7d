// The desktop client changing the player's display name on the real
// server, in the background: the name the world then shows, and a plain
// outcome when the services are out of reach.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/online/online_client.h"
#include "app/online/world_board_reader.h"
#include "runtime/phone/system_user.h"
#include "server_process.h"
#include "server_test_support.h"

namespace server {
namespace {

using app::NameChange;

NameChange wait_for_answer(app::OnlineServices& online) {
    for (int i = 0; i < 400; ++i) {
        const NameChange c = online.world_boards().name_change;
        if (c.state != NameChange::State::sending) return c;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return online.world_boards().name_change;
}

class NameChangeTest : public ::testing::Test {
protected:
    gyrelle::testing::ScratchDir scratch_{"rename", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    app::online::Account account() {
        std::filesystem::create_directories(scratch_ / "data");
        return *app::online::load_or_make_account(scratch_ / "data").account;
    }
};

TEST_F(NameChangeTest, TheNewNameIsTheOneTheWorldShows) {
    testing::ServerProcess server("sqlite:" + (scratch_ / "s.db").string(), testing::free_port());
    ASSERT_TRUE(server.start());
    app::online::OnlineClient online(server.url(), scratch_ / "data", account());
    online.before_session();
    online.change_name("Ann the Great");
    const NameChange c = wait_for_answer(online);
    EXPECT_EQ(c.state, NameChange::State::done) << c.message;
    EXPECT_EQ(online.world_boards().player_name, "Ann the Great");
    std::ifstream in(scratch_ / "data" / "gyrelle_account.json");
    const auto account = nlohmann::json::parse(in);
    httplib::Client http("127.0.0.1", server.port());
    const auto me = http.Get("/v1/me", {{"Authorization", "Bearer " + account.value("secret", "")}});
    ASSERT_TRUE(me);
    EXPECT_EQ(nlohmann::json::parse(me->body).value("name", ""), "Ann the Great");
    online.finish_uploads(std::chrono::seconds(2));
}

TEST_F(NameChangeTest, ANewAccountIsNamedByTheServerNeverAfterTheComputersUser) {
    testing::ServerProcess server("sqlite:" + (scratch_ / "s.db").string(), testing::free_port());
    ASSERT_TRUE(server.start());
    // Two players on one computer, each with an account: neither is named after its user, and each has a name of its
    // own.
    std::vector<std::string> names;
    for (const char* folder : {"one", "two"}) {
        std::filesystem::create_directories(scratch_ / folder);
        const auto account = *app::online::load_or_make_account(scratch_ / folder).account;
        app::online::OnlineClient online(server.url(), scratch_ / folder, account);
        online.before_session();
        httplib::Client http("127.0.0.1", server.port());
        const auto me = http.Get("/v1/me", {{"Authorization", "Bearer " + account.secret}});
        ASSERT_TRUE(me);
        ASSERT_EQ(me->status, 200) << folder << " signed in";
        names.push_back(nlohmann::json::parse(me->body).value("name", ""));
        online.finish_uploads(std::chrono::seconds(2));
    }
    for (const std::string& name : names) {
        EXPECT_EQ(name.rfind("Player ", 0), 0u) << name;
        EXPECT_NE(name, runtime::system_user_name());
    }
    EXPECT_NE(names[0], names[1]);
}

TEST_F(NameChangeTest, OutOfReachTheNameIsNotChangedAndTheScreenSaysSo) {
    app::online::OnlineClient online("http://127.0.0.1:" + std::to_string(testing::free_port()), scratch_ / "data",
                                     account());
    online.before_session();
    online.change_name("Ann");
    EXPECT_EQ(wait_for_answer(online).state, NameChange::State::offline);
    online.finish_uploads(std::chrono::seconds(1));
}

TEST(NameChangeAnswer, SaysWhatTheServerDid) {
    struct Case {
        long status;
        std::string body;
        NameChange::State state;
        std::string name, message;
    };
    const Case cases[] = {
        {200, R"({"player_id": 1, "name": "Ann"})", NameChange::State::done, "Ann", ""},
        {400, R"({"error": "the name ends with a space"})", NameChange::State::refused, "Ann",
         "the name ends with a space"},
        {0, "", NameChange::State::offline, "Ann", ""},
        {429, R"({"error": "too many"})", NameChange::State::offline, "Ann", ""},
        {503, "", NameChange::State::offline, "Ann", ""},
    };
    for (const Case& c : cases) {
        const NameChange got = app::online::read_name_change("Ann", c.status, c.body);
        EXPECT_EQ(got.state, c.state) << c.status;
        EXPECT_EQ(got.name, c.name) << c.status;
        EXPECT_EQ(got.message, c.message) << c.status;
    }
}

}  // namespace
}  // namespace server
