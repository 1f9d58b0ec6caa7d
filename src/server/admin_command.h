#pragma once
// `gyrelle-server admin ...`: the moderators' commands. Each works on the
// database the server uses, with statements as short as the server's own,
// so it can run while the server serves and verifies.

#include <ostream>
#include <string>
#include <vector>

namespace server {

// Runs the words after `admin`: prints one line per change on `out`, what
// went wrong on `err`, and returns the exit status (0 done, 1 an unknown
// account or board or a failed database, 2 bad arguments).
int run_admin(const std::vector<std::string>& args, const std::string& argv0, std::ostream& out, std::ostream& err);

}  // namespace server
