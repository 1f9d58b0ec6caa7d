/*
 * Turns request bodies, an Authorization header and query values into checked values. The JSON
 * readers share one pattern: the body is parsed without exceptions, a field's type is tested
 * before it is read, and the first problem goes into the result's error and ends the reading.
 * Fields filled before that stay filled, so a caller must look at ok() before using the rest of
 * the result.
 */
#include "server/request_readers.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "server/name_rule.h"

namespace server {
namespace {

using nlohmann::json;

// Lower case only, so a secret written with A to F is refused.
bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::optional<json> parse_object(std::string_view body, std::string& error) {
    // The last argument turns exceptions off: bad JSON comes back as a discarded value.
    json j = json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "the body is not a JSON object";
        return std::nullopt;
    }
    return j;
}

}  // namespace

std::string name_problem(std::string_view name) {
    return check_display_name(name).error;
}

std::optional<std::string> bearer_secret(std::string_view header) {
    constexpr std::string_view prefix = "Bearer ";
    // The exact size, 7 + 64 = 71, is tested first, so both substr calls stay in range and a
    // longer secret is never cut to fit.
    if (header.size() != prefix.size() + kSecretHexChars || header.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view secret = header.substr(prefix.size());
    for (const char c : secret)
        if (!is_hex(c)) return std::nullopt;
    return std::string(secret);
}

NameRequest read_name_request(std::string_view body, bool name_required) {
    NameRequest r;
    // When no name is required, an empty body or a missing "name" gives a good result with name
    // unset.
    if (body.empty() && !name_required) return r;
    auto j = parse_object(body, r.error);
    if (!j) return r;
    if (!j->contains("name")) {
        if (name_required) r.error = "the body lacks \"name\"";
        return r;
    }
    const json& n = (*j)["name"];
    if (!n.is_string()) {
        r.error = "\"name\" is not a text";
        return r;
    }
    CheckedName checked = check_display_name(n.get<std::string>());
    // The error moves in first because ok() reads it; name is set only when the rule found nothing
    // wrong.
    r.error = std::move(checked.error);
    if (r.ok()) r.name = std::move(checked.name);
    return r;
}

SessionUpload read_session_upload(std::string_view body, std::size_t max_replay_bytes) {
    SessionUpload r;
    auto j = parse_object(body, r.error);
    if (!j) return r;
    if (!j->contains("replay") || !(*j)["replay"].is_string()) {
        r.error = "the body lacks the \"replay\" text";
        return r;
    }
    r.replay = (*j)["replay"].get<std::string>();
    if (r.replay.size() > max_replay_bytes) {
        r.error = "the replay is larger than " + std::to_string(max_replay_bytes) + " bytes";
        return r;
    }
    // Where char is signed, bytes from 0x80 up are negative and fall under 0x20; where it is
    // unsigned they exceed 0x7e. Both ways they are refused.
    for (const char c : r.replay)
        if (c != '\n' && c != '\r' && c != '\t' && (c < 0x20 || c > 0x7e)) {
            r.error = "the replay holds bytes the game never writes";
            return r;
        }
    read_session_lines(r);
    if (j->contains("continues")) {
        const json& c = (*j)["continues"];
        // Each contains() must come before its lookup: c is const, and operator[] on a const json
        // must not be given a missing key.
        if (!c.is_object() || !c.contains("session") || !c["session"].is_number_integer() || !c.contains("frames") ||
            !c["frames"].is_number_integer() || c["frames"].get<long long>() < 1) {
            r.error = "\"continues\" is not {\"session\": ID, \"frames\": N}";
            return r;
        }
        r.continues = SessionUpload::Continues{c["session"].get<long long>(), c["frames"].get<long>()};
    }
    if (j->contains("ongoing")) {
        if (!(*j)["ongoing"].is_boolean()) {
            r.error = "\"ongoing\" is not true or false";
            return r;
        }
        r.ongoing = (*j)["ongoing"].get<bool>();
    }
    if (j->contains("scores")) {
        const json& s = (*j)["scores"];
        if (!s.is_array() || s.size() > kMaxClaims) {
            r.error = "\"scores\" is not a list of at most " + std::to_string(kMaxClaims) + " posts";
            return r;
        }
        for (const json& p : s) {
            if (!p.is_object() || !p.contains("board") || !p["board"].is_string() || !p.contains("score") ||
                !p["score"].is_number() || !std::isfinite(p["score"].get<double>())) {
                r.error = "every score is {\"board\": text, \"score\": number}";
                return r;
            }
            const std::string board = p["board"].get<std::string>();
            if (board.empty() || board.size() > 64) {
                r.error = "a board name is empty or too long";
                return r;
            }
            r.scores.push_back({board, p["score"].get<double>()});
        }
    }
    return r;
}

void read_session_lines(SessionUpload& up) {
    up.ticket.clear();
    up.frames = 0;
    for (std::size_t at = 0; at < up.replay.size();) {
        // On a last line without a newline find gives npos, which min turns into the end of the
        // text. For "# frames 1200" and a newline at 0, end is 13, the digits start at 9 and the
        // next line at 14.
        const std::size_t end = std::min(up.replay.find('\n', at), up.replay.size());
        const std::string_view line(up.replay.data() + at, end - at);
        if (line.substr(0, 9) == "# ticket ") up.ticket = std::string(line.substr(9));
        // When no number follows, from_chars leaves frames as it was; otherwise it stops at the
        // first character that is not a digit. Of several such lines the last readable one counts.
        if (line.substr(0, 9) == "# frames ") std::from_chars(line.data() + 9, line.data() + line.size(), up.frames);
        at = end + 1;
    }
}

TicketRequest read_ticket_request(std::string_view body) {
    TicketRequest r;
    if (body.empty()) return r;
    auto j = parse_object(body, r.error);
    // A missing count is no error: r keeps its default of 1.
    if (!j || !j->contains("count")) return r;
    const json& n = (*j)["count"];
    if (!n.is_number_integer() || n.get<long long>() < 1 || n.get<long long>() > kMaxTicketsAsked) {
        r.error = "\"count\" must be a whole number from 1 to " + std::to_string(kMaxTicketsAsked);
        return r;
    }
    r.count = static_cast<int>(n.get<long long>());
    return r;
}

Range read_range(const std::string* first, const std::string* limit) {
    Range r;
    auto number = [&](const std::string* text, int low, int high, int& out, const char* what) {
        if (!text) return true;
        int v = 0;
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
        if (ec != std::errc{} || end != text->data() + text->size() || v < low || v > high) {
            r.error = std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high);
            return false;
        }
        out = v;
        return true;
    };
    // A bad limit stops the reading here, so the error names limit even when first is bad too. A
    // null pointer keeps the default.
    if (number(limit, 1, kMaxListed, r.limit, "limit")) number(first, 1, 1 << 30, r.first, "first");
    return r;
}

}  // namespace server
