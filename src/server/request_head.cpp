/*
 * Judges from the bytes buffered so far whether a whole HTTP request has arrived, and how many
 * bytes it takes. It finds the blank line, walks the header lines for the few that say how the
 * body is sent, then weighs the announced length against the limit and the buffer. Nothing is kept
 * between calls, so a caller can ask again once the same buffer has grown.
 */
#include "server/request_head.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>

namespace server {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

RequestHead read_request_head(std::string_view buffered, std::size_t max_head_bytes, std::size_t max_body_bytes) {
    using State = RequestHead::State;
    RequestHead h;
    const std::size_t end = buffered.find("\r\n\r\n");
    if (end == std::string_view::npos || end + 4 > max_head_bytes) {
        // A blank line found past the limit also lands here; the buffer is then longer than the
        // limit, so the answer is head_too_big, not incomplete.
        h.state = buffered.size() >= max_head_bytes ? State::head_too_big : State::incomplete;
        return h;
    }
    const std::size_t head_bytes = end + 4;
    std::optional<std::size_t> length;
    bool other_coding = false;
    // Each header line after the request line.
    for (std::size_t at = buffered.find("\r\n") + 2; at < end;) {
        const std::size_t eol = buffered.find("\r\n", at);
        const std::string_view line = buffered.substr(at, eol - at);
        at = eol + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon), value = trimmed(line.substr(colon + 1));
        if (same_name(name, "Content-Length")) {
            std::size_t n = 0;
            // Reading into an unsigned type takes no sign, and p must reach the end, so "-1", "12,
            // 12" and a number too big for size_t are malformed; a repeated equal length passes.
            const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // Two lengths that differ would leave the next request's start in doubt.
            if (ec != std::errc() || p != value.data() + value.size() || value.empty() || (length && *length != n)) {
                h.state = State::malformed;
                return h;
            }
            length = n;
        } else if (same_name(name, "Transfer-Encoding")) {
            other_coding = true;
        } else if (same_name(name, "Expect") && same_name(value, "100-continue")) {
            h.expects_continue = true;
        }
    }
    if (other_coding) {
        h.state = State::no_length;
        return h;
    }
    const std::size_t body = length.value_or(0);
    if (body > max_body_bytes) {
        h.state = State::body_too_big;
        return h;
    }
    // With a 100-byte head and a length of 20, bytes is 120: 110 buffered is incomplete, 130 is
    // ready with 10 left over.
    h.bytes = head_bytes + body;
    h.state = buffered.size() >= h.bytes ? State::ready : State::incomplete;
    return h;
}

}  // namespace server
