/*
 * Turns the argument list into a ServerOptions in one left-to-right pass that returns at the first
 * bad argument. A value option takes the argument after it, checks its form or range, and either
 * keeps it or returns an error text. Repeating an option overwrites the earlier value, except for
 * proxy addresses, which accumulate. Callers must look at the error first: the options may then be
 * half filled, or even hold the number that was refused.
 */
#include "server/server_options.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "server/client_address.h"
#include "server/database.h"

namespace server {
namespace {

// The whole string must be used up, so "10x", "10 " and "" are refused, as is a number too large
// for T. from_chars ignores the locale and takes no leading space or plus sign, nor a minus sign
// when T is unsigned.
template <class T>
bool number(const std::string& s, T& out) {
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

int default_verifiers() {
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1,
    // and 128 hardware threads into 64.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxVerifiers);
}

std::string server_usage() {
    // The defaults and limits in this text are typed by hand, so a change to ServerOptions or to a
    // check in the parser needs the same change here. For instance, 67108864 is 64 << 20, and
    // 432000 is 60 * 60 * 60 * 2.
    return "usage: gyrelle-server [options]\n"
           "  --db URL               sqlite:PATH (default sqlite:gyrelle-server.db) or postgresql://...\n"
           "  --listen HOST:PORT     where to serve HTTP (default 127.0.0.1:8090; port 0 picks one)\n"
           "  --web-origin ORIGIN    the browser game's origin, the only one given CORS headers\n"
           "  --assets DIR           the game's assets folder (for re-running sessions)\n"
           "  --verifiers N          threads re-running queued sessions in this process (0 to 64;\n"
           "                         default: one for each hardware thread)\n"
           "  --no-verify            serve only; other processes verify (PostgreSQL)\n"
           "  --verify-only          verify only, no HTTP (PostgreSQL: run as many as you like)\n"
           "  --max-upload-bytes N   the largest replay accepted (default 1048576)\n"
           "  --max-frames N         the longest session re-run (default 432000, two hours)\n"
           "  --max-cpu-seconds S    CPU time one re-run may take (default 30)\n"
           "  --rate-per-address R   requests a second per address (default 20, bursts of 10 seconds')\n"
           "  --rate-per-account R   requests a second per account (default 2, bursts of 30 seconds')\n"
           "  --behind-proxy ADDR    believe X-Forwarded-For only on connections from ADDR, the proxy\n"
           "                         (a comma-separated list, or give it again for more)\n"
           "  --account-cpu-seconds-per-hour S   verification one account may take in any hour (default 600)\n"
           "  --account-storage-bytes N          replay bytes one account's sessions may keep (default 67108864)\n"
           "  --clock-speed K        run the server's clock K times as fast as the real one (tests that play\n"
           "                         sessions at headless speed; default 1)\n"
           "  --request-timeout S    a request must arrive whole within S seconds of its first byte (default 10)\n"
           "  --max-connections N    open connections in all (default: as the open-file limit allows, up to 4096)\n"
           "  --max-connections-per-address N\n"
           "                         open connections from one address (default 64; 0: no cap, the default\n"
           "                         with --behind-proxy, where every connection comes from the proxy)\n";
}

ServerParse parse_server_options(const std::vector<std::string>& args) {
    ServerParse r;
    ServerOptions& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        // Takes the next argument whatever it looks like, so a value may begin with a dash.
        // Advancing i keeps the main loop from reading the value as an option of its own.
        auto value = [&] {
            if (i + 1 >= args.size()) {
                r.error = "option " + a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        // Returns a copy of r with the error set, so a branch can refuse its value in one
        // statement. The message quotes v, which must be filled by then.
        auto bad = [&](const std::string& what) {
            r.error = "option " + a + ": '" + v + "' is not " + what;
            return r;
        };
        if (a == "--help" || a == "-h") {
            // The scan goes on after this, so a bad argument later in the line still sets the
            // error, which run_server looks at before help.
            o.help = true;
        } else if (a == "--db") {
            if (!value()) return r;
            if (!known_database_url(v)) return bad("sqlite:PATH or postgresql://...");
            o.db = v;
        } else if (a == "--listen") {
            if (!value()) return r;
            // The last colon is the one that splits, so "[::1]:8090" gives the host "[::1]" and
            // the port 8090. An empty host is refused, and so is an empty port, as it is no
            // number.
            const std::size_t colon = v.rfind(':');
            int port = -1;
            if (colon == std::string::npos || colon == 0 || !number(v.substr(colon + 1), port) || port < 0 ||
                port > 65535)
                return bad("HOST:PORT");
            o.host = v.substr(0, colon);
            o.port = port;
        } else if (a == "--web-origin") {
            if (!value()) return r;
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
                return bad("an origin as https://HOST[:PORT]");
            o.web_origin = v;
        } else if (a == "--assets") {
            if (!value()) return r;
            o.assets = v;
        } else if (a == "--verifiers") {
            if (!value()) return r;
            if (!number(v, o.verifiers) || o.verifiers < 0 || o.verifiers > kMaxVerifiers)
                return bad("a count of threads from 0 to " + std::to_string(kMaxVerifiers));
        } else if (a == "--no-verify") {
            // This is the field --verifiers sets, so whichever of the two comes last decides.
            o.verifiers = 0;
        } else if (a == "--behind-proxy") {
            // Bare, it used to believe X-Forwarded-For from anyone, and a client could pick its address.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                r.error =
                    "option --behind-proxy needs the proxy's address (--behind-proxy 127.0.0.1): X-Forwarded-For "
                    "is believed only on connections from it";
                return r;
            }
            v = args[++i];
            for (std::size_t start = 0; start <= v.size();) {
                const std::size_t comma = std::min(v.find(',', start), v.size());
                const auto address = canonical_address(v.substr(start, comma - start));
                if (!address) return bad("an IPv4 or IPv6 address, or a comma-separated list of them");
                o.trusted_proxies.push_back(*address);
                start = comma + 1;
            }
        } else if (a == "--verify-only") {
            o.serve = false;
        } else if (a == "--max-upload-bytes") {
            if (!value()) return r;
            if (!number(v, o.max_replay_bytes) || o.max_replay_bytes < 1024) return bad("a size of 1024 or more");
        } else if (a == "--max-frames") {
            if (!value()) return r;
            if (!number(v, o.max_frames) || o.max_frames < 1) return bad("a frame count of 1 or more");
        } else if (a == "--max-cpu-seconds") {
            if (!value()) return r;
            // Written as !(x > 0) rather than x <= 0 so that NaN, which from_chars can parse, is
            // refused as well.
            if (!number(v, o.max_cpu_seconds) || !(o.max_cpu_seconds > 0)) return bad("a number of seconds above 0");
        } else if (a == "--account-cpu-seconds-per-hour") {
            if (!value()) return r;
            if (!number(v, o.account_cpu_seconds_per_hour) || !(o.account_cpu_seconds_per_hour > 0))
                return bad("a number of seconds above 0");
        } else if (a == "--account-storage-bytes") {
            if (!value()) return r;
            if (!number(v, o.account_storage_bytes) || o.account_storage_bytes < 1024)
                return bad("a size of 1024 or more");
        } else if (a == "--clock-speed") {
            if (!value()) return r;
            if (!number(v, o.clock_speed) || !(o.clock_speed >= 1) || o.clock_speed > 100000)
                return bad("a speed from 1 to 100000");
        } else if (a == "--rate-per-address" || a == "--rate-per-account") {
            // Both rates share one check. The local holds the number until it has passed, and the
            // option's name then picks the field.
            double rate = 0;
            if (!value()) return r;
            if (!number(v, rate) || !(rate > 0)) return bad("a rate above 0");
            (a == "--rate-per-address" ? o.address_per_second : o.account_per_second) = rate;
        } else if (a == "--request-timeout") {
            if (!value()) return r;
            if (!number(v, o.request_seconds) || !(o.request_seconds > 0) || o.request_seconds > 3600)
                return bad("a number of seconds above 0, at most 3600");
        } else if (a == "--max-connections") {
            if (!value()) return r;
            // The default of 0 means an automatic limit and cannot be asked for here; a count that
            // is given starts at 1.
            if (!number(v, o.max_connections) || o.max_connections < 1) return bad("a count of 1 or more");
        } else if (a == "--max-connections-per-address") {
            if (!value()) return r;
            // 0 is a real choice here, which is why the field starts at -1: run_server can then
            // tell "no cap" from "not given".
            if (!number(v, o.max_connections_per_address) || o.max_connections_per_address < 0)
                return bad("a count of 0 (no cap) or more");
        } else {
            r.error = "unknown option '" + a + "' (see --help)";
            return r;
        }
    }
    // Checked after the loop because the two options may come in either order. --verify-only with
    // --verifiers 0 ends here too.
    if (!o.serve && o.verifiers == 0) r.error = "--verify-only and --no-verify leave nothing to do";
    return r;
}

}  // namespace server
