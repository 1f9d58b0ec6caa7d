/*
 * Turns a caught exception into a status, a message for the client and a line for the log, by
 * rethrowing it and letting the first matching handler choose. Derived types must come before
 * their bases: with DatabaseError first, an unavailable database would answer 500 instead of 503.
 */
#include "server/error_reply.h"

#include <nlohmann/json.hpp>

#include "server/database.h"

namespace server {
namespace {

// Database messages end in a newline or two.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

ErrorReply error_reply(const std::exception_ptr& e) {
    try {
        // The pointer must hold an exception; rethrowing a null one is undefined.
        std::rethrow_exception(e);
    } catch (const BadRequest& x) {
        return {400, std::string("the request is malformed: ") + x.what(), "malformed request: " + trimmed(x.what())};
    } catch (const nlohmann::json::parse_error& x) {
        // Only parse errors count as the client's; other JSON library exceptions, such as a type
        // mismatch, fall to std::exception and answer 500.
        return {400, "the request's JSON cannot be read", "malformed request: " + trimmed(x.what())};
    } catch (const DatabaseUnavailable& x) {
        return {503, "the server cannot reach its database just now; try again later",
                "database unavailable: " + trimmed(x.what())};
    } catch (const DatabaseConflict& x) {
        return {409, "the request conflicts with another one made at the same time; send it again",
                "conflict with another request: " + trimmed(x.what())};
    } catch (const DatabaseError& x) {
        return {500, "the server failed on this request", "database error: " + trimmed(x.what())};
    } catch (const std::exception& x) {
        return {500, "the server failed on this request", "internal error: " + trimmed(x.what())};
    } catch (...) {
        return {500, "the server failed on this request", "internal error: an exception of no known type"};
    }
}

}  // namespace server
