// The online services' costs: re-running an uploaded session to verify it
// (frames a second, and CPU seconds per hour of play at 60 frames a second),
// a session verified a part at a time with and without kept re-runs, the
// memory a kept re-run holds, and a bounded load test on loopback:
// simulated players signing in and uploading sessions to a server in this
// process, then the verifier working through them (throughput, p99
// latency, verification cost); and the API's reads and uploads a second
// over kept-alive connections, with their p99, on SQLite and PostgreSQL.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>
#include <sys/wait.h>
#include <time.h>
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

#include "core/release_config.h"
#include "replay/replay.h"
#include "replay/replay_cut.h"
#include "runtime/host.h"
#include "scratch_postgres.h"
#include "server/api.h"
#include "server/server_run.h"
#include "server/session_progress.h"
#include "server/session_rerun.h"
#include "server/store.h"
#include "server/tickets.h"
#include "server/verifier.h"

namespace {

namespace fs = std::filesystem;

const runtime::AssetManifest& assets() {
    static const runtime::AssetManifest m = [] {
        auto a = runtime::AssetManifest::load(GYRELLE_ASSETS_DIR);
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

// The `q` quantile of `sorted` (ascending), 0 when it is empty.
double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0.0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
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

// A session of `frames` recorded from a ticket, and the claims an honest client makes of it.
struct TicketedSession {
    std::string body;  // the upload
};
TicketedSession ticketed_session(const std::string& ticket, long frames, const std::string& name) {
    const fs::path d = scratch("ticketed-" + name);
    const std::string cmd = std::string(GYRELLE_BINARY) + " --headless --os android --autoplay --frames " +
                            std::to_string(frames) + " --ticket " + ticket + " --data-dir " + (d / "data").string() +
                            " --record " + (d / "s.replay").string() + " > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "recording a session failed\n");
    std::ifstream in(d / "s.replay");
    std::ostringstream text;
    text << in.rdbuf();
    fs::remove_all(d);
    const app::ReplayResult parsed = app::parse_replay(text.str());
    const server::RerunResult honest = server::rerun_session(parsed.replay, assets(), {});
    nlohmann::json claims = nlohmann::json::array();
    for (const auto& p : honest.scores) claims.push_back({{"board", p.board}, {"score", p.score}});
    return {nlohmann::json{{"replay", text.str()}, {"scores", claims}}.dump()};
}

// The account's tickets, issued and signed as POST /v1/tickets would, `count` of them at once.
std::vector<std::string> tickets_for(const std::string& db_url, std::int64_t account_id, int count) {
    auto db = server::open_database(db_url);
    server::Store store(*db);
    const server::TicketSigner signer(store.server_secret("ticket_key", server::new_ticket_key));
    std::vector<std::string> out;
    for (const server::TicketRecord& r : store.issue_tickets(account_id, count, count, 24 * 3'600'000))
        out.push_back(signer.sign({r.id, r.account_id, r.issued_ms, r.expires_ms, r.seed}));
    return out;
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
    state.counters["cpu_s_per_hour_of_play"] = cpu_per_frame * runtime::kFrameRate * 3600;
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_VerifySessionRerun)->Arg(6000)->Arg(36000)->Unit(benchmark::kMillisecond)->UseRealTime();

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// An autoplayed session of N minutes verified as its client sends it: a
// part every 2 250 frames (37.5 s of play, as a 10-minute session of 16
// runs), each the session so far, the last the whole. With runs kept (1),
// each part carries on the one before; without (0), as on a miss, each is
// re-run from the session's start. The re-run's own CPU and the whole
// judging's (reading the replay and its digests included) are reported.
void BM_VerifySessionParts(benchmark::State& state) {
    constexpr long kPartFrames = 2250;
    const long frames = state.range(0) * 60 * runtime::kFrameRate;
    const bool keep = state.range(1) != 0;
    const std::string& whole = recorded_session(frames);
    // Each part's claims are what the game posted by its end: one run carried from part to part tells them.
    std::vector<std::string> parts, claims;
    std::unique_ptr<server::LiveRerun> learning;
    for (long f = kPartFrames; f <= frames; f += kPartFrames) {
        parts.push_back(f == frames ? whole : app::online::cut_replay_at(whole, f));
        const app::Replay part = app::parse_replay(parts.back()).replay;
        const server::RerunResult run = learning ? server::continue_rerun(learning, part, {})
                                                 : server::rerun_session(part, assets(), {}, &learning);
        if (!run.error.empty()) return state.SkipWithError(run.error.c_str());
        nlohmann::json posts = nlohmann::json::array();
        for (const auto& p : run.scores) posts.push_back({{"board", p.board}, {"score", p.score}});
        claims.push_back(posts.dump());
    }
    learning.reset();
    double rerun_cpu = 0, judge_cpu = 0;
    long played = 0, sessions = 0;
    for (auto _ : state) {
        const server::Verifier verifier(assets(), {},
                                        keep ? server::LiveRerunBounds{} : server::LiveRerunBounds{0, 0, {}});
        std::optional<server::SessionProgress> progress;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            const double cpu0 = thread_cpu_seconds();
            server::UploadContext part;  // re-runs are measured here, not the rules kept before one
            part.ongoing = !last;
            part.progress = progress;
            const server::Verdict v = verifier.judge(parts[i], claims[i], "", part);
            judge_cpu += thread_cpu_seconds() - cpu0;
            if (!v.accepted) return state.SkipWithError(v.message.c_str());
            rerun_cpu += v.cpu_seconds;
            played += v.frames_played;
            progress = server::SessionProgress{v.frames, static_cast<long>(v.scores.size()),
                                               static_cast<long>(v.achievements.size()),
                                               server::part_digest(parts[i], v.frames), false};
        }
        ++sessions;
    }
    const double hours_played = static_cast<double>(sessions * frames) / runtime::kFrameRate / 3600;
    state.counters["parts"] = static_cast<double>(parts.size());
    state.counters["frames_rerun_per_session_frame"] =
        static_cast<double>(played) / static_cast<double>(sessions * frames);
    state.counters["rerun_cpu_s_per_hour_of_play"] = rerun_cpu / hours_played;
    state.counters["judge_cpu_s_per_hour_of_play"] = judge_cpu / hours_played;
}
BENCHMARK(BM_VerifySessionParts)
    ->ArgNames({"minutes", "kept"})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Args({60, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The text work of judging one part of a 10-minute session, besides its
// re-run: reading the replay, naming its session and the digest of its part.
void BM_PartTextWork(benchmark::State& state) {
    const std::string& whole = recorded_session(36000);
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0:
                benchmark::DoNotOptimize(app::parse_replay(whole));
                break;
            case 1:
                benchmark::DoNotOptimize(server::part_digest(whole, 36000));
                break;
            default:
                benchmark::DoNotOptimize(server::session_key(whole));
                break;
        }
    }
    state.SetLabel(state.range(0) == 0 ? "parse" : state.range(0) == 1 ? "part digest" : "session key");
    state.counters["replay_KiB"] = static_cast<double>(whole.size()) / 1024;
}
BENCHMARK(BM_PartTextWork)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The heap a kept re-run holds: eight runs of a 100-second session kept at once.
void BM_KeptRerunMemory(benchmark::State& state) {
    constexpr int kKept = 8;
    const app::ReplayResult parsed = app::parse_replay(recorded_session(6000));
    double per_run = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<server::LiveRerun>> kept(kKept);
        const std::size_t before = mallinfo2().uordblks;
        for (auto& k : kept) server::rerun_session(parsed.replay, assets(), {}, &k);
        per_run = static_cast<double>(mallinfo2().uordblks - before) / kKept;
    }
    state.counters["heap_MiB_per_kept_run"] = per_run / (1024.0 * 1024.0);
}
BENCHMARK(BM_KeptRerunMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// N players on 127.0.0.1, each signing in and uploading one session of
// 3000 frames (50 s of play) opened by its own ticket (recorded before the
// clock starts); every loop is bounded and ends by itself.
void BM_LoopbackLoad(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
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

        // Each player's session, played from the ticket the server gave it.
        state.PauseTiming();
        std::vector<std::string> bodies(static_cast<std::size_t>(players));
        std::atomic<int> next{0};
        std::vector<std::thread> makers;
        for (int c = 0; c < 8; ++c)
            makers.emplace_back([&] {
                httplib::Client client("127.0.0.1", port);
                for (int i = next++; i < players; i = next++) {
                    char secret[65];
                    std::snprintf(secret, sizeof secret, "%064x", i + 1);
                    const httplib::Headers auth = {{"Authorization", std::string("Bearer ") + secret}};
                    client.Post("/v1/sign-in", auth, "", "application/json");
                    const auto t = client.Post("/v1/tickets", auth, "", "application/json");
                    const std::string ticket =
                        t ? nlohmann::json::parse(t->body)["tickets"][0].get<std::string>() : std::string();
                    bodies[static_cast<std::size_t>(i)] = ticketed_session(ticket, 3000, std::to_string(i)).body;
                }
            });
        for (auto& t : makers) t.join();
        state.ResumeTiming();

        std::mutex m;
        next = 0;
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < 8; ++c)
            clients.emplace_back([&] {
                httplib::Client client("127.0.0.1", port);
                for (int i = next++; i < players; i = next++) {
                    char secret[65];
                    std::snprintf(secret, sizeof secret, "%064x", i + 1);
                    const httplib::Headers auth = {{"Authorization", std::string("Bearer ") + secret}};
                    const auto a = std::chrono::steady_clock::now();
                    auto r = client.Post("/v1/sessions", auth, bodies[static_cast<std::size_t>(i)], "application/json");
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
    const auto at = [&](double q) { return quantile(latencies, q); };
    const double n = static_cast<double>(state.iterations());
    state.counters["uploads_per_s"] = static_cast<double>(latencies.size()) / upload_seconds;
    state.counters["upload_p50_ms"] = at(0.50);
    state.counters["upload_p99_ms"] = at(0.99);
    state.counters["verified_per_s"] = static_cast<double>(verified) / verify_seconds;
    state.counters["verify_s_per_hour_of_play"] =
        verify_seconds / n / (players * 3000.0 / runtime::kFrameRate / 3600.0);
}
BENCHMARK(BM_LoopbackLoad)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Kept-alive clients on 127.0.0.1 against a server in this process, each
// with its own account: reads (the player's own record and a leaderboard,
// in turn) or uploads of a 3000-frame session, nothing verified meanwhile.
// Every loop is bounded by its count. engine 0 is SQLite, 1 PostgreSQL
// (skipped when its programs are missing).
void BM_KeptAliveRequests(benchmark::State& state) {
    const bool postgres = state.range(0) != 0, uploads = state.range(1) != 0;
    constexpr int kClients = 8;
    const int each = uploads ? 150 : 1500;
    const std::string replay = recorded_session(3000);
    bench::ScratchPostgres* pg = postgres ? bench::ScratchPostgres::get() : nullptr;
    if (postgres && !pg) return state.SkipWithError("PostgreSQL's server programs are not installed");
    std::vector<double> latencies;
    double seconds = 0;
    int run = 0;
    for (auto _ : state) {
        const fs::path d = scratch("kept-alive");
        server::ApiConfig config;
        if (postgres) {
            auto admin = server::open_database(pg->url("bench"));
            const std::string db = "kept" + std::to_string(++run) + (uploads ? "u" : "r");
            admin->query("CREATE DATABASE " + db);
            config.db_url = pg->url(db);
        } else {
            config.db_url = "sqlite:" + (d / "kept.db").string();
        }
        config.log_requests = false;
        config.address_per_second = config.address_burst = 1e6;
        config.account_per_second = config.account_burst = 1e6;
        config.signups_per_second = config.signups_burst = 1e6;
        server::catalogue(config.leaderboards, config.achievements);
        server::Api api(config);
        const int port = api.bind("127.0.0.1", 0);
        std::thread serving([&] { api.serve(); });
        std::mutex m;
        std::vector<std::thread> clients;
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(true);
                char secret[65];
                std::snprintf(secret, sizeof secret, "%064x", c + 1);
                const httplib::Headers auth = {{"Authorization", std::string("Bearer ") + secret}};
                const auto signed_in = client.Post("/v1/sign-in", auth, "", "application/json");
                // Each upload a session of its own, opened by a ticket of its own.
                std::vector<std::string> tickets;
                if (uploads && signed_in)
                    tickets = tickets_for(
                        config.db_url, nlohmann::json::parse(signed_in->body)["player_id"].get<std::int64_t>(), each);
                std::vector<double> mine;
                ++ready;
                while (!go) std::this_thread::yield();
                for (int i = 0; i < each; ++i) {
                    const auto a = std::chrono::steady_clock::now();
                    httplib::Result r =
                        uploads
                            ? client.Post("/v1/sessions", auth,
                                          nlohmann::json{{"replay", std::string(replay).insert(
                                                                        replay.find('\n') + 1,
                                                                        "# ticket " +
                                                                            (i < static_cast<int>(tickets.size())
                                                                                 ? tickets[static_cast<std::size_t>(i)]
                                                                                 : std::string()) +
                                                                            "\n")},
                                                         {"scores", nlohmann::json::array()}}
                                              .dump(),
                                          "application/json")
                        : i % 2 ? client.Get("/v1/me", auth)
                                : client.Get("/v1/leaderboards/LB_BIRD?limit=100");
                    if (r && r->status < 300)
                        mine.push_back(
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
                }
                std::lock_guard lock(m);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
            });
        while (ready < kClients) std::this_thread::yield();
        const auto t0 = std::chrono::steady_clock::now();
        go = true;
        for (auto& t : clients) t.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        api.stop();
        serving.join();
        fs::remove_all(d);
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) { return quantile(latencies, q); };
    const double expected = static_cast<double>(state.iterations()) * kClients * each;
    state.counters["per_s"] = static_cast<double>(latencies.size()) / seconds;
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["failed"] = expected - static_cast<double>(latencies.size());
    state.SetLabel(std::string(postgres ? "PostgreSQL" : "SQLite") + (uploads ? ", uploads" : ", reads"));
}
BENCHMARK(BM_KeptAliveRequests)
    ->ArgNames({"engine", "uploads"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
