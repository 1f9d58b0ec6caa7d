#pragma once
// The server's command line.

#include <filesystem>
#include <string>
#include <vector>

namespace server {

// Verification threads a process runs unless told otherwise: one for each
// hardware thread, as each re-run keeps one busy.
int default_verifiers();
inline constexpr int kMaxVerifiers = 64;

struct ServerOptions {
    bool help = false;
    std::string db = "sqlite:gyrelle-server.db";
    std::string host = "127.0.0.1";
    int port = 8090;
    std::string web_origin;
    std::filesystem::path assets;
    bool serve = true;                    // --verify-only turns the HTTP side off
    int verifiers = default_verifiers();  // verification threads in this process (0: --no-verify)
    std::size_t max_replay_bytes = 1 << 20;
    long max_frames = 60L * 60 * 60 * 2;
    double max_cpu_seconds = 30;
    double address_per_second = 20, account_per_second = 2;
    std::vector<std::string> trusted_proxies;       // --behind-proxy, as canonical addresses
    double account_cpu_seconds_per_hour = 600;      // verification one account may take in an hour
    std::size_t account_storage_bytes = 64u << 20;  // replays one account's sessions may keep
    double clock_speed = 1;                         // the server's clock against the real one (tests at headless speed)
    int max_connections = 0;                        // 0: as the open-file limit allows, at most 4096
    int max_connections_per_address = -1;           // -1: 64, or no cap behind the proxy
    double request_seconds = 10;
};

struct ServerParse {
    ServerOptions options;
    std::string error;
};

ServerParse parse_server_options(const std::vector<std::string>& args);
std::string server_usage();

}  // namespace server
