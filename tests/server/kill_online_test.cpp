// Online play killed outright, again and again, against a live server:
// each session is killed at a random moment (in a run, in a save, in an
// upload), then a session is played that ends normally. Every session is
// accepted, the device never has to take older saves from the server, and
// best scores, games played and bought modes never go back.
//
// GYRELLE_ONLINE_KILLS sets how many kills (a few by default, for
// `make test`; `make soak-online` runs 300), GYRELLE_ONLINE_KILL_SEED the
// random moments.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "replay/replay.h"
#include "replay/saves_text.h"
#include "runtime/storage.h"
#include "server_process.h"
#include "server_test_support.h"

namespace server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

std::string game_args(const fs::path& data, std::uint64_t seed, const std::string& url) {
    return "--headless --os android --autoplay --seed " + std::to_string(seed) + " --data-dir " + data.string() +
           " --services-url " + url;
}

// Started and killed with SIGKILL `after` into its play.
void play_and_kill(const std::string& args, std::chrono::milliseconds after) {
    const std::string cmd = std::string("exec ") + GYRELLE_BINARY + " " + args + " --frames 100000000 >/dev/null 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(after);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

json get(const testing::ServerProcess& s, const std::string& path, const std::string& secret) {
    httplib::Client c("127.0.0.1", s.port());
    const auto r = c.Get(path.c_str(), {{"Authorization", "Bearer " + secret}});
    return r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
}

bool queue_empty(const testing::ServerProcess& s) {
    for (int i = 0; i < 2400; ++i) {
        if (const json h = get(s, "/v1/health", ""); h.is_object() && h["queued"] == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// What must never go back: per key, the direction it may move in.
struct Progress {
    runtime::NumberMap values;
    static Progress of(const fs::path& data) {
        runtime::Storage storage(data, [](const std::string&) {});
        return {storage.load_map("gyrelle.json")};
    }
    double at(const std::string& key, double fallback) const {
        const auto it = values.find(key);
        return it == values.end() ? fallback : it->second;
    }
};

std::string went_back(const Progress& before, const Progress& after) {
    std::string out;
    for (const char* mode : {"bird", "plane", "zigzag"}) {
        for (const std::string& key : {std::string("highscore_") + mode, std::string("games_played_") + mode})
            if (after.at(key, 0) < before.at(key, 0)) out += " " + key;
        const std::string locked = std::string("mode_locked_") + mode;
        if (after.at(locked, 1) > before.at(locked, 1)) out += " " + locked;
    }
    if (after.at("games_played_twoplayers", 0) < before.at("games_played_twoplayers", 0))
        out += " games_played_twoplayers";
    return out;
}

TEST(KillWhileOnline, EverySessionAfterAKillIsAcceptedAndNothingGoesBack) {
    const long kills = env_number("GYRELLE_ONLINE_KILLS", 6);
    std::mt19937 random(static_cast<std::uint32_t>(env_number("GYRELLE_ONLINE_KILL_SEED", 2027)));
    gyrelle::testing::ScratchDir scratch("kill-online", "sessions");
    testing::ServerProcess server("sqlite:" + (scratch / "s.db").string(), testing::free_port());
    ASSERT_TRUE(server.start());
    const fs::path data = scratch / "data";
    Progress before;
    long sessions_judged = 0;
    for (long kill = 0; kill < kills; ++kill) {
        const std::uint64_t seed = 100 + static_cast<std::uint64_t>(kill);
        play_and_kill(game_args(data, seed, server.url()),
                      std::chrono::milliseconds(std::uniform_int_distribution<int>(30, 1500)(random)));
        const auto normal = gyrelle::testing::run_binary(game_args(data, seed + 5000, server.url()) + " --frames 1200");
        ASSERT_EQ(normal.code, 0) << normal.output;
        ASSERT_TRUE(queue_empty(server)) << "the server never finished judging";

        std::ifstream account_file(data / "gyrelle_account.json");
        const json account = json::parse(account_file, nullptr, false);
        ASSERT_TRUE(account.is_object());
        const std::string secret = account["secret"];
        for (long id = sessions_judged + 1;; ++id) {
            const json s = get(server, "/v1/sessions/" + std::to_string(id), secret);
            if (!s.is_object()) break;
            sessions_judged = id;
            EXPECT_NE(s["status"], "refused") << "after kill " << kill << ": " << s.dump();
        }
        // The device holds exactly what the server verified: it will not take older saves.
        const json saves = get(server, "/v1/me/saves", secret);
        ASSERT_TRUE(saves.is_object());
        EXPECT_TRUE(app::same_saves(app::read_saved_files(data), app::saves_from_text(saves["saves"])))
            << "after kill " << kill << normal.output;
        for (const auto& e : fs::directory_iterator(data))
            EXPECT_NE(e.path().filename().string().rfind("replaced-saves-", 0), 0u) << "after kill " << kill;

        const Progress after = Progress::of(data);
        EXPECT_EQ(went_back(before, after), "") << "after kill " << kill;
        before = after;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(sessions_judged, kills) << "the killed sessions and the normal ones went up";
}

}  // namespace
}  // namespace server
