#pragma once
// Where the desktop backend reports what went wrong or what it chose
// (no audio device, a missing asset, an address it would not open).

#include <string>

#include "runtime/log_line.h"

namespace runtime::sdl {

// Without a log function the line still reaches the terminal.
inline void log_line(const LogFn& log, const std::string& line) {
    if (log)
        log(line);
    else
        runtime::log_line(line);
}

}  // namespace runtime::sdl
