#pragma once
// How the program tells its user what went wrong: one line on stderr,
// named after the game.

#include <cstdio>
#include <string>

namespace app {

inline void log_line(const std::string& line) { std::fprintf(stderr, "gyrelle: %s\n", line.c_str()); }

}  // namespace app
