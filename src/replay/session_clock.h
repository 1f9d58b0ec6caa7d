#pragma once
// A session's clock in UTC: the replay's header gives its local start and
// the device's offset from UTC, so the server can hold the session between
// its ticket's time and its upload. The game starts each online session's
// clock from its ticket: never before the ticket was issued, never before
// the device's last session ended, and as near the server's time as the
// device can tell.

#include <cstdint>
#include <optional>
#include <string>

#include "replay/replay.h"
#include "replay/session_ticket.h"

namespace app::online {

std::optional<std::int64_t> session_start_utc_ms(const ReplayHeader& header);
// Where a whole replay's session left the clock: its start and its frames.
std::optional<std::int64_t> session_end_utc_ms(const std::string& replay);

// How a new online session starts.
struct SessionStart {
    std::string ticket;
    std::uint64_t seed = 0;
    double now = 0;  // the local date-time, whole seconds
    int utc_offset_minutes = 0;
};

// `skew_ms`: how far the device's clock ran ahead of the server's when the
// ticket came; `not_before_ms`: the end of the device's last session (UTC).
SessionStart start_from_ticket(const std::string& ticket, const TicketFields& fields, std::int64_t skew_ms,
                               std::int64_t not_before_ms);

// The device's clock, UTC milliseconds.
std::int64_t device_utc_ms();

}  // namespace app::online
