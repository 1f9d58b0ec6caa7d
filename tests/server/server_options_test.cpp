// The server's command line: the proxy whose X-Forwarded-For is believed
// must be named, and verification runs on as many threads as it is told.

#include "server/server_options.h"

#include <gtest/gtest.h>

namespace server {
namespace {

// A good line is compared by the proxies it yields, a bad one only by a part of its message.
TEST(ServerOptions, BehindProxyNamesTheProxiesItBelieves) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> proxies;
        std::string error;  // a part of it; "" when the line is good
    };
    const Case cases[] = {
        {{}, {}, ""},
        {{"--behind-proxy", "127.0.0.1"}, {"127.0.0.1"}, ""},
        {{"--behind-proxy", "10.0.0.1,10.0.0.2", "--behind-proxy", "::ffff:10.0.0.3"},
         {"10.0.0.1", "10.0.0.2", "10.0.0.3"},
         ""},
        {{"--behind-proxy"}, {}, "needs the proxy's address"},
        {{"--behind-proxy", "--db", "sqlite:x.db"}, {}, "needs the proxy's address"},
        {{"--db", "sqlite:x.db", "--behind-proxy"}, {}, "needs the proxy's address"},
        {{"--behind-proxy", "proxy.internal"}, {}, "is not an IPv4 or IPv6 address"},
        {{"--behind-proxy", "10.0.0.1,"}, {}, "is not an IPv4 or IPv6 address"},
        {{"--behind-proxy", "10.0.0.0/8"}, {}, "is not an IPv4 or IPv6 address"},
    };
    for (const Case& c : cases) {
        const ServerParse p = parse_server_options(c.args);
        const std::string line = ::testing::PrintToString(c.args);
        if (c.error.empty()) {
            EXPECT_EQ(p.error, "") << line;
            EXPECT_EQ(p.options.trusted_proxies, c.proxies) << line;
        } else {
            EXPECT_NE(p.error.find(c.error), std::string::npos) << line << ": " << p.error;
        }
    }
}

// The count may be 0 to 64, where 0 turns verification off, just as --no-verify does.
TEST(ServerOptions, VerifiersCountTheThreadsThatReRunSessions) {
    struct Case {
        std::vector<std::string> args;
        int verifiers;
        std::string error;  // a part of it; "" when the line is good
    };
    // The default is asked of default_verifiers() rather than written as a number. In rows with an
    // error the 0 is a filler that isn't compared. --verifiers 0 is good alone but refused with
    // --verify-only, since neither part would then run.
    const Case cases[] = {
        {{}, default_verifiers(), ""},
        {{"--verifiers", "4"}, 4, ""},
        {{"--verifiers", "0"}, 0, ""},
        {{"--no-verify"}, 0, ""},
        {{"--verifiers", "65"}, 0, "from 0 to 64"},
        {{"--verifiers", "-1"}, 0, "from 0 to 64"},
        {{"--verifiers", "0", "--verify-only"}, 0, "leave nothing to do"},
    };
    // Without options at least one thread must verify; the first row alone would also pass with a
    // default of 0.
    EXPECT_GE(default_verifiers(), 1);
    for (const Case& c : cases) {
        const ServerParse p = parse_server_options(c.args);
        const std::string line = ::testing::PrintToString(c.args);
        if (c.error.empty()) {
            EXPECT_EQ(p.error, "") << line;
            EXPECT_EQ(p.options.verifiers, c.verifiers) << line;
        } else {
            EXPECT_NE(p.error.find(c.error), std::string::npos) << line << ": " << p.error;
        }
    }
}

}  // namespace
}  // namespace server
