#pragma once
// A session still being played goes up a part at a time: each part is the
// whole session so far, re-run from the same start, and the server keeps
// how far it has verified the session, so the next part counts only the
// posts it adds and must carry on exactly what was verified before.

#include <cstdint>
#include <optional>
#include <string>

namespace server {

struct SessionProgress {
    long frames = 0;        // the verified part ran this far
    long scores = 0;        // score posts of the session already counted
    long achievements = 0;  // achievement posts already counted
    std::string digest;     // of the verified part, cut at `frames`
    bool done = false;      // its last part is in: nothing more of it counts
};

// What the server knows of the ticket a session was opened with.
struct TicketRecord {
    std::string id;
    std::int64_t account_id = 0;
    std::int64_t issued_ms = 0, expires_ms = 0;  // the server's clock
    std::uint64_t seed = 0;
};

// What the store knows of an upload beyond its text, for a judge that can
// use it: whether more of its session is to come, and what was verified of
// it before; and, for an upload judged by the session rules (every one the
// API takes), the ticket it names, when it came, and where the account's
// last verified session left the clock.
struct UploadContext {
    bool ongoing = false;
    std::optional<SessionProgress> progress;
    bool ruled = false;
    std::optional<TicketRecord> ticket;
    std::int64_t uploaded_ms = 0;
    std::int64_t clock_end_ms = 0;  // UTC, the end of the account's last verified session
};

// Names the session an upload belongs to: the digest of what it started
// from; "" for a text with no header lines.
std::string session_key(const std::string& replay);
// The digest of the replay's part up to `frames`.
std::string part_digest(const std::string& replay, long frames);
// The frame count its `# frames` line gives, or 0.
long replay_frames(const std::string& replay);
// Why an upload does not carry on the part of its session verified so far, or "".
std::string continuation_problem(const std::string& replay, const SessionProgress& verified);

}  // namespace server
