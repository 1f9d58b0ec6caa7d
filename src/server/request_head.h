#pragma once
// Whether the bytes a connection has sent so far hold a whole request: its
// head (request line and headers, up to the blank line) and the body its
// Content-Length announces. The server hands a request to a worker only
// once all of it is here, so no worker ever waits on a slow client.

#include <cstddef>
#include <string_view>

namespace server {

struct RequestHead {
    enum class State {
        incomplete,    // more is to come
        ready,         // a whole request is in the first `bytes`
        head_too_big,  // no end of head within the limit (431)
        body_too_big,  // a Content-Length over the limit (413)
        no_length,     // a body without a Content-Length, chunked or otherwise (411)
        malformed,     // a Content-Length that is not one number (400)
    };
    State state = State::incomplete;
    std::size_t bytes = 0;          // head and body, once the head is complete
    bool expects_continue = false;  // the client waits for "100 Continue" before its body
};

RequestHead read_request_head(std::string_view buffered, std::size_t max_head_bytes, std::size_t max_body_bytes);

}  // namespace server
