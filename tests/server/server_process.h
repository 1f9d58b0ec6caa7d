#pragma once
// The gyrelle-server binary run from a test on a loopback port, and killed
// (politely or with SIGKILL) when asked or when the test ends.

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace server::testing {

// A port nobody listens on just now.
inline int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

class ServerProcess {
public:
    ServerProcess(std::string db_url, int port, std::vector<std::string> extra = {})
        : db_(std::move(db_url)), port_(port), extra_(std::move(extra)) {}
    ~ServerProcess() { kill(SIGKILL); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts it and waits until it answers (unless it serves no HTTP); false when it never did.
    bool start(bool serves_http = true) {
        std::vector<std::string> args = {GYRELLE_SERVER_BINARY, "--db", db_, "--listen",
                                         "127.0.0.1:" + std::to_string(port_), "--assets", GYRELLE_ASSETS_DIR,
                                         "--rate-per-address", "100000", "--rate-per-account", "1000",
                                         // The games play at headless speed: the server's clock keeps up.
                                         "--clock-speed", "1000"};
        args.insert(args.end(), extra_.begin(), extra_.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            const int log = log_path_.empty() ? ::open("/dev/null", O_WRONLY)
                                              : ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (!log_path_.empty() || !std::getenv("GYRELLE_TEST_SERVER_LOG")) ::dup2(log, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (!serves_http) return pid_ > 0;
        httplib::Client c("127.0.0.1", port_);
        for (int i = 0; i < 200; ++i) {
            if (auto r = c.Get("/v1/health"); r && r->status == 200) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // Its stderr goes to this file (from the next start).
    void log_to(std::string path) { log_path_ = std::move(path); }
    // A signal that need not end it (SIGSTOP, SIGCONT).
    void signal(int sig) const {
        if (pid_ > 0) ::kill(pid_, sig);
    }
    void kill(int sig) {
        if (pid_ <= 0) return;
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] int port() const { return port_; }

private:
    std::string db_;
    int port_;
    std::vector<std::string> extra_;
    std::string log_path_;
    pid_t pid_ = -1;
};

}  // namespace server::testing
