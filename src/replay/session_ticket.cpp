/*
 * Builds the signed part of a session ticket and takes a whole ticket apart again. Reading checks
 * form alone: the prefix, six dotted parts, plain decimal numbers, hex of fixed lengths and an
 * expiry no earlier than the issue. The signature's worth is not judged here.
 */
#include "replay/session_ticket.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace app::online {
namespace {

constexpr std::string_view kPrefix = "t1.";

// Empty parts are kept, so a doubled dot shifts the count or leaves an empty field, and the ticket
// is refused.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

template <class T>
bool number(std::string_view s, T& out) {
    // Digits only, since from_chars would take a minus sign for a signed type. Twenty digits fit
    // the largest 64-bit seed; a value too big for its type fails below through ec.
    if (s.empty() || s.size() > 20 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

bool hex(std::string_view s, std::size_t size) {
    return s.size() == size &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string ticket_body(const TicketFields& t) {
    return std::string(kPrefix) + t.id + "." + std::to_string(t.account_id) + "." + std::to_string(t.issued_ms) + "." +
           std::to_string(t.expires_ms) + "." + std::to_string(t.seed) + ".";
}

std::optional<TicketFields> read_ticket(std::string_view text) {
    if (text.substr(0, kPrefix.size()) != kPrefix || text.size() > 256) return std::nullopt;
    const auto parts = split(text.substr(kPrefix.size()));
    if (parts.size() != 6 || !hex(parts[0], 16) || !hex(parts[5], 64)) return std::nullopt;
    TicketFields t;
    t.id = std::string(parts[0]);
    if (!number(parts[1], t.account_id) || !number(parts[2], t.issued_ms) || !number(parts[3], t.expires_ms) ||
        !number(parts[4], t.seed) || t.expires_ms < t.issued_ms)
        return std::nullopt;
    return t;
}

std::string ticket_signature(std::string_view text) {
    // Once the text has read as a ticket, its last dot is sure to be the one before the signature.
    if (!read_ticket(text)) return "";
    return std::string(text.substr(text.rfind('.') + 1));
}

}  // namespace app::online
