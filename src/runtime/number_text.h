#pragma once

#include <cstdio>
#include <string>

namespace runtime {

// A number as a stream prints it by default (six significant digits, no
// trailing zeros), for call logs and labels. Written with snprintf: the
// first stream a program makes sets up its locales, several milliseconds
// of a page's start-up.
inline std::string number_text(double v) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%g", v);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace runtime
