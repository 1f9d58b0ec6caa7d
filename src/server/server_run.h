#pragma once
// The server's whole run from its command line, until SIGINT or SIGTERM.

#include <string>
#include <vector>

#include "runtime/phone/services.h"

namespace server {

int run_server(const std::vector<std::string>& args, const std::string& argv0);

// The leaderboards and achievements of the game's service catalogue.
void catalogue(std::vector<runtime::ServiceItem>& leaderboards, std::vector<runtime::ServiceItem>& achievements);

}  // namespace server
