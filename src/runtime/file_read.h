#pragma once
// Reading a whole file the game was pointed at, safely: only a regular file
// is read (a FIFO, device, socket or folder is refused without waiting on
// it), and never more than a limit, so no file can hang the game or exhaust
// its memory.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace runtime {

struct FileRead {
    bool found = false;               // something exists under the name
    std::optional<std::string> text;  // its bytes, when they could be read
    std::string problem;              // else why not, e.g. "it is a folder, not a file"
};

FileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// Up to `max_bytes` from the start of a file, however long it is, with no
// look at what it is (the caller has looked): `found` is false when it
// cannot be opened; when reading fails, `problem` says so and `text` holds
// what was read before.
FileRead read_file_start(const std::filesystem::path& path, std::size_t max_bytes);

// "1 MiB", "64 KiB", "100 bytes".
std::string size_text(std::size_t bytes);

}  // namespace runtime
