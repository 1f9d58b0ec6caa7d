#pragma once
// Token buckets by key (an address, an account): each allows `burst`
// requests at once and refills at `per_second`. Buckets left full are
// forgotten so the table stays small.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(double per_second, double burst) : per_second_(per_second), burst_(burst) {}
    // Takes one token from the key's bucket; false when it is empty.
    bool allow(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    double per_second_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point last_sweep_{};
};

}  // namespace server
