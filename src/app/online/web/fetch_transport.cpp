/*
 * Sends HTTP requests through the page's JavaScript and hands the answers to C++ callbacks.
 * request files the callback under a new id and returns at once; poll must be called repeatedly to
 * collect finished answers and run their callbacks.
 */
#include "app/online/web/fetch_transport.h"

#include <emscripten.h>

#include <vector>

// clang-format off
EM_JS(void, gy_online_request, (int id, const char* method, const char* url, const char* body, const char* secret,
                                int timeout_ms), {
    GyrelleWeb.online.request(id, UTF8ToString(method), UTF8ToString(url), UTF8ToString(body), UTF8ToString(secret),
                              timeout_ms);
});
EM_JS(int, gy_online_status, (int id), { return GyrelleWeb.online.status(id); });
// The answer's length in UTF-8 bytes, kept until gy_online_take copies it out.
EM_JS(int, gy_online_length, (int id), {
    const online = GyrelleWeb.online;
    online.held = online.take(id);
    return lengthBytesUTF8(online.held);
});
EM_JS(void, gy_online_take, (char* out, int size), {
    stringToUTF8(GyrelleWeb.online.held, out, size);
    GyrelleWeb.online.held = null;
});
// clang-format on

namespace app::online {

// Trailing slashes are dropped so that a path beginning with one does not double it.
FetchTransport::FetchTransport(std::string base_url) : base_(std::move(base_url)) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

void FetchTransport::request(const std::string& method, const std::string& path, const std::string& body,
                             const std::string& secret, int timeout_ms, Done done) {
    const int id = next_id_++;
    waiting_.emplace(id, std::move(done));
    gy_online_request(id, method.c_str(), (base_ + path).c_str(), body.c_str(), secret.c_str(), timeout_ms);
}

void FetchTransport::poll() {
    std::vector<std::pair<Done, FetchAnswer>> came;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const int status = gy_online_status(it->first);
        // A negative status means the answer is not there yet, so the request stays for a later
        // poll.
        if (status < 0) {
            ++it;
            continue;
        }
        FetchAnswer a;
        a.status = status;
        // The length call parks the text in one shared slot, so the take must follow before
        // another request's length is asked.
        const int length = gy_online_length(it->first);
        // One byte more than the text, for the terminating zero: 5 bytes need 6.
        std::vector<char> text(static_cast<std::size_t>(length) + 1);
        gy_online_take(text.data(), length + 1);
        a.body.assign(text.data(), static_cast<std::size_t>(length));
        // Callbacks wait until the loop is over, because a request made from one adds to waiting_
        // while it is being walked.
        came.emplace_back(std::move(it->second), std::move(a));
        it = waiting_.erase(it);
    }
    // Callbacks may send the next requests.
    for (auto& [done, answer] : came) done(answer);
}

}  // namespace app::online
