#pragma once
// Who a request comes from, for the per-address limits. Behind the HTTPS
// proxy every connection is the proxy's, and the client is the address the
// proxy wrote into X-Forwarded-For. A client that reaches the server
// directly can write any address there, so the header is believed only on
// connections from the proxies the server was told of.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// An IPv4 or IPv6 address as one text whichever way it was written (an
// IPv4 address mapped into IPv6 as the IPv4 one), or nullopt.
std::optional<std::string> canonical_address(std::string_view text);

// The client of a connection from `connection` carrying these
// X-Forwarded-For hops (the header's values joined by commas). From one of
// `proxies` (canonical addresses), it is the last hop, or the one before
// it when that hop is a trusted proxy too, and so on; a hop that is no
// address leaves the request counted as the proxy's. From anyone else, it
// is the connection's own address, whatever the header says.
std::string client_address(const std::string& connection, std::string_view forwarded_for,
                           const std::vector<std::string>& proxies);

}  // namespace server
