// The online services' costs: re-running an uploaded session to verify it
// (frames a second, and CPU seconds per hour of play at 60 frames a second),
// and a bounded load test on loopback: simulated players signing in and
// uploading sessions to a server in this process, then the verifier
// working through them (throughput, p99 latency, verification cost).

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/replay.h"
#include "core/release_config.h"
#include "platform/host.h"
#include "server/api.h"
#include "server/server_run.h"
#include "server/session_rerun.h"
#include "server/verifier.h"

namespace {

namespace fs = std::filesystem;

const platform::AssetManifest& assets() {
    static const platform::AssetManifest m = [] {
        auto a = platform::AssetManifest::load(GYRELLE_ASSETS_DIR);
        gyrelle::release_config() = gyrelle::load_release_config(a.dir() / "config.json");
        return a;
    }();
    return m;
}

fs::path scratch(const std::string& name) {
    const fs::path d = fs::temp_directory_path() / ("gyrelle-server-bench-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// An autoplayed Android session recorded by the game binary itself.
const std::string& recorded_session(long frames) {
    static std::map<long, std::string> made;
    if (auto it = made.find(frames); it != made.end()) return it->second;
    const fs::path d = scratch("record-" + std::to_string(frames));
    const std::string cmd = std::string(GYRELLE_BINARY) + " --headless --os android --autoplay --seed 5 --frames " +
                            std::to_string(frames) + " --data-dir " + (d / "data").string() + " --record " +
                            (d / "s.replay").string() + " > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "recording a session failed\n");
    std::ifstream in(d / "s.replay");
    std::ostringstream text;
    text << in.rdbuf();
    fs::remove_all(d);
    return made[frames] = text.str();
}

void BM_VerifySessionRerun(benchmark::State& state) {
    const long frames = state.range(0);
    const app::ReplayResult parsed = app::parse_replay(recorded_session(frames));
    if (!parsed.error.empty()) return state.SkipWithError(parsed.error.c_str());
    double cpu = 0;
    long runs = 0;
    for (auto _ : state) {
        const server::RerunResult r = server::rerun_session(parsed.replay, assets(), {});
        if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
        cpu += r.cpu_seconds;
        ++runs;
    }
    const double cpu_per_frame = cpu / static_cast<double>(runs * frames);
    state.counters["frames_per_cpu_s"] = 1.0 / cpu_per_frame;
    state.counters["cpu_s_per_hour_of_play"] = cpu_per_frame * platform::kFrameRate * 3600;
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_VerifySessionRerun)->Arg(6000)->Arg(36000)->Unit(benchmark::kMillisecond)->UseRealTime();

// N players on 127.0.0.1, each signing in and uploading one session of
// 3000 frames (50 s of play); every loop is bounded and ends by itself.
void BM_LoopbackLoad(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    const std::string replay = recorded_session(3000);
    const app::ReplayResult parsed = app::parse_replay(replay);
    const server::RerunResult honest = server::rerun_session(parsed.replay, assets(), {});
    nlohmann::json claims = nlohmann::json::array();
    for (const auto& p : honest.scores) claims.push_back({{"board", p.board}, {"score", p.score}});
    const std::string body = nlohmann::json{{"replay", replay}, {"scores", claims}}.dump();

    std::vector<double> latencies;
    double upload_seconds = 0, verify_seconds = 0;
    long verified = 0;
    for (auto _ : state) {
        const fs::path d = scratch("load");
        server::ApiConfig config;
        config.db_url = "sqlite:" + (d / "load.db").string();
        config.log_requests = false;
        config.address_per_second = 1e6;  // every player shares the loopback address
        config.address_burst = 1e6;
        config.signups_per_second = 1e6;
        config.signups_burst = 1e6;
        server::catalogue(config.leaderboards, config.achievements);
        server::Api api(config);
        const int port = api.bind("127.0.0.1", 0);
        std::thread serving([&] { api.serve(); });

        std::mutex m;
        std::atomic<int> next{0};
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < 8; ++c)
            clients.emplace_back([&] {
                httplib::Client client("127.0.0.1", port);
                for (int i = next++; i < players; i = next++) {
                    char secret[65];
                    std::snprintf(secret, sizeof secret, "%064x", i + 1);
                    const httplib::Headers auth = {{"Authorization", std::string("Bearer ") + secret}};
                    client.Post("/v1/sign-in", auth, "", "application/json");
                    const auto a = std::chrono::steady_clock::now();
                    // Each player's replay differs by a comment, as every real session differs.
                    auto r = client.Post(
                        "/v1/sessions", auth,
                        nlohmann::json{{"replay", replay + "# load test player " + std::to_string(i) + "\n"},
                                       {"scores", claims}}
                            .dump(),
                        "application/json");
                    const double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
                    std::lock_guard lock(m);
                    if (r && r->status == 202) latencies.push_back(ms);
                }
            });
        for (auto& t : clients) t.join();
        upload_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

        const server::Verifier verifier(assets(), {});
        const auto v0 = std::chrono::steady_clock::now();
        {
            server::VerificationWorker worker(config.db_url, verifier);
            httplib::Client client("127.0.0.1", port);
            for (int wait = 0; wait < 6000; ++wait) {
                auto r = client.Get("/v1/health");
                if (r && nlohmann::json::parse(r->body)["queued"] == 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            verified += worker.judged();
        }
        verify_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - v0).count();
        api.stop();
        serving.join();
        fs::remove_all(d);
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        return latencies.empty()
                   ? 0.0
                   : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))];
    };
    const double n = static_cast<double>(state.iterations());
    state.counters["uploads_per_s"] = static_cast<double>(latencies.size()) / upload_seconds;
    state.counters["upload_p50_ms"] = at(0.50);
    state.counters["upload_p99_ms"] = at(0.99);
    state.counters["verified_per_s"] = static_cast<double>(verified) / verify_seconds;
    state.counters["verify_s_per_hour_of_play"] =
        verify_seconds / n / (players * 3000.0 / platform::kFrameRate / 3600.0);
}
BENCHMARK(BM_LoopbackLoad)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
