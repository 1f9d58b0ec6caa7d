#pragma once
// A session ticket: the server opens every session that may reach its
// boards. It names the account, the server's time when it was issued, when
// it expires, and the seed part the session's random numbers start from,
// which the client cannot choose; the server signs all of it. The game
// reads the fields (to start its session from them); only the server can
// tell a signature good. One line of plain characters, as a replay's
// header carries it:  t1.ID.ACCOUNT.ISSUED_MS.EXPIRES_MS.SEED.SIGNATURE

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app::online {

struct TicketFields {
    std::string id;  // 16 hex digits
    std::int64_t account_id = 0;
    std::int64_t issued_ms = 0;   // the server's clock, milliseconds since 1970 (UTC)
    std::int64_t expires_ms = 0;  // a session must start before this
    std::uint64_t seed = 0;       // the session's seed
};

// The part the signature covers: everything before it, dot included.
std::string ticket_body(const TicketFields& t);
// The fields of a ticket's text, or nullopt when it is not one.
std::optional<TicketFields> read_ticket(std::string_view text);
// The signature part of a ticket's text ("" when it is not one).
std::string ticket_signature(std::string_view text);

}  // namespace app::online
