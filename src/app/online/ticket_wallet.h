#pragma once
// The session tickets a device holds, to start sessions the server will
// judge, online or off: fetched while the services are in reach, each spent
// on one session, dropped once expired. Kept in gyrelle_tickets.json in the
// data folder as the saves are (a checksum, a backup), with how far the
// device's clock ran from the server's when they came.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "replay/session_clock.h"

namespace app::online {

inline constexpr const char* kTicketsFile = "gyrelle_tickets.json";
// Enough for a few days of play offline.
inline constexpr int kTicketsWanted = 4;

class TicketWallet {
public:
    explicit TicketWallet(std::filesystem::path data_dir);

    // Adds what POST /v1/tickets answered, received when the device's clock
    // read `received_utc_ms`. False when the answer is not one.
    bool add_answer(const std::string& body, std::int64_t received_utc_ms);
    // Tickets still good now.
    [[nodiscard]] int held() const;
    // Takes the oldest good ticket out (kept so at once) and starts a
    // session from it, after `not_before_ms`; nullopt when none is left.
    std::optional<SessionStart> start_session(std::int64_t not_before_ms);

private:
    void save() const;
    std::filesystem::path data_dir_;
    std::vector<std::string> tickets_;
    std::int64_t skew_ms_ = 0;
};

}  // namespace app::online
