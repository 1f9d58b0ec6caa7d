#include "app/desktop_frontends.h"
#include "app/run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return app::run(argc > 0 ? argv[0] : "gyrelle", args, app::desktop_frontends());
}
