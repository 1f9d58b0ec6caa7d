#include "server/verifier.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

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

}  // namespace

Verdict Verifier::judge(const std::string& replay_text, const std::string& claims, const std::string& saves) const {
    const app::ReplayResult parsed = app::parse_replay(replay_text);
    if (!parsed.error.empty()) return refuse("unreadable", "the replay cannot be read: " + parsed.error);
    if (saves_text(parsed.replay.header.files) != saves)
        return refuse("stale_start",
                      "this session did not start from the account's last verified saves (another device played in "
                      "between, or the saves were changed); the device takes the server's saves before its next "
                      "session");
    const RerunResult run = rerun_session(parsed.replay, assets_, limits_);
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
        v.cpu_seconds = run.cpu_seconds;
        return v;
    }
    Verdict v;
    v.accepted = true;
    v.frames = run.frames;
    v.cpu_seconds = run.cpu_seconds;
    v.end_saves = saves_text(run.end_files);
    v.scores = run.scores;
    v.achievements = run.achievements;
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
    while (!stop_) {
        try {
            if (!db) {
                db = open_database(db_url_);
            }
            Store store(*db);
            bool any = false;
            while (!stop_ && store.verify_next([&](const std::string& r, const std::string& c, const std::string& s) {
                return verifier_.judge(r, c, s);
            })) {
                ++judged_;
                any = true;
            }
            if (!any) std::this_thread::sleep_for(50ms);
        } catch (const DatabaseError& e) {
            std::fprintf(stderr, "gyrelle-server: verification: %s\n", e.what());
            db.reset();  // a fresh connection next time
            std::this_thread::sleep_for(500ms);
        }
    }
}

}  // namespace server
