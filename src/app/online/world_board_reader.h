#pragma once
// Reads the server's answers for the leaderboard screen, the same for every client.

#include <optional>
#include <string>

#include "app/online_services.h"

namespace app::online {

// GET /v1/leaderboards/ID's answer as the board `id`; nullopt when it is not one.
std::optional<WorldBoard> read_world_board(const std::string& id, const std::string& body);
// The display name in GET /v1/me's answer, or "".
std::string read_player_name(const std::string& body);
// The session id in POST /v1/sessions's answer, or 0.
long long read_session_id(const std::string& body);
// The "error" of an error answer, or the body itself.
std::string read_error(const std::string& body);
// How PUT /v1/me/name for `name` went, from its status (0: no answer) and body.
NameChange read_name_change(const std::string& name, long status, const std::string& body);
// The body of PUT /v1/me/name.
std::string name_change_body(const std::string& name);

}  // namespace app::online
