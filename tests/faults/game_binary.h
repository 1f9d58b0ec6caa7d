#pragma once
// Runs the real game binary for the fault tests: arguments as a list, its
// stdout and stderr together, a time limit (a run that blocks is killed and
// says so), and hooks to change the child before it execs (a file-size
// limit) or to act once its process id is known.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace faults {

namespace fs = std::filesystem;

struct GameRun {
    int code = -1;           // the exit code, or -1 when a signal ended it
    int signal = 0;          // the signal that ended it
    bool timed_out = false;  // it was still running at the limit and was killed
    std::string output;      // stdout and stderr
};

struct GameRunOptions {
    double timeout_seconds = 60;
    std::function<void()> in_child;           // runs in the child just before exec
    std::function<void(pid_t)> once_started;  // runs in the parent once the child exists
    std::vector<std::string> env;             // extra NAME=VALUE entries
};

inline GameRun run_game(const std::vector<std::string>& args, const GameRunOptions& options = {}) {
    GameRun r;
    int out[2];
    if (::pipe(out) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        for (const std::string& e : options.env) ::putenv(const_cast<char*>(e.c_str()));
        if (options.in_child) options.in_child();
        std::vector<char*> argv{const_cast<char*>(GYRELLE_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(GYRELLE_BINARY, argv.data());
        _exit(127);
    }
    ::close(out[1]);
    if (options.once_started) options.once_started(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeout_seconds);
    char buf[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        r.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

// A game left running in the background until it is ended.
struct BackgroundGame {
    pid_t pid = -1;
    int out = -1;

    static BackgroundGame start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        BackgroundGame g;
        int fds[2];
        if (::pipe(fds) != 0) return g;
        g.pid = ::fork();
        if (g.pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::dup2(fds[1], STDERR_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(GYRELLE_BINARY)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(GYRELLE_BINARY, argv.data());
            _exit(127);
        }
        ::close(fds[1]);
        g.out = fds[0];
        return g;
    }
    // Sends `sig` and waits; returns the wait status.
    int end(int sig) {
        if (pid <= 0) return 0;
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        ::close(out);
        return status;
    }
    ~BackgroundGame() { end(SIGKILL); }
};

// Waits up to `seconds` for `ready` to hold.
inline bool wait_until(const std::function<bool()>& ready, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ::usleep(5000);
    }
    return true;
}

inline void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string get(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every entry of a folder with its contents (a folder or FIFO as a tag).
inline std::map<std::string, std::string> folder_contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        files[name] = e.is_regular_file() ? get(e.path()) : std::string("<not a file>");
    }
    return files;
}

// Names in `dir` that start with `prefix`.
inline std::vector<std::string> names_starting(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<nlohmann::json> read_dump(const fs::path& file) {
    std::ifstream in(file);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// How many lines of `text` contain `part`.
inline int lines_with(const std::string& text, const std::string& part) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

// A fresh folder per test and process, removed when the test ends.
class Scratch {
public:
    Scratch() {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';
        path_ = fs::path(::testing::TempDir()) / ("gyrelle-faults-" + test + "-" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& p) const { return path_ / p; }

private:
    fs::path path_;
};

}  // namespace faults
