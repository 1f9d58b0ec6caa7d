// gyrelle-server: the game's online services. Serves the API, and re-runs
// uploaded sessions to verify their scores (in this process, or in others
// sharing a PostgreSQL database). `gyrelle-server admin ...` moderates the
// boards of the same database.

#include <csignal>
#include <cstdio>
#include <iostream>

#include "server/admin_command.h"
#include "server/server_run.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "admin")
        return server::run_admin(std::vector<std::string>(args.begin() + 1, args.end()), argv[0], std::cout, std::cerr);
    return server::run_server(args, argv[0]);
}
