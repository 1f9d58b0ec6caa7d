#include "server/http_front.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/request_head.h"
#include "server/server_log.h"

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

struct Connection {
    int fd = -1;
    std::string address;
    int port = 0;
    std::string in;           // received and not yet answered
    std::size_t counted = 0;  // of it, what the buffered total counts
    std::size_t request = 0;  // the whole request's bytes at the start of `in`, once it is all here
    Clock::time_point deadline;
    bool started = false;  // a request's first byte has come: its deadline runs
    bool sent_continue = false;
    bool peer_done = false;  // the client sent its last byte
    bool busy = false;       // with a worker
    bool close = false;      // the worker is done with it for good
    int served = 0;
};

std::string address_text(const sockaddr_storage& a, int& port) {
    char buf[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, &a, sizeof v4);
        inet_ntop(AF_INET, &v4.sin_addr, buf, sizeof buf);
        port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, &a, sizeof v6);
        inet_ntop(AF_INET6, &v6.sin6_addr, buf, sizeof buf);
        port = ntohs(v6.sin6_port);
    }
    std::string s = buf;
    // An IPv4 client of a dual-stack socket is the same client as on IPv4.
    if (s.rfind("::ffff:", 0) == 0 && s.find('.') != std::string::npos) s.erase(0, 7);
    return s;
}

const char* reason_phrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Service Unavailable";
    }
}

// An answer written by the front itself, never waiting: the connection is closed after it.
void send_refusal(int fd, int status, const std::string& message) {
    const std::string body = "{\"error\":\"" + message + "\"}";
    const std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) +
                             "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body;
    [[maybe_unused]] const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
    // Closed with unread bytes, the socket would be reset, and the answer
    // could be lost before the client read it: what already came is read first.
    char sink[16 * 1024];
    for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
}

// One whole request, already received, and the socket its answer goes to.
// The answer is gathered and sent at once, in as few packets as it takes.
class RequestStream final : public httplib::Stream {
public:
    RequestStream(Connection& c, double write_seconds) : c_(c), write_until_(Clock::now() + seconds(write_seconds)) {}
    using httplib::Stream::write;

    [[nodiscard]] bool is_readable() const override { return at_ < c_.request; }
    [[nodiscard]] bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const std::size_t n = std::min(size, c_.request - at_);
        std::memcpy(ptr, c_.in.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        out_.append(ptr, size);
        if (out_.size() >= 64 * 1024 && !flush()) return -1;
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.address;
        port = c_.port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getsockname(c_.fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) ip = address_text(a, port);
    }
    [[nodiscard]] socket_t socket() const override { return c_.fd; }

    // Sends what was written; false when the client would not take it in time.
    bool flush() {
        std::size_t done = 0;
        while (done < out_.size()) {
            const ssize_t n = ::send(c_.fd, out_.data() + done, out_.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(write_until_ - Clock::now()).count();
                pollfd p{c_.fd, POLLOUT, 0};
                if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            } else {
                return false;
            }
        }
        out_.clear();
        return true;
    }

private:
    Connection& c_;
    std::size_t at_ = 0;
    std::string out_;
    Clock::time_point write_until_;
};

// Refusals are counted and logged once a second, so a flood cannot flood the log.
class RefusalLog {
public:
    void note(const std::string& what) { ++counts_[what]; }
    // Logs what was counted, at most once a second unless `now`.
    void flush(bool now = false) {
        const auto t = Clock::now();
        if (!now && t - last_ < std::chrono::seconds(1)) return;
        last_ = t;
        for (const auto& [what, n] : counts_)
            log_line("refused " + std::to_string(n) + (n == 1 ? " connection: " : " connections: ") + what);
        counts_.clear();
    }

private:
    std::map<std::string, long> counts_;
    Clock::time_point last_;
};

int default_max_connections() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 4096;
    // Room for the database connections, the log and the assets.
    return static_cast<int>(std::clamp<rlim_t>(r.rlim_cur > 128 ? r.rlim_cur - 128 : 16, 16, 4096));
}

}  // namespace

struct HttpFront::State {
    RequestHandler handler;
    FrontLimits limits;
    int listen_fd = -1, epoll_fd = -1, wake_fd = -1;
    std::atomic<bool> stopping{false};
    bool listening = false;  // the listening socket is watched (not while out of file descriptors)

    // The reactor's own.
    std::unordered_map<int, std::unique_ptr<Connection>> connections;
    std::unordered_map<std::string, int> per_address;
    std::size_t buffered = 0;
    RefusalLog refusals;

    // Between the reactor and the workers.
    std::mutex mutex;
    std::condition_variable work;
    std::deque<Connection*> ready;
    std::vector<Connection*> returned;
    std::vector<std::thread> workers;

    ~State() {
        for (const int fd : {listen_fd, epoll_fd, wake_fd})
            if (fd >= 0) ::close(fd);
    }

