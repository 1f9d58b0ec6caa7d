/*
 * Reduces addresses to one canonical text and uses it to decide whom a request is counted against.
 * client_address starts from the connection's own address and walks the forwarded hops from right
 * to left, going on only while the current address is in the proxy list. Both sides of that
 * comparison are plain strings, so proxies must already be in canonical_address's form.
 */
#include "server/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace server {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string address_text(int family, const void* address) {
    char out[INET6_ADDRSTRLEN] = {};
    return inet_ntop(family, address, out, sizeof out) ? out : "";
}

}  // namespace

std::optional<std::string> canonical_address(std::string_view text) {
    if (text.empty() || text.size() > INET6_ADDRSTRLEN) return std::nullopt;
    // inet_pton needs a terminated string, which a view into the middle of a header is not.
    const std::string s(text);
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) return address_text(AF_INET, &v4);
    in6_addr v6{};
    if (inet_pton(AF_INET6, s.c_str(), &v6) != 1) return std::nullopt;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, v6.s6_addr + 12, sizeof v4);
        return address_text(AF_INET, &v4);
    }
    return address_text(AF_INET6, &v6);
}

std::string client_address(const std::string& connection, std::string_view forwarded_for,
                           const std::vector<std::string>& proxies) {
    std::string client = canonical_address(connection).value_or(connection);
    const auto trusted = [&](const std::string& a) {
        return std::find(proxies.begin(), proxies.end(), a) != proxies.end();
    };
    // Each proxy appends the address it was reached from, so the hops are read from the right.
    while (trusted(client) && !forwarded_for.empty()) {
        const std::size_t comma = forwarded_for.rfind(',');
        const std::string_view hop =
            trimmed(comma == std::string_view::npos ? forwarded_for : forwarded_for.substr(comma + 1));
        forwarded_for = comma == std::string_view::npos ? std::string_view() : forwarded_for.substr(0, comma);
        const auto address = canonical_address(hop);
        // An empty or unreadable hop ends the walk, leaving client at the last proxy reached.
        if (!address) break;
        client = *address;
    }
    return client;
}

}  // namespace server
