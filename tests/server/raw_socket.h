#pragma once
// Plain TCP connections to a server on loopback, for tests that must send
// requests byte by byte, from a chosen loopback address, or not at all.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace server::testing {

class RawSocket {
public:
    // Connects to 127.0.0.1:PORT from `source` (any 127.x.y.z address is
    // this machine's). Without waiting, the connection may still be being
    // made when this returns: see established().
    explicit RawSocket(int port, const char* source = "127.0.0.1", bool wait = true)
        : fd_(::socket(AF_INET, SOCK_STREAM | (wait ? 0 : SOCK_NONBLOCK), 0)) {
        if (source) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &from.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    // Whether the connection is made, waiting for it at most `wait`; then the socket blocks.
    bool established(std::chrono::milliseconds wait) {
        if (connected_) return true;
        pollfd p{fd_, POLLOUT, 0};
        int error = 0;
        socklen_t len = sizeof error;
        if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0 ||
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)
            return false;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return connected_ = true;
    }
    ~RawSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    [[nodiscard]] bool connected() const { return connected_; }
    bool send(const std::string& bytes) const {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // What the server sent within `wait` (less when it closed first).
    std::string receive(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            got_.append(buf, static_cast<std::size_t>(n));
        }
        return got_;
    }
    // The status of the first answer that came within `wait`, or 0.
    int status(std::chrono::milliseconds wait) {
        const std::string s = receive(wait);
        return s.rfind("HTTP/1.1 ", 0) == 0 && s.size() >= 12 ? std::stoi(s.substr(9, 3)) : 0;
    }
    [[nodiscard]] bool closed() const { return closed_; }

private:
    int fd_;
    bool connected_ = false, closed_ = false;
    std::string got_;
};

}  // namespace server::testing
