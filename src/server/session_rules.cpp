/*
 * Checks a session's header, frame count and upload context against a fixed list of rules, before
 * any frame is re-run. The checks run in order and the first one broken is returned, so the order
 * decides which reason is reported. Later checks lean on earlier ones: the ticket is read only
 * once its presence is known, and the clock comparisons need a start time that could be worked
 * out.
 */
#include "server/session_rules.h"

#include <cmath>

#include "replay/session_clock.h"

namespace server {
namespace {

constexpr std::int64_t kRoundingMs = 2'000;      // the header's clock is in whole seconds
constexpr std::int64_t kClockSlackMs = 120'000;  // what a device's clock may be off the server's after correction

RuleBreak broken(const char* reason, std::string message) {
    return {reason, std::move(message)};
}

}  // namespace

long frames_allowed(std::int64_t elapsed_ms) {
    if (elapsed_ms <= 0) return 60 * 60;  // a minute's worth, for clocks a little apart
    // Sixty frames a second plus 2%, plus a flat minute: 60,000 ms gives 3,672 + 3,600 = 7,272
    // frames.
    return static_cast<long>(static_cast<double>(elapsed_ms) * 60.0 / 1000.0 * 1.02) + 60 * 60;
}

std::optional<RuleBreak> broken_session_rule(const app::ReplayHeader& h, long frames, const UploadContext& u,
                                             const GameRules& rules) {
    if (h.version != rules.version || h.rules != rules.digest)
        return broken("other_version",
                      "this session was played by another version of the game or by other rules; it cannot be "
                      "judged here");
    if (h.ticket.empty() || !u.ticket)
        return broken("no_ticket", "the server did not open this session: it carries no ticket of this account");
    const TicketRecord& t = *u.ticket;
    if (h.seed != t.seed) return broken("seed_not_ticket", "the session's seed is not the one its ticket gives");
    const std::optional<std::int64_t> start = app::online::session_start_utc_ms(h);
    // `!start` is tested first, so the offset is read only when a start was found. Offsets pass in
    // whole quarter hours up to 14 hours either way: 345 passes, 350 does not.
    if (!start || std::abs(*h.utc_offset_minutes) > 14 * 60 || *h.utc_offset_minutes % 15 != 0)
        return broken("clock_unreadable", "the session's clock does not say how far it is from UTC");
    if (*start < t.issued_ms - kRoundingMs)
        return broken("clock_before_ticket", "the session's clock starts before its ticket was issued");
    if (*start > t.expires_ms) return broken("ticket_expired", "the session started after its ticket expired");
    // Frames become time at 60 a second: 3,600 frames end 60,000 ms after the start.
    const std::int64_t end = *start + static_cast<std::int64_t>(static_cast<double>(frames) * 1000.0 / 60.0);
    if (end > u.uploaded_ms + kClockSlackMs)
        return broken("clock_ahead", "the session's clock runs past the time it was uploaded");
    // The parts of one session carry on its clock; a new session starts after the last.
    if (!u.progress && *start < u.clock_end_ms - kRoundingMs)
        return broken("clock_overlap", "the session's clock starts before the account's last session ended");
    if (frames > frames_allowed(u.uploaded_ms - t.issued_ms))
        return broken("too_long", "the session claims more frames than real time allowed since its ticket");
    return std::nullopt;
}

}  // namespace server
