// The game without a window for node, built by the browser's compiler: the
// same command line and headless harness as the desktop, so a recording
// replays under the very arithmetic the page runs.

#include "app/run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return app::run(argc > 0 ? argv[0] : "gyrelle", args, app::Frontends{});
}
