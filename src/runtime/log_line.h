#pragma once
// How the program tells its user what went wrong: one line on stderr,
// named after the game. Every layer reports through this.

#include <cstdio>
#include <functional>
#include <string>

namespace runtime {

// Where a part of the program sends its lines instead, when it is given one.
using LogFn = std::function<void(const std::string&)>;  // one line, no newline

inline void log_line(const std::string& line) {
    std::fprintf(stderr, "gyrelle: %s\n", line.c_str());
}

}  // namespace runtime
