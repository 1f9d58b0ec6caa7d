#pragma once
// What the server's tests share: recorded sessions from the real game
// binary with the scores it posted, the two databases (SQLite in a scratch
// file, PostgreSQL started for the test in a scratch folder), and assets.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../app/binary_runner.h"
#include "replay/service_posts.h"
#include "runtime/assets.h"
#include "server/database.h"

namespace server::testing {

using gyrelle::testing::ScratchDir;

struct RecordedSession {
    std::string replay;
    std::vector<app::ScorePost> scores;  // what the game posted, read from its own dump
};

// Plays `frames` autoplayed frames on Android in `data_dir` (which keeps its
// files for the next session), recording the run. With a session `ticket`
// the recording starts from it (its seed and clock) instead of `seed`.
RecordedSession record_session(const std::filesystem::path& data_dir, std::uint64_t seed, long frames,
                               const std::string& extra_args = "", const std::string& ticket = "");

// The claims JSON an honest client would upload for these posts.
std::string claims_json(const std::vector<app::ScorePost>& scores);
std::string upload_json(const std::string& replay, const std::vector<app::ScorePost>& scores);

const runtime::AssetManifest& game_assets();

// A PostgreSQL server of the test's own, in a scratch folder, run as an
// unprivileged user; nullopt (with the reason) when its programs are missing.
class TestPostgres {
public:
    static TestPostgres* shared(std::string& why_not);
    ~TestPostgres();
    // A fresh, empty database on it.
    std::string fresh_database_url();
    // Stops it as an administrator would for a restart (ending every
    // connection), and starts it again on the same port; false on failure.
    bool stop();
    bool start();

private:
    TestPostgres() = default;
    // Runs pg_ctl as the server's user with these arguments.
    int pg_ctl(const std::string& args) const;
    std::filesystem::path dir_;
    std::string bin_, user_;
    int port_ = 0;
    int next_db_ = 0;
};

// The engines the store tests run against: "sqlite" always, "postgresql"
// when it can be started (otherwise those tests skip, saying why).
std::string database_url_for(const std::string& engine, const std::filesystem::path& scratch);

}  // namespace server::testing
