#pragma once
// The device taking the server's verified saves before its next session,
// the same for every client: once its last upload has been judged and no
// other waits, when its own saves are not the verified ones it keeps them
// aside in replaced-saves-* and writes the server's in their place.

#include <filesystem>
#include <string>

namespace app::online {

// Whether to ask for the server's saves now: an upload was taken before and
// none waits in the outbox (a waiting one still starts from this device's saves).
bool wants_server_saves(long long last_session, bool outbox_empty);

// `status_body` answers GET /v1/sessions/LAST, `saves_body` GET /v1/me/saves.
// Returns what was done, for the log, or "" when nothing was.
std::string take_server_saves(const std::filesystem::path& data_dir, const std::string& status_body,
                              const std::string& saves_body);

// Whether GET /v1/sessions/ID says the session still waits for its verdict.
bool session_still_queued(const std::string& status_body);

}  // namespace app::online
