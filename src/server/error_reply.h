#pragma once
// What a request that ended in an exception is answered, and what the log
// says of it: a malformed request is the client's (400), a conflict with
// another writer is worth repeating (409), an unreachable database is
// temporary (503), and anything else is the server's own fault (500),
// whose details stay in the log.

#include <exception>
#include <stdexcept>
#include <string>

namespace server {

// Thrown by a handler that finds the request malformed past its readers.
struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ErrorReply {
    int status = 500;
    std::string message;  // to the client
    std::string log;      // to the operator: what happened
};

ErrorReply error_reply(const std::exception_ptr& e);

}  // namespace server
