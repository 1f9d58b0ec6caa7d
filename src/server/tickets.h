#pragma once
// Issuing and checking session tickets (see app/online/session_ticket.h):
// signed with a key the server makes once and keeps in its database, so
// every server process on that database issues and accepts the same ones.

#include <optional>
#include <string>
#include <string_view>

#include "replay/session_ticket.h"

namespace server {

class TicketSigner {
public:
    // `key` is the secret, as kept in the database.
    explicit TicketSigner(std::string key) : key_(std::move(key)) {}
    [[nodiscard]] std::string sign(const app::online::TicketFields& t) const;
    // The ticket's fields when its signature is this server's; else nullopt.
    [[nodiscard]] std::optional<app::online::TicketFields> check(std::string_view text) const;

private:
    std::string key_;
};

// A new random key (64 hex digits).
std::string new_ticket_key();
// A new ticket id (16 hex digits) and seed, from the system's random source.
std::string new_ticket_id();
std::uint64_t new_ticket_seed();

}  // namespace server
