/*
 * A reading is the stored origin plus the real time elapsed since it, multiplied by the speed.
 */
#include "server/server_clock.h"

#include <atomic>
#include <chrono>

namespace server {
namespace {

std::atomic<double> g_speed{1.0};
std::atomic<std::int64_t> g_since{0};  // the real time the speed was set at

}  // namespace

std::int64_t server_now_ms() {
    const double speed = g_speed.load();
    const std::int64_t now = real_now_ms();
    if (speed == 1.0) return now;
    const std::int64_t since = g_since.load();
    // At speed 10 with origin 1000, real time 1500 reads 1000 + 500 * 10 = 6000.
    return since + static_cast<std::int64_t>(static_cast<double>(now - since) * speed);
}

void set_server_clock_speed(double speed, std::int64_t origin_ms) {
    // Stored before the speed, so a reader that sees the new speed also sees its origin.
    g_since = origin_ms > 0 ? origin_ms : real_now_ms();
    g_speed = speed;
}

std::int64_t real_now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace server
