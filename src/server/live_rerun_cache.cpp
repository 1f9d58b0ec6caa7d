/*
 * Keeps paused re-runs in one list, newest at the front, with a running byte total beside it, both
 * guarded by one mutex. Putting a run in replaces the one its session had and then trims; taking
 * one trims first, so a run idle for too long is not handed out. Whatever leaves the list must
 * also leave the byte total, or the memory bound would drift.
 */
#include "server/live_rerun_cache.h"

namespace server {

LiveRerunCache::~LiveRerunCache() = default;

std::list<LiveRerunCache::Entry> LiveRerunCache::evict_locked(Clock::time_point now) {
    std::list<Entry> gone;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Found before the splice, which moves the node into the other list and would lead the
        // loop there.
        const auto next = std::next(it);
        if (now - it->used > bounds_.idle) {
            bytes_ -= it->bytes;
            gone.splice(gone.end(), entries_, it);
        }
        it = next;
    }
    // Trims from the least recently used end until both bounds hold. A run larger than the whole
    // byte bound goes too, even one just put in.
    while (!entries_.empty() && (entries_.size() > bounds_.sessions || bytes_ > bounds_.bytes)) {
        bytes_ -= entries_.back().bytes;
        gone.splice(gone.end(), entries_, std::prev(entries_.end()));
    }
    return gone;
}

std::unique_ptr<LiveRerun> LiveRerunCache::take(const std::string& key, long frames, const std::string& digest) {
    std::list<Entry> gone;  // declared first, so its runs go down after the lock is let go
    std::lock_guard lock(mutex_);
    gone = evict_locked(Clock::now());
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key != key) continue;
        bytes_ -= it->bytes;
        std::unique_ptr<LiveRerun> run;
        // On a mismatch the run stays in its entry and is destroyed with it, and the caller gets
        // null.
        if (it->frames == frames && it->digest == digest) run = std::move(it->run);
        gone.splice(gone.end(), entries_, it);
        return run;
    }
    return nullptr;
}

void LiveRerunCache::put(const std::string& key, long frames, const std::string& digest, std::unique_ptr<LiveRerun> run,
                         std::size_t bytes) {
    std::list<Entry> gone;
    std::lock_guard lock(mutex_);
    // At most one run a session: an older one is of no use once a newer part is verified.
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->key == key) {
            bytes_ -= it->bytes;
            gone.splice(gone.end(), entries_, it);
            break;
        }
    entries_.push_front(Entry{key, digest, frames, bytes, Clock::now(), std::move(run)});
    bytes_ += bytes;
    gone.splice(gone.end(), evict_locked(Clock::now()));
}

std::size_t LiveRerunCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace server
