// Who a request counts as: X-Forwarded-For believed only from the proxies named.

#include "server/client_address.h"

#include <gtest/gtest.h>

namespace server {
namespace {

// Checks how a request's client is worked out from the connection's address and the forwarded
// header, and how address text is brought to one canonical form. The two belong together: proxies
// and hops are matched by canonical form, so another spelling of the same address still counts as
// the same.
TEST(ClientAddress, TheHeaderCountsOnlyOnAConnectionFromAProxyNamed) {
    const std::vector<std::string> proxies = {"127.0.0.1", "10.0.0.2", "2001:db8::1"};
    struct Case {
        const char* what;
        std::string connection, forwarded_for, client;
    };
    const Case cases[] = {
        {"a direct client forging the header", "198.51.100.9", "203.0.113.7", "198.51.100.9"},
        {"a direct client forging a whole chain", "198.51.100.9", "203.0.113.7, 127.0.0.1", "198.51.100.9"},
        {"from the proxy, the hop it added", "127.0.0.1", "203.0.113.7", "203.0.113.7"},
        {"from the proxy, what the client wrote before it counts for nothing", "127.0.0.1", "198.51.100.1, 203.0.113.7",
         "203.0.113.7"},
        {"through two proxies named", "127.0.0.1", "198.51.100.1,203.0.113.7 , 10.0.0.2", "203.0.113.7"},
        {"from the proxy without the header", "127.0.0.1", "", "127.0.0.1"},
        {"from the proxy, a hop that is no address", "127.0.0.1", "203.0.113.7, not-an-address", "127.0.0.1"},
        {"from the proxy, an empty last hop", "127.0.0.1", "203.0.113.7, ", "127.0.0.1"},
        {"from the proxy, a hop with a port", "127.0.0.1", "203.0.113.7:5000", "127.0.0.1"},
        {"the proxy's address mapped into IPv6", "::ffff:127.0.0.1", "203.0.113.7", "203.0.113.7"},
        {"an IPv6 proxy written another way", "2001:0db8:0:0::1", "2001:db8::42", "2001:db8::42"},
        {"a hop written another way", "127.0.0.1", "2001:DB8:0::42", "2001:db8::42"},
    };
    for (const Case& c : cases) EXPECT_EQ(client_address(c.connection, c.forwarded_for, proxies), c.client) << c.what;
    // With an empty list even a loopback connection gets no special trust.
    EXPECT_EQ(client_address("127.0.0.1", "203.0.113.7", {}), "127.0.0.1") << "no proxy named, none believed";
}

// No value means the text is not a bare address: names, ports, brackets, prefix lengths and
// surrounding spaces are not accepted. Spaces around a header's hops must therefore be trimmed
// before this call.
TEST(ClientAddress, ReadsIPv4AndIPv6AddressesOnly) {
    struct Case {
        std::string text;
        std::optional<std::string> canonical;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"::1", "::1"},
        {"::FFFF:10.0.0.1", "10.0.0.1"},
        {"2001:DB8::0:1", "2001:db8::1"},
        {"", std::nullopt},
        {"localhost", std::nullopt},
        {"10.0.0", std::nullopt},
        {"256.0.0.1", std::nullopt},
        {"10.0.0.1/8", std::nullopt},
        {"[::1]", std::nullopt},
        {" 10.0.0.1", std::nullopt},
        {std::string(100, '1'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(canonical_address(c.text), c.canonical) << c.text;
}

}  // namespace
}  // namespace server
