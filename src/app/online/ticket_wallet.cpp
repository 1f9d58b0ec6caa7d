/*
 * Keeps unspent session tickets as strings, loaded by the constructor, added to by add_answer and
 * spent by start_session, and writes them back to one JSON file with the clock skew after each
 * change. Only strings that read_ticket accepts enter tickets_, which is why later code
 * dereferences its result untested. Expiry is judged in server time: the device's clock less
 * skew_ms_.
 */
#include "app/online/ticket_wallet.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "runtime/log_line.h"
#include "runtime/storage.h"

namespace app::online {
namespace {

using nlohmann::json;

// Checks the shape only, not the tickets themselves. Broken JSON parses to a discarded value,
// which is no object, so it gets the same fault.
std::string wallet_fault(const std::string& text) {
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("tickets") || !j["tickets"].is_array()) return "it holds no tickets";
    return "";
}

}  // namespace

TicketWallet::TicketWallet(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {
    runtime::Storage storage(data_dir_);
    const auto text = storage.load_checked(kTicketsFile, 256 * 1024, wallet_fault);
    if (!text) return;
    const json j = json::parse(*text);
    for (const json& t : j["tickets"])
        if (t.is_string() && read_ticket(t.get<std::string>())) tickets_.push_back(t.get<std::string>());
    if (j.contains("skew_ms") && j["skew_ms"].is_number_integer()) skew_ms_ = j["skew_ms"].get<std::int64_t>();
}

void TicketWallet::save() const {
    runtime::Storage storage(data_dir_);
    if (!storage.write_text(kTicketsFile, json{{"tickets", tickets_}, {"skew_ms", skew_ms_}}.dump(), wallet_fault))
        runtime::log_line("cannot keep the session tickets in " + (data_dir_ / kTicketsFile).string());
}

bool TicketWallet::add_answer(const std::string& body, std::int64_t received_utc_ms) {
    const json j = json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("tickets") || !j["tickets"].is_array() || !j.contains("server_ms") ||
        !j["server_ms"].is_number_integer())
        return false;
    // With the device at 10000 and server_ms 7000 the skew is 3000, so a later device reading of
    // 12000 counts as 9000 on the server.
    skew_ms_ = received_utc_ms - j["server_ms"].get<std::int64_t>();
    for (const json& t : j["tickets"])
        if (t.is_string() && read_ticket(t.get<std::string>())) tickets_.push_back(t.get<std::string>());
    save();
    return true;
}

int TicketWallet::held() const {
    const std::int64_t server_now = device_utc_ms() - skew_ms_;
    return static_cast<int>(std::count_if(tickets_.begin(), tickets_.end(), [&](const std::string& t) {
        return read_ticket(t)->expires_ms > server_now;
    }));
}

std::optional<SessionStart> TicketWallet::start_session(std::int64_t not_before_ms) {
    const std::int64_t server_now = device_utc_ms() - skew_ms_;
    // Expired ones go; the oldest good one is spent.
    std::erase_if(tickets_, [&](const std::string& t) { return read_ticket(t)->expires_ms <= server_now; });
    // Saved even with nothing to spend, so the expired tickets just dropped leave the file too.
    if (tickets_.empty()) {
        save();
        return std::nullopt;
    }
    const std::string ticket = tickets_.front();
    tickets_.erase(tickets_.begin());
    // Written before the session is handed out, so a restart does not find the spent ticket again.
    save();
    return start_from_ticket(ticket, *read_ticket(ticket), skew_ms_, not_before_ms);
}

}  // namespace app::online
