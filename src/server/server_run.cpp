/*
 * Runs the server process from its arguments to a stop signal, returning 2 for a bad command line,
 * 1 for a start that fails in a way handled here, and 0 after help or a normal stop. The order of
 * the start matters: signals are blocked before threads exist, the release configuration is loaded
 * before the catalogue is read from it, and the database is prepared before the verification
 * worker starts. HTTP gets a thread of its own while the calling thread waits for the signal.
 */
#include "server/server_run.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <thread>

#include "core/release_config.h"
#include "core/service_catalogue.h"
#include "runtime/assets.h"
#include "server/api.h"
#include "server/server_clock.h"
#include "server/server_log.h"
#include "server/server_options.h"
#include "server/verifier.h"

#ifndef GYRELLE_SOURCE_ASSETS
#define GYRELLE_SOURCE_ASSETS "assets"
#endif

namespace server {
namespace {

std::filesystem::path locate_assets(const ServerOptions& o, const std::string& argv0) {
    // A folder given with --assets is taken as it is, with no fallback; the compiled-in path is
    // used only when the search from argv0 finds nothing.
    if (!o.assets.empty()) return o.assets;
    if (auto found = runtime::find_assets_dir(argv0); !found.empty()) return found;
    return GYRELLE_SOURCE_ASSETS;
}

// Waits in a thread of its own for SIGINT or SIGTERM (blocked everywhere else).
int wait_for_stop_signal() {
    // This set must match the one run_server blocks. A signal that arrives during the start stays
    // pending, and sigwait then returns with it at once.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    sigwait(&set, &sig);
    return sig;
}

// Each connection is a file: take all the open files the system allows this process.
void raise_open_file_limit() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= r.rlim_max) return;
    r.rlim_cur = r.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(r.rlim_max, 65536);
    ::setrlimit(RLIMIT_NOFILE, &r);
}

}  // namespace

void catalogue(std::vector<runtime::ServiceItem>& leaderboards, std::vector<runtime::ServiceItem>& achievements) {
    // Reads the process-wide release configuration, so run_server loads config.json into it before
    // calling this.
    const gyrelle::ServiceCatalogue c = gyrelle::service_catalogue(gyrelle::release_config());
    leaderboards = c.leaderboards;
    achievements = c.achievements;
}

int run_server(const std::vector<std::string>& args, const std::string& argv0) {
    const ServerParse parsed = parse_server_options(args);
    if (!parsed.error.empty()) {
        log_line(parsed.error);
        return 2;
    }
    const ServerOptions& o = parsed.options;
    if (o.help) {
        std::cout << server_usage();
        return 0;
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before any thread starts, so all inherit it

    runtime::AssetManifest assets;
    try {
        assets = runtime::AssetManifest::load(locate_assets(o, argv0));
    } catch (const std::exception& e) {
        log_line(std::string(e.what()) + " (point --assets at the game's assets folder)");
        return 1;
    }
    gyrelle::release_config() = gyrelle::load_release_config(assets.dir() / "config.json");

    ApiConfig config;
    config.db_url = o.db;
    config.web_origin = o.web_origin;
    config.max_replay_bytes = o.max_replay_bytes;
    config.address_per_second = o.address_per_second;
    // Ten seconds' worth: 20 a second allows a burst of 200. The account burst below is thirty
    // seconds' worth, 2 * 30 = 60 by default.
    config.address_burst = o.address_per_second * 10;
    config.account_per_second = o.account_per_second;
    config.account_burst = o.account_per_second * 30;
    config.trusted_proxies = o.trusted_proxies;
    config.account_storage_bytes = static_cast<std::int64_t>(o.account_storage_bytes);
    config.front.request_seconds = o.request_seconds;
    config.front.max_connections = o.max_connections;
    // A count that was given wins, 0 included; only the -1 of an absent option leads to the two
    // defaults.
    config.front.max_connections_per_address = o.max_connections_per_address >= 0 ? o.max_connections_per_address
                                               : !o.trusted_proxies.empty()       ? 0
                                                                                  : 64;
    catalogue(config.leaderboards, config.achievements);
    raise_open_file_limit();

    std::optional<Api> api;
    try {
        if (o.serve) {
            api.emplace(config);
        } else {
            // With no Api in this process, the schema is created directly, before the worker below
            // needs it.
            auto db = open_database(o.db);
            Store(*db).create_schema();
        }
        if (o.clock_speed != 1) {
            // Every process on the database runs the fast clock from the same origin.
            auto db = open_database(o.db);
            // The origin must be real time, as the clock measures the time elapsed since it in
            // real milliseconds.
            const std::string origin =
                Store(*db).server_secret("clock_origin_ms", [] { return std::to_string(real_now_ms()); });
            // stoll throws on a stored value that is no number; inside this try, that ends the
            // start with 1.
            set_server_clock_speed(o.clock_speed, std::stoll(origin));
        }
    } catch (const std::exception& e) {
        log_line(e.what());
        return 1;
    }
    int port = 0;
    if (api) {
        std::string why;
        // The result is the port to announce, which differs from o.port when that is 0; a negative
        // one means failure.
        port = api->bind(o.host, o.port, &why);
        if (port < 0) {
            log_line("cannot listen on " + o.host + ":" + std::to_string(o.port) + ": " + why);
            return 1;
        }
    }
    const Verifier verifier(assets, RerunLimits{o.max_frames, o.max_cpu_seconds});
    std::optional<VerificationWorker> worker;
    if (o.verifiers > 0)
        worker.emplace(o.db, verifier, static_cast<std::int64_t>(o.account_cpu_seconds_per_hour * 1000), o.verifiers);

    // The database URL may hold a password: it is not printed.
    if (api)
        log_line("serving http://" + o.host + ":" + std::to_string(port) + "/ (" +
                 (o.db.rfind("sqlite:", 0) == 0 ? o.db : std::string("PostgreSQL")) + ")" +
                 (worker ? ", verifying" : ""));
    else
        log_line("verifying sessions");

    std::thread http;
    // The thread uses api by reference, so it has to be joined before api is destroyed.
    if (api) http = std::thread([&] { api->serve(); });
    const int sig = wait_for_stop_signal();
    log_line("stopping (signal " + std::to_string(sig) + ")");
    if (api) {
        // Stopping comes first, because join waits for serve to return.
        api->stop();
        http.join();
    }
    // The worker goes down here, while the verifier and the assets declared before it still exist.
    worker.reset();
    return 0;
}

}  // namespace server
