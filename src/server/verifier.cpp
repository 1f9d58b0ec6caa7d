#include "server/verifier.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "server/server_log.h"

namespace server {
namespace {

Verdict refuse(std::string reason, std::string message) {
    Verdict v;
    v.reason = std::move(reason);
    v.message = std::move(message);
    return v;
}

std::string post_text(const app::ScorePost& p) {
    std::ostringstream out;
    out << p.score << " to " << p.board;
    return out.str();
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
    const app::ReplayResult parsed = app::parse_replay(replay_text);
    if (!parsed.error.empty()) return refuse("unreadable", "the replay cannot be read: " + parsed.error);
    if (!app::same_saves(parsed.replay.header.files, app::saves_from_text(saves)))
        return refuse("stale_start",
                      "this session did not start from the account's last verified saves (another device played in "
                      "between, or the saves were changed); the device takes the server's saves before its next "
                      "session");
    const bool may_keep = upload.ongoing && kept_->keeps_any();
    const std::string key = may_keep || upload.progress ? session_key(replay_text) : "";
    std::unique_ptr<LiveRerun> live = kept_run_for(replay_text, key, upload);
    RerunResult run;
    if (live) run = continue_rerun(live, parsed.replay, limits_);
    // Without a kept run, or when carrying one on failed, the session is re-run from its start.
    if (!live) run = rerun_session(parsed.replay, assets_, limits_, may_keep && !key.empty() ? &live : nullptr);
    if (!run.error.empty()) return refuse("rejected_run", run.error);
    const std::vector<app::ScorePost> claimed = read_claims(claims);
    for (std::size_t i = 0; i < std::max(claimed.size(), run.scores.size()); ++i) {
        if (i < claimed.size() && i < run.scores.size() && claimed[i] == run.scores[i]) continue;
        std::string message = "the re-run of this session ";
        if (i >= run.scores.size())
            message += "posted no score where the session claims " + post_text(claimed[i]);
        else if (i >= claimed.size())
            message += "posted " + post_text(run.scores[i]) + ", which the session does not claim";
        else
            message += "posted " + post_text(run.scores[i]) + " where the session claims " + post_text(claimed[i]);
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
    v.scores = run.scores;
    v.achievements = run.achievements;
    // The next part of the session carries on from here, as the store will record it.
    if (may_keep && live)
        kept_->put(key, run.frames, part_digest(replay_text, run.frames), std::move(live),
                   kept_run_bytes(replay_text, run));
    return v;
}

VerificationWorker::VerificationWorker(std::string db_url, const Verifier& verifier)
    : db_url_(std::move(db_url)), verifier_(verifier), thread_([this] { run(); }) {}

VerificationWorker::~VerificationWorker() {
    stop_ = true;
    thread_.join();
}

void VerificationWorker::run() {
    using namespace std::chrono_literals;
    std::unique_ptr<Database> db;
    auto pause = 250ms;  // doubles while the database stays away, up to 2 s
    bool lost = false;
    while (!stop_) {
        try {
            // A connection whose server went away is replaced before it fails a round.
            if (db && !db->usable()) db.reset();
            if (!db) {
                db = open_database(db_url_);
                if (lost) log_line("verification: connected to the database again");
                lost = false;
                pause = 250ms;
            }
            Store store(*db);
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
            if (!lost) log_line(std::string("verification: ") + e.what());
            lost = dynamic_cast<const DatabaseUnavailable*>(&e) != nullptr;
            db.reset();
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(2000));
        }
    }
}

}  // namespace server
