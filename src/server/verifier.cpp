#include "server/verifier.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "replay/game_rules.h"
#include "replay/replay_cut.h"
#include "replay/session_clock.h"
#include "server/server_log.h"

namespace server {
namespace {

Verdict refuse(std::string reason, std::string message) {
    Verdict v;
    v.reason = std::move(reason);
    v.message = std::move(message);
    return v;
}

std::vector<app::ScorePost> read_claims(const std::string& claims) {
    std::vector<app::ScorePost> out;
    const auto j = nlohmann::json::parse(claims, nullptr, false);
    if (!j.is_array()) return out;
    for (const auto& p : j)
        if (p.is_object() && p.contains("board") && p["board"].is_string() && p.contains("score") &&
            p["score"].is_number())
            out.push_back({p["board"].get<std::string>(), p["score"].get<double>()});
    return out;
}

// What a kept run holds besides its world: its replay and the session's files.
std::size_t kept_run_bytes(const std::string& replay_text, const RerunResult& run) {
    // A headless world with its entities, services and overlays: twice the
    // 0.5 MiB of heap a kept run adds (BM_KeptRerunMemory), for what the
    // allocator keeps beside it.
    constexpr std::size_t kWorldBytes = 1u << 20;
    std::size_t bytes = kWorldBytes + 2 * replay_text.size();
    for (const app::SavedFile& f : run.end_files) bytes += f.bytes.size();
    return bytes;
}

}  // namespace

Verifier::Verifier(const runtime::AssetManifest& assets, RerunLimits limits, LiveRerunBounds kept)
    : assets_(assets),
      limits_(limits),
      rules_{app::game_version(), app::rules_digest(assets.dir())},
      kept_(std::make_unique<LiveRerunCache>(kept)) {}

std::unique_ptr<LiveRerun> Verifier::kept_run_for(const std::string& replay, const std::string& key,
                                                  const UploadContext& upload) const {
    if (!upload.progress || key.empty()) return nullptr;
    const SessionProgress& p = *upload.progress;
    std::unique_ptr<LiveRerun> run = kept_->take(key, p.frames, p.digest);
    // The store checked this part carries on the verified one; the kept run must have played exactly that.
    if (run && (replay_frames(replay) < p.frames || part_digest(replay, p.frames) != p.digest)) run.reset();
    return run;
}

Verdict Verifier::judge(const std::string& replay_text, const std::string& claims, const std::string& saves,
                        const UploadContext& upload) const {
    // A part that carries on a run kept here is read only from where that run
    // stopped: no part reads the whole session again.
    const bool may_keep = upload.ongoing && kept_->keeps_any();
    const std::string key = may_keep || upload.progress ? session_key(replay_text) : "";
    std::unique_ptr<LiveRerun> live = kept_run_for(replay_text, key, upload);
    const auto read_from = [&](long frame) {
        return app::parse_replay(frame > 0 ? app::online::replay_start_lines(replay_text) +
                                                 app::online::replay_after(replay_text, frame)
                                           : replay_text);
    };
    app::ReplayResult parsed = read_from(live ? live->frame() : 0);
    if (!parsed.error.empty()) return refuse("unreadable", "the replay cannot be read: " + parsed.error);
    if (upload.ruled)
        if (const auto broken =
                broken_session_rule(parsed.replay.header, parsed.replay.header.frames.value_or(0), upload, rules_))
            return refuse(broken->reason, broken->message);
    if (!app::same_saves(parsed.replay.header.files, app::saves_from_text(saves)))
        return refuse("stale_start",
                      "this session did not start from the account's last verified saves (another device played in "
                      "between, or the saves were changed); the device takes the server's saves before its next "
                      "session");
    RerunResult run;
    const bool carried = live != nullptr;
    if (live) run = continue_rerun(live, parsed.replay, limits_);
    // Without a kept run, or when carrying one on failed, the session is re-run from its start.
    if (!live) {
        if (carried) parsed = read_from(0);
        run = rerun_session(parsed.replay, assets_, limits_, may_keep && !key.empty() ? &live : nullptr);
    }
    if (!run.error.empty()) return refuse("rejected_run", run.error);
    const std::vector<app::ScorePost> claimed = read_claims(claims);
    for (std::size_t i = 0; i < std::max(claimed.size(), run.scores.size()); ++i) {
        if (i < claimed.size() && i < run.scores.size() && claimed[i] == run.scores[i]) continue;
        // Which claim, never what the re-run saw: a refusal must not teach a cheat the answer.
        const std::string which = "claim " + std::to_string(i + 1);
        std::string message;
        if (i >= run.scores.size())
            message = which + " is of a score the re-run of this session never posted";
        else if (i >= claimed.size())
            message = "the re-run of this session posted more scores than it claims";
        else
            message = which + " is not the score the re-run of this session posted there";
        Verdict v = refuse("score_mismatch", message);
        v.frames = run.frames;
        v.frames_played = run.frames_played;
        v.cpu_seconds = run.cpu_seconds;
        return v;
    }
    Verdict v;
    v.accepted = true;
    v.frames = run.frames;
    v.frames_played = run.frames_played;
    v.cpu_seconds = run.cpu_seconds;
    v.end_saves = saves_text(run.end_files);
    if (const auto start = app::online::session_start_utc_ms(parsed.replay.header))
        v.clock_end_ms = *start + static_cast<std::int64_t>(static_cast<double>(run.frames) * 1000.0 / 60.0);
    v.scores = run.scores;
    v.achievements = run.achievements;
    // The next part of the session carries on from here, as the store will record it.
    if (may_keep && live)
        kept_->put(key, run.frames, part_digest(replay_text, run.frames), std::move(live),
                   kept_run_bytes(replay_text, run));
    return v;
}

VerificationWorker::VerificationWorker(std::string db_url, const Verifier& verifier, std::int64_t cpu_budget_ms,
                                       int threads)
    : db_url_(std::move(db_url)), verifier_(verifier), cpu_budget_ms_(cpu_budget_ms) {
    for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this] { run(); });
}

VerificationWorker::~VerificationWorker() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
}

void VerificationWorker::run() {
    using namespace std::chrono_literals;
    std::unique_ptr<Database> db;
    auto pause = 250ms;  // doubles while the database stays away, up to 2 s
    while (!stop_) {
        try {
            // A connection whose server went away is replaced before it fails a round.
            if (db && !db->usable()) db.reset();
            if (!db) {
                db = open_database(db_url_);
                if (lost_.exchange(false)) log_line("verification: connected to the database again");
                pause = 250ms;
            }
            Store store(*db);
            store.set_cpu_budget(cpu_budget_ms_);
            bool any = false;
            while (!stop_ && store.verify_next([&](const std::string& r, const std::string& c, const std::string& s,
                                                   const UploadContext& u) { return verifier_.judge(r, c, s, u); })) {
                ++judged_;
                any = true;
            }
            if (!any) std::this_thread::sleep_for(50ms);
        } catch (const std::exception& e) {
            // Whatever failed, the session stays queued (its transaction is
            // rolled back or its mark undone) and a fresh connection takes it again.
            // The database going away is told once for all the threads, not once by each.
            const bool unavailable = dynamic_cast<const DatabaseUnavailable*>(&e) != nullptr;
            if (!lost_.exchange(unavailable)) log_line(std::string("verification: ") + e.what());
            db.reset();
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(2000));
        }
    }
}

}  // namespace server
