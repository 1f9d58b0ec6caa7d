#pragma once
// The re-runs a verifier keeps alive between the parts of sessions still
// being played, so the next part carries on from the last verified one.
// Bounded in sessions, memory and idle time, least recently used going
// first. A run is taken out while it is in use; whatever is not here (never
// kept, evicted, taken by another verifier process, lost in a restart) is
// simply re-run from the session's start, so no verdict depends on it.

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "server/session_rerun.h"

namespace server {

struct LiveRerunBounds {
    std::size_t sessions = 32;               // 0 keeps none
    std::size_t bytes = 512u * 1024 * 1024;  // by each run's estimate
    std::chrono::seconds idle{20 * 60};      // a session not carried on by then is let go
};

class LiveRerunCache {
public:
    explicit LiveRerunCache(LiveRerunBounds bounds) : bounds_(bounds) {}
    ~LiveRerunCache();
    LiveRerunCache(const LiveRerunCache&) = delete;
    LiveRerunCache& operator=(const LiveRerunCache&) = delete;

    // Takes out the run kept for session `key` when it stopped after exactly
    // the part with this digest, at `frames`; else null. A run kept for the
    // session that does not match goes: nothing can carry it on any more.
    std::unique_ptr<LiveRerun> take(const std::string& key, long frames, const std::string& digest);
    // Keeps a run stopped after the part with this digest, at `frames`;
    // `bytes` estimates what it holds.
    void put(const std::string& key, long frames, const std::string& digest, std::unique_ptr<LiveRerun> run,
             std::size_t bytes);

    [[nodiscard]] std::size_t size() const;
    [[nodiscard]] bool keeps_any() const { return bounds_.sessions > 0 && bounds_.bytes > 0; }

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::string key, digest;
        long frames = 0;
        std::size_t bytes = 0;
        Clock::time_point used;
        std::unique_ptr<LiveRerun> run;
    };
    // Moves out the entries past the bounds (they go down outside the lock).
    std::list<Entry> evict_locked(Clock::time_point now);

    LiveRerunBounds bounds_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::size_t bytes_ = 0;
};

}  // namespace server
