#pragma once
// HTTP requests through the page's fetch() (js/online.js): each is sent at
// once and its answer handed to its callback by poll(), which the module
// calls between frames, so nothing ever waits on the network.

#include <functional>
#include <map>
#include <string>

namespace app::online {

struct FetchAnswer {
    int status = 0;  // 0: no answer (offline, refused, timed out)
    std::string body;
};

class FetchTransport {
public:
    using Done = std::function<void(const FetchAnswer&)>;

    explicit FetchTransport(std::string base_url);
    // `secret` goes in the Authorization header when given.
    void request(const std::string& method, const std::string& path, const std::string& body, const std::string& secret,
                 int timeout_ms, Done done);
    // Hands every answer that came to its callback.
    void poll();
    [[nodiscard]] bool busy() const { return !waiting_.empty(); }

private:
    std::string base_;
    int next_id_ = 1;
    std::map<int, Done> waiting_;
};

}  // namespace app::online
