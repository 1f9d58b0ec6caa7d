#pragma once
// Readers of what clients send: display names, account secrets, uploaded
// sessions, list sizes. Each takes untrusted bytes and either gives a value
// or says plainly what is wrong; none throws.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/display_name.h"
#include "replay/service_posts.h"

namespace server {

inline constexpr std::size_t kMinNameChars = app::online::kMinNameChars;
inline constexpr std::size_t kMaxNameChars = app::online::kMaxNameChars;
inline constexpr std::size_t kSecretHexChars = 64;
inline constexpr int kMaxListed = 100;
inline constexpr std::size_t kMaxClaims = 1000;

struct Reading {
    std::string error;  // empty when good
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// What breaks the display-name rule (server/name_rule.h) in `name`, or "".
std::string name_problem(std::string_view name);

// "Bearer <64 hex digits>" from an Authorization header; nullopt otherwise.
std::optional<std::string> bearer_secret(std::string_view header);

// {"name": "..."} with an optional name (sign-in) or a required one (rename).
struct NameRequest : Reading {
    std::optional<std::string> name;  // in NFC, as the server keeps it
};
NameRequest read_name_request(std::string_view body, bool name_required);

// An uploaded session: {"replay": "<replay text>", "scores": [{"board", "score"}],
// "ongoing": true|false}. The replay text must be printable ASCII lines, as the
// game writes them. An ongoing upload is the part played so far of a session
// still being played: its scores count once verified, its saves do not yet.
struct SessionUpload : Reading {
    std::string replay;
    std::vector<app::ScorePost> scores;
    bool ongoing = false;
    std::string ticket;  // its '# ticket' line, "" when it has none
    long frames = 0;     // its '# frames' line, 0 when it has none
    // {"continues": {"session": ID, "frames": F}}: the replay is only what
    // came after frame F of the session's part uploaded as ID.
    struct Continues {
        long long session = 0;
        long frames = 0;
    };
    std::optional<Continues> continues;
};
// Reads the lines the server checks before it keeps an upload (its ticket
// and frames) out of a whole replay, into `up`.
void read_session_lines(SessionUpload& up);
SessionUpload read_session_upload(std::string_view body, std::size_t max_replay_bytes);

// {"count": N} asking for session tickets, N from 1 to kMaxTicketsAsked
// (missing, or an empty body: 1).
inline constexpr int kMaxTicketsAsked = 8;
struct TicketRequest : Reading {
    int count = 1;
};
TicketRequest read_ticket_request(std::string_view body);

// ?limit=N (1 to kMaxListed; missing gives kMaxListed) and ?first=N (1 or more).
struct Range : Reading {
    int first = 1;
    int limit = kMaxListed;
};
Range read_range(const std::string* first, const std::string* limit);

}  // namespace server
