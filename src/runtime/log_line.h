#pragma once
// How the program tells its user what went wrong: one line on stderr,
// named after the game. Every layer reports through this.

#include <cstdio>
#include <string>

namespace platform {

inline void log_line(const std::string& line) {
    std::fprintf(stderr, "gyrelle: %s\n", line.c_str());
}

}  // namespace platform
