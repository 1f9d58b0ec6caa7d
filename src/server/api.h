#pragma once
// The HTTP and JSON face of the server: sign-in, the player's name, saves,
// session uploads and their verdicts, leaderboards and achievements. Every
// handler validates what it reads, every request is size-capped and
// rate-limited per address (and per account once known), and CORS headers go
// only to the configured web origin. Connections are taken by HttpFront,
// which hands each whole request to the routes here.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/phone/services.h"
#include "server/http_front.h"

namespace httplib {
class Server;
}

namespace server {

struct ApiConfig {
    std::string db_url;
    std::string web_origin;                  // empty: no cross-origin reads at all
    std::size_t max_replay_bytes = 1 << 20;  // one upload's replay text
    double address_per_second = 20, address_burst = 200;
    double account_per_second = 2, account_burst = 60;
    double signups_per_second = 0.2, signups_burst = 20;  // new accounts per address
    std::vector<runtime::ServiceItem> leaderboards, achievements;
    bool log_requests = true;
    // Behind the HTTPS proxy every request comes from the proxy: on
    // connections from these addresses (canonical, see client_address.h)
    // the client is the one the proxy put in X-Forwarded-For.
    std::vector<std::string> trusted_proxies;
    // Session tickets: how long one is good for, how many unspent an
    // account may hold (to play offline), and the replay bytes an
    // account's sessions may keep on the server.
    std::int64_t ticket_lifetime_ms = 7LL * 24 * 3'600'000;
    int tickets_held = 8;
    std::int64_t account_storage_bytes = 64LL << 20;
    // How connections are taken: deadlines, caps per address and in all,
    // worker threads. The body cap follows max_replay_bytes.
    FrontLimits front;
};

class Api {
public:
    explicit Api(ApiConfig config);
    ~Api();
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    // Binds HOST and PORT (0 picks a free one); returns the port or -1
    // (with the reason in `why`, when given). A port another program
    // listens on is refused.
    int bind(const std::string& host, int port, std::string* why = nullptr);
    // Serves until stop(); returns false when serving failed.
    bool serve();
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
    std::unique_ptr<httplib::Server> http_;
    std::unique_ptr<HttpFront> front_;
};

}  // namespace server
