#pragma once
// The server's clock: real time, or, for tests that play sessions at
// headless speed, real time run faster (--clock-speed), so that the rules
// that bound a session's clock by the server's still apply to them.

#include <cstdint>

namespace server {

// Milliseconds since 1970 (UTC) by the server's clock.
std::int64_t server_now_ms();
// From now on the server's clock runs `speed` times as fast as the real
// one, counted from `origin_ms` of real time (by default now): servers
// sharing a database share an origin, so their clocks agree, restarts too.
void set_server_clock_speed(double speed, std::int64_t origin_ms = 0);
// Real time, milliseconds since 1970 (UTC).
std::int64_t real_now_ms();

}  // namespace server
