#pragma once
// Small blocking HTTP requests through libcurl, each with a time limit.

#include <chrono>
#include <string>

namespace app::online {

struct HttpResponse {
    long status = 0;  // 0: no answer (offline, refused, timed out)
    std::string body;
    std::string error;  // why there was no answer
};

class HttpClient {
public:
    explicit HttpClient(std::string base_url);
    // `secret` goes in the Authorization header when given.
    HttpResponse request(const std::string& method, const std::string& path, const std::string& body,
                         const std::string& secret, std::chrono::milliseconds timeout) const;

private:
    std::string base_;
};

}  // namespace app::online
