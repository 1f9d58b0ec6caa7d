#pragma once

#include <string>
#include <vector>

namespace app {

// The whole program behind main: returns the exit code.
int run(const std::string& argv0, const std::vector<std::string>& args);

}  // namespace app
