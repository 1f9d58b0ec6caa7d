/*
 * Rations requests by key without a timer: a bucket is topped up from the time passed whenever it
 * is looked at, under one mutex for the whole table.
 */
#include "server/rate_limiter.h"

#include <algorithm>

namespace server {

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto refill = [&](Bucket& b) {
        const double seconds = std::chrono::duration<double>(now - b.at).count();
        // At 2 tokens a second with a burst of 60, an empty bucket holds 3 after 1.5 seconds.
        b.tokens = std::min(burst_, b.tokens + std::max(0.0, seconds) * per_second_);
        b.at = now;
    };
    if (now - last_sweep_ > std::chrono::seconds(60)) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            refill(it->second);
            // A full bucket equals a fresh one, so erasing it changes no answer.
            it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
        }
        last_sweep_ = now;
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    if (!fresh) refill(it->second);
    if (it->second.tokens < 1) return false;
    it->second.tokens -= 1;
    return true;
}

}  // namespace server
