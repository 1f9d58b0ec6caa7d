#pragma once
// How the server tells its operator what happens: one line on stderr, named
// after the program (one call, so lines from its threads never interleave).
// Every part of the server reports through this.

#include <cstdio>
#include <string>

namespace server {

inline void log_line(const std::string& line) {
    std::fprintf(stderr, "gyrelle-server: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace server
