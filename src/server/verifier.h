#pragma once
// The verification rule: a session counts only when it starts from the
// account's last verified saves and its re-run posts exactly the scores the
// client claims, in the same order. Then the re-run's end saves become the
// account's verified saves, and its posts its scores and achievements.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/assets.h"
#include "server/live_rerun_cache.h"
#include "server/session_progress.h"
#include "server/session_rerun.h"
#include "server/session_rules.h"
#include "server/store.h"

namespace server {

class Verifier {
public:
    Verifier(const runtime::AssetManifest& assets, RerunLimits limits, LiveRerunBounds kept = {});
    // `claims` is the JSON list of {"board", "score"} the client uploaded;
    // `saves` the account's verified saves as saves_text(). With `upload`,
    // an ongoing part's re-run is kept alive once accepted, and a part
    // carrying on one kept here is re-run only from where that stopped:
    // the verdict is the same as a re-run from the start would give.
    [[nodiscard]] Verdict judge(const std::string& replay, const std::string& claims, const std::string& saves,
                                const UploadContext& upload = {}) const;
    [[nodiscard]] std::size_t kept_runs() const { return kept_->size(); }

private:
    // The kept run this part carries on, or null.
    std::unique_ptr<LiveRerun> kept_run_for(const std::string& replay, const std::string& key,
                                            const UploadContext& upload) const;
    const runtime::AssetManifest& assets_;
    RerunLimits limits_;
    GameRules rules_;
    std::unique_ptr<LiveRerunCache> kept_;
};

// Threads that take queued sessions from the database and judge them until
// stopped, each on a connection of its own. The queue hands each account's
// sessions out one at a time, in upload order, so threads judge different
// accounts side by side and every account's verdicts land as one thread
// would leave them.
class VerificationWorker {
public:
    // `cpu_budget_ms`: verification one account may take in any hour (0: no bound).
    VerificationWorker(std::string db_url, const Verifier& verifier, std::int64_t cpu_budget_ms = 0, int threads = 1);
    ~VerificationWorker();
    VerificationWorker(const VerificationWorker&) = delete;
    VerificationWorker& operator=(const VerificationWorker&) = delete;
    [[nodiscard]] long judged() const { return judged_; }

private:
    void run();
    std::string db_url_;
    const Verifier& verifier_;
    std::int64_t cpu_budget_ms_;
    std::atomic<bool> stop_{false};
    std::atomic<long> judged_{0};
    std::atomic<bool> lost_{false};  // the database went away and has not come back yet
    std::vector<std::thread> threads_;
};

}  // namespace server
