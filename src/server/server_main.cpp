// gyrelle-server: the game's online services. Serves the API, and re-runs
// uploaded sessions to verify their scores (in this process, or in others
// sharing a PostgreSQL database).

#include <csignal>
#include <cstdio>
#include <iostream>

#include "server/server_run.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    return server::run_server(std::vector<std::string>(argv + 1, argv + argc), argv[0]);
}
