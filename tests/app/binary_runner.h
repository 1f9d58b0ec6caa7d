#pragma once
// Running the real gyrelle binary from tests: its exit code and output, a
// fresh folder per test and process, and its JSON-lines dumps.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gyrelle::testing {

struct BinaryResult {
    int code;
    std::string output;  // stdout and stderr
};

inline BinaryResult run_binary(const std::string& args) {
    const std::string cmd = std::string(GYRELLE_BINARY) + " " + args + " 2>&1";
    BinaryResult r{0, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, "popen failed"};
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The process id keeps suites run side by side (two build trees) apart.
inline std::filesystem::path fresh_temp_dir(const std::string& prefix, const std::string& name) {
    std::filesystem::path d =
        std::filesystem::path(::testing::TempDir()) / (prefix + "-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

// A fresh folder that goes when the test that made it ends, however it ends.
class ScratchDir {
public:
    ScratchDir(const std::string& prefix, const std::string& name) : path_(fresh_temp_dir(prefix, name)) {}
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    operator const std::filesystem::path&() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

inline std::vector<nlohmann::json> read_dump(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

}  // namespace gyrelle::testing
