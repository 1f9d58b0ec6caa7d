#include "server_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "core/release_config.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int shell(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

RecordedSession record_session(const fs::path& data_dir, std::uint64_t seed, long frames, const std::string& extra_args,
                               const std::string& ticket) {
    fs::create_directories(data_dir);
    const fs::path replay = data_dir.parent_path() / (data_dir.filename().string() + "-session.replay");
    const fs::path dump = data_dir.parent_path() / (data_dir.filename().string() + "-session.jsonl");
    const auto run = gyrelle::testing::run_binary(
        "--headless --os android --autoplay --frames " + std::to_string(frames) +
        (ticket.empty() ? " --seed " + std::to_string(seed) : " --ticket " + ticket) + " --data-dir " +
        data_dir.string() + " --record " + replay.string() + " --dump " + dump.string() + " " + extra_args);
    EXPECT_EQ(run.code, 0) << run.output;
    RecordedSession s;
    s.replay = read_text(replay);
    const auto last = nlohmann::json::parse(read_text(dump), nullptr, false);
    if (last.is_object())
        for (const auto& call : last["services"]["calls"]) {
            std::istringstream words(call.get<std::string>());
            std::string verb, board;
            double score = 0;
            if (words >> verb >> board >> score && verb == "post_score") s.scores.push_back({board, score});
        }
    fs::remove(replay);
    fs::remove(dump);
    return s;
}

std::string claims_json(const std::vector<app::ScorePost>& scores) {
    nlohmann::json j = nlohmann::json::array();
    for (const auto& p : scores) j.push_back({{"board", p.board}, {"score", p.score}});
    return j.dump();
}

std::string upload_json(const std::string& replay, const std::vector<app::ScorePost>& scores) {
    return nlohmann::json{{"replay", replay}, {"scores", nlohmann::json::parse(claims_json(scores))}}.dump();
}

const runtime::AssetManifest& game_assets() {
    static const runtime::AssetManifest assets = [] {
        auto a = runtime::AssetManifest::load(GYRELLE_ASSETS_DIR);
        gyrelle::release_config() = gyrelle::load_release_config(a.dir() / "config.json");
        return a;
    }();
    return assets;
}

// ------------------------------------------------------------------ PostgreSQL

TestPostgres* TestPostgres::shared(std::string& why_not) {
    static std::unique_ptr<TestPostgres> pg;
    static std::string failure;
    static bool tried = false;
    if (tried) {
        why_not = failure;
        return pg.get();
    }
    tried = true;
    std::string bin;
    for (const char* v : {"17", "16", "15", "14", "13"})
        if (fs::exists(std::string("/usr/lib/postgresql/") + v + "/bin/pg_ctl")) {
            bin = std::string("/usr/lib/postgresql/") + v + "/bin";
            break;
        }
    if (bin.empty()) {
        failure = "PostgreSQL's server programs (initdb, pg_ctl) are not installed: run scripts/ensure-deps.sh server";
        why_not = failure;
        return nullptr;
    }
    auto made = std::unique_ptr<TestPostgres>(new TestPostgres);
    made->bin_ = bin;
    // initdb refuses root, and tests run as root in CI: the server runs as nobody.
    made->user_ = ::geteuid() == 0 ? "nobody" : "";
    made->dir_ = fs::path("/tmp") /
                 ("gyrelle-pg-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}() % 100000));
    fs::remove_all(made->dir_);
    fs::create_directories(made->dir_);
    const std::string as_user =
        made->user_.empty() ? "" : "setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env ";
    if (!made->user_.empty()) shell("chown nobody:nogroup " + made->dir_.string());
    made->port_ = 20000 + static_cast<int>((::getpid() * 7 + std::random_device{}()) % 20000);
    const std::string d = made->dir_.string();
    const std::string init =
        as_user + bin + "/initdb -D " + d + "/data -A trust -U gyrelle --no-sync -E UTF8 > " + d + "/initdb.log 2>&1";
    if (shell(init) != 0) {
        failure = "initdb failed: " + read_text(made->dir_ / "initdb.log");
    } else if (!made->start()) {
        failure = "pg_ctl start failed: " + read_text(made->dir_ / "server.log");
    } else {
        pg = std::move(made);
        std::atexit([] { pg.reset(); });
    }
    why_not = failure;
    return pg.get();
}

TestPostgres::~TestPostgres() {
    pg_ctl("-m immediate stop");
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

int TestPostgres::pg_ctl(const std::string& args) const {
    const std::string as_user =
        user_.empty() ? "" : "setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env ";
    const std::string d = dir_.string();
    return shell(as_user + bin_ + "/pg_ctl -D " + d + "/data " + args + " >> " + d + "/pg_ctl.log 2>&1");
}

bool TestPostgres::stop() {
    return pg_ctl("-w -t 60 -m fast stop") == 0;
}

bool TestPostgres::start() {
    const std::string d = dir_.string();
    return pg_ctl("-w -t 60 -l " + d + "/server.log -o \"-k " + d + " -p " + std::to_string(port_) +
                  " -c listen_addresses='' -c fsync=off -c max_connections=200\" start") == 0;
}

std::string TestPostgres::fresh_database_url() {
    const std::string base =
        "postgresql:///postgres?host=" + dir_.string() + "&port=" + std::to_string(port_) + "&user=gyrelle";
    const std::string name = "test" + std::to_string(++next_db_);
    auto admin = open_database(base);
    admin->query("CREATE DATABASE " + name);
    return "postgresql:///" + name + "?host=" + dir_.string() + "&port=" + std::to_string(port_) + "&user=gyrelle";
}

std::string database_url_for(const std::string& engine, const fs::path& scratch) {
    if (engine == "sqlite") return "sqlite:" + (scratch / "server.db").string();
    std::string why;
    TestPostgres* pg = TestPostgres::shared(why);
    if (!pg) return "skip:" + why;
    return pg->fresh_database_url();
}

}  // namespace server::testing
