#pragma once
// What the file-reading fuzz targets share: a private data folder in which
// each input becomes the file under test, emptied between inputs so that
// files set aside by one input cannot change how the next is read.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

inline const std::filesystem::path& data_dir() {
    // Made at the first input, removed when the fuzzer exits.
    struct Folder {
        std::filesystem::path path;
        Folder() {
            const char* shm = "/dev/shm";  // memory-backed where there is one: files are cheap there
            const auto base = std::filesystem::is_directory(shm) ? std::filesystem::path(shm)
                                                                 : std::filesystem::temp_directory_path();
            path = base / ("gyrelle-fuzz-" + std::to_string(::getpid()));
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Empties the folder and writes `bytes` as `name` in it.
inline void put_file(const std::string& name, const std::uint8_t* bytes, std::size_t size) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(data_dir(), ec)) std::filesystem::remove_all(e.path(), ec);
    std::ofstream out(data_dir() / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

inline void quiet(const std::string&) {}

}  // namespace fuzz
