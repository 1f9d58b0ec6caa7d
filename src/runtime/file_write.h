#pragma once
// Writing bytes to an open file whole: a write may be cut short or
// interrupted by a signal, and the game's files must never end half-way.

#include <string_view>

namespace runtime {

// Writes all of `bytes` to `fd`, riding out interrupted and partial writes;
// false on the first write that fails.
bool write_all(int fd, std::string_view bytes);

}  // namespace runtime