    void watch(int fd, bool on) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd;
        ::epoll_ctl(epoll_fd, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, fd, &e);
    }
    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_fd, &one, sizeof one);
    }
    void account(Connection& c) {
        buffered = buffered - c.counted + c.in.size();
        c.counted = c.in.size();
    }

    void close_connection(Connection& c) {
        watch(c.fd, false);
        ::close(c.fd);
        if (auto it = per_address.find(c.address); it != per_address.end() && --it->second <= 0) per_address.erase(it);
        buffered -= c.counted;
        connections.erase(c.fd);  // last: it owns c
    }
    void refuse(Connection& c, int status, const std::string& message) {
        send_refusal(c.fd, status, message);
        refusals.note(std::to_string(status) + " to " + log_field(c.address) + ": " + message);
        close_connection(c);
    }

    void accept_all() {
        for (;;) {
            sockaddr_storage a{};
            socklen_t len = sizeof a;
            const int fd = ::accept4(listen_fd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Waiting connections stay in the backlog until some close.
                    refusals.note("none accepted for a moment: " + std::string(std::strerror(errno)));
                    watch(listen_fd, false);
                    listening = false;
                }
                return;
            }
            int port = 0;
            const std::string address = address_text(a, port);
            if (static_cast<int>(connections.size()) >= limits.max_connections) {
                send_refusal(fd, 503, "the server has all the connections it takes; try again in a moment");
                refusals.note("503 to " + log_field(address) + ": over " + std::to_string(limits.max_connections) +
                              " connections in all");
                ::close(fd);
                continue;
            }
            const int cap = limits.max_connections_per_address;
            if (cap > 0 && per_address[address] >= cap) {
                send_refusal(fd, 503, "too many connections from this address; close some first");
                refusals.note("503 to " + log_field(address) + ": over " + std::to_string(cap) +
                              " connections from one address");
                ::close(fd);
                continue;
            }
            ++per_address[address];
            // Answers go out as soon as they are written, never held back for more to send.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->address = address;
            c->port = port;
            // A new connection's first request must be here whole within the deadline.
            c->deadline = Clock::now() + seconds(limits.request_seconds);
            watch(fd, true);
            connections.emplace(fd, std::move(c));
        }
    }

    void on_readable(Connection& c) {
        char buf[64 * 1024];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c.in.append(buf, static_cast<std::size_t>(n));
                if (!c.started) {
                    c.started = true;
                    c.deadline = Clock::now() + seconds(limits.request_seconds);
                }
                if (static_cast<std::size_t>(n) < sizeof buf) break;
            } else if (n == 0) {
                c.peer_done = true;
                break;
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            } else {
                return close_connection(c);
            }
        }
        account(c);
        if (buffered > limits.max_buffered_bytes)
            return refuse(c, 503, "the server is receiving too much at once; try again in a moment");
        examine(c);
    }

    // A client that writes its head and body apart and holds the body back
    // until the head is acknowledged (Nagle's rule) would wait for the
    // delayed acknowledgement, 40 ms, on every upload: acknowledge at once.
    static void acknowledge_now(const Connection& c) {
        const int one = 1;
        ::setsockopt(c.fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    }

    // Hands a whole request to a worker, or refuses one that cannot be taken.
    void examine(Connection& c) {
        using State = RequestHead::State;
        const RequestHead h = read_request_head(c.in, limits.max_head_bytes, limits.max_body_bytes);
        switch (h.state) {
            case State::incomplete:
                if (c.peer_done) return close_connection(c);
                acknowledge_now(c);
                if (h.expects_continue && !c.sent_continue) {
                    c.sent_continue = true;
                    static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                    [[maybe_unused]] const ssize_t n =
                        ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                return;
            case State::ready:
                c.request = h.bytes;
                c.busy = true;
                watch(c.fd, false);
                {
                    std::lock_guard lock(mutex);
                    ready.push_back(&c);
                }
                work.notify_one();
                return;
            case State::head_too_big:
                return refuse(
                    c, 431,
                    "the request's line and headers are over " + std::to_string(limits.max_head_bytes / 1024) + " KiB");
            case State::body_too_big:
                return refuse(c, 413,
                              "the request's body is over the " + std::to_string(limits.max_body_bytes) +
                                  " bytes the server takes");
            case State::no_length:
                return refuse(c, 411, "send the body with a Content-Length");
            case State::malformed:
                return refuse(c, 400, "the request's Content-Length is not one number");
        }
    }

    void take_returned() {
        std::vector<Connection*> back;
        {
            std::lock_guard lock(mutex);
            back.swap(returned);
        }
        const auto now = Clock::now();
        for (Connection* c : back) {
            c->busy = false;
            account(*c);
            if (c->close || c->peer_done || stopping) {
                close_connection(*c);
                continue;
            }
            c->request = 0;
            c->sent_continue = false;
            // Kept alive: idle until the next request's first byte, which starts its deadline.
            c->started = !c->in.empty();
            c->deadline = now + seconds(c->started ? limits.request_seconds : limits.idle_seconds);
            watch(c->fd, true);
            acknowledge_now(*c);
            if (c->started) examine(*c);
        }
    }

    void sweep() {
        const auto now = Clock::now();
        std::vector<Connection*> late;
        for (auto& [fd, c] : connections)
            if (!c->busy && now >= c->deadline) late.push_back(c.get());
        for (Connection* c : late) {
            if (c->started) {
                char limit[32];
                std::snprintf(limit, sizeof limit, "%g", limits.request_seconds);
                refuse(*c, 408, std::string("the request did not arrive whole within ") + limit + " seconds");
            } else {
                close_connection(*c);
            }
        }
        if (!listening && listen_fd >= 0) {
            watch(listen_fd, true);
            listening = true;
        }
        refusals.flush();
    }

    // A worker: whole requests, one connection at a time, as many as came whole.
    void work_loop() {
        for (;;) {
            Connection* c = nullptr;
            {
                std::unique_lock lock(mutex);
                work.wait(lock, [&] { return stopping || !ready.empty(); });
                if (ready.empty()) return;
                c = ready.front();
                ready.pop_front();
            }
            if (stopping)
                c->close = true;
            else
                answer(*c);
            {
                std::lock_guard lock(mutex);
                returned.push_back(c);
            }
            wake();
        }
    }

    void answer(Connection& c) {
        for (;;) {
            const bool last = ++c.served >= limits.max_requests_per_connection || c.peer_done || stopping;
            bool closed = false, ok = false;
            {
                RequestStream s(c, limits.write_seconds);
                try {
                    ok = handler(s, last, closed);
                } catch (...) {
                    ok = false;
                }
                ok = s.flush() && ok;
            }
            c.in.erase(0, c.request);
            c.request = 0;
            if (!ok || last || closed) {
                c.close = true;
                return;
            }
            // A pipelined request that is here whole is answered at once.
            const RequestHead h = read_request_head(c.in, limits.max_head_bytes, limits.max_body_bytes);
            if (h.state != RequestHead::State::ready) return;
            c.request = h.bytes;
        }
    }

    void run() {
        watch(listen_fd, true);
        listening = true;
        watch(wake_fd, true);
        for (int i = 0; i < limits.workers; ++i) workers.emplace_back([this] { work_loop(); });
        std::vector<epoll_event> events(256);
        auto next_sweep = Clock::now();
        while (!stopping) {
            const int n = ::epoll_wait(epoll_fd, events.data(), static_cast<int>(events.size()), 100);
            for (int i = 0; i < n && !stopping; ++i) {
                const int fd = events[static_cast<std::size_t>(i)].data.fd;
                if (fd == listen_fd) {
                    accept_all();
                } else if (fd == wake_fd) {
                    std::uint64_t count = 0;
                    [[maybe_unused]] const ssize_t r = ::read(wake_fd, &count, sizeof count);
                    take_returned();
                } else if (auto it = connections.find(fd); it != connections.end() && !it->second->busy) {
                    on_readable(*it->second);
                }
            }
            if (Clock::now() >= next_sweep) {
                sweep();
                next_sweep = Clock::now() + std::chrono::milliseconds(100);
            }
        }
        // No new connections; the workers finish the requests they hold and leave the rest.
        ::close(listen_fd);
        listen_fd = -1;
        work.notify_all();
        for (auto& t : workers) t.join();
        workers.clear();
        take_returned();
        while (!connections.empty()) close_connection(*connections.begin()->second);
        refusals.flush(true);
    }
};

HttpFront::HttpFront(RequestHandler handler, FrontLimits limits) : state_(std::make_unique<State>()) {
    if (limits.workers <= 0) limits.workers = static_cast<int>(std::max(8u, 2 * std::thread::hardware_concurrency()));
    if (limits.max_connections <= 0) limits.max_connections = default_max_connections();
    state_->handler = std::move(handler);
    state_->limits = limits;
    state_->epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
    state_->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

HttpFront::~HttpFront() = default;

int HttpFront::bind(const std::string& host, int port, std::string& why) {
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc =
            ::getaddrinfo(name.empty() ? nullptr : name.c_str(), std::to_string(port).c_str(), &hints, &found);
        rc != 0) {
        why = std::string("no such address (") + ::gai_strerror(rc) + ")";
        return -1;
    }
    int error = 0;
    for (const addrinfo* ai = found; ai && state_->listen_fd < 0; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        // SO_REUSEADDR lets a restarted server bind over its old connections
        // still closing; never SO_REUSEPORT, with which a second server
        // would share the port and its traffic without a word.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // A burst of connections waits in a backlog as long as the system allows.
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            state_->listen_fd = fd;
        } else {
            error = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (state_->listen_fd < 0) {
        why = error == EADDRINUSE ? "the port is taken (is another server running there?)" : std::strerror(error);
        return -1;
    }
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    ::getsockname(state_->listen_fd, reinterpret_cast<sockaddr*>(&a), &len);
    int bound = 0;
    address_text(a, bound);
    return bound;
}

bool HttpFront::serve() {
    if (state_->listen_fd < 0) return false;
    state_->run();
    return true;
}

void HttpFront::stop() {
    state_->stopping = true;
    state_->work.notify_all();
    state_->wake();
}

}  // namespace server
