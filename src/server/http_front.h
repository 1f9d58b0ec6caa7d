#pragma once
// The server's own side of its sockets: it listens (refusing a port another
// program holds), accepts, and reads each request whole in one thread that
// waits on every connection at once, then hands whole requests to a few
// worker threads. So a client that sends its request slowly, or keeps its
// connection open between requests, holds no worker; a request must arrive
// within a deadline from its first byte, and connections are capped per
// client address and in all.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace httplib {
class Stream;
}

namespace server {

struct FrontLimits {
    int workers = 0;                       // 0: twice the cores, at least 8
    int max_connections = 0;               // 0: as many as the open-file limit leaves room for, at most 4096
    int max_connections_per_address = 64;  // 0: no cap (behind a proxy every client has its address)
    double request_seconds = 10;           // a request's head and body, from its first byte
    double idle_seconds = 5;               // a kept-alive connection waiting for its next request
    double write_seconds = 10;             // an answer the client does not read
    int max_requests_per_connection = 1000;
    std::size_t max_head_bytes = 16 * 1024;
    std::size_t max_body_bytes = 4 << 20;
    std::size_t max_buffered_bytes = 256 << 20;  // requests being received, all connections together
};

// Answers the one whole request that `request` streams; `last` asks it to
// close the connection after. Sets `closed` when the client asked for
// that, and returns false when the connection failed.
using RequestHandler = std::function<bool(httplib::Stream& request, bool last, bool& closed)>;

class HttpFront {
public:
    HttpFront(RequestHandler handler, FrontLimits limits);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Listens on HOST and PORT (0 picks a free one); returns the port, or -1
    // with the reason in `why`.
    int bind(const std::string& host, int port, std::string& why);
    // Serves until stop(); false when it was never bound.
    bool serve();
    void stop();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace server
