#pragma once
// The rules a session must keep before it is re-run at all: it names this
// game's version and rules, the server opened it with a ticket of its
// account, its seed is the ticket's, and its clock lies between the
// ticket's time and its upload, after the end of the account's last
// verified session, so that no day can be claimed twice and no day to come
// at all. A refusal names the rule, never the value the server expected.

#include <optional>
#include <string>

#include "replay/replay.h"
#include "server/session_progress.h"

namespace server {

struct GameRules {
    std::string version;  // the game's, as its replays name it
    std::string digest;   // of the rules it plays by (app::rules_digest)
};

struct RuleBreak {
    std::string reason, message;
};

// The first rule `header` (of a session of `frames` frames) breaks, or nullopt.
std::optional<RuleBreak> broken_session_rule(const app::ReplayHeader& header, long frames, const UploadContext& upload,
                                             const GameRules& rules);

// How many frames a session may claim when it was uploaded `elapsed_ms`
// after its ticket was issued: real time, with a little slack for clocks.
long frames_allowed(std::int64_t elapsed_ms);

}  // namespace server
