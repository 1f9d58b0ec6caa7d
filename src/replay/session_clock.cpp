/*
 * Converts between a session's local clock, counted in days, and UTC milliseconds, with the offset
 * in minutes as the bridge. A replay's start is its header's local time less the offset, and its
 * end adds the frames played at 60 a second. A new session goes the other way, from a UTC moment
 * to local days.
 */
#include "replay/session_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "replay/replay_cut.h"
#include "runtime/clock.h"

namespace app::online {
namespace {

constexpr double kUnixEpochDays = 25569;  // 1970-01-01 in days since 1899-12-30
constexpr double kDayMs = 86'400'000;

// The device's offset from UTC now, in minutes, to the quarter hour.
int local_offset_minutes() {
    const double local = runtime::Clock().now();
    const double utc = static_cast<double>(device_utc_ms()) / kDayMs + kUnixEpochDays;
    // A day holds 96 quarter hours: a difference of 5.5 hours gives 22 of them, so 330 minutes.
    // Rounding absorbs the small gap between the two clock readings.
    return static_cast<int>(std::lround((local - utc) * 24 * 4)) * 15;
}

}  // namespace

std::int64_t device_utc_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<std::int64_t> session_start_utc_ms(const ReplayHeader& h) {
    if (!h.utc_offset_minutes) return std::nullopt;
    const double local_ms = (h.now - kUnixEpochDays) * kDayMs;
    // Keeps llround within what 64 bits can hold; NaN and infinity stop here too.
    if (!std::isfinite(local_ms) || std::fabs(local_ms) > 1e16) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(local_ms)) - std::int64_t{*h.utc_offset_minutes} * 60'000;
}

std::optional<std::int64_t> session_end_utc_ms(const std::string& replay) {
    const ReplayResult parsed = parse_replay(replay);
    if (!parsed.error.empty() || !parsed.replay.header.frames) return std::nullopt;
    const auto start = session_start_utc_ms(parsed.replay.header);
    if (!start) return std::nullopt;
    // 1,800 frames add 30,000 ms.
    return *start + static_cast<std::int64_t>(static_cast<double>(*parsed.replay.header.frames) * 1000.0 / 60.0);
}

SessionStart start_from_ticket(const std::string& ticket, const TicketFields& fields, std::int64_t skew_ms,
                               std::int64_t not_before_ms) {
    SessionStart s;
    s.ticket = ticket;
    s.seed = fields.seed;
    s.utc_offset_minutes = local_offset_minutes();
    // Whole seconds, as the header keeps them, and a second's margin for rounding.
    std::int64_t utc = std::max({device_utc_ms() - skew_ms, fields.issued_ms, not_before_ms});
    // Lands one to two seconds past the latest of the three times: 10,400 becomes 12,000, and so
    // does 10,999.
    utc = (utc / 1000 + 2) * 1000;
    s.now = static_cast<double>(utc + std::int64_t{s.utc_offset_minutes} * 60'000) / kDayMs + kUnixEpochDays;
    // The header writes whole seconds, truncating: what it will read back.
    s.now = *runtime::Clock::parse_iso(runtime::Clock::format_iso(s.now));
    return s;
}

}  // namespace app::online
