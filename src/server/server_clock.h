#pragma once
// The server's clock: real time, or, for tests that play sessions at
// headless speed, real time run faster (--clock-speed), so that the rules
// that bound a session's clock by the server's still apply to them.

#include <cstdint>

namespace server {

// Milliseconds since 1970 (UTC) by the server's clock.
std::int64_t server_now_ms();
// From now on the server's clock runs `speed` times as fast as the real one.
void set_server_clock_speed(double speed);

}  // namespace server
